// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of random actions on the real window with real sound (scripts/soak runs it
// against a private PulseAudio daemon): listens at both speeds, the transport buttons, teacher
// mode, recordings kept or thrown away, saves, new exercises, typing; the sound server is
// restarted now and then. Resident memory is sampled throughout, and the run fails when it
// grew by more than the bound after the first minute.
//
//   pruvel-soak SECONDS ACTIONS RESTARTS PULSE_SCRIPTS PULSE_DIR [SEED]
//
// Prints "t_s=... rss_kib=..." samples, then one summary line.
#include "exercisefile.h"
#include "form1.h"
#include "mmcontrol.h"
#include "sound.h"
#include "soundfile.h"
#include "soundname.h"
#include "teacher.h"
#include "widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include <unistd.h>

namespace
{

// Growth allowed after the first minute.
constexpr long kBoundKiB = 5 * 1024;

long rssKiB()
{
    // Reads the resident size in KiB from the second field of /proc/self/statm, which counts
    // pages, scaled by the page size over 1024: 3000 pages of 4096 bytes give 12000 KiB. It
    // returns 0 when the file cannot be opened or has fewer than two fields.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

bool runScript(const QString &script, const QString &dir)
{
    // Runs the script with the folder as its only argument. It reports success only if the script
    // ends within 30 s, exits normally and returns 0. main ignores the result, so a failed restart
    // does not end the run.
    QProcess p;
    p.start(script, {dir});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class Soak
{
  public:
    // Writes three exercises into the folder and gives sentences 1 and 3 of each a tone. It then
    // points the window's file chooser and question hooks at the seeded generator and silences its
    // messages, so no dialog waits for a person. act() draws every later choice from the same
    // generator.
    Soak(const QString &folder, unsigned seed) : m_folder(folder), m_rng(seed)
    {
        m_exercises = {path("animals.pvl"), path("frases.pvl"), path("curt.pvl")};
        pruvel::ExerciseLines lines{QStringLiteral("Els animals")};
        lines[1] = QStringLiteral("El gat dorm.");
        lines[2] = QStringLiteral("La vaca menja herba.");
        lines[3] = QString::fromUtf8("L'ocell canta al matí.");
        const auto write = [](const QString &exercise, const pruvel::ExerciseLines &texts) {
            const pruvel::Result<pruvel::Written> written = pruvel::writeExercise(exercise, texts);
            if (!written.ok())
                qFatal("%s: %s", qPrintable(exercise), qPrintable(written.reason()));
        };
        write(m_exercises[0], lines);
        lines[0] = QStringLiteral("Frases");
        write(m_exercises[1], lines);
        // The short exercise has only a title and one sentence.
        pruvel::ExerciseLines shortOne{QStringLiteral("Curt"), QStringLiteral("Sol.")};
        write(m_exercises[2], shortOne);
        // A second of tone for some sentences, so that listening plays real files.
        pruvel::Sound tone;
        // One second of a 440 Hz sine at 22050 Hz and amplitude 0.3.
        tone.rate = 22050;
        for (int i = 0; i < tone.rate; ++i)
            tone.samples.push_back(0.3f * float(std::sin(2 * M_PI * 440 * i / tone.rate)));
        for (const QString &exercise : m_exercises) {
            for (int n = 1; n <= 3; n += 2) {
                const pruvel::Outcome saved =
                    pruvel::saveSound(pruvel::sentenceSoundPath(exercise, n), tone);
                if (!saved.ok())
                    qFatal("%s", qPrintable(saved.reason()));
            }
        }

        // Every open request is answered with one of the three exercises at random, so Command1
        // switches between them without a dialog.
        w.CMDialog1.setChooser([this](const pruvel::FileDialog::Request &) {
            return std::optional<QString>(m_exercises[size_t(pick(3))]);
        });
        // Each question gets a random one of its offered answers, so the list passed in must not
        // be empty.
        w.ask = [this](const QString &, const QStringList &answers) {
            return answers.at(pick(int(answers.size())));
        };
        w.showMessage = [](const QString &) {};
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            std::fprintf(stderr, "soak: the window was not shown\n");
        // Opens a first exercise through the chooser, so the window has sentences before the first
        // action.
        w.Command1->click();
    }

    void act()
    {
        // Weights out of 12: listening 3, the lent button 1, transport 2, teacher code 1,
        // recording 2, "oK" 1, typing 1, and case 11 gets 1.
        switch (pick(12)) {
        case 0:
        case 1:
        case 2:
            listen();
            break;
        case 3:
            w.lent->click();
            break;
        case 4:
        case 5:
            transport();
            break;
        case 6:
            teacher();
            break;
        case 7:
        case 8:
            recordTake();
            break;
        case 9:
            w.Command4->click(); // "oK"
            break;
        case 10:
            type();
            break;
        case 11:
            // Within case 11, another exercise has a chance of 1/4. Saving has a chance of 3/4 ×
            // 1/3 = 1/4, and half the time nothing happens.
            if (pick(4) == 0)
                w.Command1->click(); // another exercise
            else if (pick(3) == 0)
                w.Command2->click(); // save, in teacher mode
            break;
        }
    }

  private:
    QString path(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    // Draws a value in [0, n) by taking the 32-bit draw modulo n, so n must be positive.
    int pick(int n) { return int(m_rng() % unsigned(n)); }

    void listen()
    {
        // Only the first three listen buttons are drawn, and a hidden one is skipped without
        // clicking.
        QPushButton *button = w.wavButtons[size_t(pick(3))];
        if (button->isVisible())
            button->click();
    }
    void transport()
    {
        static const char *const names[] = {"playButton", "pauseButton", "stopButton",
                                            "backButton", "stepButton",  "prevButton"};
        // Looks the button up by its object name and skips it when it is not found or is disabled.
        auto *b = w.MMControl1->findChild<QAbstractButton *>(QLatin1String(names[pick(6)]));
        if (b && b->isEnabled())
            b->click();
    }
    // One time in three the code box is emptied, otherwise it gets "tutor".
    void teacher() { w.codi->setText(pick(3) == 0 ? QString() : QStringLiteral("tutor")); }
    void recordTake()
    {
        auto *record = w.MMControl1->findChild<QAbstractButton *>(QStringLiteral("recordButton"));
        auto *stop = w.MMControl1->findChild<QAbstractButton *>(QStringLiteral("stopButton"));
        if (!record || !record->isEnabled())
            return;
        record->click();
        // Records for 100 to 699 ms while events run, then stops unless stop is already disabled.
        QTest::qWait(100 + pick(600));
        if (stop->isEnabled())
            stop->click();
    }
    void type()
    {
        // Picks one of the first three answer boxes and types into it only if it is visible and
        // enabled. Return follows one time in three.
        const int n = 1 + pick(3);
        QLineEdit *box = w.Text[size_t(n - 1)];
        if (box->isVisible() && box->isEnabled()) {
            box->setFocus();
            QTest::keyClicks(box, pick(2) ? QStringLiteral("El gat") : QStringLiteral(" x"));
            if (pick(3) == 0)
                QTest::keyClick(box, Qt::Key_Return);
        }
    }

    QString m_folder;
    std::mt19937 m_rng;
    std::vector<QString> m_exercises;

  public:
    pruvel::Form1 w;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: see the top of bench/soak.cpp\n");
        return 2;
    }
    const double seconds = args[1].toDouble();
    const int actions = args[2].toInt();
    const int restarts = args[3].toInt();
    const QString &scripts = args[4];
    const QString &pulseDir = args[5];
    const unsigned seed = args.size() > 6 ? args[6].toUInt() : 1;

    QTemporaryDir dir;
    Soak soak(dir.path(), seed);
    QElapsedTimer clock;
    clock.start();
    long firstMinute = 0;
    long most = 0;
    double lastSample = -1;
    int restarted = 0;
    for (int done = 0; done < actions; ++done) {
        soak.act();
        const double now = clock.elapsed() / 1000.0;
        // Spread the actions over the run, with the event loop running between them.
        const double due = seconds * (done + 1) / actions;
        // Each action has its due time on an even grid. With 600 s and 1200 actions, action 10 is
        // due at 5 s, so at 4.2 s the wait is 800 ms; a late action still waits 1 ms.
        QTest::qWait(int(std::max(1.0, (due - now) * 1000)));
        const double t = clock.elapsed() / 1000.0;
        // Restarts are spread evenly: 2 restarts over 600 s fall at 200 s and 400 s. At most one
        // restart happens per action, checked after its wait.
        if (restarted < restarts && t >= seconds * (restarted + 1) / (restarts + 1)) {
            ++restarted;
            runScript(scripts + QStringLiteral("/stop-pulse.sh"), pulseDir);
            runScript(scripts + QStringLiteral("/start-pulse.sh"), pulseDir);
            std::printf("t_s=%.0f restart=%d\n", t, restarted);
        }
        // Samples every 10 s. lastSample starts at -1, so the first action is always sampled.
        if (t - lastSample >= 10) {
            lastSample = t;
            const long rss = rssKiB();
            std::printf("t_s=%.0f actions=%d rss_kib=%ld\n", t, done + 1, rss);
            std::fflush(stdout);
            // The baseline is the first sample at or after 60 s, and only samples from then on can
            // raise the peak.
            if (t >= 60 && firstMinute == 0)
                firstMinute = rss;
            if (firstMinute)
                most = std::max(most, rss);
        }
    }
    // Closes the control before the final reading.
    static_cast<void>(soak.w.MMControl1->setCommand(QStringLiteral("close")));
    const long end = rssKiB();
    // A run shorter than a minute uses the end reading as both baseline and peak, so its growth is
    // 0.
    if (!firstMinute)
        firstMinute = end;
    most = std::max(most, end);
    const long grown = most - firstMinute;
    std::printf("rss_first_minute_kib=%ld rss_end_kib=%ld rss_most_kib=%ld growth_kib=%ld "
                "bound_kib=%ld restarts=%d\n",
                firstMinute, end, most, grown, kBoundKiB, restarted);
    // Fails when the peak after the first minute exceeds the baseline by more than 5 MiB.
    return grown <= kBoundKiB ? 0 : 1;
}
