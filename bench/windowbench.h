// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The measuring half of the window benchmarks, shared by the harness that shows the program's
// window and by the bare Qt window it is compared with (bench/run.sh runs both):
//   startup      shows the window and prints when it is first painted (CLOCK_REALTIME, in
//                microseconds, for the caller to subtract its launch time from), then exits;
//   idle SECONDS shows the window, lets it settle, then prints the CPU time (every thread)
//                spent over SECONDS of idling and the peak resident memory.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <functional>

#include <sys/resource.h>

namespace bench
{

inline long long realtimeMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

inline long long cpuMicros()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (long long)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 + ru.ru_utime.tv_usec +
           ru.ru_stime.tv_usec;
}

inline long long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Calls back once the window's first paint has been carried out in full.
class FirstPaint : public QObject
{
  public:
    FirstPaint(QWidget *window, std::function<void()> done)
        : m_window(window), m_done(std::move(done))
    {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched == m_window) {
            m_seen = true;
            // The children paint in the same pass; what is queued now runs after it.
            QTimer::singleShot(0, this, [this] { m_done(); });
        }
        return false;
    }

  private:
    QWidget *m_window;
    std::function<void()> m_done;
    bool m_seen = false;
};

// Runs the benchmark named on the command line over the window that `make` creates;
// `prepare` brings it to the state to be measured once it is shown.
inline int run(QApplication &app, const std::function<QWidget *()> &make,
               const std::function<void(QWidget *)> &prepare = {})
{
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode != QLatin1String("startup") && mode != QLatin1String("idle")) {
        std::fprintf(stderr, "usage: %s startup | idle SECONDS\n", qPrintable(args.value(0)));
        return 2;
    }
    const int seconds = args.value(2, QStringLiteral("30")).toInt();
    QWidget *window = make();
    FirstPaint firstPaint(window, [&] {
        if (mode == QLatin1String("startup")) {
            std::printf("painted_us=%lld hwm_kib=%lld\n", realtimeMicros(), statusKiB("VmHWM:"));
            app.quit();
            return;
        }
        if (prepare)
            prepare(window);
        // Two seconds for whatever start-up leaves running to end, then the idle span.
        QTimer::singleShot(2000, &app, [&] {
            const long long cpu0 = cpuMicros();
            const long long wall0 = realtimeMicros();
            QTimer::singleShot(seconds * 1000, &app, [&, cpu0, wall0] {
                std::printf("cpu_us=%lld wall_us=%lld hwm_kib=%lld\n", cpuMicros() - cpu0,
                            realtimeMicros() - wall0, statusKiB("VmHWM:"));
                app.quit();
            });
        });
    });
    window->show();
    const int status = app.exec();
    delete window;
    return status;
}

} // namespace bench
