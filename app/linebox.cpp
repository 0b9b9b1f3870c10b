// SPDX-License-Identifier: GPL-3.0-or-later
#include "linebox.h"

#include "accessibility.h"
#include "exercisefile.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace pruvel
{

LineBox::LineBox(QWidget *parent) : QLineEdit(parent)
{
    installAccessibleInterfaces();
}

void LineBox::pasteFirstLine()
{
    // Inserted like any edit, so the validator still refuses what the line cannot hold.
    const QString text = firstLine(QGuiApplication::clipboard()->text());
    // With no first line and no selection, nothing happens. With a selection, inserting an empty
    // text deletes the selection, as a paste would.
    if (!text.isEmpty() || hasSelectedText())
        insert(text);
}

void LineBox::keyPressEvent(QKeyEvent *event)
{
    // Read-only boxes go on to QLineEdit's own handling.
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteFirstLine();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineBox::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QString text = data->text();
    // A single-line drop passes unchanged. Otherwise a copy of the event carries only the first
    // line, and its action and acceptance are copied back to the original event.
    if (firstLine(text) == text) {
        QLineEdit::dropEvent(event);
        return;
    }
    QMimeData firstOnly;
    firstOnly.setText(firstLine(text));
    QDropEvent cut(event->position(), event->possibleActions(), &firstOnly, event->buttons(),
                   event->modifiers());
    cut.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&cut);
    event->setDropAction(cut.dropAction());
    event->setAccepted(cut.isAccepted());
}

void LineBox::setTextAsEdited(const QString &text)
{
    // Only a box the user could type in takes text this way.
    if (!isEnabled() || isReadOnly())
        return;
    const QString before = this->text();
    setText(text);
    // What the change handlers left of it (they clean what a line cannot hold).
    if (this->text() != before)
        emit textEdited(this->text());
}

QMenu *LineBox::createLineContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        // The Paste action is matched by its translated text. Its links to this box are cut and it
        // is rewired to paste only the first line, and the object name lets it be found.
        if (action->text().startsWith(paste)) {
            action->setObjectName(QStringLiteral("edit-paste"));
            action->disconnect(this);
            connect(action, &QAction::triggered, this, &LineBox::pasteFirstLine);
        }
    }
    return menu;
}

void LineBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createLineContextMenu();
    // popup returns at once, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace pruvel
