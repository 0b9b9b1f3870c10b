// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisefile.h"
#include "exercisestate.h"
#include "wordcheck.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

namespace pruvel
{

// The helps one sentence took in the current attempt.
struct SentenceHelps {
    int listens = 0;     // at normal speed
    int slowListens = 0; // at kSlowTempo
    int peeks = 0;
    int wordChecks = 0;

    friend bool operator==(const SentenceHelps &a, const SentenceHelps &b)
    {
        return a.listens == b.listens && a.slowListens == b.slowListens && a.peeks == b.peeks &&
               a.wordChecks == b.wordChecks;
    }
};

// What a change of a box's text asks of the window.
struct BoxChange {
    bool lock = false;       // the box now holds its sentence: lock it and tell screen readers
    bool clearMarks = false; // the word check's marks on the box go
    QString description;     // the box's new accessible description; empty leaves it
    // The text came past the box's validator (a screen reader's edit) with what a line of the
    // file cannot hold: the box is to hold this instead, and nothing else was done. The peek
    // text, the window's own, is never cleaned.
    std::optional<QString> cleaned;
};

// What a listen asks of the window: play `path` from its beginning at `tempo`.
struct Listen {
    bool play = false; // false: no sound can be named yet, nothing is counted
    QString path;
    double tempo = 1.0;
};

// What Enter in an answer box asks of the window.
struct WordCheck {
    bool done = false; // false: no check here (no sentence, or the teacher is editing)
    QVector<WordMark> marks;
    QString description; // the box's accessible description while the marks stay
};

// What a tick asks of the window.
struct Tick {
    bool idle = true;       // no exercise with sentences: change nothing
    QString gradeLine;      // the grade label's text
    bool complete = false;  // every sentence found: show the grade label and the feedback
    bool showPanel = false; // show the feedback panel (the pupil has not closed it)
    QString feedback;       // the feedback sentence
};

// One attempt at an exercise: the counters, the locking of the answer boxes, peeks, listens,
// the grade and completion on each tick, the feedback panel's latch, the teacher's edits, and
// the pupil's aids (word checks, slow listens, the per-sentence help report). It knows no
// widget: the window passes in what the pupil did and shows what each call returns.
// Sentences are numbered 1..10.
class Practice
{
  public:
    static constexpr double kSlowTempo = 0.7;

    const ExerciseState &state() const { return m_state; }
    const SentenceHelps &helps(int n) const { return m_helps[n - 1]; }

    // The red arrow: a new attempt. Counters and helps go back to zero, the feedback panel may
    // show again. `teacherMode`: the code is in its box, so edits are the teacher's.
    void start(bool teacherMode);
    // The exercise at `path` was read as `lines`; returns which sentences' rows show.
    std::array<bool, kSentences> open(const QString &path, const ExerciseLines &lines);

    // Box n now holds `text` (typed, pasted, or set by the window).
    BoxChange textChanged(int n, const QString &text);
    // A press on box n: the text to show while it is held. Counts one help.
    QString peek(int n);
    // A press on box n, which holds `held`: the text the box shows while it is held, or nothing
    // when the box stays as it is. The pupil always peeks. The teacher's own typing is never
    // replaced: only an empty box recalls its sentence, and only a sentence that is not empty.
    std::optional<QString> press(int n, const QString &held, bool teacherMode);
    // The release after a peek: whether the box is emptied (not in teacher mode).
    static bool emptiesAfterPeek(bool teacherMode) { return !teacherMode; }

    // The sound file of sentence n; empty before any exercise is opened or saved.
    QString soundPath(int n) const;
    // Whether a listen to sentence n has a sound to name, so that listen() would play.
    bool mayListen(int n) const { return !soundPath(n).isEmpty(); }
    // A listen to sentence n, slowly or not. Counts one help and selects its sound file;
    // nothing when mayListen(n) is false.
    Listen listen(int n, bool slow);

    // Enter in box n, holding `answer`: marks the words to revise. Counts one help, only when
    // the box holds text not checked since its last change; otherwise nothing is done and the
    // description says why (an empty box) or repeats the last check's.
    WordCheck checkWords(int n, const QString &answer, bool teacherMode);

    // The 200 ms tick.
    Tick tick();
    // The pupil closed the feedback panel: it stays closed until the next attempt.
    void closeFeedback() { m_feedbackClosed = true; }

    // Teacher mode was entered: from now on edits of the boxes are the teacher's.
    void enterTeacherMode() { m_authoring = true; }
    // The title or a box was edited by hand.
    void noteEdit();
    // The exercise was written to `path`, which is now the current one.
    void saved(const QString &path);
    bool hasUnsavedEdits() const { return m_unsavedEdits; }
    // No sentence's sound is selected any more.
    void dropSelectedSentence() { m_state.fitxerwav.clear(); }
    // Selects sentence n's sound file as a listen does, counting nothing (the teacher's draft
    // voice works through the sentences); the path, empty when there is none.
    QString selectSentence(int n)
    {
        m_state.fitxerwav = soundPath(n);
        return m_state.fitxerwav;
    }

    // The accessible description of box n, open or locked.
    static QString boxDescription(int n, bool locked);
    // What Enter in an empty box says.
    static QString nothingToCheckText();
    // What a screen reader is told when box n locks and the keys go on to box `next`.
    static QString lockedAndNextText(int n, int next);
    // What a word check that found nothing to revise tells.
    static QString nothingToReviseText();
    // The accessible description of box n while the teacher writes its sentence.
    static QString teacherBoxText(int n);
    // The keys of an open box, said once in its accessible description.
    static QString boxKeysText();
    // The help report of the sentences present, one line each, as a screen reader reads it.
    QString helpReport() const;
    // The same report as a table: a column per sentence present, a row per kind of help.
    struct HelpTable {
        QList<int> sentences;     // the sentences present, in order
        QStringList kinds;        // the rows' names
        QList<QList<int>> counts; // counts[row][column]
    };
    HelpTable helpTable() const;
    // One sentence's helps in words.
    static QString helpText(int n, const SentenceHelps &helps);

  private:
    // The sentences the exercise holds, in order: the rows shown, the report's lines.
    QList<int> sentencesPresent() const;

    ExerciseState m_state;
    std::array<SentenceHelps, kSentences> m_helps{};
    std::array<bool, kSentences> m_marked{};
    // The box's text was checked and has not changed since; what that check said.
    std::array<bool, kSentences> m_checked{};
    std::array<QString, kSentences> m_lastCheck{};
    bool m_feedbackClosed = false;
    bool m_authoring = false;
    bool m_unsavedEdits = false;
};

} // namespace pruvel
