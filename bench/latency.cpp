// SPDX-License-Identifier: GPL-3.0-or-later
// Click-to-sound latency: from the "play" command to the first sound heard on the null sink's
// monitor, for the control and, side by side in the same run, for paplay playing the same file
// from its start. Run through bench/latency.sh, which starts a private PulseAudio daemon.

#include "mmcontrol.h"
#include "monitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

using bench::Clock;
using bench::Detector;
using bench::median;
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString sink = qEnvironmentVariable("PRUVEL_PULSE_SINK", QStringLiteral("pruvel_sink"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    if (!bench::writeTone(file, 1))
        return 1;

    Detector detector((sink + QStringLiteral(".monitor")).toUtf8());
    if (!bench::spin([&] { return detector.running(); }, 5000)) {
        std::fprintf(stderr, "no sound from the monitor of %s\n", qPrintable(sink));
        return 1;
    }
    pruvel::MMControl control;
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        // The control, as the listen button drives it.
        static_cast<void>(control.setCommand(QStringLiteral("close")));
        control.setFileName(file);
        static_cast<void>(control.setCommand(QStringLiteral("Open")));
        static_cast<void>(control.setCommand(QStringLiteral("prev")));
        bench::wait(300);
        detector.arm(Clock::now());
        static_cast<void>(control.setCommand(QStringLiteral("play")));
        if (bench::spin([&] { return detector.heard(); }, 3000))
            ours.push_back(detector.milliseconds());
        static_cast<void>(control.setCommand(QStringLiteral("close")));

        bench::wait(300);
        QProcess paplay;
        detector.arm(Clock::now());
        paplay.start(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, file});
        if (bench::spin([&] { return detector.heard(); }, 3000))
            theirs.push_back(detector.milliseconds());
        paplay.terminate();
        paplay.waitForFinished(3000);
    }
    const double a = median(ours), b = median(theirs);
    std::printf("click-to-sound latency over %d rounds (median):\n", rounds);
    std::printf("  MMControl play: %7.1f ms (%zu heard)\n", a, ours.size());
    std::printf("  paplay:         %7.1f ms (%zu heard)\n", b, theirs.size());
    std::printf("  ratio ours/paplay: %.2f\n", b > 0 ? a / b : 0.0);
    return ours.size() == size_t(rounds) && theirs.size() == size_t(rounds) ? 0 : 1;
}
