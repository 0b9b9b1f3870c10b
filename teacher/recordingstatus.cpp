// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordingstatus.h"

#include <QLocale>
#include <QStringList>

namespace pruvel
{

QString secondsText(double seconds)
{
    // The Catalan locale gives the decimal comma; 'f' with one digit rounds, so 2.46 gives "2,5
    // s".
    return QLocale(QLocale::Catalan).toString(seconds, 'f', 1) + QStringLiteral(" s");
}

namespace
{

QString deviceText(RecordingFacts::Device device)
{
    // Closed gives empty text, which recordingStatus drops, so a closed device adds no part to the
    // line.
    switch (device) {
    case RecordingFacts::Device::Stopped:
        return QStringLiteral("aturat");
    case RecordingFacts::Device::Playing:
        return QStringLiteral("reproduint");
    case RecordingFacts::Device::Paused:
        return QStringLiteral("en pausa");
    case RecordingFacts::Device::Recording:
        return QStringLiteral("enregistrant");
    case RecordingFacts::Device::Closed:
        break;
    }
    return {};
}

QString eventText(const RecordingFacts &f)
{
    const int n = f.sentence;
    // None gives empty text, which tells recordingStatus to build the line from the other facts
    // instead.
    switch (f.event) {
    case RecordingFacts::Event::NoSentence:
        // With no exercise saved, the pupil-facing hint also asks for the save first, since there
        // is no sound file to record into.
        return f.noExercise ? QStringLiteral("Desa primer el pruvel amb la fletxa blava i tria una "
                                             "frase amb el seu botó d'escoltar.")
                            : QStringLiteral("Tria primer una frase amb el seu botó d'escoltar.");
    case RecordingFacts::Event::ListenFirst:
        return QStringLiteral("Prem el botó d'escoltar de la frase %1 per tornar-la a "
                              "enregistrar.")
            .arg(n);
    case RecordingFacts::Event::Kept:
        // A negative length means unknown, so the number is left out rather than shown as a
        // negative time.
        return f.seconds >= 0
                   ? QStringLiteral("Frase %1 desada: %2.").arg(n).arg(secondsText(f.seconds))
                   : QStringLiteral("Frase %1 desada.").arg(n);
    case RecordingFacts::Event::KeptSilent:
        return QStringLiteral("Frase %1 desada tal com s'ha enregistrat, però sembla en silenci.")
            .arg(n);
    case RecordingFacts::Event::KeepFailed:
        // The detail follows a colon only when there is one.
        return f.detail.isEmpty()
                   ? QStringLiteral("No s'ha pogut desar la frase %1.").arg(n)
                   : QStringLiteral("No s'ha pogut desar la frase %1: %2").arg(n).arg(f.detail);
    case RecordingFacts::Event::Trashed:
        return QStringLiteral("L'enregistrament de la frase %1 és a la paperera.").arg(n);
    case RecordingFacts::Event::Deleted:
        return QStringLiteral("Enregistrament de la frase %1 esborrat.").arg(n);
    case RecordingFacts::Event::Message:
        return f.detail;
    case RecordingFacts::Event::Drafting:
        return QStringLiteral("Frase %1 · veu sintètica…").arg(n);
    case RecordingFacts::Event::None:
        break;
    }
    return {};
}

} // namespace

QString recordingStatus(const RecordingFacts &f)
{
    // An event's text replaces the whole line until the event is cleared.
    const QString event = eventText(f);
    if (!event.isEmpty())
        return event;
    // The missing exercise is told before the missing selection: choosing a sentence would not
    // help.
    if (f.noExercise)
        return QStringLiteral("Desa el pruvel amb la fletxa blava abans d'enregistrar.");
    if (f.sentence < 1)
        return QStringLiteral("Tria una frase amb el seu botó d'escoltar.");
    QStringList parts{QStringLiteral("Frase %1").arg(f.sentence)};
    const bool recording = f.device == RecordingFacts::Device::Recording;
    // A take is either being recorded or waiting to be kept; the device word goes last otherwise.
    // A stopped unkept take of 1.2 s on sentence 3 gives "Frase 3 · 1,2 s sense desar · aturat".
    if (recording || f.unkeptTake) {
        // While recording the device word comes first: it is what matters most.
        if (recording)
            parts << deviceText(f.device);
        const QString length = f.seconds >= 0 ? secondsText(f.seconds) : QString();
        // With an unknown length, trimmed() removes the leading space, leaving "sense desar".
        QString take = f.unkeptTake && !recording
                           ? QStringLiteral("%1 sense desar").arg(length).trimmed()
                           : length;
        // Only a take not being recorded is marked synthetic: "veu sintètica, 1,2 s sense desar".
        if (f.syntheticTake && f.unkeptTake && !recording)
            take = QStringLiteral("veu sintètica, ") + take;
        parts << take;
    } else if (!f.fileExists) {
        parts << QStringLiteral("sense enregistrament");
    } else if (f.seconds >= 0) {
        parts << secondsText(f.seconds);
    } else {
        parts << QStringLiteral("enregistrada");
    }
    if (!recording)
        parts << deviceText(f.device);
    // Drops the empty parts (a closed device, an unknown length while recording), so no two
    // separators stand side by side.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

} // namespace pruvel
