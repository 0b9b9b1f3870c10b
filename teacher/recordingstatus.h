// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace pruvel
{

// What the teacher needs to know about the recording of the selected sentence.
struct RecordingFacts {
    enum class Device { Closed, Stopped, Playing, Paused, Recording };
    // Something that just happened, told until the device or the selection changes.
    enum class Event {
        None,
        NoSentence,  // record was pressed with no sentence selected
        ListenFirst, // record was pressed after "h" closed the device
        Kept,        // "oK" kept the take, trimmed and levelled
        KeptSilent,  // "oK" kept a take that seems silent, as recorded
        KeepFailed,  // "oK" failed; detail says why
        Trashed,     // "h" moved the recording to the trash
        Deleted,     // "h" deleted the recording (no trash there)
        Message,     // detail is the whole status (after a save)
        Drafting,    // the synthetic voice is saying the sentence
    };

    // No exercise saved or opened yet: its sentences have no sound files to record into.
    bool noExercise = false;
    int sentence = 0; // 0 when none is selected
    bool fileExists = false;
    // Length of the sound held, recorded or kept; negative when unknown.
    double seconds = -1;
    // A take recorded and not kept yet.
    bool unkeptTake = false;
    // That take is the synthetic voice's draft, not a recording.
    bool syntheticTake = false;
    Device device = Device::Closed;
    Event event = Event::None;
    QString detail;
};

// The one-line status shown beside the transport buttons, in Catalan ("Frase 3 · 2,4 s ·
// aturat").
QString recordingStatus(const RecordingFacts &facts);

// Seconds as the status writes them: one decimal, with a decimal comma ("2,4 s").
QString secondsText(double seconds);

} // namespace pruvel
