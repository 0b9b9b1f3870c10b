// SPDX-License-Identifier: GPL-3.0-or-later
// The draft voice: from the click on "Veu sintètica" in the real window to the take being
// playable (held by the device, stopped, with its length known), against text2wave run by hand
// on the same sentence to a file, waited for. Also the longest stall of the window's event
// loop meanwhile (a 1 ms heartbeat timer). Prints anchor_ms, click_ms, ratio and stall_ms
// (medians over the rounds, alternating). Usage: pruvel-bench-voice [rounds]
#include "draftrules.h"
#include "form1.h"
#include "mmcontrol.h"
#include "stallwatch.h"
#include "waveaudiodevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace pruvel;

namespace
{

const char *const kSentence = "L'àvia explica una cançó als néts abans d'anar a dormir.";

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// text2wave as a teacher would run it in a terminal, on a file holding the sentence.
double byHand(const QString &folder)
{
    const QString text = folder + QStringLiteral("/frase.txt");
    QFile f(text);
    if (!f.open(QIODevice::WriteOnly) || f.write(festivalText(QString::fromUtf8(kSentence))) < 0)
        qFatal("cannot write the sentence");
    f.close();
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("text2wave"),
            {QStringLiteral("-eval"), QStringLiteral("(voice_%1)").arg(kVoiceName), text,
             QStringLiteral("-o"), folder + QStringLiteral("/a_ma.wav")});
    if (!p.waitForFinished(120'000) || p.exitCode() != 0)
        qFatal("text2wave failed");
    return t.nsecsElapsed() / 1e6;
}

// The click on the window's button, until the take can be played.
double click(Form1 &w, double *stallMs)
{
    WaveAudioDevice &device = *w.MMControl1->device();
    QElapsedTimer t;
    // The event loop sleeps between events, as the window's does: a loop that spun instead
    // would take a core from the voice. The heartbeat looks for the take as it goes.
    QEventLoop loop;
    double ms = 0;
    bench::StallWatch stalls([&] {
        const qint64 now = t.nsecsElapsed();
        if (w.veu->isEnabled() && device.hasUnsavedTake() &&
            device.state() == WaveAudioDevice::State::Stopped && device.length() > 0) {
            ms = now / 1e6;
            loop.quit();
        } else if (now > 120'000'000'000LL) {
            qFatal("the draft never came");
        }
    });
    t.start();
    stalls.start();
    QTest::mouseClick(w.veu, Qt::LeftButton);
    loop.exec();
    stalls.stop();
    *stallMs = stalls.longestMs();
    // Ready for the next round: the take is thrown away.
    static_cast<void>(w.MMControl1->setCommand(QStringLiteral("close")));
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString exercise = dir.filePath(QStringLiteral("veu.pvl"));
    QFile f(exercise);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(QByteArray("Veu\r\n") + QString::fromUtf8(kSentence).toLatin1() +
                QByteArray("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n")) < 0)
        qFatal("cannot write the exercise");
    f.close();

    Form1 w;
    w.showMessage = [](const QString &text) { qFatal("%s", qPrintable(text)); };
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qFatal("no window");
    w.openAtStart(exercise);
    w.codi->setText(QStringLiteral("tutor"));
    // Sentence 1 selected as its listen button does; what it plays is stopped.
    w.wav_Click(1);
    static_cast<void>(w.MMControl1->setCommand(QStringLiteral("stop")));

    std::vector<double> anchors, clicks, stalls;
    double stall = 0;
    // One unmeasured round each warms the page cache with Festival and its voice.
    byHand(dir.path());
    click(w, &stall);
    for (int i = 0; i < rounds; ++i) {
        anchors.push_back(byHand(dir.path()));
        clicks.push_back(click(w, &stall));
        stalls.push_back(stall);
    }
    const double a = median(anchors), c = median(clicks);
    std::printf("anchor_ms=%.1f click_ms=%.1f ratio=%.3f stall_ms=%.1f\n", a, c, c / a,
                median(stalls));
    return 0;
}
