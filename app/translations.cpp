// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pruvel
{

// Installs Qt's own Catalan texts from Qt's translations folder, owned by the application; when
// loading or installing fails, the translator is deleted, nothing stays installed and false is
// returned.
bool useCatalanQtTexts(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale catalan(QLocale::Catalan, QLocale::Spain);
    // qtbase holds the dialogs and buttons.
    auto *translator = new QTranslator(&app);
    // The file's name is built from qtbase, the separator and the locale's name, and is looked up
    // in that folder.
    if (translator->load(catalan, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

} // namespace pruvel
