// SPDX-License-Identifier: GPL-3.0-or-later
// The class's results: the pupil's name and records, the teacher's buttons and view.
#include "form1.h"

#include "exercisefile.h"
#include "layout.h"
#include "namedialog.h"
#include "recordfile.h"
#include "resultsview.h"
#include "widgets.h"

#include <QLabel>
#include <QPushButton>

namespace pruvel
{

void Form1::createResults()
{
    // In the grade strip, between the grade and the tortoise: short notes on two lines.
    resultsNote = new QLabel(Picture1);
    resultsNote->setObjectName(QStringLiteral("resultsNote"));
    resultsNote->setFont(arial(8, false));
    resultsNote->setWordWrap(true);
    QPalette palette = resultsNote->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 230, 140));
    resultsNote->setPalette(palette);
    place(resultsNote, 5220, -15, 2130, 495);
    // No accessible name of its own: screen readers read the note's text, which changes.
    resultsNote->show();
    results.setNote(resultsNote);
    results.askName = [this](const QString &proposed) { return NameDialog::ask(this, proposed); };

    // Right of the heading, clear of the web button and the recording controls.
    recull = new QPushButton(QStringLiteral("Recull resultats"), this);
    recull->setObjectName(QStringLiteral("recull"));
    recull->setAccessibleName(QStringLiteral("Recull els resultats de la classe"));
    recull->setToolTip(QStringLiteral("Crea la carpeta «resultats» al costat del pruvel, on "
                                      "es desaran els resultats dels alumnes"));
    place(recull, 7050, 420, 1860, 390);
    resultats = new QPushButton(QStringLiteral("Resultats"), this);
    resultats->setObjectName(QStringLiteral("resultats"));
    resultats->setAccessibleName(QStringLiteral("Resultats de la classe"));
    resultats->setToolTip(QStringLiteral("Mostra els resultats de la classe en aquest pruvel"));
    place(resultats, 9000, 420, 1500, 390);
    connect(recull, &QPushButton::clicked, this, &Form1::recull_Click);
    connect(resultats, &QPushButton::clicked, this, &Form1::resultats_Click);
    showResultsControls(false);
}

void Form1::showResultsControls(bool visible)
{
    recull->setVisible(visible);
    resultats->setVisible(visible);
}

void Form1::recull_Click()
{
    if (state().fitxer.isEmpty()) {
        showMessage(QStringLiteral("Primer obriu o deseu un pruvel: els resultats es recullen "
                                   "en una carpeta al seu costat."));
        return;
    }
    const Result<QString> made = makeResultsFolder(state().fitxer);
    if (!made.ok()) {
        showMessage(QStringLiteral("No s'ha pogut crear la carpeta dels resultats: ") +
                    made.reason());
        return;
    }
    resultsNote->setText(QStringLiteral("Es recullen els resultats"));
}

void Form1::resultats_Click()
{
    if (state().fitxer.isEmpty()) {
        showMessage(QStringLiteral("Primer obriu un pruvel per veure'n els resultats."));
        return;
    }
    // The results are those of the exercise as saved: its lines make its id.
    const ExerciseLines lines = readExercise(state().fitxer).lines;
    if (!resultsView) {
        resultsView = new ResultsView(resultsFolder(state().fitxer), lines, this);
        resultsView->showMessage = showMessage;
    } else {
        resultsView->setExercise(resultsFolder(state().fitxer), lines);
    }
    resultsView->show();
    resultsView->raise();
    resultsView->activateWindow();
}

} // namespace pruvel
