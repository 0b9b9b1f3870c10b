/*
 * Provides line boxes that keep only the first line of pasted or dropped text, answer boxes that
 * show a locked right answer with a check mark and report every mouse button, clickable labels and
 * picture panels, and buttons that swap their picture while pressed. LineMarks shows a box's
 * spelling and typing marks by sending the box an input-method event that carries nothing but text
 * formats, and draws its gap marks on a transparent layer over the box. FocusRing draws a ring
 * around whichever control inside the window has focus. SVG pictures are drawn at the screen's
 * scale, from ready-made pixels when the table has them for that size and scale.
 */
#include "widgets.h"

#include "codepage.h"
#include "exercisefile.h"
#include "prerendered.h"
#include "spaces.h"
#include "spelling.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTextCharFormat>
#include <QTimer>

#include <algorithm>

namespace pruvel
{

// Invalid rather than Intermediate makes the line edit refuse the edit outright, so the box can
// never hold a line that fitsExerciseLine rejects, even for a moment.
QValidator::State LineValidator::validate(QString &input, int &) const
{
    return fitsExerciseLine(input) ? Acceptable : Invalid;
}

// With nothing to paste and no selection there is nothing to do; with a selection, inserting an
// empty text still removes the selected text, as a paste of nothing would.
void LineBox::pasteFirstLine()
{
    // Inserted like any edit, so the validator still refuses what the line cannot hold.
    const QString text = firstLine(QGuiApplication::clipboard()->text());
    if (!text.isEmpty() || hasSelectedText())
        insert(text);
}

void LineBox::keyPressEvent(QKeyEvent *event)
{
    // Paste is handled here rather than by the line edit, so a clipboard of several lines gives
    // only its first; a read-only box lets the line edit refuse as usual.
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteFirstLine();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Drops of a single line go through untouched; otherwise a copy of the event carrying only the
// first line is handed to the line edit, and its action and acceptance are copied back so the drag
// source learns the outcome.
void LineBox::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QString text = data->text();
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

// The standard Paste action is found by its translated text as a prefix, since the entry may carry
// its shortcut after it; disconnecting it from this box drops the line edit's own paste, leaving
// only pasteFirstLine.
QMenu *LineBox::createLineContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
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
    // popup returns at once, so the menu frees itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

namespace
{

// A locked box's colours: dark green on light green, a contrast of about 11:1.
const QColor kRightField(0xd6, 0xf5, 0xd0);
// The disabled palette entries use these; kMarkRed is shared with the gap marks drawn below.
const QColor kRightText(0x0e, 0x3b, 0x12);
const QColor kMarkRed(220, 0, 0);
// Room kept at the right of a locked box for its check mark.
constexpr int kCheckRoom = 24;

} // namespace

AnswerBox::AnswerBox(QWidget *parent) : LineBox(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    // A box is disabled only when it is locked, that is right: its disabled colours say so.
    QPalette p = palette();
    p.setColor(QPalette::Disabled, QPalette::Base, kRightField);
    p.setColor(QPalette::Disabled, QPalette::Text, kRightText);
    setPalette(p);
}

// These keys are taken in both press and release, so the line edit never acts on them (Return
// would emit returnPressed) and they go no further up to the parent.
bool AnswerBox::isPupilKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2 ||
           key == Qt::Key_F5 || key == Qt::Key_F6;
}

void AnswerBox::keyPressEvent(QKeyEvent *event)
{
    if (isPupilKey(event->key()))
        event->accept();
    else
        LineBox::keyPressEvent(event);
}

void AnswerBox::keyReleaseEvent(QKeyEvent *event)
{
    if (isPupilKey(event->key()))
        event->accept();
    else
        LineBox::keyReleaseEvent(event);
}

void AnswerBox::changeEvent(QEvent *event)
{
    LineBox::changeEvent(event);
    // While locked, a right margin of kCheckRoom keeps the text from running under the check mark;
    // unlocking gives the room back.
    if (event->type() == QEvent::EnabledChange)
        setTextMargins(0, 0, isEnabled() ? 0 : kCheckRoom, 0);
}

void AnswerBox::paintEvent(QPaintEvent *event)
{
    LineBox::paintEvent(event);
    if (isEnabled())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(kRightText, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // The check is three points across kCheckRoom: for a box 200 wide and 30 high, x is 180 and
    // the path runs (180, 15.6), (185, 21.6), (194, 8.4).
    const qreal h = height();
    const qreal x = width() - kCheckRoom + 4;
    QPainterPath check;
    check.moveTo(x, h * 0.52);
    check.lineTo(x + 5, h * 0.72);
    check.lineTo(x + 14, h * 0.28);
    painter.drawPath(check);
}

// Only the left button reaches the line edit; other buttons are taken without effect, but
// mouseDown is emitted for every button, whether or not the box acts on it.
void AnswerBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        LineBox::mousePressEvent(event);
    else
        event->accept();
    emit mouseDown(event->button());
}

void AnswerBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        LineBox::mouseReleaseEvent(event);
    else
        event->accept();
    emit mouseUp(event->button());
}

void AnswerBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

// A click counts only when the left button is released inside the label, so dragging off before
// releasing cancels it.
void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

PictureBox::PictureBox(QWidget *parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    setFrameStyle(QFrame::NoFrame);
}

// The old renderer is a child of this box; deleting it here also removes it from the box's
// children, and update schedules the paint that builds the new one.
void PictureBox::setPicture(const QString &resource, QSize size)
{
    // Parsed at the first paint: most panels stay hidden for a long time, some for good.
    delete m_picture;
    m_picture = nullptr;
    m_resource = resource;
    m_pictureSize = size;
    update();
}

// Single gives a sunken panel frame 2 pixels wide; any other border removes the frame.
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
    // The renderer is made as a child of the box, so it is freed with it; a resource that fails to
    // parse leaves an invalid renderer and the box shows only its background.
    if (!m_picture && !m_resource.isEmpty())
        m_picture = new QSvgRenderer(m_resource, this);
    if (!m_picture || !m_picture->isValid())
        return;
    QPainter painter(this);
    const int at = inset();
    // Clipping to the contents keeps a picture larger than the space inside the frame from drawing
    // over the frame.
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

// clicked needs both the press and the release on the background with the left button; the flag is
// cleared on every release so an earlier press cannot count twice.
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

PictureButton::PictureButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::pressed, this, [this] { showPicture(true); });
    connect(this, &QPushButton::released, this, [this] { showPicture(false); });
}

// An empty pressed picture reuses the normal one, so the button then looks the same when held;
// showPicture(false) puts up the normal picture at once.
void PictureButton::setPictures(const QString &normal, const QString &pressed, QSize size)
{
    m_normal = svgIcon(normal, size);
    m_pressed = pressed.isEmpty() ? m_normal : svgIcon(pressed, size);
    setIconSize(size);
    showPicture(false);
}

void PictureButton::showPicture(bool down)
{
    setIcon(down ? m_pressed : m_normal);
}

