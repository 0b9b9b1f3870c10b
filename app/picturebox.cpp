// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturebox.h"

#include "svgpicture.h"

#include <QMouseEvent>
#include <QPainter>

namespace pruvel
{

PictureBox::PictureBox(QWidget *parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    setFrameStyle(QFrame::NoFrame);
}

PictureBox::~PictureBox() = default;

void PictureBox::setPicture(const QString &resource, QSize size)
{
    // Parsed at the first paint: most panels stay hidden for a long time, some for good.
    m_picture.reset();
    m_resource = resource;
    m_pictureSize = size;
    update();
}

void PictureBox::setBorder(Border border)
{
    // Pointer moves set the border again and again; only a change needs a new frame.
    if (border == m_border)
        return;
    m_border = border;
    if (border == Border::Single) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_picture && !m_resource.isEmpty())
        m_picture = loadSvgPicture(m_resource);
    if (!m_picture || !m_picture->isValid())
        return;
    QPainter painter(this);
    const int at = inset();
    painter.setClipRect(contentsRect());
    m_picture->render(&painter, QRectF(at, at, m_pictureSize.width(), m_pictureSize.height()));
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    // A press on a label inside comes here too, passed on by the label: it is no press on the
    // background. Taken, so that it goes no further up.
    m_pressedOnBackground =
        event->button() == Qt::LeftButton && !childAt(event->position().toPoint());
    event->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const bool onBackground = rect().contains(at) && !childAt(at);
    if (event->button() == Qt::LeftButton && m_pressedOnBackground && onBackground)
        emit clicked();
    m_pressedOnBackground = false;
    event->accept();
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    // Taken here: a move over the picture is not a move over the window's background.
    event->accept();
    emit mouseMoved();
}

} // namespace pruvel
