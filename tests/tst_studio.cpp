// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's recording controls as the teacher sees them: the status line and the level
// meter beside the transport buttons, the listen buttons' look, kept takes trimmed and
// levelled, and recordings that are replaced or deleted going to the trash.
#include "recordingtest.h"

#include "fileerror.h"
#include "spaces.h"
#include "takelevel.h"
#include "teacher.h"

#include <QAccessible>
#include <QDirIterator>
#include <QProgressBar>
#include <QThreadPool>
#include <QTimer>

using namespace testing;
using namespace soundtest;

namespace
{

std::vector<float> silence(int rate, double seconds)
{
    return std::vector<float>(size_t(seconds * rate), 0.0f);
}

void append(std::vector<float> &to, const std::vector<float> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

class StudioTest : public QObject, private RecordingFixture
{
    Q_OBJECT

  private:
    QString status() const { return w->recordingStatus->text(); }
    // The status line as a screen reader reads it.
    QString statusRead() const
    {
        return QAccessible::queryAccessibleInterface(w->recordingStatus)->text(QAccessible::Name);
    }
    // The microphone hears the sound, and the device takes it in as its stream's wake-up would.
    void say(const std::vector<float> &sound)
    {
        mic->say(sound);
        w->MMControl1->device()->pump();
    }
    // Records what the microphone hears for sentence n, stops and keeps it.
    void recordAndKeep(int n, const std::vector<float> &heard)
    {
        QTest::mouseClick(listen(*w, n), Qt::LeftButton);
        if (w->MMControl1->device()->state() == pruvel::WaveAudioDevice::State::Playing)
            press("stopButton");
        press("recordButton");
        say(heard);
        press("stopButton");
        keep();
    }
    QStringList trashed() const
    {
        QStringList names;
        QDirIterator it(file("share/Trash/files"), QDir::Files);
        while (it.hasNext())
            names << QFileInfo(it.next()).fileName();
        names.sort();
        return names;
    }

  private slots:
    void init()
    {
        setUpRecording();
        mic->inRate = 16000;
    }
    void cleanup() { tearDown(); }

    void statusFollowsTheSelectedSentence()
    {
        enterTeacherMode();
        QCOMPARE(status(),
                 QString::fromUtf8("Desa el pruvel amb la fletxa blava abans d'enregistrar."));
        save(file("ex.pvl"));
        QVERIFY(w->recordingStatus->isVisible());
        QVERIFY(w->levelMeter->isVisible());
        // Read by its text, which changes, not by a fixed name.
        QCOMPARE(statusRead(), status());
        QCOMPARE(w->levelMeter->accessibleName(), QString("Nivell"));
        QCOMPARE(status(), QString::fromUtf8("Tria una frase amb el seu botó d'escoltar."));

        // Record with no sentence selected does nothing but say what to do first.
        QTest::mouseClick(transport("recordButton"), Qt::LeftButton);
        QCOMPARE(status(), QString::fromUtf8("Tria primer una frase amb el seu botó d'escoltar."));
        QVERIFY(!w->MMControl1->device()->hasUnsavedTake());

        QTest::mouseClick(listen(*w, 3), Qt::LeftButton);
        QCOMPARE(status(), QString::fromUtf8("Frase 3 · sense enregistrament · aturat"));
        press("recordButton");
        say(tone(440, mic->inRate, 1, mic->inRate));
        QCOMPARE(status(), QString::fromUtf8("Frase 3 · enregistrant · 1,0 s"));
        QCOMPARE(statusRead(), status());
        press("stopButton");
        QCOMPARE(status(), QString::fromUtf8("Frase 3 · 1,0 s sense desar · aturat"));
        keep();
        QCOMPARE(status(), QString::fromUtf8("Frase 3 desada: 1,0 s."));

        QTest::mouseClick(listen(*w, 3), Qt::LeftButton);
        QCOMPARE(status(), QString::fromUtf8("Frase 3 · 1,0 s · reproduint"));
        press("stopButton");
        QCOMPARE(status(), QString::fromUtf8("Frase 3 · 1,0 s · aturat"));

        // The status and the meter hide with the recording controls.
        QTest::mouseClick(w->Label4, Qt::LeftButton);
        QVERIFY(!w->recordingStatus->isVisible());
        QVERIFY(!w->levelMeter->isVisible());
        QVERIFY(messages.isEmpty());
    }

    void meterFollowsTheMicrophone()
    {
        save(file("ex.pvl"));
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        press("recordButton");
        // Peaks of one half are -6 dBFS, nine tenths of the meter's -60 to 0 dBFS.
        say(tone(440, mic->inRate, 1, mic->inRate / 2, 0.5f));
        QVERIFY2(std::abs(w->levelMeter->value() - 90) <= 1,
                 qPrintable(QString::number(w->levelMeter->value())));
        QCOMPARE(w->levelMeter->accessibleDescription(), QString("Nivell del so"));
        // Full scale: the sound was cut off, and the meter says so.
        say(std::vector<float>(size_t(mic->inRate / 10), 1.0f));
        QCOMPARE(w->levelMeter->value(), 100);
        QCOMPARE(w->levelMeter->accessibleDescription(),
                 QString("Nivell del so: massa fort, el so es talla"));
        QCOMPARE(w->levelMeter->palette().color(QPalette::Highlight), QColor(220, 0, 0));
        press("stopButton");
        QCOMPARE(w->levelMeter->value(), 0);
        QCOMPARE(w->levelMeter->accessibleDescription(), QString("Nivell del so"));
    }

    void meterFollowsWhatIsHeard()
    {
        save(file("ex.pvl"));
        recordAndKeep(1, tone(440, mic->inRate, 1, mic->inRate));
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        QCOMPARE(w->MMControl1->device()->state(), pruvel::WaveAudioDevice::State::Playing);
        // The card has taken the whole take, but nothing is heard yet.
        QVERIFY(speaker->pending > 0);
        QTest::qWait(100);
        QCOMPARE(w->levelMeter->value(), 0);
        // A levelled tone peaks near -17 dBFS, about seven tenths of the meter.
        speaker->hear(speaker->pending / 2);
        QTest::qWait(100);
        const int playing = w->levelMeter->value();
        QVERIFY2(playing > 60 && playing < 80, qPrintable(QString::number(playing)));
        press("stopButton");
        QCOMPARE(w->levelMeter->value(), 0);
    }

    void statusAndMeterLeaveTheTitleAndHeadingClear()
    {
        enterTeacherMode();
        const QRect title = w->Picture2->geometry();
        for (QWidget *shown : QList<QWidget *>{w->recordingStatus, w->levelMeter}) {
            QVERIFY(shown->isVisible());
            QVERIFY(!shown->geometry().intersects(title));
            QVERIFY(!shown->geometry().intersects(w->Label3->geometry()));
            QVERIFY(!shown->geometry().intersects(w->Command5->geometry()));
            QVERIFY(w->rect().contains(shown->geometry()));
        }
        // The title's text keeps left of the transport buttons that lie over its box.
        const QPoint textEnd = w->titol->mapTo(
            w.get(), QPoint(w->titol->width() - w->titol->textMargins().right(), 0));
        QVERIFY2(textEnd.x() <= w->MMControl1->x(),
                 qPrintable(QString("%1 > %2").arg(textEnd.x()).arg(w->MMControl1->x())));
        QTest::mouseClick(w->Label4, Qt::LeftButton);
        QCOMPARE(w->titol->textMargins().right(), 0);
    }

    void keptTakeIsTrimmedAndLevelled_data()
    {
        QTest::addColumn<double>("toneLevel");
        QTest::addColumn<double>("noise");
        QTest::newRow("soft voice in a quiet room") << 0.03 << 0.0;
        QTest::newRow("loud voice in a noisy room") << 0.6 << 0.01;
    }
    void keptTakeIsTrimmedAndLevelled()
    {
        QFETCH(double, toneLevel);
        QFETCH(double, noise);
        const int rate = mic->inRate;
        std::vector<float> heard = silence(rate, 1.0);
        append(heard, tone(300, rate, 1, rate * 3 / 2, float(toneLevel)));
        append(heard, silence(rate, 0.8));
        for (size_t i = 0; i < heard.size(); ++i)
            heard[i] += float(noise * std::sin(double(i) * 2.1));
        save(file("ex.pvl"));
        recordAndKeep(1, heard);

        const FileSound kept = readSound(file("ex1.wav"));
        QVERIFY(kept.ok);
        QCOMPARE(kept.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        QCOMPARE(kept.info.channels, 1);
        QCOMPARE(kept.info.samplerate, rate);
        // 1.5 s of voice and 0.15 s either side of it.
        const double seconds = double(kept.info.frames) / rate;
        QVERIFY2(std::abs(seconds - 1.8) < 0.03, qPrintable(QString::number(seconds)));
        const pruvel::Loudness after =
            pruvel::measureLoudness(kept.samples.data(), qint64(kept.samples.size()), rate);
        QVERIFY2(std::abs(after.integrated - pruvel::kTakeLoudness) < 0.5,
                 qPrintable(QString::number(after.integrated)));
        QVERIFY(after.truePeak <= pruvel::kTakeTruePeak + 0.1);
        QCOMPARE(status(), QString::fromUtf8("Frase 1 desada: 1,8 s."));
        // What plays now is the kept take, not the take as recorded.
        QCOMPARE(w->MMControl1->device()->length(), kept.info.frames);
    }

    // "oK" levels and writes the take off the window's thread: meanwhile the status says so,
    // record is refused, "oK" again does nothing and closing waits; the window goes on
    // handling events.
    void keepingTellsSavingAndRefusesARecording()
    {
        save(file("ex.pvl"));
        const int rate = mic->inRate;
        std::vector<float> heard = silence(rate, 1.0);
        append(heard, tone(300, rate, 1, rate * 5, 0.05f));
        append(heard, silence(rate, 1.0));
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        press("recordButton");
        say(heard);
        press("stopButton");

        pruvel::WaveAudioDevice *device = w->MMControl1->device();
        QStringList seen;
        bool recordOffered = true;
        bool eventsHandled = false;
        bool closedWhileSaving = true;
        const QMetaObject::Connection hook =
            connect(device, &pruvel::WaveAudioDevice::savingChanged, this, [&](bool saving) {
                if (!saving)
                    return;
                seen << status();
                recordOffered = transport("recordButton")->isEnabled();
                QTest::mouseClick(transport("recordButton"), Qt::LeftButton);
                seen << status();
                keep();
                closedWhileSaving = w->close();
                QTimer::singleShot(0, this, [&] { eventsHandled = true; });
            });
        keep();
        disconnect(hook);

        QCOMPARE(seen, QStringList(2, QString::fromUtf8("Frase 1 · desant…")));
        QVERIFY(!recordOffered);
        // Closing waits for the take to be written.
        QVERIFY(!closedWhileSaving);
        QVERIFY(w->isVisible());
        QVERIFY(eventsHandled);
        QVERIFY(!device->saving());
        QCOMPARE(device->state(), pruvel::WaveAudioDevice::State::Stopped);
        QVERIFY(!device->hasUnsavedTake());
        QCOMPARE(status(), QString::fromUtf8("Frase 1 desada: 5,3 s."));
        QVERIFY(transport("recordButton")->isEnabled());
        QVERIFY(messages.isEmpty());
        // Kept once, beside the exercise, and nothing else left there.
        QTRY_COMPARE(QDir(dir->path()).entryList({"*.wav", ".pvt*"}, QDir::Files | QDir::Hidden),
                     QStringList{"ex1.wav"});
    }

    void silentTakeIsKeptAsRecorded()
    {
        save(file("ex.pvl"));
        recordAndKeep(2, silence(mic->inRate, 2.0));
        const FileSound kept = readSound(file("ex2.wav"));
        QVERIFY(kept.ok);
        QCOMPARE(kept.info.frames, qint64(2 * mic->inRate));
        QCOMPARE(status(), QString::fromUtf8("Frase 2 desada tal com s'ha enregistrat, però "
                                             "sembla en silenci."));
    }

    void replacedAndDeletedRecordingsGoToTheTrash()
    {
        save(file("ex.pvl"));
        recordAndKeep(1, tone(440, mic->inRate, 1, mic->inRate));
        const QByteArray first = readBytes(file("ex1.wav"));
        QVERIFY(trashed().isEmpty());

        recordAndKeep(1, tone(880, mic->inRate, 1, mic->inRate));
        QCOMPARE(trashed(), QStringList{"ex1.wav"});
        QCOMPARE(readBytes(file("share/Trash/files/ex1.wav")), first);
        QVERIFY(heardAt(file("ex1.wav"), 880) > 0.1);

        // "oK" with nothing new recorded moves nothing.
        keep();
        QCOMPARE(trashed().size(), 1);

        const QByteArray second = readBytes(file("ex1.wav"));
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QVERIFY(!QFile::exists(file("ex1.wav")));
        QCOMPARE(trashed().size(), 2);
        QCOMPARE(status(), QString::fromUtf8("L'enregistrament de la frase 1 és a la paperera."));
        QTest::mouseClick(transport("recordButton"), Qt::LeftButton);
        QCOMPARE(status(), QString::fromUtf8("Prem el botó d'escoltar de la frase 1 per "
                                             "tornar-la a enregistrar."));
        QCOMPARE(listen(*w, 1)->accessibleDescription(), QString("Frase 1 sense enregistrament"));
        bool found = false;
        for (const QString &name : trashed())
            found = found || readBytes(file("share/Trash/files/" + name)) == second;
        QVERIFY(found);
        // The trash's index says where each came from, for the file manager to restore it.
        QVERIFY(QFile::exists(file("share/Trash/info/ex1.wav.trashinfo")));
        QVERIFY(messages.isEmpty());
    }

    // A take whose temporary file vanished before "oK" is told as lost, and the recording it
    // would have replaced is neither trashed nor overwritten.
    void vanishedTakeIsToldAndTheRecordingStays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("whileRecording");
        QTest::newRow("take removed after stop") << "remove" << false;
        QTest::newRow("take removed while recording") << "remove" << true;
        QTest::newRow("another file made in its place") << "replace" << false;
        QTest::newRow("its folder removed while recording") << "folder" << true;
    }
    void vanishedTakeIsToldAndTheRecordingStays()
    {
        QFETCH(QString, how);
        QFETCH(bool, whileRecording);
        QVERIFY(QDir(dir->path()).mkdir("lesson"));
        const QString target = file("lesson/ex1.wav");
        save(file("lesson/ex.pvl"));
        recordAndKeep(1, tone(440, mic->inRate, 1, mic->inRate));
        const QByteArray earlier = readBytes(target);
        QVERIFY(!earlier.isEmpty());

        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        press("stopButton");
        press("recordButton");
        say(tone(880, mic->inRate, 1, mic->inRate));
        const QString take = w->MMControl1->device()->takePath();
        QVERIFY(take.startsWith(file("lesson/")));
        if (!whileRecording)
            press("stopButton");
        if (how == "folder") {
            QVERIFY(QDir(file("lesson")).removeRecursively());
        } else {
            QVERIFY(QFile::remove(take));
            if (how == "replace")
                writeBytes(take, "someone else's");
        }
        if (whileRecording) {
            say(tone(880, mic->inRate, 1, mic->inRate));
            press("stopButton");
        }
        keep();

        QCOMPARE(messages,
                 QStringList{pruvel::recordingNotSavedMessage(target, pruvel::takeLostReason())});
        QVERIFY2(status().contains("s'ha perdut"), qPrintable(status()));
        QVERIFY(!status().contains("desada"));
        QVERIFY(!w->MMControl1->device()->hasUnsavedTake());
        QVERIFY(trashed().isEmpty());
        if (how != "folder")
            QCOMPARE(readBytes(target), earlier);
        if (how == "replace")
            QCOMPARE(readBytes(take), QByteArray("someone else's"));
    }

    // Where no trash can be had, "h" deletes the recording only when the teacher says so.
    void withoutATrashRecordingsAreDeleted_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("deleted for good") << pruvel::deleteForGoodAnswer();
        QTest::newRow("cancelled") << pruvel::cancelAnswer();
    }
    void withoutATrashRecordingsAreDeleted()
    {
        QFETCH(QString, answer);
        save(file("ex.pvl"));
        recordAndKeep(1, tone(440, mic->inRate, 1, mic->inRate));
        const QByteArray recorded = readBytes(file("ex1.wav"));
        // No trash can be made where the desktop keeps it.
        writeBytes(file("blocked"), "a file, not a folder");
        qputenv("XDG_DATA_HOME", QFile::encodeName(file("blocked/share")));
        replies.push_back(answer);
        QTest::mouseClick(w->Command3, Qt::LeftButton);
        QCOMPARE(questions, QStringList{QString::fromUtf8(
                                "No es pot moure a la paperera: l'esborro per sempre?")});
        QVERIFY(messages.isEmpty());
        // Not moved somewhere else instead, such as the working folder.
        QVERIFY(!QFile::exists(QDir::current().filePath("files/ex1.wav")));
        if (answer == pruvel::cancelAnswer()) {
            QCOMPARE(readBytes(file("ex1.wav")), recorded);
            QVERIFY(!status().contains("esborrat"));
            QCOMPARE(listen(*w, 1)->property("recorded").toBool(), true);
            return;
        }
        QVERIFY(!QFile::exists(file("ex1.wav")));
        QCOMPARE(status(), QString::fromUtf8("Enregistrament de la frase 1 esborrat."));
        QCOMPARE(listen(*w, 1)->property("recorded").toBool(), false);
    }

    // Where no trash can be had, "oK" over a recording replaces it only when the teacher says
    // so; otherwise the take stays unkept and the recording as it was.
    void withoutATrashKeepingOverARecordingAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("replaced for good") << pruvel::deleteForGoodAnswer();
        QTest::newRow("cancelled") << pruvel::cancelAnswer();
    }
    void withoutATrashKeepingOverARecordingAsks()
    {
        QFETCH(QString, answer);
        save(file("ex.pvl"));
        recordAndKeep(1, tone(440, mic->inRate, 1, mic->inRate));
        const QByteArray first = readBytes(file("ex1.wav"));
        writeBytes(file("blocked"), "a file, not a folder");
        qputenv("XDG_DATA_HOME", QFile::encodeName(file("blocked/share")));
        replies.push_back(answer);
        recordAndKeep(1, tone(880, mic->inRate, 1, mic->inRate));
        QCOMPARE(questions, QStringList{pruvel::deleteForGoodQuestion()});
        QVERIFY(messages.isEmpty());
        if (answer == pruvel::cancelAnswer()) {
            QCOMPARE(readBytes(file("ex1.wav")), first);
            QVERIFY(w->MMControl1->device()->hasUnsavedTake());
            QVERIFY(!status().contains("desada"));
            return;
        }
        QVERIFY(heardAt(file("ex1.wav"), 880) > 0.1);
        QVERIFY(!w->MMControl1->device()->hasUnsavedTake());
        QCOMPARE(status(), QString::fromUtf8("Frase 1 desada: 1,0 s."));
        // A sentence that had no recording has nothing to lose: no question.
        recordAndKeep(2, tone(660, mic->inRate, 1, mic->inRate));
        QCOMPARE(questions.size(), 1);
        QVERIFY(QFile::exists(file("ex2.wav")));
    }

