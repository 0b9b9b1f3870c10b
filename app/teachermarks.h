// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPair>

#include <memory>

class QLineEdit;

namespace pruvel
{

class LineMarks;
class SpellChecker;

// The teacher's view of the title and sentence boxes: while on, each box marks the words that
// the Catalan dictionary does not know and what a pupil could hardly type back (blanks at
// either end, doubled or not a plain space; curly quotes, long dashes), again at each change
// of its text. While off, nothing is
// marked. The dictionary is read the first time the marks are turned on.
class TeacherMarks : public QObject
{
    Q_OBJECT
  public:
    TeacherMarks(const QList<QLineEdit *> &boxes, QObject *parent);
    ~TeacherMarks() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The marks a box shows now; null for a box that is not watched.
    const LineMarks *marks(const QLineEdit *box) const;

  private:
    void update(QLineEdit *box, LineMarks *marks);

    QList<QPair<QLineEdit *, LineMarks *>> m_boxes;
    std::unique_ptr<SpellChecker> m_checker;
    bool m_active = false;
};

} // namespace pruvel
