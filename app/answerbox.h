// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "linebox.h"

namespace pruvel
{

// A one-line box that reports presses and releases of every mouse button. The right-button
// menu is off, since it would grab the mouse and swallow the release; a middle click does
// not paste, so that the release leaves the box exactly as the window set it.
// The pupil's keys (Enter, F2, F5, F6) are never edited with: the window takes them. A locked
// (disabled) box shows itself right: a light green field, dark text and a check mark.
class AnswerBox : public LineBox
{
    Q_OBJECT
  public:
    explicit AnswerBox(QWidget *parent = nullptr);

    static bool isPupilKey(int key);

  signals:
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pruvel
