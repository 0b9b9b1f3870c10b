#include "widgets.h"

#include "codepage.h"
#include "exercisefile.h"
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
#include <QPixmap>
#include <QSvgRenderer>
#include <QTextCharFormat>
#include <QTimer>

#include <algorithm>

namespace pruvel {

QValidator::State LineValidator::validate(QString &input, int &) const
{
    return fitsExerciseLine(input) ? Acceptable : Invalid;
}

void LineBox::pasteFirstLine()
{
    // Inserted like any edit, so the validator still refuses what the line cannot hold.
    const QString text = firstLine(QGuiApplication::clipboard()->text());
    if (!text.isEmpty() || hasSelectedText())
        insert(text);
}

void LineBox::keyPressEvent(QKeyEvent *event)
{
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

AnswerBox::AnswerBox(QWidget *parent) : LineBox(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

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

void PictureBox::setPicture(const QString &resource, QSize size)
{
    // Parsed at the first paint: most panels stay hidden for a long time, some for good.
    delete m_picture;
    m_picture = nullptr;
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
        m_picture = new QSvgRenderer(m_resource, this);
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

PictureButton::PictureButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::pressed, this, [this] { showPicture(true); });
    connect(this, &QPushButton::released, this, [this] { showPicture(false); });
}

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

LineMarks::LineMarks(QLineEdit *box) : QObject(box), m_box(box)
{
    box->installEventFilter(this);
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

QIcon svgIcon(const QString &resource, QSize size)
{
    QSvgRenderer renderer(resource);
    QIcon icon;
    // Drawn at the screen's own scale, so that the picture stays sharp on scaled desktops.
    const qreal scale = qMax<qreal>(1, qApp->devicePixelRatio());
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
