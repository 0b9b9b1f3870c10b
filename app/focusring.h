// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

namespace pruvel
{

// A ring drawn around whichever control of `window` has the keyboard focus, clear on any
// background (a dark line with a white one inside it), so that a pupil who uses the keyboard
// always sees where the keys go, also on flat picture buttons.
class FocusRing : public QWidget
{
    Q_OBJECT
  public:
    explicit FocusRing(QWidget *window);
    // The control the ring is around, null when none.
    QWidget *target() const { return m_target; }
    // Areas of dark background: around a control inside one the ring is light, so that it
    // stands out there as much as the dark ring does elsewhere.
    void setDarkAreas(const QList<QWidget *> &areas) { m_darkAreas = areas; }
    // Whether the ring is drawn light, around the current control.
    bool isLight() const;
    // The ring's outer line, dark or light.
    static QColor ringColour(bool light);

  protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void follow(QWidget *widget);
    void place();
    QPointer<QWidget> m_target;
    QList<QWidget *> m_darkAreas;
};

} // namespace pruvel
