// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing.h"

#include "programmodule.h"

namespace pruvel
{

namespace
{

using PrintFunction = int (*)(const QString &, const QString &, const QString &, QWidget *,
                              const std::function<bool(QPrinter &)> &);

// Resolves pruvel_print_html in the print module through programModuleSymbol; the cast holds only
// while PrintFunction matches the signature that printmodule.cpp exports.
PrintFunction loadModule()
{
    return reinterpret_cast<PrintFunction>(
        programModuleSymbol(QStringLiteral("libpruvel-print.so"),
                            QStringLiteral(PRUVEL_BUILD_PRINT_MODULE), "pruvel_print_html"));
}

} // namespace

PrintOutcome printHtml(const QString &html, const QString &title, const QString &dialogTitle,
                       QWidget *parent, const std::function<bool(QPrinter &)> &prepare)
{
    // A function-local static: the module is looked up once, at the first print, and every later
    // call reuses that pointer, a null one included.
    static const PrintFunction print = loadModule();
    if (!print)
        return PrintOutcome::Unavailable;
    // The module hands back a PrintOutcome as an int, so both sides must keep the enum's order.
    return PrintOutcome(print(html, title, dialogTitle, parent, prepare));
}

QString printingMissingReason()
{
    return QStringLiteral("no s'ha trobat el mòdul d'impressió del Pruvel (libpruvel-print.so)");
}

} // namespace pruvel
