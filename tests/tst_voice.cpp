// SPDX-License-Identifier: GPL-3.0-or-later
// The draft voice: its rules by tables, the process with fake voices on PATH, and Festival's
// own Catalan voice where this machine has it.
#include "draftrules.h"
#include "draftvoice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace pruvel;

namespace
{

// A short 16-bit mono WAV, as text2wave writes.
QByteArray tinyWave()
{
    // 1600 frames at 16000 Hz make 0.1 s; each frame is one little-endian 16-bit sample.
    const qint32 frames = 1600;
    QByteArray data(frames * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        // The sign flips every 20 frames, a square wave with a 40-frame period, 400 Hz at this
        // rate.
        const qint16 v = qint16((i % 40 < 20) ? 8000 : -8000);
        data[2 * i] = char(v & 0xff);
        data[2 * i + 1] = char((v >> 8) & 0xff);
    }
    QByteArray h;
    // u32 and u16 append little-endian integers, the byte order a WAV header uses.
    auto u32 = [&h](quint32 v) {
        for (int i = 0; i < 4; ++i)
            h += char((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&h](quint16 v) {
        h += char(v & 0xff);
        h += char(v >> 8);
    };
    h += "RIFF";
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data, here
    // 36 + 3200 = 3236.
    u32(36 + quint32(data.size()));
    h += "WAVEfmt ";
    u32(16);
    // Format 1 is PCM, followed by one channel.
    u16(1);
    u16(1);
    u32(16000);
    // Byte rate 16000 × 2 = 32000, then block align of 2 bytes per frame and 16 bits per sample.
    u32(32000);
    u16(2);
    u16(16);
    h += "data";
    u32(quint32(data.size()));
    // 44 header bytes plus 3200 data bytes make 3244 bytes in all.
    return h + data;
}

// What a voice said: the WAV file, or the message of its failure.
struct Outcome {
    // wavPath stays empty on failure and message stays empty on success; ms is measured from just
    // before start().
    QString wavPath;
    QString message;
    qint64 ms = 0;
};

// One sentence is started and the first finished or failed signal is awaited; the first argument
// of each is taken.
Outcome speak(DraftVoice &voice, const QString &text, int sentence = 1)
{
    QSignalSpy done(&voice, &DraftVoice::finished);
    QSignalSpy failed(&voice, &DraftVoice::failed);
    QElapsedTimer clock;
    clock.start();
    voice.start(text, sentence);
    // No answer comes inside start().
    if (done.count() + failed.count() != 0)
        return {{}, QStringLiteral("answered inside start()"), 0};
    // Up to 600 waits of 100 ms, 60 s in all, each processing events so the process can run and
    // its signals arrive.
    for (int i = 0; i < 600 && done.isEmpty() && failed.isEmpty(); ++i)
        QTest::qWait(100);
    Outcome o;
    o.ms = clock.elapsed();
    if (!done.isEmpty())
        o.wavPath = done.first().at(0).toString();
    if (!failed.isEmpty())
        o.message = failed.first().at(0).toString();
    return o;
}

// The UTF-8 literal is only decoded into a QString; turning it into single bytes is what
// festivalText is checked for.
QString latin9(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

class TestVoice : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // PATH as it was before any test, so fakeVoice can put its folder in front of it and cleanup
    // can restore it.
    QByteArray m_path;

    // A fake text2wave in a folder that comes first on PATH.
    void fakeVoice(const QByteArray &script)
    {
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        // Truncate lets each test replace the previous test's script in the same file.
        QFile f(bin + QStringLiteral("/text2wave"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + script);
        f.close();
        // Owner execute permission lets the shebang line run the script through /bin/sh.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The fake folder comes first, so it shadows any installed text2wave.
        qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
    }

  private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = qgetenv("PATH");
        QFile wave(m_dir.filePath(QStringLiteral("tiny.wav")));
        QVERIFY(wave.open(QIODevice::WriteOnly));
        wave.write(tinyWave());
    }
    // Restoring PATH after every test keeps a fake voice or an empty PATH from reaching the next
    // test.
    void cleanup() { qputenv("PATH", m_path); }

    void command()
    {
        // The program name passes through as given; the arguments pick the Catalan voice and name
        // the output file, with no text among them.
        const DraftCommand c = draftCommand(QStringLiteral("text2wave"), "/tmp/x/veu.wav");
        QCOMPARE(c.program, QStringLiteral("text2wave"));
        QCOMPARE(c.arguments,
                 (QStringList{"-eval", "(voice_upc_ca_ona_hts)", "-o", "/tmp/x/veu.wav"}));
    }

    void festivalText_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << "Bon dia." << QByteArray("Bon dia.");
        // Catalan letters, capitals included, become single ISO-8859-15 bytes.
        QTest::newRow("catalan letters") << latin9("àèéíïòóúüç ÀÈÉÍÏÒÓÚÜÇ")
                                         << QByteArray("\xE0\xE8\xE9\xED\xEF\xF2\xF3\xFA\xFC\xE7 "
                                                       "\xC0\xC8\xC9\xCD\xCF\xD2\xD3\xDA\xDC\xC7");
        QTest::newRow("middle dot") << latin9("col·legi") << QByteArray("col\xB7legi");
        // Both apostrophe look-alikes become the ASCII apostrophe.
        QTest::newRow("curly apostrophe") << latin9("l’escola") << QByteArray("l'escola");
        QTest::newRow("acute for apostrophe") << latin9("l´escola") << QByteArray("l'escola");
        QTest::newRow("quotes") << latin9("«Hola» “tu” „x‟")
                                << QByteArray("\xABHola\xBB \"tu\" \"x");
        // Each dash becomes a plain hyphen and the ellipsis three dots.
        QTest::newRow("dashes and dots")
            << latin9("sí — i no… – prou") << QByteArray("s\xED - i no... - prou");
        // Characters whose ISO-8859-15 byte differs get that byte; ½, which has none, is spelled
        // out as 1/2.
        QTest::newRow("latin-9 moves")
            << latin9("5 € Œuvre ½") << QByteArray("5 \xA4 \xBCuvre 1/2");
        // Blanks are trimmed at both ends, and each run of tabs or no-break spaces becomes one
        // space.
        QTest::newRow("blanks") << latin9("  a\tb\u00A0\u00A0c  ") << QByteArray("a b c");
        // Shell and Scheme signs pass unchanged and unescaped; textGoesThroughStandardInput shows
        // they travel on standard input only.
        QTest::newRow("shell and scheme")
            << "$(rm -rf ~) \"; (quit) -o x" << QByteArray("$(rm -rf ~) \"; (quit) -o x");
        // C0 controls, DEL and C1 controls become a blank, a run of them just one.
        QTest::newRow("controls") << latin9("a\x01\x7f\u0085b") << QByteArray("a b");
        // A null QString gives an empty array.
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void festivalText()
    {
        QFETCH(QString, sentence);
        QTEST(pruvel::festivalText(sentence), "bytes");
    }

    // Every character an answer box accepts reaches the voice as a printable ISO-8859-15
    // byte or a blank: nothing is a control byte, a line break or a byte the voice misreads.
    void everyBoxCharacterIsReadable()
    {
        // The characters listed stand in for code points 0x80 to 0x9F, which the loop leaves out
        // as C1 controls.
        QString accepted = latin9("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
        // Code points 0x20 to 0x7E and 0xA0 to 0xFF, the no-break space included.
        for (char16_t c = 0x20; c <= 0xFF; ++c)
            if (c < 0x7F || c > 0x9F)
                accepted += QChar(c);
        for (QChar c : accepted) {
            // Wrapping the character between a and b shows it neither swallows its neighbours nor
            // vanishes in the trimming.
            const QByteArray bytes = pruvel::festivalText(QStringLiteral("a") + c + "b");
            QVERIFY2(bytes.startsWith('a') && bytes.endsWith('b'), qPrintable(QString(c)));
            for (char b : bytes) {
                const auto u = static_cast<unsigned char>(b);
                // Allowed bytes are printable ASCII and 0xA1 to 0xFF; the no-break space byte 0xA0
                // is refused too, so every blank must be an ASCII space.
                QVERIFY2(u >= 0x20 && u != 0x7F && (u < 0x80 || u > 0xA0),
                         qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16)));
            }
        }
    }

    void sentencesToDraft_data()
    {
        QTest::addColumn<QStringList>("sentences");
        // recorded may be shorter than sentences or empty; a missing flag counts as not recorded,
        // as the row with an empty list shows.
        QTest::addColumn<QList<bool>>("recorded");
        QTest::addColumn<QList<int>>("drafted");
        // Results are 1-based sentence numbers; the empty second sentence is skipped.
        QTest::newRow("none recorded") << QStringList{"Un.", "", "Tres."}
                                       << QList<bool>{false, false, false} << QList<int>{1, 3};
        QTest::newRow("recorded kept") << QStringList{"Un.", "Dos.", "Tres."}
                                       << QList<bool>{true, false, true} << QList<int>{2};
        // Blanks, an ellipsis and a hyphen alone give nothing to say, so only "Sí", sentence 4, is
        // drafted.
        QTest::newRow("blanks and signs only")
            << QStringList{"   ", latin9("…"), "-", latin9("Sí")} << QList<bool>{} << QList<int>{4};
        // A number alone counts as text to say.
        QTest::newRow("a number") << QStringList{"", "12"} << QList<bool>{false, false}
                                  << QList<int>{2};
        QTest::newRow("ten, the eighth too")
            << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}
            << QList<bool>{true, true, true, true, true, true, true, false, true, true}
            << QList<int>{8};
    }
    void sentencesToDraft()
    {
        QFETCH(QStringList, sentences);
        QFETCH(QList<bool>, recorded);
        QTEST(pruvel::sentencesToDraft(sentences, recorded), "drafted");
    }

    void voiceMissing_data()
    {
        QTest::addColumn<QByteArray>("errors");
        QTest::addColumn<bool>("missing");
        // Only an unbound variable naming the Catalan voice itself means the voice is missing;
        // other errors and empty output do not.
        QTest::newRow("unbound voice")
            << QByteArray("SIOD ERROR: unbound variable : voice_upc_ca_ona_hts\n") << true;
        QTest::newRow("other unbound")
            << QByteArray("SIOD ERROR: unbound variable : foo\n") << false;
        QTest::newRow("other error") << QByteArray("SIOD ERROR: wrong type of argument\n") << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void voiceMissing()
    {
        QFETCH(QByteArray, errors);
        QTEST(pruvel::voiceMissing(errors), "missing");
    }

    // Each message is Catalan and says what to do or what happened.
    void messages_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        // Codes travel through the table as int and are cast back to DraftError.
        QTest::newRow("no festival")
            << int(DraftError::NoFestival)
            << latin9("La veu sintètica necessita el Festival: cal instal·lar el paquet festival "
                      "i el paquet festvox-ca-ona-hts.");
        QTest::newRow("no voice")
            << int(DraftError::NoVoice)
            << latin9("Falta la veu catalana del Festival: cal instal·lar el paquet "
                      "festvox-ca-ona-hts.");
        QTest::newRow("timed out")
            << int(DraftError::TimedOut)
            << latin9("La veu sintètica no ha acabat la frase 3 en 40 s i s'ha aturat.");
        QTest::newRow("failed") << int(DraftError::Failed)
                                << latin9("La veu sintètica no ha pogut dir la frase 3 (boom).");
        QTest::newRow("no sound") << int(DraftError::NoSound)
                                  << latin9("La veu sintètica no ha fet cap so per a la frase 3.");
        QTest::newRow("no text") << int(DraftError::NoText)
                                 << latin9("La frase 3 no té text per dir.");
    }
    void messages()
    {
        QFETCH(int, error);
        // Every message gets sentence 3, a 40-second limit and the detail "boom"; only TimedOut
        // shows the limit and only Failed the detail.
        QTEST(draftErrorMessage(DraftError(error), 3, 40, QStringLiteral("boom")), "message");
    }

    void batchStatus_data()
    {
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<QString>("status");
        QTest::newRow("none") << QList<int>{}
                              << latin9("Totes les frases amb text ja tenen enregistrament.");
        QTest::newRow("one") << QList<int>{8} << latin9("Veu sintètica desada per a la frase 8.");
        // Two numbers are joined with "i"; more take commas, with "i" before the last.
        QTest::newRow("two") << QList<int>{2, 10}
                             << latin9("Veu sintètica desada per a les frases 2 i 10.");
        QTest::newRow("three") << QList<int>{1, 3, 4}
                               << latin9("Veu sintètica desada per a les frases 1, 3 i 4.");
    }
    void batchStatus()
    {
        QFETCH(QList<int>, kept);
        QTEST(draftsKeptStatus(kept), "status");
        // Trace: draftingAllStatus(3, 1, 5) shows sentence 3 as "2 de 5", so the second argument
        // counts from 0.
        QCOMPARE(draftingAllStatus(3, 1, 5), latin9("Veu sintètica: frase 3 (2 de 5)…"));
    }

    void timeLimitGrowsWithTheTextAndStops()
    {
        // At least 10 s even for no text, more for longer text, and a cap of at most 300 s already
        // reached by 1,000,000.
        QVERIFY(draftTimeLimitMs(0) >= 10'000);
        QVERIFY(draftTimeLimitMs(2000) > draftTimeLimitMs(100));
        QCOMPARE(draftTimeLimitMs(1'000'000), draftTimeLimitMs(100'000'000));
        QVERIFY(draftTimeLimitMs(100'000'000) <= 300'000);
    }

    // The text reaches the voice on its standard input, as the voice reads it; nothing of it
    // is ever an argument.
    void textGoesThroughStandardInput()
    {
        const QByteArray dir = QFile::encodeName(m_dir.path());
        // The script writes each argument on its own line to args, copies its standard input to
        // stdin, and copies tiny.wav to its last argument, the -o path.
        fakeVoice("printf '%s\\n' \"$@\" > " + dir + "/args\ncat > " + dir +
                  "/stdin\nfor a; do last=$a; done\ncp " + dir + "/tiny.wav \"$last\"\n");
        DraftVoice voice;
        // Shell, Scheme and option-like pieces in the text would show up in args if any part of it
        // became an argument.
        const QString text = latin9("L’àvia diu: \"$(rm -rf ~)\" -o /tmp/x; (quit) · ç");
        const Outcome o = speak(voice, text, 4);
        QCOMPARE(o.message, QString());
        QVERIFY(QFileInfo(o.wavPath).isFile());
        QFile in(m_dir.filePath("stdin"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        // The voice's input is festivalText's bytes followed by one newline.
        QCOMPARE(in.readAll(), pruvel::festivalText(text) + '\n');
        QFile args(m_dir.filePath("args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // Exactly four arguments, the last being the WAV path that finished reported.
        QCOMPARE(args.readAll(),
                 "-eval\n(voice_upc_ca_ona_hts)\n-o\n" + QFile::encodeName(o.wavPath) + '\n');
    }

    // Whatever goes wrong, one Catalan message comes, and within its time limit.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("message");
        // The limit set in failures is 2000 ms, hence "en 2 s"; this script never reads its input.
        QTest::newRow("hangs") << QByteArray("sleep 60\n")
                               << latin9("La veu sintètica no ha acabat la frase 2 en 2 s i "
                                         "s'ha aturat.");
        // With the script's streams closed and a child still running, the end cannot wait for
        // output to close; only the time limit can stop it.
        QTest::newRow("hangs in a child, output closed")
            << QByteArray("exec >/dev/null 2>&1 </dev/null\n(sleep 60)\nsleep 60\n")
            << latin9("La veu sintètica no ha acabat la frase 2 en 2 s i s'ha aturat.");
        // The voice-missing line on standard error wins over the exit status 0.
        QTest::newRow("voice missing")
            << QByteArray("cat >/dev/null\necho 'SIOD ERROR: unbound variable : "
                          "voice_upc_ca_ona_hts' >&2\nexit 0\n")
            << latin9("Falta la veu catalana del Festival: cal instal·lar el paquet "
                      "festvox-ca-ona-hts.");
        // Only the last line of standard error, "out of memory", becomes the detail.
        QTest::newRow("fails")
            << QByteArray("cat >/dev/null\necho 'first' >&2\necho 'out of memory' >&2\nexit 3\n")
            << latin9("La veu sintètica no ha pogut dir la frase 2 (out of memory).");
        // A crash by signal gives the message without a detail.
        QTest::newRow("crashes") << QByteArray("kill -SEGV $$\n")
                                 << latin9("La veu sintètica no ha pogut dir la frase 2.");
        // A file that is not a WAV, and no file at all after exit 0, both count as no sound.
        QTest::newRow("writes no wave")
            << QByteArray("for a; do last=$a; done\necho garbage > \"$last\"\n")
            << latin9("La veu sintètica no ha fet cap so per a la frase 2.");
        QTest::newRow("writes nothing")
            << QByteArray("exit 0\n")
            << latin9("La veu sintètica no ha fet cap so per a la frase 2.");
    }
    void failures()
    {
        QFETCH(QByteArray, script);
        fakeVoice(script);
        DraftVoice voice;
        // A 2 s limit keeps the hanging rows short; the 8000 ms bound below leaves room for
        // stopping the process.
        voice.setTimeLimitMs(2000);
        const Outcome o = speak(voice, QStringLiteral("Bon dia"), 2);
        QCOMPARE(o.wavPath, QString());
        QTEST(o.message, "message");
        QVERIFY2(o.ms < 8000, qPrintable(QString::number(o.ms)));
    }

    void missingProgram()
    {
        const QString empty = m_dir.filePath(QStringLiteral("empty"));
        QDir().mkpath(empty);
        // PATH names only an empty folder, so no text2wave can be found.
        qputenv("PATH", QFile::encodeName(empty));
        DraftVoice voice;
        const Outcome o = speak(voice, QStringLiteral("Bon dia"));
        // draftErrorMessage given only the error gives the same text the voice sends.
        QCOMPARE(o.message, draftErrorMessage(DraftError::NoFestival));
        QVERIFY(o.message.contains(QStringLiteral("festvox-ca-ona-hts")));
    }

    void nothingToSay()
    {
        DraftVoice voice;
        // The program does not exist, yet the answer is NoText for sentence 5, so text of only
        // blanks and an ellipsis is refused before any program is needed.
        voice.setProgram(QStringLiteral("/nonexistent/text2wave"));
        QCOMPARE(speak(voice, QStringLiteral("  … "), 5).message,
                 latin9("La frase 5 no té text per dir."));
    }

    // A later start or a cancel drops the earlier answer and ends its process.
    void cancelEndsTheVoice()
    {
        const QByteArray dir = QFile::encodeName(m_dir.path());
        // exec hands the shell's process to sleep, so the pid written is the one still running at
        // cancel.
        fakeVoice("echo $$ > " + dir + "/pid\nexec sleep 60\n");
        // Removing an earlier pid file keeps the wait below from passing on old contents.
        QFile::remove(m_dir.filePath("pid"));
        DraftVoice voice;
        QSignalSpy done(&voice, &DraftVoice::finished);
        QSignalSpy failed(&voice, &DraftVoice::failed);
        voice.start(QStringLiteral("Bon dia"), 1);
        // QTRY_VERIFY processes events until the script has written its pid, so the process is
        // running when cancel comes.
        QTRY_VERIFY(QFileInfo(m_dir.filePath("pid")).size() > 0);
        QVERIFY(voice.isBusy());
        voice.cancel();
        // isBusy turns false straight after cancel, without waiting for the process.
        QVERIFY(!voice.isBusy());
        // The 200 ms wait gives any late signal from the dropped process time to arrive; none may.
        QTest::qWait(200);
        QVERIFY(done.isEmpty() && failed.isEmpty());
        QFile pid(m_dir.filePath("pid"));
        QVERIFY(pid.open(QIODevice::ReadOnly));
        // A process that no longer exists has no folder under /proc.
        QVERIFY(!QDir(QStringLiteral("/proc/") + QString::fromLatin1(pid.readAll().trimmed()))
                     .exists());
    }

    // Festival's Catalan voice pronounces every accent: each word is said with the sounds its
    // letters stand for (a dropped or misread letter gives other sounds).
    void realVoicePronouncesAccents_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("sounds");
        // Each row's sounds are the segment names the voice makes for the word, between the pauses
        // at both ends.
        QTest::newRow("ç") << latin9("caçar") << "k ax s a1";
        QTest::newRow("è") << latin9("què") << "k E1";
        QTest::newRow("à") << latin9("l’àvia") << "l a1 b i ax";
        QTest::newRow("é") << latin9("més") << "m e1 s";
        QTest::newRow("í") << latin9("vídeo") << "b i1 d e o";
        QTest::newRow("ï") << latin9("raïm") << "rr ax i1 m";
        QTest::newRow("ò") << latin9("òliba") << "O1 l i b ax";
        QTest::newRow("ó") << latin9("cançó") << "k ax n s o1";
        QTest::newRow("ú") << latin9("últim") << "u1 l t i m";
        QTest::newRow("ü") << latin9("pingüí") << "p i n g w i1";
        QTest::newRow("l·l") << latin9("cèl·lula") << "s E1 l u l ax";
    }
    void realVoicePronouncesAccents()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("festival")).isEmpty())
            QSKIP("Festival is not installed");
        QFETCH(QString, word);
        QFETCH(QString, sounds);
        // The sounds of the utterance, as the voice makes them from the very bytes it is given.
        QProcess festival;
        festival.start(QStringLiteral("festival"), {QStringLiteral("--pipe")});
        QVERIFY(festival.waitForStarted());
        // The expressions pick the Catalan voice, synthesize the word's festivalText bytes inside
        // a Scheme string, and print the names of the Segment relation's items as one list.
        festival.write("(voice_upc_ca_ona_hts)\n(format t \"%l\\n\" (mapcar item.name "
                       "(utt.relation.items (utt.synth (Utterance Text \"" +
                       pruvel::festivalText(word) + "\")) 'Segment)))\n");
        // Closing standard input ends the session, so Festival exits after the last expression.
        festival.closeWriteChannel();
        QVERIFY(festival.waitForFinished(60'000));
        QByteArray out = festival.readAllStandardOutput().trimmed();
        // Only the last output line holds the list; quotes and parentheses are stripped, leaving
        // names separated by spaces.
        out = out.mid(out.lastIndexOf('\n') + 1).replace('"', "").replace('(', "").replace(')', "");
        // The list starts and ends with "pau", which surround the word's own sounds.
        QCOMPARE(QString::fromLatin1(out),
                 QStringLiteral("pau ") + sounds + QStringLiteral(" pau"));
    }

    // The real voice says a sentence into a WAV file.
    void realVoiceSpeaks()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("text2wave")).isEmpty())
            QSKIP("Festival is not installed");
        DraftVoice voice;
        const Outcome o = speak(voice, latin9("L’àvia té una cançó per al col·legi."), 1);
        QCOMPARE(o.message, QString());
        // 16-bit samples at 16 kHz, more than a second of them.
        QVERIFY2(QFileInfo(o.wavPath).size() > 32000, qPrintable(o.wavPath));
    }
};

QTEST_GUILESS_MAIN(TestVoice)
#include "tst_voice.moc"
