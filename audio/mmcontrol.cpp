// SPDX-License-Identifier: GPL-3.0-or-later
#include "mmcontrol.h"

#include "pulsesoundio.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>

namespace pruvel
{

namespace
{

// The order of these values is the index into kButtons, m_buttons and the enabled list in
// updateButtons: the constructor casts a glyph to size_t to find its button, so a value added or
// moved here must move in all three.
enum class Glyph { Prev, Next, Play, Pause, Back, Step, Stop, Record, Eject };

struct ButtonInfo {
    Glyph glyph;
    const char *objectName;
    const char *label; // Catalan, shown to the teacher
};

// One entry per Glyph, in the enum's order; the constructor reads entry i for button i.
constexpr ButtonInfo kButtons[] = {
    {Glyph::Prev, "prevButton", "Anterior"},   {Glyph::Next, "nextButton", "Següent"},
    {Glyph::Play, "playButton", "Reprodueix"}, {Glyph::Pause, "pauseButton", "Pausa"},
    {Glyph::Back, "backButton", "Enrere"},     {Glyph::Step, "stepButton", "Endavant"},
    {Glyph::Stop, "stopButton", "Atura"},      {Glyph::Record, "recordButton", "Enregistra"},
    {Glyph::Eject, "ejectButton", "Expulsa"},
};

// A push button showing a transport symbol drawn to its size, so it stays sharp at any scale.
class TransportButton : public QAbstractButton
{
  public:
    TransportButton(Glyph glyph, QWidget *parent) : QAbstractButton(parent), m_glyph(glyph)
    {
        // Reached by Tab but not focused by a click, so pressing a button leaves the keyboard
        // focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override { return {26, 21}; }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        p.drawControl(QStyle::CE_PushButtonBevel, option);

        p.setRenderHint(QPainter::Antialiasing);
        // The glyph fills half the shorter side, never less than 4 pixels: at the 26x21 hint, side
        // is 10.5.
        const qreal side = qMax(4.0, qMin(width(), height()) * 0.5);
        const QRectF box(QPointF(0, 0), QSizeF(side, side));
        // Centres the square on the button; a pressed button moves it one pixel right and down
        // along with the sunken bevel.
        const QPointF offset =
            QRectF(rect()).center() - box.center() + (isDown() ? QPointF(1, 1) : QPointF(0, 0));
        p.translate(offset);
        QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                     QPalette::ButtonText);
        // Record keeps its own red whatever the palette, and a paler red when disabled.
        if (m_glyph == Glyph::Record)
            ink = isEnabled() ? QColor(0xd0, 0x10, 0x10) : QColor(0xd8, 0xa0, 0xa0);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        drawGlyph(p, side);
    }

  private:
    // Symbols in a side x side square.
    void drawGlyph(QPainter &p, qreal s) const
    {
        // Width of the bars in Prev and Next, at least 1.5 so that they stay visible on small
        // buttons.
        const qreal bar = qMax(1.5, s / 6);
        auto triangle = [&](qreal left, qreal right, qreal top, qreal bottom) {
            // Points from left towards right; right < left points it the other way.
            QPainterPath path;
            path.moveTo(left, top);
            path.lineTo(right, (top + bottom) / 2);
            path.lineTo(left, bottom);
            path.closeSubpath();
            p.drawPath(path);
        };
        switch (m_glyph) {
        case Glyph::Prev:
            p.drawRect(QRectF(0, 0, bar, s));
            // The triangle runs from the right edge back to the bar, so it points at the bar.
            triangle(s, bar, 0, s);
            break;
        case Glyph::Next:
            triangle(0, s - bar, 0, s);
            p.drawRect(QRectF(s - bar, 0, bar, s));
            break;
        case Glyph::Play:
            triangle(s * 0.15, s * 0.95, 0, s);
            break;
        case Glyph::Pause:
            p.drawRect(QRectF(s * 0.15, 0, s * 0.25, s));
            p.drawRect(QRectF(s * 0.6, 0, s * 0.25, s));
            break;
        case Glyph::Back:
            // Two triangles pointing left, one in each half of the square; Step below mirrors
            // them.
            triangle(s / 2, 0, 0, s);
            triangle(s, s / 2, 0, s);
            break;
        case Glyph::Step:
            triangle(0, s / 2, 0, s);
            triangle(s / 2, s, 0, s);
            break;
        case Glyph::Stop:
            p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
            break;
        case Glyph::Record:
            p.drawEllipse(QRectF(s * 0.05, s * 0.05, s * 0.9, s * 0.9));
            break;
        case Glyph::Eject: {
            QPainterPath path;
            path.moveTo(0, s * 0.6);
            path.lineTo(s / 2, 0);
            path.lineTo(s, s * 0.6);
            path.closeSubpath();
            p.drawPath(path);
            p.drawRect(QRectF(0, s * 0.75, s, s * 0.25));
            break;
        }
        }
    }

    Glyph m_glyph;
};

} // namespace