    // What the file manager does in the exercise's folder shows at once, without opening the
    // exercise again.
    void recordingsChangedOutsideShow()
    {
        save(file("ex.pvl"));
        enterTeacherMode();
        QTest::mouseClick(listen(*w, 2), Qt::LeftButton);
        QCOMPARE(status(), QString::fromUtf8("Frase 2 · sense enregistrament · aturat"));
        QCOMPARE(listen(*w, 2)->property("recorded").toBool(), false);

        // Copied in (as a restore from the trash would put it back).
        QVERIFY(writeTone(file("elsewhere.wav"), 0.5));
        QVERIFY(QFile::copy(file("elsewhere.wav"), file("ex2.wav")));
        QTRY_COMPARE(listen(*w, 2)->property("recorded").toBool(), true);
        QCOMPARE(listen(*w, 2)->accessibleDescription(),
                 QString("Reprodueix l'enregistrament de la frase 2"));
        QTRY_COMPARE(status(), QString::fromUtf8("Frase 2 · 0,5 s · aturat"));
        QVERIFY(listen(*w, 2)->icon().cacheKey() != listen(*w, 3)->icon().cacheKey());

        // Rewritten in place, longer.
        QVERIFY(writeTone(file("ex2.wav"), 1.5));
        QTRY_COMPARE(status(), QString::fromUtf8("Frase 2 · 1,5 s · aturat"));

        // Removed.
        QVERIFY(QFile::remove(file("ex2.wav")));
        QTRY_COMPARE(listen(*w, 2)->property("recorded").toBool(), false);
        QCOMPARE(listen(*w, 2)->accessibleDescription(), QString("Frase 2 sense enregistrament"));
        QTRY_COMPARE(status(), QString::fromUtf8("Frase 2 · sense enregistrament · aturat"));
        QCOMPARE(listen(*w, 2)->icon().cacheKey(), listen(*w, 3)->icon().cacheKey());

        // Another sentence's file, while a take waits: the take is not touched.
        press("recordButton");
        say(tone(440, mic->inRate, 1, mic->inRate));
        press("stopButton");
        QVERIFY(QFile::copy(file("elsewhere.wav"), file("ex3.wav")));
        QTRY_COMPARE(listen(*w, 3)->property("recorded").toBool(), true);
        QVERIFY(w->MMControl1->device()->hasUnsavedTake());
        QCOMPARE(status(), QString::fromUtf8("Frase 2 · 1,0 s sense desar · aturat"));
        QVERIFY(messages.isEmpty());
    }

