// SPDX-License-Identifier: GPL-3.0-or-later
#include "studio.h"

#include "layout.h"
#include "levelmeterwidget.h"
#include "mmcontrol.h"
#include "pictures.h"
#include "practice.h"
#include "soundfile.h"
#include "soundname.h"
#include "trash.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace pruvel
{

namespace
{

// Calls back when a button is released under the mouse, even while it is disabled.
class ReleaseWatcher : public QObject
{
  public:
    ReleaseWatcher(QWidget *watched, std::function<void()> released)
        : QObject(watched), m_released(std::move(released))
    {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            !static_cast<QWidget *>(watched)->isEnabled())
            m_released();
        return false;
    }

  private:
    std::function<void()> m_released;
};

RecordingFacts::Device deviceFact(WaveAudioDevice::State state)
{
    using State = WaveAudioDevice::State;
    switch (state) {
    case State::Stopped:
        return RecordingFacts::Device::Stopped;
    case State::Playing:
        return RecordingFacts::Device::Playing;
    case State::Paused:
        return RecordingFacts::Device::Paused;
    case State::Recording:
        return RecordingFacts::Device::Recording;
    case State::Closed:
        break;
    }
    return RecordingFacts::Device::Closed;
}

// Seconds of sound the device holds.
double heldSeconds(const WaveAudioDevice &device)
{
    const int rate = device.rate();
    return rate > 0 ? double(device.length()) / rate : -1;
}

// How much of the sound picture shows on a listen button with nothing to play.
constexpr qreal kFaintOpacity = 0.7;

// The sound picture, faint: a sentence that has nothing to play.
QIcon faintIcon(const QIcon &icon, QSize size)
{
    QIcon faint;
    for (qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        // Faint, yet at 3:1 against the button's face, since the button still works.
        p.setOpacity(kFaintOpacity);
        p.drawPixmap(QPoint(0, 0), icon.pixmap(size, scale));
        p.end();
        faint.addPixmap(pixmap);
    }
    return faint;
}

} // namespace

Studio::Studio(QWidget *window, MMControl *control,
               const std::array<QPushButton *, kSentences> &listenButtons, const Practice &practice)
    : QObject(window), m_control(control), m_listenButtons(listenButtons), m_practice(practice)
{
    m_status = new QLabel(window);
    m_status->setObjectName("recordingStatus");
    m_status->setFont(arial(9.75, false));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_status->setTextFormat(Qt::PlainText);
    // Read by its text, which changes; what it is goes in the description.
    m_status->setAccessibleDescription("Estat de l'enregistrament");
    // Above the transport buttons, right of the heading and clear of the title strip below;
    // room for three lines, the text sitting on the bottom one.
    place(m_status, 5700, 690, 4200, 795);
    m_tellTimer = new QTimer(this);
    m_tellTimer->setSingleShot(true);
    m_tellTimer->setInterval(0);
    connect(m_tellTimer, &QTimer::timeout, this, [this] {
        if (m_status->isVisible() && m_status->text() != m_toldText) {
            m_toldText = m_status->text();
            emit statusToTell(m_toldText);
        }
    });

    WaveAudioDevice *device = m_control->device();
    m_meter = new LevelMeterWidget(device, window);
    m_meter->setObjectName("levelMeter");
    // Above "oK" and "h", as wide as the two.
    place(m_meter, 9990, 1230, 705, 225);

    for (QWidget *w : QList<QWidget *>{m_status, m_meter}) {
        w->setFocusPolicy(Qt::NoFocus);
        w->hide();
    }

    connect(device, &WaveAudioDevice::stateChanged, this, [this] {
        m_event = RecordingFacts::Event::None;
        updateStatus();
    });
    connect(device, &WaveAudioDevice::soundChanged, this, &Studio::updateStatus);
    connect(device, &WaveAudioDevice::savingChanged, this, &Studio::updateStatus);

    // Record is off until a listen button opens a sentence's sound; pressing it says so.
    if (auto *record = m_control->findChild<QAbstractButton *>("recordButton"))
        new ReleaseWatcher(record, [this] {
            if (m_control->fileName().isEmpty())
                tell(RecordingFacts::Event::NoSentence);
            else if (!m_control->device()->isOpen())
                tell(RecordingFacts::Event::ListenFirst);
        });
    // The folder watcher is made when an exercise first gives it something to watch.
    m_folderTimer = new QTimer(this);
    m_folderTimer->setSingleShot(true);
    m_folderTimer->setInterval(200);
    connect(m_folderTimer, &QTimer::timeout, this, &Studio::recordingsChangedOnDisk);
    updateStatus();
    markRecordings();
}