namespace
{

// Draws a box's gap marks over its text.
class GapLayer : public QWidget
{
  public:
    // As a child covering the whole box, the layer paints over the text; being transparent for
    // mouse events and unfocusable, it leaves clicks, selection and focus to the box.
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
        // Each mark is a small triangle whose tip is 6 pixels above the gap's point and whose base
        // is 8 wide, 1 pixel below it.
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

// The marks are the box's child, so they are freed with it; the event filter lets them follow the
// box's resizes and input-method events.
LineMarks::LineMarks(QLineEdit *box) : QObject(box), m_box(box)
{
    box->installEventFilter(this);
}

// The layer is made only for the first non-empty set of gaps and then kept, hidden whenever the
// gaps are empty.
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

// For example, with the cursor's centre at x 50 after two characters that take 14 pixels, the text
// starts at 36, wherever the box has scrolled it; a position past the text's end is clamped to its
// length.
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

// Setting the same marks again sends no event, so repeated updates with unchanged text leave the
// box alone.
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
    // Keeps the gap layer covering the whole box after the box is resized.
    if (watched == m_box && event->type() == QEvent::Resize && m_gapLayer)
        m_gapLayer->setGeometry(m_box->rect());
    // The event apply sends is itself an input-method event; m_applying keeps it from being taken
    // for a real input method's.
    if (watched == m_box && event->type() == QEvent::InputMethod && !m_applying) {
        // A real input method's event replaces the box's formats with its own; ours come back
        // once it is no longer composing, just after its event.
        m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        if (!m_composing && (!m_misspelt.isEmpty() || !m_untypable.isEmpty()))
            QTimer::singleShot(0, this, &LineMarks::apply);
    }
    return QObject::eventFilter(watched, event);
}

// Nothing is sent while an input method is composing, since its own formats would be overwritten,
// nor from inside the event sent here.
void LineMarks::apply()
{
    if (m_composing || m_applying)
        return;
    // Formats are placed relative to the cursor.
    const int cursor = m_box->cursorPosition();
    const int length = int(m_box->text().size());
    QList<QInputMethodEvent::Attribute> attributes;
    // Ranges that start before the text or end past it are dropped; a range starting at 3, 4 long,
    // with the cursor at 10, is sent as starting at -7.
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
    // The dotted underline takes the text's colour at alpha 150 of 255, the background behind it
    // the same colour at 60, so both stay faint on light and dark boxes.
    faint.setAlpha(150);
    untypable.setUnderlineColor(faint);
    faint.setAlpha(60);
    untypable.setBackground(faint);
    add(m_untypable, untypable);
    // An empty commit string and no preedit text change nothing in the box's text; only the
    // formats in the attributes take effect, and the flag is set around the synchronous send.
    QInputMethodEvent event(QString(), attributes);
    m_applying = true;
    QCoreApplication::sendEvent(m_box, &event);
    m_applying = false;
}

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

// The ring starts out hidden and follows focus changes from then on, beginning with whatever
// already has focus in the window.
FocusRing::FocusRing(QWidget *window) : QWidget(window)
{
    setObjectName("focusRing");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
    follow(window->focusWidget());
}

void FocusRing::follow(QWidget *widget)
{
    // Only widgets inside the window count, and never the ring itself; anything else leaves the
    // ring without a target, hidden.
    if (widget && (widget == this || !parentWidget()->isAncestorOf(widget)))
        widget = nullptr;
    // The filter moves from the old target to the new one, so only the focused widget's moves,
    // resizes and visibility changes reach place.
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = widget;
    if (m_target)
        m_target->installEventFilter(this);
    place();
}

void FocusRing::place()
{
    // The ring shows only while its target is visible within the window and still holds focus.
    if (!m_target || !m_target->isVisibleTo(parentWidget()) || !m_target->hasFocus()) {
        hide();
        return;
    }
    const QPoint at = m_target->mapTo(parentWidget(), QPoint(0, 0));
    // The ring is 3 pixels larger than the target on each side and is raised so that siblings do
    // not cover it.
    setGeometry(QRect(at, m_target->size()).adjusted(-3, -3, 3, 3));
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x0a, 0x2a, 0x9a), 2.5));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25), 4, 4);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 3, 3);
}

QPixmap prerenderedPixmap(const QString &resource, QSize size, qreal scale)
{
    const PrerenderedPicture *p = prerenderedPicture(resource, size, scale);
    if (!p)
        return {};
    // The table lives as long as the program: the image only points at it.
    QImage image(reinterpret_cast<const uchar *>(p->pixels), p->width * p->scale,
                 p->height * p->scale, p->width * p->scale * 4,
                 QImage::Format_ARGB32_Premultiplied);
    QPixmap pixmap = QPixmap::fromImage(image);
    // The device pixel ratio makes the pixmap lay out at its logical size, so a picture drawn at
    // scale 2 takes the room of one drawn at scale 1.
    pixmap.setDevicePixelRatio(p->scale);
    return pixmap;
}

QIcon svgIcon(const QString &resource, QSize size)
{
    QIcon icon;
    // Drawn at the screen's own scale, so that the picture stays sharp on scaled desktops. The
    // common scales were drawn at build time, the same way.
    const qreal scale = qMax<qreal>(1, qApp->devicePixelRatio());
    if (const QPixmap ready = prerenderedPixmap(resource, size, scale); !ready.isNull()) {
        icon.addPixmap(ready);
        return icon;
    }
    QSvgRenderer renderer(resource);
    // A 24 by 24 icon at scale 1.5 becomes a 36 by 36 pixmap; the renderer draws in logical units
    // because the pixmap's ratio is set before painting.
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    icon.addPixmap(pixmap);
    return icon;
}

} // namespace pruvel
