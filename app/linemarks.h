// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "words.h"

#include <QObject>
#include <QPoint>
#include <QVector>

class QLineEdit;
class QWidget;

namespace pruvel
{

// Draws marks over stretches of a line edit's text without touching the text, its cursor, its
// selection or its undo history: a red wavy underline for misspelt words and a faint tint with
// a dotted underline for what a pupil could hardly type back (blanks, curly quotes). The marks
// travel as text formats of an input method event, the one way a QLineEdit takes formatting
// for part of its text; while an input method is composing (a dead key, a preedit) they wait,
// so that the composition is never cut short.
class LineMarks : public QObject
{
    Q_OBJECT
  public:
    explicit LineMarks(QLineEdit *box);

    void setMarks(const QVector<TextRange> &misspelt, const QVector<TextRange> &untypable);
    // Places where something is missing, between two characters (0 is before the first):
    // a small red wedge under the text there, since a format needs a character to go on.
    void setGaps(const QVector<int> &gaps);
    void clear()
    {
        setMarks({}, {});
        setGaps({});
    }
    const QVector<TextRange> &misspelt() const { return m_misspelt; }
    const QVector<TextRange> &untypable() const { return m_untypable; }
    const QVector<int> &gaps() const { return m_gaps; }
    // Where gap `position` is drawn, in the box's coordinates: the foot of the wedge.
    QPoint gapPoint(int position) const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void apply();

    QLineEdit *m_box;
    QWidget *m_gapLayer = nullptr;
    QVector<int> m_gaps;
    QVector<TextRange> m_misspelt;
    QVector<TextRange> m_untypable;
    bool m_composing = false;
    bool m_applying = false;
};

} // namespace pruvel
