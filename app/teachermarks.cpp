// SPDX-License-Identifier: GPL-3.0-or-later
#include "teachermarks.h"

#include <QLineEdit>

#include "linemarks.h"
#include "spaces.h"
#include "spelling.h"

#include <algorithm>

namespace pruvel
{

// Each box gets its own LineMarks, owned by the box itself; while off, edits are ignored, and
// setActive catches each box up when turned on.
TeacherMarks::TeacherMarks(const QList<QLineEdit *> &boxes, QObject *parent) : QObject(parent)
{
    for (QLineEdit *box : boxes) {
        auto *marks = new LineMarks(box);
        m_boxes.append({box, marks});
        connect(box, &QLineEdit::textChanged, this, [this, box, marks] {
            if (m_active)
                update(box, marks);
        });
    }
}

TeacherMarks::~TeacherMarks() = default;

void TeacherMarks::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // The checker is made at the first turn-on and kept through later toggles, so the dictionary
    // is read only once.
    if (active && !m_checker)
        m_checker = std::make_unique<SpellChecker>();
    for (const auto &[box, marks] : m_boxes) {
        if (active)
            update(box, marks);
        else
            marks->clear();
    }
}

const LineMarks *TeacherMarks::marks(const QLineEdit *box) const
{
    for (const auto &[watched, marks] : m_boxes) {
        if (watched == box)
            return marks;
    }
    return nullptr;
}

// update runs only while active, after setActive has made the checker. Hard-to-type characters and
// space marks come from two lists, merged here and sorted by start, so ranges starting at 7 then 2
// are passed as 2 then 7.
void TeacherMarks::update(QLineEdit *box, LineMarks *marks)
{
    const QString text = box->text();
    QVector<TextRange> untypable = hardToTypeCharacters(text);
    for (const SpaceMark &m : spaceMarks(text))
        untypable.append({m.start, m.length});
    std::sort(untypable.begin(), untypable.end(),
              [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
    marks->setMarks(m_checker->unknownWords(text), untypable);
}

} // namespace pruvel