    void failedKeepLeavesTheEarlierRecording()
    {
        ScratchMount disk(file("disk"));
        if (!disk.mounted())
            QSKIP("Needs to mount a small file system of its own (root)");
        save(file("disk/ex.pvl"));
        recordAndKeep(1, tone(440, mic->inRate, 1, mic->inRate));
        const QByteArray first = readBytes(file("disk/ex1.wav"));
        QVERIFY(!first.isEmpty());
        // The kept take's raw file goes in the background: gone before the disk is filled, so
        // that its room is not freed afterwards.
        QThreadPool::globalInstance()->waitForDone();
        disk.fill();
        // A full disk's trash takes no entry either: replacing for good is asked first.
        replies.push_back(pruvel::deleteForGoodAnswer());
        recordAndKeep(1, tone(880, mic->inRate, 1, mic->inRate * 4));
        QCOMPARE(questions, QStringList{pruvel::deleteForGoodQuestion()});
        QCOMPARE(messages.size(), 1);
        QCOMPARE(readBytes(file("disk/ex1.wav")), first);
        // That disk's own trash was tried, and holds nothing.
        QVERIFY(QDir(file("disk/.Trash-0")).exists());
        QVERIFY(QDir(file("disk/.Trash-0/files")).isEmpty());
        QVERIFY(QDir(file("disk/.Trash-0/info")).isEmpty());
        QVERIFY2(status().startsWith(QString::fromUtf8("No s'ha pogut desar la frase 1")),
                 qPrintable(status()));
        QVERIFY(w->MMControl1->device()->hasUnsavedTake());
    }

