// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempt.h"

#include <QString>

#include <functional>
#include <optional>

class QLabel;

namespace pruvel
{

class Practice;

// Records the pupil's attempts at an exercise whose results are collected: asks the name once
// per run, follows the attempt and writes its record when it ends. What became of the record
// shows on a label of the grade strip; nothing here ever stops the practice.
class ResultsRecorder
{
  public:
    // The grade strip's label that tells what became of the record.
    void setNote(QLabel *note) { m_note = note; }

    // Asks the pupil's name, proposing one; nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>(const QString &proposed)> askName;

    // An exercise was opened as `lines` from `path`: a new attempt begins.
    void opened(const QString &path, const ExerciseLines &lines, bool teacherMode);
    // Answer box n locked.
    void locked(int n);
    // A word check of box n holding `answer` made `marks`.
    void wordsChecked(int n, const QString &answer, const QVector<WordMark> &marks);
    // The attempt ended this way; its counts and grade are the practice's.
    void ended(AttemptEnd how, const Practice &practice, bool teacherMode);

    // The last record written, for the tests and the teacher's view.
    QString lastRecord() const { return m_lastRecord; }
    // The name given this run; empty before it is asked or when it was cancelled.
    QString pupil() const { return m_pupil.value_or(QString()); }

  private:
    void say(const QString &text, const QString &detail = {});

    QLabel *m_note = nullptr;
    AttemptLog m_log;
    QString m_path;
    bool m_asked = false;
    std::optional<QString> m_pupil;
    QString m_lastRecord;
    // A record that could not be written stays told until one is.
    bool m_failed = false;
};

} // namespace pruvel