QString Studio::exercise() const
{
    return m_practice.state().fitxer;
}

void Studio::setVisible(bool visible)
{
    m_status->setVisible(visible);
    m_meter->setVisible(visible);
}

void Studio::recordingsChangedOnDisk()
{
    const int selected = sentenceOfSoundPath(exercise(), m_control->fileName());
    const QString before = selected > 0 ? m_soundSignatures[selected - 1] : QString();
    // Looked at on disk again, even while recording.
    m_statusPath.clear();
    markRecordings();
    // An idle device holds the selected sentence's sound as it was: it takes the one on disk
    // now, so that its length and what plays are true. A take not kept stays untouched.
    WaveAudioDevice &device = *m_control->device();
    if (selected > 0 && m_soundSignatures[selected - 1] != before &&
        device.state() == WaveAudioDevice::State::Stopped && !device.hasUnsavedTake()) {
        static_cast<void>(m_control->setCommand("close"));
        static_cast<void>(m_control->setCommand("Open"));
    }
}

QString Studio::soundSignature(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return {};
    return QStringLiteral("%1 %2 %3")
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.metadataChangeTime().toMSecsSinceEpoch());
}

void Studio::watchExerciseFolder()
{
    QStringList wanted;
    const QString fitxer = exercise();
    if (!fitxer.isEmpty()) {
        const QFileInfo info(fitxer);
        if (info.dir().exists())
            wanted << info.absolutePath();
        // A file rewritten in place changes nothing in its folder: the recordings are
        // watched too.
        for (int n = 1; n <= kSentences; ++n) {
            const QString path = sentenceSoundPath(fitxer, n);
            if (!path.isEmpty() && QFileInfo(path).isFile())
                wanted << QFileInfo(path).absoluteFilePath();
        }
    }
    if (!m_folderWatcher) {
        // Nothing to watch yet: a window without an exercise, at start-up, has no watcher.
        if (wanted.isEmpty())
            return;
        // Recordings restored from the trash, copied in or removed with the file manager
        // show as they are: a burst of changes (a copy, a save) is looked at once, 200 ms
        // after it began.
        m_folderWatcher = new QFileSystemWatcher(this);
        const auto changed = [this] {
            if (!m_folderTimer->isActive())
                m_folderTimer->start();
        };
        connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, changed);
        connect(m_folderWatcher, &QFileSystemWatcher::fileChanged, this, changed);
    }
    QStringList watched = m_folderWatcher->directories() + m_folderWatcher->files();
    watched.sort();
    wanted.sort();
    if (watched == wanted)
        return;
    if (!watched.isEmpty())
        m_folderWatcher->removePaths(watched);
    if (!wanted.isEmpty())
        m_folderWatcher->addPaths(wanted);
}

void Studio::tell(RecordingFacts::Event event, const QString &detail, double seconds)
{
    m_event = event;
    m_detail = detail;
    m_seconds = seconds;
    updateStatus();
}

