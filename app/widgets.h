#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QValidator>

#include "words.h"

#include <memory>

class QMenu;
class QSvgRenderer;

namespace pruvel
{

class SpellChecker;

// Refuses typed or pasted text that a line of an exercise file cannot store: characters
// Windows-1252 lacks, line breaks and TABs.
class LineValidator : public QValidator
{
    Q_OBJECT
  public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// A one-line box whose pastes and drops keep only their first line, as a one-line box should;
// the rest of a copied paragraph would otherwise land inside the line.
class LineBox : public QLineEdit
{
    Q_OBJECT
  public:
    using QLineEdit::QLineEdit;

    // The box's right-button menu, whose paste keeps the first line too.
    QMenu *createLineContextMenu();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void pasteFirstLine();
};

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

// A label that can be clicked.
class ClickLabel : public QLabel
{
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// A panel that draws a picture at its top-left corner, unscaled, inside an optional border,
// and holds other controls placed relative to the inside of that border.
class PictureBox : public QFrame
{
    Q_OBJECT
  public:
    enum class Border { None, Single };

    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QString &resource, QSize size);
    void setBorder(Border border);
    Border border() const { return m_border; }
    // Where the inside of the border starts, for placing children.
    int inset() const { return frameWidth(); }

  signals:
    // A click on the box's own background, not on a control inside it.
    void clicked();
    void mouseMoved();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    bool m_pressedOnBackground = false;
    QString m_resource;
    QSvgRenderer *m_picture = nullptr;
    QSize m_pictureSize;
    Border m_border = Border::None;
};

// A push button that shows a picture, and a second picture while it is held down.
class PictureButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit PictureButton(QWidget *parent = nullptr);
    void setPictures(const QString &normal, const QString &pressed, QSize size);

  private:
    void showPicture(bool down);
    QIcon m_normal;
    QIcon m_pressed;
};

// Draws marks over stretches of a line edit's text without touching the text, its cursor, its
// selection or its undo history: a red wavy underline for misspelt words and a faint tint with
// a dotted underline for what a pupil could hardly type back (blanks, curly quotes). The marks
// travel as text formats of an input method event, the one way a QLineEdit takes formatting
// for part of its text; while an input method is composing (a dead key, a preedit) they wait,
// so that the composition is never cut short.
class LineMarks : public QObject
{
    Q_OBJECT
  public:
    explicit LineMarks(QLineEdit *box);

    void setMarks(const QVector<TextRange> &misspelt, const QVector<TextRange> &untypable);
    // Places where something is missing, between two characters (0 is before the first):
    // a small red wedge under the text there, since a format needs a character to go on.
    void setGaps(const QVector<int> &gaps);
    void clear()
    {
        setMarks({}, {});
        setGaps({});
    }
    const QVector<TextRange> &misspelt() const { return m_misspelt; }
    const QVector<TextRange> &untypable() const { return m_untypable; }
    const QVector<int> &gaps() const { return m_gaps; }
    // Where gap `position` is drawn, in the box's coordinates: the foot of the wedge.
    QPoint gapPoint(int position) const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void apply();

    QLineEdit *m_box;
    QWidget *m_gapLayer = nullptr;
    QVector<int> m_gaps;
    QVector<TextRange> m_misspelt;
    QVector<TextRange> m_untypable;
    bool m_composing = false;
    bool m_applying = false;
};

// The teacher's view of the title and sentence boxes: while on, each box marks the words that
// the Catalan dictionary does not know and what a pupil could hardly type back (blanks at
// either end, doubled or not a plain space; curly quotes, long dashes), again at each change
// of its text. While off, nothing is
// marked. The dictionary is read the first time the marks are turned on.
class TeacherMarks : public QObject
{
    Q_OBJECT
  public:
    TeacherMarks(const QList<QLineEdit *> &boxes, QObject *parent);
    ~TeacherMarks() override;

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The marks a box shows now; null for a box that is not watched.
    const LineMarks *marks(const QLineEdit *box) const;

  private:
    void update(QLineEdit *box, LineMarks *marks);

    QList<QPair<QLineEdit *, LineMarks *>> m_boxes;
    std::unique_ptr<SpellChecker> m_checker;
    bool m_active = false;
};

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

  protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void follow(QWidget *widget);
    void place();
    QPointer<QWidget> m_target;
};

// An icon drawn from a vector picture at the given logical size.
QIcon svgIcon(const QString &resource, QSize size);
// The picture drawn at build time for this resource, size and screen scale; null when there is
// none.
QPixmap prerenderedPixmap(const QString &resource, QSize size, qreal scale);

} // namespace pruvel
