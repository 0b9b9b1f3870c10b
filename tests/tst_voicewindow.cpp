// SPDX-License-Identifier: GPL-3.0-or-later
// The draft voice on the real window: "Veu sintètica" makes an unkept take of the selected
// sentence that plays and "oK" keeps, "Veu sintètica per a totes" keeps one for every sentence
// without a recording, and a voice that hangs, fails or is missing is told in Catalan. The
// real Festival voice where this machine has it; fake voices on PATH for the failures.
#include "recordingtest.h"

#include "draftrules.h"
#include "draftvoice.h"
#include "soundname.h"
#include "teacher.h"

#include <QProgressBar>
#include <QStandardPaths>

using namespace testing;
using namespace soundtest;
using State = pruvel::WaveAudioDevice::State;

namespace
{
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}
// Festival's Catalan voice takes about a second a sentence; a slow machine gets more.
constexpr int kDraftWaitMs = 120'000;
} // namespace

class VoiceWindowTest : public QObject, private RecordingFixture
{
    Q_OBJECT

    QByteArray m_path;

    QString status() const { return w->recordingStatus->text(); }
    pruvel::WaveAudioDevice &device() const { return *w->MMControl1->device(); }
    static bool hasFestival()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty();
    }
    // A fake text2wave first on PATH.
    void fakeVoice(const QByteArray &script)
    {
        const QString bin = file(QStringLiteral("bin"));
        QDir().mkpath(bin);
        writeBytes(bin + "/text2wave", "#!/bin/sh\n" + script);
        QFile(bin + "/text2wave")
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
    }
    // A fake voice that says a tone after `seconds`.
    void slowFakeVoice(double seconds)
    {
        QVERIFY(writeTone(file("said.wav"), 0.5, 16000, 660));
        fakeVoice(QStringLiteral("cat >/dev/null\nsleep %1\nfor a; do last=$a; done\ncp %2 "
                                 "\"$last\"\n")
                      .arg(seconds)
                      .arg(file("said.wav"))
                      .toUtf8());
    }
    // Selects sentence n with its listen button and stops what it plays.
    void select(int n)
    {
        QTest::mouseClick(listen(*w, n), Qt::LeftButton);
        if (device().state() == State::Playing)
            press("stopButton");
    }
    void waitForTheVoice()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->veu->isEnabled() && !w->draftVoice().isBusy(), kDraftWaitMs);
        // Its answer is handled in a later turn of the event loop.
        QTest::qWait(50);
    }
    // A one-sentence exercise in teacher mode whose sentence holds the voice's draft, not kept.
    void draftFirstSentence()
    {
        slowFakeVoice(0);
        open({"Ex", "Bon dia."});
        enterTeacherMode();
        select(1);
        QTest::mouseClick(w->veu, Qt::LeftButton);
        waitForTheVoice();
    }

  private slots:
    void initTestCase() { m_path = qgetenv("PATH"); }
    void init()
    {
        setUpRecording();
        mic->inRate = 16000;
    }
    void cleanup()
    {
        tearDown();
        qputenv("PATH", m_path);
    }

    void controlsShowInTeacherModeOnly()
    {
        QVERIFY(!w->veu->isVisible() && !w->veuTotes->isVisible());
        enterTeacherMode();
        QVERIFY(w->veu->isVisible() && w->veuTotes->isVisible());
        QVERIFY(!w->veuProgress->isVisible());
        QCOMPARE(w->veu->accessibleName(), utf8("Veu sintètica"));
        QCOMPARE(w->veuTotes->accessibleName(), utf8("Veu sintètica per a totes"));
        QVERIFY(!w->veu->accessibleDescription().isEmpty());
        QVERIFY(!w->veuTotes->accessibleDescription().isEmpty());
        // In the teacher's row, clear of the results' buttons, the heading and each other.
        const QRect voice = w->veu->geometry(), all = w->veuTotes->geometry();
        QVERIFY(!voice.intersects(all));
        QVERIFY(!all.intersects(w->recull->geometry()));
        QVERIFY(voice.left() > w->Label1->fontMetrics().horizontalAdvance(w->Label1->text()));
        QCOMPARE(voice.top(), w->recull->y());
        QVERIFY(all.width() >= w->veuTotes->sizeHint().width());
        // Nothing above them takes their clicks.
        QCOMPARE(w->childAt(voice.center()), w->veu);
        QCOMPARE(w->childAt(all.center()), w->veuTotes);
        // Without a selected sentence it says how to choose one.
        QTest::mouseClick(w->veu, Qt::LeftButton);
        QVERIFY(status().contains(utf8("fletxa blava")));
        QTest::mouseClick(w->veuTotes, Qt::LeftButton);
        QVERIFY(status().contains(utf8("fletxa blava")));
        QVERIFY(!w->draftVoice().isBusy());
    }

    // The selected sentence's text, accents and all, becomes an unkept take: the status says
    // it is the synthetic voice's, it plays, and "oK" keeps it over the sentence's file.
    void draftOfTheSelectedSentence()
    {
        if (!hasFestival())
            QSKIP("Festival is not installed");
        open({"Els avis", "Bon dia a tothom.", ""});
        const QString target = pruvel::sentenceSoundPath(file("ex.pvl"), 2);
        // The sentence as typed, not yet saved, is what the voice says.
        enterTeacherMode();
        typeText(box(*w, 2), utf8("L’àvia té una cançó per al col·legi."));
        select(2);
        QTest::mouseClick(w->veu, Qt::LeftButton);
        QCOMPARE(status(), utf8("Frase 2 · veu sintètica…"));
        QVERIFY(!w->veu->isEnabled());
        waitForTheVoice();
        QVERIFY(device().hasUnsavedTake());
        QVERIFY2(status().startsWith(utf8("Frase 2 · veu sintètica, ")), qPrintable(status()));
        QVERIFY(status().contains(utf8("sense desar · aturat")));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(messages.isEmpty());
        // More than a second of speech.
        QVERIFY(device().length() > device().rate());

        speaker->played.clear();
        press("playButton");
        device().pump();
        QVERIFY(rms(speaker->played) > 0.01);
        press("stopButton");

        keep();
        QVERIFY(!device().hasUnsavedTake());
        QVERIFY2(status().startsWith(utf8("Frase 2 desada: ")), qPrintable(status()));
        const FileSound kept = readSound(target);
        QVERIFY(kept.ok);
        QVERIFY(kept.info.frames > kept.info.samplerate);
        QVERIFY(rms(kept.samples) > 0.01);
        QVERIFY(listen(*w, 2)->property("recorded").toBool());
    }

    // Every sentence with words and no recording gets a draft, kept; the progress bar shows
    // while it works; recordings already there stay as they are.
    void draftsForEverySentenceWithoutARecording()
    {
        if (!hasFestival())
            QSKIP("Festival is not installed");
        open({"Escola", "Un.", utf8("Dos gats."), "", "", "", "", "", utf8("Vuit ocells."), "",
              "  "});
        QVERIFY(writeTone(file("ex1.wav"), 0.4, 16000, 440));
        const QByteArray recorded = readBytes(file("ex1.wav"));
        enterTeacherMode();
        QTest::mouseClick(w->veuTotes, Qt::LeftButton);
        QVERIFY(w->veuProgress->isVisible());
        QCOMPARE(w->veuProgress->maximum(), 2);
        QVERIFY(status().startsWith(utf8("Veu sintètica: frase 2 (1 de 2)")));
        waitForTheVoice();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        QCOMPARE(status(), utf8("Veu sintètica desada per a les frases 2 i 8."));
        QVERIFY(!w->veuProgress->isVisible());
        QVERIFY(!device().hasUnsavedTake());
        QCOMPARE(readBytes(file("ex1.wav")), recorded);
        for (const char *name : {"ex2.wav", "ex81.wav"}) {
            const FileSound kept = readSound(file(name));
            QVERIFY2(kept.ok && kept.info.frames > kept.info.samplerate / 2, name);
            QVERIFY(rms(kept.samples) > 0.01);
        }
        for (const char *name : {"ex3.wav", "ex8.wav", "ex10.wav"})
            QVERIFY2(!QFileInfo::exists(file(name)), name);
        for (int n : {1, 2, 8})
            QVERIFY(listen(*w, n)->property("recorded").toBool());
        // A second time there is nothing left to draft.
        QTest::mouseClick(w->veuTotes, Qt::LeftButton);
        QCOMPARE(status(), utf8("Totes les frases amb text ja tenen enregistrament."));
        QVERIFY(!w->draftVoice().isBusy());
    }

    // A voice that hangs is ended after its bound, one that is not installed is named with
    // its package; either way the teacher is told in Catalan, nothing is held or kept, and
    // the buttons work again.
    void failuresAreTold_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("message");
        const QString hung = utf8("La veu sintètica no ha acabat la frase 1 en 1 s i s'ha aturat.");
        QTest::newRow("hangs") << QByteArray("sleep 60\n") << false << hung;
        QTest::newRow("hangs, for all") << QByteArray("sleep 60\n") << true << hung;
        const QString missing = pruvel::draftErrorMessage(pruvel::DraftError::NoFestival);
        QTest::newRow("no festival") << QByteArray() << false << missing;
        QTest::newRow("no festival, for all") << QByteArray() << true << missing;
        QTest::newRow("no voice") << QByteArray(
                                         "cat >/dev/null\necho 'SIOD ERROR: unbound variable : "
                                         "voice_upc_ca_ona_hts' >&2\n")
                                  << true << pruvel::draftErrorMessage(pruvel::DraftError::NoVoice);
    }
    void failuresAreTold()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, all);
        QFETCH(QString, message);
        if (script.isEmpty()) {
            const QString empty = file(QStringLiteral("empty"));
            QDir().mkpath(empty);
            qputenv("PATH", QFile::encodeName(empty));
        } else {
            fakeVoice(script);
        }
        w->draftVoice().setTimeLimitMs(1000);
        open({"Ex", "Bon dia.", "Bona nit."});
        enterTeacherMode();
        select(1);
        QTest::mouseClick(all ? w->veuTotes : w->veu, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(messages, QStringList{message}, 10'000);
        QCOMPARE(status(), message);
        QVERIFY(message.contains(utf8("veu")));
        QVERIFY(!w->draftVoice().isBusy());
        QVERIFY(w->veu->isEnabled() && w->veuTotes->isEnabled());
        QVERIFY(!w->veuProgress->isVisible());
        QVERIFY(!device().hasUnsavedTake());
        QVERIFY(!QFileInfo::exists(file("ex1.wav")));
        QVERIFY(!QFileInfo::exists(file("ex2.wav")));
    }

    // A draft that comes once the teacher has moved on replaces nothing: not another
    // sentence's sound, not a take the teacher recorded meanwhile.
    void aLateDraftReplacesNothing_data()
    {
        QTest::addColumn<int>("meanwhile");
        QTest::newRow("another sentence selected") << 0;
        QTest::newRow("a take recorded") << 1;
        QTest::newRow("another exercise opened") << 2;
    }
    void aLateDraftReplacesNothing()
    {
        QFETCH(int, meanwhile);
        slowFakeVoice(0.6);
        open({"Ex", "Bon dia.", "Bona nit."});
        enterTeacherMode();
        select(1);
        QTest::mouseClick(w->veu, Qt::LeftButton);
        QString take;
        if (meanwhile == 0) {
            select(2);
        } else if (meanwhile == 1) {
            record(1, 440);
            take = device().takePath();
        } else {
            writeBytes(file("other.pvl"), exerciseBytes({"Altre", "Hola."}));
            openPath(file("other.pvl"));
        }
        waitForTheVoice();
        QTest::qWait(200);
        QCOMPARE(device().takePath(), take);
        QVERIFY(messages.isEmpty());
        QVERIFY(!status().contains(utf8("veu sintètica")));
        QVERIFY(w->veu->isEnabled());
        if (meanwhile == 1) {
            keep();
            QVERIFY(heardAt(file("ex1.wav"), 440) > heardAt(file("ex1.wav"), 660));
        }
    }

    // A draft that comes while "oK" is saving the take it would replace is not used, as a late
    // draft is not: the status says that the take is being saved, and nothing tells of the
    // voice failing.
    void aDraftDuringASaveIsNotUsed()
    {
        draftFirstSentence();
        // Another draft is asked for, and "oK" keeps the first while the voice speaks.
        slowFakeVoice(30);
        QTest::mouseClick(w->veu, Qt::LeftButton);
        QVERIFY(w->draftVoice().isBusy());
        QString seen;
        const QMetaObject::Connection hook =
            connect(&device(), &pruvel::WaveAudioDevice::savingChanged, this, [&](bool saving) {
                if (!saving)
                    return;
                // The voice answers in the middle of the save.
                emit w->draftVoice().finished(file("said.wav"), 1);
                seen = status();
            });
        keep();
        disconnect(hook);
        QCOMPARE(seen, utf8("Frase 1 · desant…"));
        QVERIFY(messages.isEmpty());
        QVERIFY(!device().hasUnsavedTake());
        QVERIFY(status().startsWith(utf8("Frase 1 desada")));
        QVERIFY(QFileInfo(file("ex1.wav")).size() > 0);
    }

    // A take the teacher recorded and did not keep is not thrown away for a draft: the
    // teacher is asked first, and backing out leaves it held.
    void aRecordedTakeIsAskedAbout()
    {
        slowFakeVoice(0);
        open({"Ex", "Bon dia."});
        enterTeacherMode();
        record(1, 440);
        const QString take = device().takePath();
        QTest::mouseClick(w->veu, Qt::LeftButton);
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().contains(utf8("frase 1")));
        QVERIFY(!w->draftVoice().isBusy());
        QCOMPARE(device().takePath(), take);
        // A draft over a draft needs no question.
        replies.push_back(pruvel::discardTakeAnswer());
        QTest::mouseClick(w->veu, Qt::LeftButton);
        waitForTheVoice();
        QVERIFY(status().contains(utf8("veu sintètica")));
        const QString draft = device().takePath();
        QTest::mouseClick(w->veu, Qt::LeftButton);
        waitForTheVoice();
        QCOMPARE(questions.size(), 2);
        QVERIFY(device().takePath() != draft);
        QVERIFY(status().contains(utf8("veu sintètica")));
    }

    // Recording over a draft makes the take the teacher's own; the status no longer calls it
    // the synthetic voice's.
    void recordingOverADraft()
    {
        draftFirstSentence();
        QVERIFY(device().hasUnsavedTake());
        QVERIFY(status().contains(utf8("veu sintètica")));
        record(1, 440);
        QVERIFY(!status().contains(utf8("veu sintètica")));
        keep();
        QVERIFY(heardAt(file("ex1.wav"), 440) > heardAt(file("ex1.wav"), 660));
    }
};

QTEST_MAIN(VoiceWindowTest)
#include "tst_voicewindow.moc"
