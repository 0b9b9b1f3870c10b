// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pruvel
{

// The rules of the draft voice that need no process: how Festival is called, what it reads,
// how long it may take, what the teacher is told and which sentences get a draft.

// The Debian packages the draft voice needs, named in the messages that ask to install them.
inline constexpr char kFestivalPackage[] = "festival";
inline constexpr char kVoicePackage[] = "festvox-ca-ona-hts";
// The Catalan voice, as Festival knows it.
inline constexpr char kVoiceName[] = "upc_ca_ona_hts";

// A program and its arguments, run without a shell.
struct DraftCommand {
    QString program;
    QStringList arguments;
};

// text2wave reading the sentence from its standard input (so no character of it can ever be
// taken for an option or a file name) and writing a WAV file to wavPath.
DraftCommand draftCommand(const QString &program, const QString &wavPath);

// The sentence as the Catalan voice reads it: ISO-8859-15 bytes. Every Catalan letter keeps
// its own byte; what a word processor puts in (curly quotes, long dashes, "…") becomes what it
// stands for, and blanks of any kind become a space.
QByteArray festivalText(const QString &sentence);

// Whether a sentence has anything to say: not empty or only blanks.
bool hasWords(const QString &sentence);

// How long the voice may take for a sentence of `characters` characters before it is ended.
int draftTimeLimitMs(qsizetype characters);

// Why a draft was not made.
enum class DraftError {
    NoFestival, // text2wave cannot be started
    NoVoice,    // Festival runs but does not know the Catalan voice
    TimedOut,   // ended after the time limit
    Failed,     // Festival ended with an error
    NoSound,    // what it wrote is no sound the program can play
    NoText,     // the sentence has nothing to say
};

// Festival's error output says that it does not know the Catalan voice.
bool voiceMissing(const QByteArray &errorOutput);

// What the teacher is told, in Catalan; seconds is the time limit, detail Festival's own words.
QString draftErrorMessage(DraftError error, int sentence = 0, int seconds = 0,
                          const QString &detail = {});

// The sentences (1-based) that "all" drafts: those with words and no recording.
// sentences[i] and recorded[i] are sentence i + 1.
QList<int> sentencesToDraft(const QStringList &sentences, const QList<bool> &recorded);

// The status after drafts for every sentence without a recording were kept ("Veu sintètica
// desada per a les frases 1, 3 i 4."), or that there was none to make.
QString draftsKeptStatus(const QList<int> &sentences);

// The status while drafts for every sentence are made: "Veu sintètica: frase 3 (2 de 5)…".
QString draftingAllStatus(int sentence, int done, int total);

} // namespace pruvel