MMControl::MMControl(std::unique_ptr<SoundOut> out, std::unique_ptr<SoundIn> in, QWidget *parent)
    : QWidget(parent)
{
    // A missing output or input falls back to PulseAudio, so callers pass their own only to
    // replace it.
    if (!out)
        out = std::make_unique<PulseSoundOut>();
    if (!in)
        in = std::make_unique<PulseSoundIn>();
    m_device = new WaveAudioDevice(std::move(out), std::move(in), this);

    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto *button = new TransportButton(kButtons[i].glyph, this);
        button->setObjectName(QLatin1String(kButtons[i].objectName));
        button->setToolTip(QString::fromUtf8(kButtons[i].label));
        button->setAccessibleName(QString::fromUtf8(kButtons[i].label));
        m_buttons[i] = button;
    }
    WaveAudioDevice *d = m_device;
    // Each button is on only where its command can act; one refused all the same (a press that
    // crossed a change of state) does nothing.
    auto on = [this](Glyph g, auto action) {
        connect(m_buttons[size_t(g)], &QAbstractButton::clicked, this,
                [action] { static_cast<void>(action()); });
    };
    // Prev and Next seek to the start and to the length, the end of the sound.
    on(Glyph::Prev, [d] { return d->seek(0); });
    on(Glyph::Next, [d] { return d->seek(d->length()); });
    on(Glyph::Play, [d] {
        // The control's own play is the teacher's, at the recorded speed; a slow listen that
        // was paused goes on as it was.
        if (d->state() != WaveAudioDevice::State::Paused)
            d->setTempo(1.0);
        // Pressing play after the sound has ended plays it again.
        if (d->position() >= d->length())
            static_cast<void>(d->seek(0));
        return d->play();
    });
    on(Glyph::Pause, [d] { return d->pause(); });
    on(Glyph::Back, [d] { return d->stepBy(-WaveAudioDevice::kStepMilliseconds); });
    on(Glyph::Step, [d] { return d->stepBy(WaveAudioDevice::kStepMilliseconds); });
    on(Glyph::Stop, [d] { return d->stop(); });
    on(Glyph::Record, [d] { return d->record(); });
    // Eject would throw away a take not kept yet, which only the window may decide on, asking
    // the teacher: it is off while one is held, whatever reaches it.
    on(Glyph::Eject, [d] { return d->hasUnsavedTake() ? Outcome() : d->close(); });

    // The sound server is contacted once the window has been painted the first time.
    if (QWidget *top = parent ? parent->window() : nullptr)
        top->installEventFilter(this);
    else
        QTimer::singleShot(0, m_device, &WaveAudioDevice::prepare);

    connect(m_device, &WaveAudioDevice::stateChanged, this, &MMControl::updateButtons);
    connect(m_device, &WaveAudioDevice::soundChanged, this, &MMControl::updateButtons);
    connect(m_device, &WaveAudioDevice::savingChanged, this, &MMControl::updateButtons);
    // Sets the buttons once for the device's initial state; the three signals above keep them
    // current.
    updateButtons();
}

MMControl::~MMControl() = default;

bool MMControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        // Removed at once so that only the first paint queues prepare; the zero-delay timer lets
        // that paint finish before the server is contacted.
        watched->removeEventFilter(this);
        QTimer::singleShot(0, m_device, &WaveAudioDevice::prepare);
    }
    // The event is always passed on, never consumed.
    return QWidget::eventFilter(watched, event);
}

void MMControl::setDeviceType(const QString &type)
{
    // Only stored; the device itself is not told.
    m_deviceType = type;
}

// These settings are accepted and have no effect.
void MMControl::setNotify(bool) {}
void MMControl::setWait(bool) {}
void MMControl::setShareable(bool) {}

void MMControl::setFileName(const QString &path)
{
    m_device->setFileName(path);
}

void MMControl::setTempo(double tempo)
{
    m_device->setTempo(tempo);
}

double MMControl::tempo() const
{
    return m_device->tempo();
}

QString MMControl::fileName() const
{
    return m_device->fileName();
}

Outcome MMControl::setCommand(const QString &command)
{
    // The command text goes to the device as it is, and its Outcome is returned to the caller.
    return m_device->command(command);
}

QSize MMControl::sizeHint() const
{
    // Roughly nine buttons at the 26x21 hint, side by side.
    return {236, 21};
}

void MMControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int n = int(m_buttons.size());
    for (int i = 0; i < n; ++i) {
        // Edges come from integer division, so widths differ by at most one pixel and the last
        // right edge equals width(): at 236 pixels the nine buttons are 26 wide, with the fifth
        // and ninth 27.
        const int left = i * width() / n;
        const int right = (i + 1) * width() / n;
        m_buttons[size_t(i)]->setGeometry(left, 0, right - left, height());
    }
}

void MMControl::updateButtons()
{
    using State = WaveAudioDevice::State;
    const State s = m_device->state();
    const bool open = s != State::Closed;
    // Paused counts as idle: play and record are offered both when stopped and when paused.
    const bool idle = s == State::Stopped || s == State::Paused;
    // Seeking and stepping need an open, non-empty sound that is not being recorded into.
    const bool movable = open && s != State::Recording && m_device->length() > 0;
    const bool enabled[] = {
        movable,                                                            // prev
        movable,                                                            // next
        idle && m_device->length() > 0,                                     // play
        s == State::Playing,                                                // pause
        movable,                                                            // back
        movable,                                                            // step
        s == State::Playing || s == State::Recording || s == State::Paused, // stop
        idle && !m_device->saving(),                                        // record
        open && !m_device->hasUnsavedTake(),                                // eject
    };
    // enabled[i] belongs to button i, in the Glyph order.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setEnabled(enabled[i]);
}

} // namespace pruvel
