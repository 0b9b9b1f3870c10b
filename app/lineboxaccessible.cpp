// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineboxaccessible.h"

#include "linebox.h"
#include "linemarks.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QValidator>

#include <algorithm>

namespace pruvel
{

namespace
{

// AT-SPI's attribute for a misspelt stretch, the one Orca 43 reads as "misspelled" (Qt's
// bridge passes "name:value;" pairs through as they are).
const char *const kMisspelt = "invalid:spelling;";

// Qt 6.4's own interface for line edits is private and says that a line edit has no text
// attributes, so the red underline of a word check could never be heard. This one does what
// Qt's does (the same role, states, texts and edits) and adds the marked words as attributes.
class LineBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
  public:
    explicit LineBoxAccessible(LineBox *box) : QAccessibleWidget(box, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = box()->isReadOnly();
        state.passwordEdit = box()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text;
        if (t == QAccessible::Value)
            text = shownText();
        if (text.isEmpty())
            text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Description)
            text = box()->placeholderText();
        return text;
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        QString accepted = text;
        int position = 0;
        if (box()->validator() &&
            box()->validator()->validate(accepted, position) != QValidator::Acceptable)
            return;
        box()->setTextAsEdited(accepted);
    }

    // QAccessibleTextInterface

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = box()->selectionEnd();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset - startOffset);
    }

    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset || box()->echoMode() != QLineEdit::Normal)
            return QString();
        return box()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->text().size()); }

    // The word, line and sentence boundaries are the interface's own; a hidden text (a
    // password) has none to give, and -2 stands for the cursor.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        if (!hiddenText(startOffset, endOffset))
            return QAccessibleTextInterface::textBeforeOffset(atCursor(offset), type, startOffset,
                                                              endOffset);
        return QString();
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        if (!hiddenText(startOffset, endOffset))
            return QAccessibleTextInterface::textAfterOffset(atCursor(offset), type, startOffset,
                                                             endOffset);
        return QString();
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        if (!hiddenText(startOffset, endOffset))
            return QAccessibleTextInterface::textAtOffset(atCursor(offset), type, startOffset,
                                                          endOffset);
        return QString();
    }

    QRect characterRect(int offset) const override
    {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return QRect();
        // The box tells where its cursor is drawn; any other place follows from the cursor's
        // place in the text, scrolled or not.
        const QRect cursor = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QFontMetrics metrics(box()->font());
        const QString shown = box()->displayText();
        const int x = cursor.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                      metrics.horizontalAdvance(shown.left(box()->cursorPosition()));
        const QRect rect(x, cursor.top(), metrics.horizontalAdvance(character), metrics.height());
        return rect.translated(box()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        // The box gives the place between two characters nearest to the point; the character
        // under it is the one before that place when the point is on its right half.
        const int at = box()->cursorPositionAt(box()->mapFromGlobal(point));
        const QRect before = characterRect(at - 1);
        if (at > 0 && before.left() <= point.x() && point.x() <= before.right())
            return at - 1;
        return at;
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }

    // The run of text around `offset` that has the same attributes: a misspelt word, or the
    // unmarked stretch between two of them.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const int length = characterCount();
        if (offset < 0 || offset > length) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        *startOffset = 0;
        *endOffset = length;
        for (const TextRange &word : misspelt()) {
            if (word.end() <= offset) {
                *startOffset = word.end();
            } else if (word.start <= offset) {
                *startOffset = word.start;
                *endOffset = word.end();
                return QString::fromLatin1(kMisspelt);
            } else {
                *endOffset = word.start;
                break;
            }
        }
        return QString();
    }

    // QAccessibleEditableTextInterface. Each edit sets the whole text, as a program would: the
    // box's change handlers then clean the line as they do for whatever is typed, and the edit
    // counts as the user's. Offsets outside the text change nothing.

    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        QString edited = box()->text();
        if (startOffset < 0 || startOffset > endOffset || endOffset > edited.size())
            return;
        box()->setTextAsEdited(edited.replace(startOffset, endOffset - startOffset, text));
    }

  private:
    LineBox *box() const { return static_cast<LineBox *>(widget()); }

    QString shownText() const
    {
        switch (box()->echoMode()) {
        case QLineEdit::Normal:
            return box()->text();
        case QLineEdit::NoEcho:
            return QString();
        default:
            return QString(box()->text().size(), QLatin1Char('*'));
        }
    }

    bool hiddenText(int *startOffset, int *endOffset) const
    {
        if (box()->echoMode() == QLineEdit::Normal)
            return false;
        *startOffset = *endOffset = -1;
        return true;
    }

    int atCursor(int offset) const { return offset == -2 ? cursorPosition() : offset; }

    // The misspelt words that every mark of the box (the pupil's word check, the teacher's
    // dictionary) shows on the text as it is now, in order and without overlaps.
    QVector<TextRange> misspelt() const
    {
        const int length = characterCount();
        QVector<TextRange> words;
        for (const LineMarks *marks :
             box()->findChildren<LineMarks *>(QString(), Qt::FindDirectChildrenOnly)) {
            for (const TextRange &word : marks->misspelt()) {
                if (word.start >= 0 && word.length > 0 && word.end() <= length)
                    words << word;
            }
        }
        std::sort(words.begin(), words.end(),
                  [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
        QVector<TextRange> merged;
        for (const TextRange &word : words) {
            if (!merged.isEmpty() && word.start <= merged.last().end())
                merged.last().length =
                    std::max(merged.last().end(), word.end()) - merged.last().start;
            else
                merged << word;
        }
        return merged;
    }
};

} // namespace

QAccessibleInterface *lineBoxInterface(QObject *object)
{
    if (auto *box = qobject_cast<LineBox *>(object))
        return new LineBoxAccessible(box);
    return nullptr;
}

} // namespace pruvel
