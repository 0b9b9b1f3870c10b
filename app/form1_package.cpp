// SPDX-License-Identifier: GPL-3.0-or-later
// Packages: the window asks the workspace which exercise file a path stands for and how to
// save to a path, and shows its answers; what a package is stays in the package library.
#include "form1.h"

#include "package.h"
#include "teacher.h"

#include <QFileInfo>

namespace pruvel
{

QString Form1::exerciseToOpen(const QString &before, bool chosen)
{
    // Opening anything, the same package included, drops the open package's copy: recordings
    // kept or deleted there since it was saved would go without a word.
    if (chosen && m_packages.hasUnsavedRecordings() &&
        ask(unsavedPackageQuestion(m_packages.package()), {openAnywayAnswer(), cancelAnswer()}) !=
            openAnywayAnswer()) {
        CMDialog1.setFileName(before);
        chosen = false;
    }
    const QString path = CMDialog1.fileName();
    const Result<QString> opened = m_packages.open(path, chosen);
    if (!opened.ok()) {
        // Refused as a whole: the exercise open before is read again, as after a cancel, and
        // the dialog offers it again.
        CMDialog1.setFileName(before);
        showMessage(packageNotOpenedMessage(path, opened.reason()));
        showPackageName();
        return state().fitxer;
    }
    showPackageName();
    return opened.value();
}

Result<PackageWorkspace::Saved>
Form1::saveExerciseTo(const QString &path, const ExerciseLines &lines, EarlierVersion earlier)
{
    Result<PackageWorkspace::Saved> saved = m_packages.save(path, lines, state().fitxer, earlier);
    showPackageName();
    return saved;
}

void Form1::showPackageName()
{
    const QString package = m_packages.package();
    setWindowTitle(package.isEmpty()
                       ? QStringLiteral("Vuz uvureru")
                       : QFileInfo(package).fileName() + QStringLiteral(" - Vuz uvureru"));
}

} // namespace pruvel
