// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's studio around the recording controls: a status line that tells the state of
// the selected sentence's recording, a level meter, the listen buttons' look for sentences
// with and without a recording, and the trimming and levelling of kept takes.
#include "form1.h"

#include "exercisefile.h"
#include "layout.h"
#include "mmcontrol.h"
#include "soundfile.h"
#include "soundname.h"
#include "widgets.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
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

// The sound picture, faint: a sentence that has nothing to play.
QIcon faintIcon(const QIcon &icon, QSize size)
{
    QIcon faint;
    for (qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setOpacity(0.3);
        p.drawPixmap(QPoint(0, 0), icon.pixmap(size, scale));
        p.end();
        faint.addPixmap(pixmap);
    }
    return faint;
}

void setBarColour(QProgressBar *bar, QColor colour)
{
    QPalette p = bar->palette();
    p.setColor(QPalette::Highlight, colour);
    bar->setPalette(p);
}

} // namespace

void Form1::createStudio()
{
    recordingStatus = new QLabel(this);
    recordingStatus->setObjectName("recordingStatus");
    recordingStatus->setFont(arial(9.75, false));
    recordingStatus->setWordWrap(true);
    recordingStatus->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    recordingStatus->setTextFormat(Qt::PlainText);
    recordingStatus->setAccessibleName("Estat de l'enregistrament");
    // Above the transport buttons, right of the heading and clear of the title strip below;
    // room for three lines, the text sitting on the bottom one.
    recordingStatus->setGeometry(px(5700), px(690), px(4200), px(795));

    levelMeter = new QProgressBar(this);
    levelMeter->setObjectName("levelMeter");
    levelMeter->setAccessibleName("Nivell");
    levelMeter->setRange(0, 100);
    levelMeter->setValue(0);
    levelMeter->setTextVisible(false);
    // Above "oK" and "h", as wide as the two.
    levelMeter->setGeometry(px(9990), px(1230), px(705), px(225));
    setBarColour(levelMeter, QColor(0, 150, 60));
    levelMeter->setAccessibleDescription("Nivell del so");

    for (QWidget *w : QList<QWidget *>{recordingStatus, levelMeter}) {
        w->setFocusPolicy(Qt::NoFocus);
        w->hide();
    }

    WaveAudioDevice *device = MMControl1->device();
    // Every block the device records passes the meter as it comes; played blocks wait until
    // the sound card has played them.
    device->setBlockObserver([this, device](const float *frames, qint64 count, int channels) {
        if (device->state() == WaveAudioDevice::State::Recording) {
            showLevel(frames, count, channels, device->rate());
            return;
        }
        if (channels != m_queuedChannels)
            m_queuedSound.clear();
        m_queuedChannels = channels;
        m_queuedSound.insert(m_queuedSound.end(), frames, frames + count * channels);
        // Bounded: more than the card ever holds ahead is never shown anyway.
        const size_t most = size_t(10 * std::max(1, device->rate()) * channels);
        if (m_queuedSound.size() > most)
            m_queuedSound.erase(m_queuedSound.begin(),
                                m_queuedSound.begin() + qint64(m_queuedSound.size() - most));
    });
    m_meterTimer = new QTimer(this);
    m_meterTimer->setInterval(40);
    connect(m_meterTimer, &QTimer::timeout, this, [this, device] {
        const qint64 position = device->position();
        const qint64 heard = position - m_meteredPosition;
        const qint64 queued = qint64(m_queuedSound.size()) / m_queuedChannels;
        m_meteredPosition = position;
        if (heard < 0 || heard > queued) {
            // A jump (back, step, prev): what was queued is not what plays now.
            m_queuedSound.clear();
            return;
        }
        const auto end = m_queuedSound.begin() + heard * m_queuedChannels;
        const std::vector<float> block(m_queuedSound.begin(), end);
        m_queuedSound.erase(m_queuedSound.begin(), end);
        showLevel(block.data(), heard, m_queuedChannels, device->rate());
    });
    connect(device, &WaveAudioDevice::stateChanged, this, [this, device](WaveAudioDevice::State s) {
        m_recordingEvent = RecordingFacts::Event::None;
        if (s == WaveAudioDevice::State::Playing) {
            m_meteredPosition = device->position();
            m_meterTimer->start();
        } else {
            m_meterTimer->stop();
            m_queuedSound.clear();
        }
        if (s != WaveAudioDevice::State::Playing && s != WaveAudioDevice::State::Recording) {
            m_level.reset();
            showLevel(nullptr, 0, 1, 1);
        }
        updateRecordingStatus();
    });
    connect(device, &WaveAudioDevice::soundChanged, this, &Form1::updateRecordingStatus);
    connect(device, &WaveAudioDevice::savingChanged, this, &Form1::updateRecordingStatus);

    // Record is off until a listen button opens a sentence's sound; pressing it says so.
    if (auto *record = MMControl1->findChild<QAbstractButton *>("recordButton"))
        new ReleaseWatcher(record, [this] {
            if (MMControl1->fileName().isEmpty())
                tellRecording(RecordingFacts::Event::NoSentence);
            else if (!MMControl1->device()->isOpen())
                tellRecording(RecordingFacts::Event::ListenFirst);
        });
    // Recordings restored from the trash, copied in or removed with the file manager show
    // as they are: a burst of changes (a copy, a save) is looked at once, 200 ms after it
    // began.
    m_folderWatcher = new QFileSystemWatcher(this);
    m_folderTimer = new QTimer(this);
    m_folderTimer->setSingleShot(true);
    m_folderTimer->setInterval(200);
    const auto changed = [this] {
        if (!m_folderTimer->isActive())
            m_folderTimer->start();
    };
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(m_folderWatcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_folderTimer, &QTimer::timeout, this, &Form1::recordingsChangedOnDisk);
    updateRecordingStatus();
    markRecordings();
}