void Studio::updateStatus()
{
    RecordingFacts f;
    f.noExercise = exercise().isEmpty();
    const QString path = m_control->fileName();
    f.sentence = sentenceOfSoundPath(exercise(), path);
    const WaveAudioDevice &device = *m_control->device();
    // A recording tells its length many times a second and writes to a file of its own, so the
    // sentence's file is looked at on disk only when the sentence or the device's state changes.
    if (device.state() != WaveAudioDevice::State::Recording || path != m_statusPath) {
        m_statusPath = path;
        m_statusFileExists = !path.isEmpty() && QFileInfo(path).isFile();
    }
    f.fileExists = m_statusFileExists;
    f.device = deviceFact(device.state());
    f.unkeptTake = device.hasUnsavedTake();
    f.saving = device.saving();
    f.syntheticTake = holdsSyntheticTake();
    if (device.isOpen())
        f.seconds = heldSeconds(device);
    f.event = m_event;
    if (f.event != RecordingFacts::Event::None) {
        f.detail = m_detail;
        if (m_seconds >= 0)
            f.seconds = m_seconds;
    }
    const QString text = recordingStatus(f);
    m_status->setText(text);
    // Recording stands out, as a recorder's red light does.
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, f.device == RecordingFacts::Device::Recording
                                               ? QColor(176, 0, 0)
                                               : QColor(0, 0, 0));
    m_status->setPalette(palette);
    const QString told = QStringLiteral("%1|%2|%3|%4")
                             .arg(f.sentence)
                             .arg(int(f.device))
                             .arg(int(f.event))
                             .arg(f.detail);
    // A click passes the device through several states at once (closed, stopped, playing):
    // screen readers are told where it ends, once the click is handled.
    if (m_status->isVisible() && told != m_told) {
        m_told = told;
        m_tellTimer->start();
    }
}

void Studio::markRecordings()
{
    if (m_soundIcon.isNull()) {
        const QSize size(18, 18);
        m_soundIcon = svgIcon(":/pictures/sound.svg", size);
        m_faintSoundIcon = faintIcon(m_soundIcon, size);
    }
    for (int n = 1; n <= kSentences; ++n) {
        QPushButton *listen = m_listenButtons[n - 1];
        const QString path = sentenceSoundPath(exercise(), n);
        const QFileInfo info(path);
        const bool recorded = !path.isEmpty() && info.isFile() && info.size() > 0;
        listen->setIcon(recorded ? m_soundIcon : m_faintSoundIcon);
        listen->setAccessibleDescription(
            recorded ? QStringLiteral("Reprodueix l'enregistrament de la frase %1").arg(n)
                     : QStringLiteral("Frase %1 sense enregistrament").arg(n));
        listen->setProperty("recorded", recorded);
        m_soundSignatures[n - 1] = soundSignature(path);
    }
    if (m_folderTimer)
        watchExerciseFolder();
    // The exercise may have changed under the selected sentence too.
    updateStatus();
}

bool Studio::holdsSyntheticTake() const
{
    const WaveAudioDevice &device = *m_control->device();
    return device.hasUnsavedTake() && !m_syntheticTake.isEmpty() &&
           device.takePath() == m_syntheticTake;
}

void Studio::setSyntheticTake(const QString &takePath)
{
    m_syntheticTake = takePath;
    updateStatus();
}

RecordingFacts::Event Studio::discardRecording(const QString &path, bool scratch,
                                               const std::function<bool()> &deleteForGood)
{
    // The package on disk keeps a scratch copy's recording until the package is saved: the
    // desktop's trash would only gather the copy's leftovers.
    if (!scratch && moveToTrash(path).ok())
        return RecordingFacts::Event::Trashed;
    // No trash takes it (another disk, no permission): deleted for good only if the teacher
    // says so.
    const QFileInfo info(path);
    if ((!info.exists() && !info.isSymLink()) || (!scratch && !deleteForGood()))
        return RecordingFacts::Event::None;
    return QFile::remove(path) ? RecordingFacts::Event::Deleted : RecordingFacts::Event::None;
}

} // namespace pruvel
