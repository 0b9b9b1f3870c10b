// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

class QMenu;

namespace pruvel
{

// A one-line box whose pastes and drops keep only their first line, as a one-line box should;
// the rest of a copied paragraph would otherwise land inside the line.
class LineBox : public QLineEdit
{
    Q_OBJECT
  public:
    explicit LineBox(QWidget *parent = nullptr);

    // The box's right-button menu, whose paste keeps the first line too.
    QMenu *createLineContextMenu();
    // An edit from outside the keyboard (a screen reader's): the whole text set, and told by
    // textEdited() as typing is. A box that takes no typing takes none.
    void setTextAsEdited(const QString &text);

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void pasteFirstLine();
};

} // namespace pruvel