void Form1::recordingsChangedOnDisk()
{
    const int selected = sentenceOfSoundPath(state().fitxer, MMControl1->fileName());
    const QString before = selected > 0 ? m_soundSignatures[selected - 1] : QString();
    // Looked at on disk again, even while recording.
    m_statusPath.clear();
    markRecordings();
    // An idle device holds the selected sentence's sound as it was: it takes the one on disk
    // now, so that its length and what plays are true. A take not kept stays untouched.
    WaveAudioDevice &device = *MMControl1->device();
    if (selected > 0 && m_soundSignatures[selected - 1] != before &&
        device.state() == WaveAudioDevice::State::Stopped && !device.hasUnsavedTake()) {
        MMControl1->setCommand("close");
        MMControl1->setCommand("Open");
    }
}

QString Form1::soundSignature(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return {};
    return QStringLiteral("%1 %2 %3")
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.metadataChangeTime().toMSecsSinceEpoch());
}

void Form1::watchExerciseFolder()
{
    QStringList wanted;
    if (!state().fitxer.isEmpty()) {
        const QFileInfo exercise(state().fitxer);
        if (exercise.dir().exists())
            wanted << exercise.absolutePath();
        // A file rewritten in place changes nothing in its folder: the recordings are
        // watched too.
        for (int n = 1; n <= kSentences; ++n) {
            const QString path = sentenceSoundPath(state().fitxer, n);
            if (!path.isEmpty() && QFileInfo(path).isFile())
                wanted << QFileInfo(path).absoluteFilePath();
        }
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

void Form1::tellRecording(RecordingFacts::Event event, const QString &detail, double seconds)
{
    m_recordingEvent = event;
    m_recordingDetail = detail;
    m_recordingSeconds = seconds;
    updateRecordingStatus();
}

void Form1::updateRecordingStatus()
{
    RecordingFacts f;
    f.noExercise = state().fitxer.isEmpty();
    const QString path = MMControl1->fileName();
    f.sentence = sentenceOfSoundPath(state().fitxer, path);
    const WaveAudioDevice &device = *MMControl1->device();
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
    if (device.isOpen())
        f.seconds = heldSeconds(device);
    f.event = m_recordingEvent;
    if (f.event != RecordingFacts::Event::None) {
        f.detail = m_recordingDetail;
        if (m_recordingSeconds >= 0)
            f.seconds = m_recordingSeconds;
    }
    const QString text = pruvel::recordingStatus(f);
    recordingStatus->setText(text);
    // Recording stands out, as a recorder's red light does.
    QPalette palette = recordingStatus->palette();
    palette.setColor(QPalette::WindowText, f.device == RecordingFacts::Device::Recording
                                               ? QColor(176, 0, 0)
                                               : QColor(0, 0, 0));
    recordingStatus->setPalette(palette);
    // Screen readers read the name; the text is what changes.
    recordingStatus->setAccessibleDescription(text);
}

void Form1::showLevel(const float *frames, qint64 count, int channels, int rate)
{
    if (frames)
        m_level.add(frames, count, channels, rate);
    levelMeter->setValue(m_level.percent());
    const bool clipping = m_level.clipping();
    if (clipping == (levelMeter->property("clipping").toBool()))
        return;
    levelMeter->setProperty("clipping", clipping);
    setBarColour(levelMeter, clipping ? QColor(220, 0, 0) : QColor(0, 150, 60));
    levelMeter->setAccessibleDescription(clipping ? "Nivell del so: massa fort, el so es talla"
                                                  : "Nivell del so");
}

void Form1::markRecordings()
{
    if (m_soundIcon.isNull()) {
        const QSize size(18, 18);
        m_soundIcon = svgIcon(":/pictures/sound.svg", size);
        m_faintSoundIcon = faintIcon(m_soundIcon, size);
    }
    for (int n = 1; n <= kSentences; ++n) {
        const QString path = sentenceSoundPath(state().fitxer, n);
        const QFileInfo info(path);
        const bool recorded = !path.isEmpty() && info.isFile() && info.size() > 0;
        wav(n)->setIcon(recorded ? m_soundIcon : m_faintSoundIcon);
        wav(n)->setAccessibleDescription(
            recorded ? QStringLiteral("Reprodueix l'enregistrament de la frase %1").arg(n)
                     : QStringLiteral("Frase %1 sense enregistrament").arg(n));
        wav(n)->setProperty("recorded", recorded);
        m_soundSignatures[n - 1] = soundSignature(path);
    }
    if (m_folderWatcher)
        watchExerciseFolder();
    // The exercise may have changed under the selected sentence too.
    updateRecordingStatus();
}

RecordingFacts::Event Form1::discardRecording(const QString &path)
{
    if (!moveToTrash(path).isEmpty())
        return RecordingFacts::Event::Trashed;
    // No trash takes it (another disk, no permission): deleted for good only if the teacher
    // says so.
    const QFileInfo info(path);
    if ((!info.exists() && !info.isSymLink()) || !deleteForGood())
        return RecordingFacts::Event::None;
    return QFile::remove(path) ? RecordingFacts::Event::Deleted : RecordingFacts::Event::None;
}

} // namespace pruvel
