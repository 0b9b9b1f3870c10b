// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window for the window benchmarks, made as main.cpp makes it; for the idle
// figure an exercise is open, chosen through a scripted file dialog.
#include "windowbench.h"

#include "exercisefile.h"
#include "form1.h"
#include "widgets.h"

#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pruvel");
    QApplication::setDesktopFileName("cat.pruvel.Pruvel");
    QTemporaryDir dir;
    return bench::run(
        app, [] { return new pruvel::Form1; },
        [&](QWidget *window) {
            const QString exercise = dir.filePath("animals.pvl");
            pruvel::ExerciseLines lines{QStringLiteral("Els animals")};
            for (int n = 1; n <= pruvel::kSentences; ++n)
                lines[size_t(n)] = QStringLiteral("La frase número %1 del pruvel.").arg(n);
            if (!pruvel::writeExercise(exercise, lines).ok())
                qFatal("cannot write %s", qPrintable(exercise));
            auto *w = static_cast<pruvel::Form1 *>(window);
            w->CMDialog1.setChooser([=](const pruvel::FileDialog::Request &) { return exercise; });
            w->Command1->click();
            if (w->state().frases != pruvel::kSentences)
                qFatal("the exercise did not open");
        });
}
