// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace pruvel
{

namespace
{

using PrintFunction = int (*)(const QString &, const QString &, const QString &, QWidget *,
                              const std::function<bool(QPrinter &)> &);

PrintFunction loadModule()
{
    const QString name = QStringLiteral("/libpruvel-print.so");
    const QString self = QCoreApplication::applicationDirPath();
    QStringList candidates{self + name};
#ifdef PRUVEL_LIBEXEC_FROM_BIN
    // Installed: the helpers' folder, as reached from the program's.
    candidates << self + QStringLiteral("/" PRUVEL_LIBEXEC_FROM_BIN) + name;
#endif
#ifdef PRUVEL_BUILD_PRINT_MODULE
    // Tests run from the build tree, away from the program's folder.
    candidates << QStringLiteral(PRUVEL_BUILD_PRINT_MODULE);
#endif
    for (const QString &c : candidates) {
        if (!QFileInfo(c).isFile())
            continue;
        // Kept loaded for the rest of the run.
        QLibrary module(c);
        if (auto f = reinterpret_cast<PrintFunction>(module.resolve("pruvel_print_html")))
            return f;
    }
    return nullptr;
}

} // namespace

PrintOutcome printHtml(const QString &html, const QString &title, const QString &dialogTitle,
                       QWidget *parent, const std::function<bool(QPrinter &)> &prepare)
{
    static const PrintFunction print = loadModule();
    if (!print)
        return PrintOutcome::Unavailable;
    return PrintOutcome(print(html, title, dialogTitle, parent, prepare));
}

QString printingMissingReason()
{
    return QStringLiteral("no s'ha trobat el mòdul d'impressió del Pruvel (libpruvel-print.so)");
}

} // namespace pruvel
