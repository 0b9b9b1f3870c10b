// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window with fake sound cards, for the tests of the teacher's recordings.

#include "soundtestsupport.h"
#include "windowtest.h"

#include "mmcontrol.h"

#include <QAbstractButton>

namespace testing
{

struct RecordingFixture : WindowFixture {
    QStringList messages;
    soundtest::FakeIn *mic = nullptr;
    soundtest::FakeOut *speaker = nullptr;

    void setUpRecording()
    {
        auto in = std::make_unique<soundtest::FakeIn>();
        mic = in.get();
        auto out = std::make_unique<soundtest::FakeOut>();
        speaker = out.get();
        setUp(std::move(out), std::move(in));
        messages.clear();
        w->showMessage = [this](const QString &text) { messages << text; };
    }

    QAbstractButton *transport(const char *name) const
    {
        return w->MMControl1->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }
    void press(const char *name)
    {
        QAbstractButton *b = transport(name);
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Selects sentence n and records `seconds` of tone for it, without keeping it; `stop`
    // ends the take.
    void record(int n, double hz, double seconds = 0.25, bool stop = true)
    {
        QTest::mouseClick(listen(*w, n), Qt::LeftButton);
        // The fake sound card never finishes playing: stop it first.
        if (w->MMControl1->device()->state() == pruvel::WaveAudioDevice::State::Playing)
            press("stopButton");
        press("recordButton");
        mic->say(soundtest::tone(hz, mic->inRate, 1, qint64(seconds * mic->inRate)));
        QTest::qWait(100);
        if (stop)
            press("stopButton");
        QVERIFY(w->MMControl1->device()->hasUnsavedTake());
    }
    // "oK"
    void keep() { QTest::mouseClick(w->Command4, Qt::LeftButton); }

    void enterTeacherMode()
    {
        w->codi->clear();
        QTest::keyClicks(w->codi, "tutor");
    }
    // Saves the exercise through the save button; sentence 1 holds `sentence`.
    void save(const QString &path, const QString &sentence = "Frase")
    {
        enterTeacherMode();
        box(*w, 1)->setText(sentence);
        chooser->confirm(path);
        QTest::mouseClick(w->Command2, Qt::LeftButton);
    }
    // How strongly a sound file holds a tone of `hz`.
    static double heardAt(const QString &path, double hz)
    {
        const soundtest::FileSound s = soundtest::readSound(path);
        return s.ok ? soundtest::amplitudeAt(s.samples.data(), s.samples.size(), hz,
                                             s.info.samplerate)
                    : 0;
    }
};

} // namespace testing
