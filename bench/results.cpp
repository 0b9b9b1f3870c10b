// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's results view opened on 10,000 records against an anchor that only reads and
// parses the same files with QJsonDocument in one loop (and the results library's reading
// alone, on the same thread, to tell the view's share from the reader's); meanwhile a 1 ms
// heartbeat timer notes the longest stall of the window's event loop. Prints anchor_ms, view_ms,
// ratio and stall_ms (medians over the rounds, alternating). Usage: pruvel-bench-results [records]
// [rounds]
#include "recordfile.h"
#include "resultsview.h"
#include "stallwatch.h"
#include "statement.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace pruvel;

namespace
{

ExerciseLines exercise()
{
    ExerciseLines l;
    l[0] = QStringLiteral("Els animals");
    for (int n = 1; n <= 8; ++n)
        l[size_t(n)] = QStringLiteral("La frase número %1 de l'exercici.").arg(n);
    return l;
}

void makeRecords(const QString &folder, int count)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        Attempt a;
        a.lines = exercise();
        a.pupil = QStringLiteral("Alumne %1").arg(i % 25);
        a.machine = QStringLiteral("aula-%1").arg(i % 30);
        a.login = QStringLiteral("alumne");
        a.start = start.addSecs(i * 60);
        a.end = a.start.addSecs(60 + i % 400);
        a.grade = i % 11;
        a.completed = i % 3 != 0;
        for (int n = 0; n < 8; ++n) {
            a.sentences[size_t(n)] = {i % 4, i % 2, n % 3, (i + n) % 3, a.completed, 10.0 * n, {}};
            if ((i + n) % 5 == 0)
                a.sentences[size_t(n)].missedWords = {QStringLiteral("paraula%1").arg(n)};
        }
        QFile f(QDir(folder).filePath(recordFileName("/a/animals.pvl", a, QString::number(i))));
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(statement(a, QStringLiteral("id-%1").arg(i)).toJson()) < 0)
            qFatal("cannot write the records");
    }
}

double anchor(const QString &folder)
{
    QElapsedTimer t;
    t.start();
    int objects = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString &name : names) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly) && QJsonDocument::fromJson(f.readAll()).isObject())
            ++objects;
    }
    if (objects != names.size())
        qFatal("the anchor did not parse every record");
    return t.nsecsElapsed() / 1e6;
}

// The results library alone: read, check and sum up the folder on this thread.
double reader(const QString &folder)
{
    QElapsedTimer t;
    t.start();
    const ClassResults results = readResultsFolder(folder, activityId(exercise()));
    const ClassSummary summary = summarize(results.rows);
    mostMissedWords(results.rows);
    if (summary.attempts != results.rows.size())
        qFatal("the reader lost rows");
    return t.nsecsElapsed() / 1e6;
}

// Opens the view and waits for it to show every row; the longest gap between heartbeats.
double openView(const QString &folder, int count, double *stallMs)
{
    bench::StallWatch stalls;
    QElapsedTimer t;
    t.start();
    stalls.start();
    ResultsView view(folder, exercise());
    view.show();
    QEventLoop loop;
    QObject::connect(&view, &ResultsView::loaded, &loop, &QEventLoop::quit);
    loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    stalls.stop();
    if (view.table->model()->rowCount() != count)
        qFatal("the view did not show every record");
    *stallMs = stalls.longestMs();
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    makeRecords(dir.path(), count);
    double stall = 0;
    // One unmeasured round each warms the page cache and Qt's first uses.
    anchor(dir.path());
    openView(dir.path(), count, &stall);
    std::vector<double> anchors, readers, views, stalls;
    for (int i = 0; i < rounds; ++i) {
        anchors.push_back(anchor(dir.path()));
        readers.push_back(reader(dir.path()));
        views.push_back(openView(dir.path(), count, &stall));
        stalls.push_back(stall);
    }
    const double a = median(anchors), v = median(views);
    std::printf("records=%d rounds=%d anchor_ms=%.1f reader_ms=%.1f view_ms=%.1f ratio=%.2f "
                "stall_ms=%.1f worst_stall_ms=%.1f\n",
                count, rounds, a, median(readers), v, v / a, median(stalls),
                *std::max_element(stalls.begin(), stalls.end()));
    return 0;
}
