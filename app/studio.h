// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercisefile.h"
#include "recordingstatus.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QTimer;

namespace pruvel
{

class LevelMeterWidget;
class MMControl;
class Practice;

// The teacher's studio around the recording controls: a status line that tells the state of
// the selected sentence's recording, a level meter, the listen buttons' look for sentences
// with and without a recording, the exercise's folder watched for recordings changed outside
// the program, and the trimming and levelling of kept takes. The window's handlers tell it what
// they did; it shows that in the window's own controls.
class Studio : public QObject
{
    Q_OBJECT
  public:
    // The status line and the meter are made in `window`, hidden; `practice` tells the open
    // exercise, `control` the selected sentence's sound.
    Studio(QWidget *window, MMControl *control,
           const std::array<QPushButton *, kSentences> &listenButtons, const Practice &practice);

    QLabel *status() const { return m_status; }
    LevelMeterWidget *meter() const { return m_meter; }
    // Shows or hides the status line and the meter with the recording controls.
    void setVisible(bool visible);

    // Tells what just happened until the device or the selection changes.
    void tell(RecordingFacts::Event event, const QString &detail = {}, double seconds = -1);
    // The listen buttons of sentences with a recording on disk look different from the rest.
    void markRecordings();
    // The unkept take written at `takePath` is the synthetic voice's draft: the status says so
    // while it is held. Empty when the take held is none of the voice's.
    void setSyntheticTake(const QString &takePath);
    // The unkept take held is the synthetic voice's.
    bool holdsSyntheticTake() const;
    // Moves a sentence's recording to the trash, or deletes it where there is none and
    // `deleteForGood` says so. A `scratch` copy (an opened package's) is simply deleted.
    RecordingFacts::Event discardRecording(const QString &path, bool scratch,
                                           const std::function<bool()> &deleteForGood);

  signals:
    // The status line, shown, tells something new (another sentence, state of the device or
    // event), for screen readers to be told; its growing length while recording is not new.
    void statusToTell(const QString &text);

  private:
    QString exercise() const;
    void updateStatus();
    // The open exercise's folder changed on disk: the listen buttons and the status follow.
    void recordingsChangedOnDisk();
    void watchExerciseFolder();
    // What tells one version of a sound file from another; empty when there is none.
    static QString soundSignature(const QString &path);

    MMControl *m_control;
    std::array<QPushButton *, kSentences> m_listenButtons;
    const Practice &m_practice;
    QLabel *m_status = nullptr;
    LevelMeterWidget *m_meter = nullptr;
    // What the status tells besides the device's state, and the figure it tells with it.
    RecordingFacts::Event m_event = RecordingFacts::Event::None;
    QString m_detail;
    double m_seconds = -1;
    // What the status line last told screen readers of: sentence, device, event and detail;
    // the text told, and the timer that tells it once the event at hand is handled.
    QString m_told;
    QString m_toldText;
    QTimer *m_tellTimer = nullptr;
    QString m_syntheticTake;
    // The selected sentence's file as the status last found it on disk.
    QString m_statusPath;
    bool m_statusFileExists = false;
    // Watches the open exercise's folder and its recordings, made for the first exercise
    // opened; changes wait on m_folderTimer.
    QFileSystemWatcher *m_folderWatcher = nullptr;
    QTimer *m_folderTimer = nullptr;
    // Each sentence's recording as the listen buttons last showed it.
    std::array<QString, kSentences> m_soundSignatures;
    // The listen buttons' two looks, drawn once.
    QIcon m_soundIcon;
    QIcon m_faintSoundIcon;
};

} // namespace pruvel
