// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the checks that run on every edit of a box: splitting a sentence into tokens,
// comparing an answer with its sentence, and spelling a sentence; each against splitting the
// same sentence with a QRegularExpression in the same run, the cheapest thing a box edit
// could do with its text. Also the one-off reading of the Catalan dictionary.
// Usage: pruvel-bench-words [rounds]

#include "words.h"
#include "spelling.h"
#include "wordcheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace pruvel;

namespace
{

// Resident memory of this process, from /proc; 0 where there is none.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Nanoseconds per call, over `rounds` calls.
double perCall(int rounds, const std::function<void()> &call)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        call();
    return double(timer.nsecsElapsed()) / rounds;
}

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const QString sentence =
        QString::fromUtf8("L'àvia diu al nét: «Dóna-m'ho, que anem al col·legi a les nou.»");
    const QString answer =
        QString::fromUtf8("L'avia diu al net:  «Dona-mho, que anem col.legi a les nou»");
    const QRegularExpression wordSplit(QStringLiteral("\\b"));
    wordSplit.optimize();

    volatile qsizetype sink = 0;
    const long rssBefore = residentKiB();
    QElapsedTimer load;
    load.start();
    SpellChecker checker;
    const bool available = checker.isAvailable();
    const double loadMs = double(load.nsecsElapsed()) / 1e6;
    const long rssAfter = residentKiB();

    // One unmeasured round of each first.
    sink = sink + sentence.split(wordSplit).size() + tokenize(sentence).size() +
           compareWords(sentence, answer).size() + checker.unknownWords(answer).size();

    const double anchor = perCall(rounds, [&] { sink = sink + sentence.split(wordSplit).size(); });
    const double tokens = perCall(rounds, [&] { sink = sink + tokenize(sentence).size(); });
    const double compare =
        perCall(rounds, [&] { sink = sink + compareWords(sentence, answer).size(); });
    const double spell =
        perCall(rounds, [&] { sink = sink + checker.unknownWords(answer).size(); });

    std::printf("sentence of %lld characters, %d rounds\n", qlonglong(sentence.size()), rounds);
    std::printf("%-38s %10s %8s\n", "figure", "us/call", "ratio");
    std::printf("%-38s %10.2f %8s\n", "anchor: QRegularExpression split", anchor / 1000, "1.00");
    std::printf("%-38s %10.2f %8.2f\n", "tokenize", tokens / 1000, tokens / anchor);
    std::printf("%-38s %10.2f %8.2f\n", "compareWords (answer vs sentence)", compare / 1000,
                compare / anchor);
    if (available)
        std::printf("%-38s %10.2f %8.2f\n", "unknownWords (Hunspell)", spell / 1000,
                    spell / anchor);
    else
        std::printf("%-38s %10s %8s\n", "unknownWords (Hunspell)", "-", "no dictionary");
    std::printf("reading the Catalan dictionary once: %.1f ms (%.0f anchor splits), "
                "%.1f MiB more resident memory\n",
                loadMs, loadMs * 1e6 / anchor, double(rssAfter - rssBefore) / 1024);
    return 0;
}
