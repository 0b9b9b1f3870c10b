// SPDX-License-Identifier: GPL-3.0-or-later
// The draft voice: a teacher without a microphone gets a Catalan synthetic take of a sentence,
// held unkept like a recording, or drafts kept for every sentence that has no recording yet.
#include "form1.h"

#include "answerbox.h"
#include "draftrules.h"
#include "draftvoice.h"
#include "mmcontrol.h"
#include "soundname.h"
#include "studio.h"
#include "teacher.h"
#include "waveaudiodevice.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

namespace pruvel
{

namespace
{
// A sentence whose recording is on disk keeps it.
bool hasRecording(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.size() > 0;
}
} // namespace

void Form1::createVoice()
{
    m_voice = new DraftVoice(this);
    connect(m_voice, &DraftVoice::finished, this, &Form1::draftReady);
    connect(m_voice, &DraftVoice::failed, this,
            [this](const QString &message) { draftFailed(message); });

    veu = new QPushButton(QStringLiteral("Veu sintètica"), this);
    veu->setObjectName(QStringLiteral("veu"));
    veu->setAccessibleName(QStringLiteral("Veu sintètica"));
    veu->setAccessibleDescription(
        QStringLiteral("Fa dir la frase triada a la veu sintètica catalana; l'escolteu amb el "
                       "control i la deseu amb oK"));
    veu->setToolTip(veu->accessibleDescription());
    veuTotes = new QPushButton(QStringLiteral("Veu sintètica per a totes"), this);
    veuTotes->setObjectName(QStringLiteral("veuTotes"));
    veuTotes->setAccessibleName(QStringLiteral("Veu sintètica per a totes"));
    veuTotes->setAccessibleDescription(
        QStringLiteral("Fa dir a la veu sintètica cada frase que no té enregistrament i la desa"));
    veuTotes->setToolTip(veuTotes->accessibleDescription());
    veuProgress = new QProgressBar(this);
    veuProgress->setObjectName(QStringLiteral("veuProgress"));
    veuProgress->setAccessibleName(QStringLiteral("Progrés de la veu sintètica"));
    veuProgress->setTextVisible(false);
    veuProgress->setFocusPolicy(Qt::NoFocus);
    connect(veu, &QPushButton::clicked, this, &Form1::veu_Click);
    connect(veuTotes, &QPushButton::clicked, this, &Form1::veuTotes_Click);
    // Recording over a draft makes a take of the teacher's own.
    connect(MMControl1->device(), &WaveAudioDevice::stateChanged, this,
            [this](WaveAudioDevice::State s) {
                if (s == WaveAudioDevice::State::Recording)
                    m_studio->setSyntheticTake({});
            });
    // Keyboard order: after the keep and delete buttons.
    setTabOrder(Command3, veu);
    setTabOrder(veu, veuTotes);
    setTabOrder(veuTotes, Command5);
    showVoiceControls(false);
    veuProgress->hide();
}

void Form1::placeVoiceControls()
{
    // The teacher's row of buttons right of the heading: these two come before the results'
    // buttons, ending where they begin, in the same height.
    const int gap = 4;
    int right = recull->x() - gap;
    for (QPushButton *b : {veuTotes, veu}) {
        const int width = b->sizeHint().width();
        b->setGeometry(right - width, recull->y(), width, recull->height());
        right -= width + gap;
    }
    // A thin bar right under the two buttons.
    veuProgress->setGeometry(veu->x(), veu->y() + veu->height() + 2,
                             veuTotes->geometry().right() - veu->x() + 1, 8);
    m_voicePlaced = true;
}

void Form1::showVoiceControls(bool visible)
{
    // Measuring the buttons' texts is left to the first time teacher mode shows them: a
    // pupil's window never does.
    if (visible && !m_voicePlaced)
        placeVoiceControls();
    veu->setVisible(visible);
    veuTotes->setVisible(visible);
    veuProgress->setVisible(visible && m_draftingAll);
}

QString Form1::draftText(int n) const
{
    const QString typed = text(n)->text();
    return typed.isEmpty() ? state().frase[n - 1] : typed;
}

void Form1::veu_Click()
{
    if (!isTeacherMode() || m_voice->isBusy())
        return;
    const QString target = MMControl1->fileName();
    const int n = sentenceOfSoundPath(state().fitxer, target);
    if (n < 1) {
        m_studio->tell(RecordingFacts::Event::NoSentence);
        return;
    }
    if (!isBesideExercise(target, state().fitxer)) {
        showMessage(shortNameMessage(state().fitxer));
        return;
    }
    if (MMControl1->device()->state() == WaveAudioDevice::State::Recording)
        return;
    // A take the teacher recorded is never replaced by a draft without a question; an earlier
    // draft is, as a new recording replaces it.
    if (!m_studio->holdsSyntheticTake() && !settleUnkeptTake())
        return;
    m_draftTarget = target;
    startDraft(n);
}

void Form1::veuTotes_Click()
{
    if (!isTeacherMode() || m_voice->isBusy())
        return;
    if (state().fitxer.isEmpty()) {
        m_studio->tell(RecordingFacts::Event::NoSentence);
        return;
    }
    if (!isBesideExercise(sentenceSoundPath(state().fitxer, 1), state().fitxer)) {
        showMessage(shortNameMessage(state().fitxer));
        return;
    }
    // Each draft is kept in turn over the device's sound: a take not kept yet is settled first.
    if (!settleUnkeptTake())
        return;
    QStringList sentences;
    QList<bool> recorded;
    for (int n = 1; n <= kSentences; ++n) {
        sentences << draftText(n);
        recorded << hasRecording(sentenceSoundPath(state().fitxer, n));
    }
    m_draftQueue = sentencesToDraft(sentences, recorded);
    m_draftsKept.clear();
    m_draftsTotal = int(m_draftQueue.size());
    if (m_draftQueue.isEmpty()) {
        m_studio->tell(RecordingFacts::Event::Message, draftsKeptStatus({}));
        return;
    }
    m_draftingAll = true;
    veuProgress->setRange(0, m_draftsTotal);
    veuProgress->setValue(0);
    veuProgress->show();
    nextDraft();
}

void Form1::nextDraft()
{
    while (!m_draftQueue.isEmpty()) {
        const int n = m_draftQueue.takeFirst();
        const QString path = sentenceSoundPath(state().fitxer, n);
        // A recording that came meanwhile (copied in, recorded) is the teacher's and stays.
        if (hasRecording(path)) {
            veuProgress->setValue(veuProgress->value() + 1);
            continue;
        }
        // Selected as its listen button would, without playing it or counting a listen.
        m_practice.selectSentence(n);
        static_cast<void>(MMControl1->setCommand("close"));
        MMControl1->setFileName(path);
        MMControl1->device()->setTakesInCache(false);
        m_draftTarget = path;
        startDraft(n);
        return;
    }
    const QList<int> kept = m_draftsKept;
    endDrafts();
    m_studio->tell(RecordingFacts::Event::Message, draftsKeptStatus(kept));
}

void Form1::startDraft(int n)
{
    m_draftBaseTake = MMControl1->device()->takePath();
    veu->setEnabled(false);
    veuTotes->setEnabled(false);
    if (m_draftingAll)
        m_studio->tell(RecordingFacts::Event::Message,
                       draftingAllStatus(n, veuProgress->value(), m_draftsTotal));
    else
        m_studio->tell(RecordingFacts::Event::Drafting);
    m_voice->start(draftText(n), n);
}

void Form1::draftReady(const QString &wavPath, int n)
{
    WaveAudioDevice &device = *MMControl1->device();
    // Drafting ends, and the status line tells the device again ("desant…" while a take is kept).
    const auto endAndTell = [this] {
        endDrafts();
        m_studio->tell(RecordingFacts::Event::None);
    };
    const auto anotherSentence = [&] {
        return MMControl1->fileName() != m_draftTarget ||
               sentenceOfSoundPath(state().fitxer, m_draftTarget) != n;
    };
    // The teacher chose another sentence, another exercise, recorded, or is keeping the take
    // meanwhile: the draft is not wanted any more, and nothing the teacher did is replaced by
    // it.
    if (device.state() == WaveAudioDevice::State::Recording || device.saving() ||
        device.takePath() != m_draftBaseTake || anotherSentence()) {
        endAndTell();
        return;
    }
    // Copied into a take off the window's thread: the window stays live meanwhile, as while a
    // take is kept (the status says "desant…", and the device takes no new recording).
    Outcome taken = device.takeSound(wavPath);
    if (taken.ok() && device.saving()) {
        QEventLoop wait;
        connect(&device, &WaveAudioDevice::soundTaken, &wait,
                [&taken, &wait](const QString &, const Outcome &outcome) {
                    taken = outcome;
                    wait.quit();
                });
        wait.exec();
        // The loop was ended from outside (the program is quitting): the copy still ends here.
        device.finishSaving();
    }
    // Another sentence chosen during the copy: the device dropped the draft's take.
    if (anotherSentence()) {
        endAndTell();
        return;
    }
    if (!taken.ok()) {
        draftFailed(draftErrorMessage(DraftError::NoSound, n));
        return;
    }
    m_studio->setSyntheticTake(device.takePath());
    if (!m_draftingAll) {
        endAndTell();
        return;
    }
    // Kept as "oK" keeps any take: trimmed and levelled. A keep that fails has told why.
    if (!keepTake()) {
        endDrafts();
        return;
    }
    m_draftsKept << n;
    veuProgress->setValue(veuProgress->value() + 1);
    nextDraft();
}

void Form1::draftFailed(const QString &message)
{
    endDrafts();
    m_studio->tell(RecordingFacts::Event::Message, message);
    showMessage(message);
}

void Form1::endDrafts()
{
    m_draftingAll = false;
    m_draftQueue.clear();
    m_draftsTotal = 0;
    veuProgress->hide();
    veu->setEnabled(true);
    veuTotes->setEnabled(true);
}

} // namespace pruvel