    void listenButtonsShowWhichSentencesHaveARecording()
    {
        writeBytes(file("ex.pvl"),
                   exerciseBytes({"T", "u", "dos", "tres", "", "", "", "", "", "", ""}));
        QVERIFY(writeTone(file("ex2.wav"), 0.5));
        // A file with nothing in it is no recording.
        writeBytes(file("ex3.wav"), {});
        openPath(file("ex.pvl"));
        QCOMPARE(listen(*w, 2)->accessibleDescription(),
                 QString("Reprodueix l'enregistrament de la frase 2"));
        for (int n : {1, 3})
            QCOMPARE(listen(*w, n)->accessibleDescription(),
                     QString("Frase %1 sense enregistrament").arg(n));
        QVERIFY(listen(*w, 1)->icon().cacheKey() != listen(*w, 2)->icon().cacheKey());
        QCOMPARE(listen(*w, 1)->icon().cacheKey(), listen(*w, 3)->icon().cacheKey());

        // A sentence without a recording still counts its listen, and plays nothing.
        const int ajudes = w->state().ajudes;
        QTest::mouseClick(listen(*w, 1), Qt::LeftButton);
        QCOMPARE(w->state().ajudes, ajudes + 1);
        QCOMPARE(w->MMControl1->device()->length(), 0);
    }

    void savingTellsWhichSentencesEndInABlank()
    {
        enterTeacherMode();
        box(*w, 1)->setText("Hola ");
        box(*w, 4)->setText(" Adéu");
        box(*w, 5)->setText("Bé");
        chooser->confirm(file("ex.pvl"));
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        // Saved as typed.
        QVERIFY(readBytes(file("ex.pvl"))
                    .startsWith(exerciseBytes({"", "Hola ", "", "", QString::fromUtf8(" Adéu")})));
        QCOMPARE(status(), QString::fromUtf8("Les frases 1 i 4 tenen un espai al començament o "
                                             "al final."));
        // Nothing to tell when no sentence has one, but where the earlier version went.
        enterTeacherMode();
        box(*w, 1)->setText("Hola");
        replies.push_back(pruvel::saveAnywayAnswer());
        chooser->confirm(file("ex.pvl"));
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QCOMPARE(status(), pruvel::earlierVersionTrashedStatus());
    }
};

QTEST_MAIN(StudioTest)
#include "tst_studio.moc"
