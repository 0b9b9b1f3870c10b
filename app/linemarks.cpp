// SPDX-License-Identifier: GPL-3.0-or-later
#include "linemarks.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextCharFormat>
#include <QTimer>
#include <QWidget>

namespace pruvel
{

namespace
{

const QColor kMarkRed(220, 0, 0);

// Draws a box's gap marks over its text.
class GapLayer : public QWidget
{
  public:
    GapLayer(QLineEdit *box, const LineMarks *marks) : QWidget(box), m_marks(marks)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(box->rect());
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kMarkRed);
        for (int gap : m_marks->gaps()) {
            const QPointF at = m_marks->gapPoint(gap);
            painter.drawPolygon(
                QPolygonF{at + QPointF(0, -6), at + QPointF(-4, 1), at + QPointF(4, 1)});
        }
    }

  private:
    const LineMarks *m_marks;
};

} // namespace

LineMarks::LineMarks(QLineEdit *box) : QObject(box), m_box(box)
{
    box->installEventFilter(this);
}

void LineMarks::setGaps(const QVector<int> &gaps)
{
    if (gaps == m_gaps)
        return;
    m_gaps = gaps;
    if (!m_gapLayer && !gaps.isEmpty()) {
        m_gapLayer = new GapLayer(m_box, this);
        // The text scrolls with the cursor in a box too narrow for it.
        connect(m_box, &QLineEdit::cursorPositionChanged, m_gapLayer,
                qOverload<>(&QWidget::update));
    }
    if (m_gapLayer) {
        m_gapLayer->setVisible(!gaps.isEmpty());
        m_gapLayer->update();
    }
}

QPoint LineMarks::gapPoint(int position) const
{
    // The box tells where its cursor is drawn; the text's origin follows from the cursor's
    // place in it, scrolled or not.
    const QRect cursor = m_box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QFontMetrics metrics(m_box->font());
    const QString text = m_box->displayText();
    const int origin =
        cursor.center().x() - metrics.horizontalAdvance(text.left(m_box->cursorPosition()));
    const int at = qBound(0, position, int(text.size()));
    return {origin + metrics.horizontalAdvance(text.left(at)), cursor.bottom() + 2};
}

void LineMarks::setMarks(const QVector<TextRange> &misspelt, const QVector<TextRange> &untypable)
{
    if (misspelt == m_misspelt && untypable == m_untypable)
        return;
    m_misspelt = misspelt;
    m_untypable = untypable;
    apply();
}

bool LineMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::Resize && m_gapLayer)
        m_gapLayer->setGeometry(m_box->rect());
    if (watched == m_box && event->type() == QEvent::InputMethod && !m_applying) {
        // A real input method's event replaces the box's formats with its own; ours come back
        // once it is no longer composing, just after its event.
        m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        if (!m_composing && (!m_misspelt.isEmpty() || !m_untypable.isEmpty()))
            QTimer::singleShot(0, this, &LineMarks::apply);
    }
    return QObject::eventFilter(watched, event);
}

void LineMarks::apply()
{
    if (m_composing || m_applying)
        return;
    // Formats are placed relative to the cursor.
    const int cursor = m_box->cursorPosition();
    const int length = int(m_box->text().size());
    QList<QInputMethodEvent::Attribute> attributes;
    auto add = [&](const QVector<TextRange> &ranges, const QTextCharFormat &format) {
        for (const TextRange &r : ranges) {
            if (r.start >= 0 && r.length > 0 && r.end() <= length)
                attributes.append(
                    {QInputMethodEvent::TextFormat, r.start - cursor, r.length, format});
        }
    };
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    // A lighter red on a dark box (the title's), so that the line stands out there too.
    const bool dark = m_box->palette().color(QPalette::Base).lightness() < 128;
    wavy.setUnderlineColor(dark ? QColor(255, 96, 96) : QColor(220, 0, 0));
    add(m_misspelt, wavy);
    // Faint against either background: the text's colour, mostly transparent.
    QColor faint = m_box->palette().color(QPalette::Text);
    QTextCharFormat untypable;
    untypable.setUnderlineStyle(QTextCharFormat::DotLine);
    faint.setAlpha(150);
    untypable.setUnderlineColor(faint);
    faint.setAlpha(60);
    untypable.setBackground(faint);
    add(m_untypable, untypable);
    QInputMethodEvent event(QString(), attributes);
    m_applying = true;
    QCoreApplication::sendEvent(m_box, &event);
    m_applying = false;
}

} // namespace pruvel
