// SPDX-License-Identifier: GPL-3.0-or-later
// Writes PNG pictures of the window in its main states, for the README and for looking at
// the window by eye: pruvel-screenshots OUTPUT_FOLDER
#include "form1.h"
#include "mmcontrol.h"
#include "namedialog.h"
#include "resultsview.h"
#include "soundtestsupport.h"
#include "statement.h"
#include "widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace
{

// Runs the event loop for 300 ms so that layout, repaints and timers settle before the grab. The
// picture is written as OUTPUT/name.png, replacing any file of that name.
void save(QWidget &w, const QDir &out, const QString &name)
{
    QTest::qWait(300);
    w.grab().save(out.filePath(name + ".png"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The folder and anything trashed into it are removed when main returns.
    QTemporaryDir home;
    // A replaced recording goes to the trash: this run's own, not the desktop's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    // The output folder is the first argument, or the current folder without one; mkpath also
    // makes missing parent folders.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QDir().mkpath(out.path());
    QTemporaryDir work;
    // A title line, five sentences and five empty lines, each ending in CRLF, written as raw
    // bytes.
    const QString exercise = work.filePath("animals.pvl");
    {
        QFile f(exercise);
        // Without the exercise file there is nothing to picture, so the run ends with 1.
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray("Els animals de la granja\r\n"
                           "El gat dorm al sol.\r\n"
                           "La vaca menja herba.\r\n"
                           "\xc0 la granja hi ha tres porcs.\r\n"
                           "El gall canta al mat\xed.\r\n"
                           "L'\xe0nec neda a la bassa.\r\n"
                           "\r\n\r\n\r\n\r\n\r\n"));
    }

    // Made-up sound cards, so that the pictures show a recording whatever the machine has.
    auto fakeOut = std::make_unique<soundtest::FakeOut>();
    auto fakeIn = std::make_unique<soundtest::FakeIn>();
    // Taken before the move, because fakeIn is empty once the window has it.
    soundtest::FakeIn *mic = fakeIn.get();
    pruvel::Form1 w(std::move(fakeOut), std::move(fakeIn));
    // Any file dialog returns the exercise path without asking.
    w.CMDialog1.setChooser([&](const pruvel::FileDialog::Request &) { return exercise; });
    w.show();
    w.activateWindow();
    // Pictures of a window that is not shown and active would lack its content or focus rings, so
    // the run ends with 1.
    if (!QTest::qWaitForWindowExposed(&w) || !QTest::qWaitForWindowActive(&w))
        return 1;
    save(w, out, "window");
    // The focus ring on the lower strip, for measuring its contrast there.
    w.codi->setFocus(Qt::TabFocusReason);
    save(w, out, "focus-strip");

    QTest::mouseClick(w.Command1, Qt::LeftButton);
    QTest::keyClicks(w.Text[0], "El gat dorm al sol.");
    QTest::keyClicks(w.Text[1], "La vaca menja");
    // The third sentence's sound button is clicked twice.
    QTest::mouseClick(w.wavButtons[2], Qt::LeftButton);
    QTest::mouseClick(w.wavButtons[2], Qt::LeftButton);
    save(w, out, "exercise");

    // A word check: a capital, an accent and the full stop are wrong or missing.
    w.lent->setChecked(true);
    QTest::keyClick(w.Text[3], Qt::Key_F6);
    w.Text[3]->setFocus();
    w.Text[3]->setText(QString::fromUtf8("el gall canta al mati"));
    QTest::keyClick(w.Text[3], Qt::Key_Return);
    save(w, out, "wordcheck");

    QTest::keyClicks(w.Text[1], " herba.");
    w.Text[2]->setText(QString::fromUtf8("À la granja hi ha tres porcs."));
    QTest::keyClicks(w.Text[3], "El gall canta al mat");
    w.Text[3]->setText(QString::fromUtf8("El gall canta al matí."));
    w.Text[4]->setText(QString::fromUtf8("L'ànec neda a la bassa."));
    save(w, out, "feedback");

    QTest::mouseClick(w.Command6, Qt::LeftButton);
    save(w, out, "fulltext");

    QTest::mouseClick(w.Command1, Qt::LeftButton);
    // Typing the access code into the code box turns teacher mode on.
    QTest::keyClicks(w.codi, "tutor");
    w.titol->setText("Els ocells");
    QTest::keyClicks(w.Text[0], "La cigonya fa el niu al campanar.");
    QTest::keyClicks(w.Text[1], "El pit-roig canta a l'hivern.");
    QTest::mouseClick(w.wavButtons[1], Qt::LeftButton);
    save(w, out, "teacher");

    // The teacher saves, records sentence 1 and keeps the take, then records sentence 2.
    w.CMDialog1.setChooser(
        [&](const pruvel::FileDialog::Request &) { return work.filePath("ocells.pvl"); });
    // The save goes to ocells.pvl, a name long enough for the recordings to stay in its folder.
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    auto *record = w.MMControl1->findChild<QAbstractButton *>("recordButton");
    auto *stop = w.MMControl1->findChild<QAbstractButton *>("stopButton");
    // Makes `seconds` of silence at the fake microphone's rate, with a 220 Hz tone at 0.3 from 20%
    // to 90% of it. For 2.6 s at 8000 Hz, that is about 20800 samples with the tone starting near
    // sample 4160.
    auto say = [&](double seconds) {
        std::vector<float> voice(size_t(seconds * mic->inRate), 0.0f);
        const std::vector<float> tone =
            soundtest::tone(220, mic->inRate, 1, qint64(seconds * 0.7 * mic->inRate), 0.3f);
        std::copy(tone.begin(), tone.end(), voice.begin() + qint64(seconds * 0.2 * mic->inRate));
        mic->say(voice);
        w.MMControl1->device()->pump();
    };
    // The fake output never finishes playing, so any playback that selecting the sentence started
    // is stopped before recording.
    QTest::mouseClick(w.wavButtons[0], Qt::LeftButton);
    if (stop->isEnabled())
        QTest::mouseClick(stop, Qt::LeftButton);
    QTest::mouseClick(record, Qt::LeftButton);
    say(2.6);
    QTest::qWait(200);
    QTest::mouseClick(stop, Qt::LeftButton);
    // Command4 is "oK", which keeps the take of sentence 1.
    QTest::mouseClick(w.Command4, Qt::LeftButton);
    save(w, out, "teacher-take");

    QTest::mouseClick(w.wavButtons[1], Qt::LeftButton);
    QTest::mouseClick(record, Qt::LeftButton);
    // 12000 frames of tone at 8000 Hz, with no stop, so the picture shows a recording still
    // running.
    mic->say(soundtest::tone(220, mic->inRate, 1, mic->inRate * 3 / 2, 0.4f));
    w.MMControl1->device()->pump();
    QTest::qWait(150);
    w.grab().save(out.filePath("teacher-recording.png"));

    // The pupil is asked for a name before an exercise whose results are collected.
    pruvel::NameDialog names(QString::fromUtf8("Núria Puig"), &w);
    names.show();
    if (QTest::qWaitForWindowExposed(&names))
        save(names, out, "names");
    names.close();

    // The teacher's view of a class of six attempts.
    QDir(work.path()).mkdir("resultats");
    // One name appears twice, so the view holds two attempts under the same name.
    pruvel::ExerciseLines lines;
    lines[0] = QStringLiteral("Els ocells");
    lines[1] = QStringLiteral("La cigonya fa el niu al campanar.");
    lines[2] = QStringLiteral("El pit-roig canta a l'hivern.");
    lines[3] = QString::fromUtf8("L'òliba surt de nit.");
    const char *pupils[] = {"Núria", "Pau", "Aina", "Jordi", "Martina", "Pau"};
    const QStringList missed[] = {
        {"cigoña"}, {"pitroig", "canta."}, {}, {"cigoña", "oliba"}, {"oliba"}, {"cigoña"}};
    for (int i = 0; i < 6; ++i) {
        pruvel::Attempt a;
        a.lines = lines;
        a.pupil = QString::fromUtf8(pupils[i]);
        a.machine = QStringLiteral("aula-%1").arg(i + 1);
        a.login = QStringLiteral("alumne");
        // Starts are five minutes apart, and attempts last 140 + 37·i seconds, from 140 s to 325
        // s.
        a.start = QDateTime(QDate(2026, 3, 2), QTime(9, 5 * i), Qt::UTC);
        a.end = a.start.addSecs(140 + 37 * i);
        a.completed = i != 4;
        // Completed attempts get 10 − (3·i mod 6): 10, 7, 10, 7 and 7 for i = 0, 1, 2, 3, 5. The
        // one left unfinished (i = 4) gets 4.
        a.grade = a.completed ? 10 - (i * 3) % 6 : 4;
        for (int n = 0; n < 3; ++n) {
            // The values vary with i and n. Only the first sentence carries the attempt's missed
            // words and their count.
            a.sentences[size_t(n)] = {1 + (i + n) % 3,
                                      (i * n) % 2,
                                      (i + 2 * n) % 4 == 0,
                                      int(missed[i].size()) * (n == 0),
                                      a.completed,
                                      30.0 * (n + 1),
                                      n == 0 ? missed[i] : QStringList()};
        }
        QFile f(QDir(work.filePath("resultats"))
                    .filePath(pruvel::recordFileName("ocells.pvl", a, QString::number(i))));
        // Each attempt is written as its statement's JSON, with id-i as the identifier.
        if (f.open(QIODevice::WriteOnly))
            f.write(pruvel::statement(a, QStringLiteral("id-%1").arg(i)).toJson());
    }
    pruvel::ResultsView view(work.filePath("resultats"), lines);
    view.resize(960, 380);
    view.show();
    // The grab waits until the view has loaded the files. If either wait fails, no results picture
    // is written and the run still returns 0.
    if (QTest::qWaitForWindowExposed(&view) && QTest::qWaitFor([&] { return !view.loading(); })) {
        view.table->sortByColumn(1, Qt::AscendingOrder);
        save(view, out, "results");
    }
    return 0;
}
