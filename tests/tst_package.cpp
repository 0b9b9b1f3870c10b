// SPDX-License-Identifier: GPL-3.0-or-later
// Packages: what goes in comes out byte for byte, every kind of bad package is refused and
// leaves the exercise open before as it was, and the private folder never outlives its run.
#include "package.h"
#include "soundname.h"
#include "workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <csignal>
#include <cstdio>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace pruvel;

namespace
{

// An unreadable or missing file reads as an empty array, which comparisons then treat as no bytes.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening WriteOnly truncates any earlier file. It is true only if every byte was written.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Bytes that stand for a recording: the package never looks inside them.
QByteArray recording(int n, int size = 3000)
{
    // Starts with "RIFF" and then adds filler until exactly size bytes, with each byte depending
    // on n. With n = 1 the first filler bytes are 17 and then 148, so recordings of different
    // sentences differ from one another.
    QByteArray bytes("RIFF");
    for (int i = 0; bytes.size() < size; ++i)
        bytes.append(char((i * 131 + n * 17) % 251));
    return bytes;
}

// Fills lines from texts. Lines past the given texts stay empty, and texts beyond kExerciseLines
// are dropped.
ExerciseLines linesOf(const QStringList &texts)
{
    ExerciseLines lines;
    for (int i = 0; i < texts.size() && i < kExerciseLines; ++i)
        lines[size_t(i)] = texts.at(i);
    return lines;
}

// Bytes that compress about 17 to 1: large entries that stay under the ratio limit.
QByteArray compressible(qint64 size)
{
    // All zeros except one pseudo-random byte every 40 bytes.
    QByteArray bytes(size, '\0');
    quint32 seed = 1;
    for (qint64 i = 0; i < size; i += 40) {
        // A linear congruential step. The byte taken is bits 16 and up of the seed.
        seed = seed * 1103515245 + 12345;
        bytes[i] = char(seed >> 16);
    }
    return bytes;
}

// One entry of a zip that a test makes.
struct ZipEntry {
    QByteArray name;
    QByteArray bytes;
    // Stored uncompressed unless deflate is set.
    bool deflate = false;
    bool encrypt = false;
    // Together these say "Unix regular file, mode 0644". The Unix type and mode sit in the upper
    // 16 bits of the external attributes.
    zip_uint8_t system = ZIP_OPSYS_UNIX;
    zip_uint32_t attributes = (S_IFREG | 0644u) << 16;
};

bool makeZip(const QString &path, const QList<ZipEntry> &entries)
{
    int error = 0;
    // ZIP_TRUNCATE replaces any archive already at the path.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const ZipEntry &e : entries) {
        // The bytes stay in the list until the archive is closed.
        zip_source_t *source = zip_source_buffer(zip, e.bytes.constData(), e.bytes.size(), 0);
        // If the add fails, the source was not taken over, so it is freed here before the archive
        // is thrown away.
        const zip_int64_t index = zip_file_add(zip, e.name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
        // The final argument is the compression level, and 1 is the fastest.
        zip_set_file_compression(zip, index, e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
        // Lets a test write a Unix link or an entry from another system through system and
        // attributes.
        zip_file_set_external_attributes(zip, index, 0, e.system, e.attributes);
        // Encrypts the entry with AES-256 under a fixed password.
        if (e.encrypt && zip_file_set_encryption(zip, index, ZIP_EM_AES_256, "secret") != 0) {
            zip_discard(zip);
            return false;
        }
    }
    // libzip reads the buffers and writes the file only now, so errors in writing show up here.
    return zip_close(zip) == 0;
}

// The bytes of a sample exercise: a title plus sentences 1, 2 and 8. It is used wherever a package
// needs a .pvl entry.
const QByteArray kExercise =
    encodeExercise(linesOf({"Títol", "u", "dos", "", "", "", "", "", "vuit"}));

// A good package's entries for an exercise named `name`: the exercise and sentence 1's sound.
QList<ZipEntry> goodEntries(const QByteArray &name = "ex")
{
    // For example, "ex" gives "ex.pvl" and "ex1.wav".
    return {{name + ".pvl", kExercise}, {name + "1.wav", recording(1)}};
}

} // namespace

// Lets ZipEntry, and QList of it, be a data column.
Q_DECLARE_METATYPE(ZipEntry)

class PackageTest : public QObject
{
    Q_OBJECT

  private:
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // A loose exercise with recordings for the given sentences.
    QString looseExercise(const QString &name, const ExerciseLines &lines, const QList<int> &sounds)
    {
        // Returns an empty path if the exercise cannot be written, and callers check for that.
        // Failures to write a recording are not checked here.
        const QString path = file(name);
        if (!writeExercise(path, lines).ok())
            return {};
        for (int n : sounds)
            writeBytes(sentenceSoundPath(path, n), recording(n));
        return path;
    }

  private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Saving over a package moves the earlier one to this trash.
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        // The trash lives under the data home, so a package moved there shows up under share/Trash
        // in the test folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("share")));
        // The data home is made up front, so the trash's parent folder already exists.
        QVERIFY(QDir().mkpath(m_dir.filePath("share")));
    }

    void roundTrip_data();
    void roundTrip();
    void acceptedPackages_data();
    void acceptedPackages();
    void badPackagesAreRefused_data();
    void badPackagesAreRefused();
    void editingStaysInTheCopyUntilSaved();
    void savingAsAnExerciseWritesWhatItAlwaysWrote();
    void failedSavesChangeNothing_data();
    void failedSavesChangeNothing();
    void privateFolderGoesAtExit();
    void privateFolderOfAKilledRunGoesAtTheNextStart();
};

void PackageTest::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("sounds");
    // Chooses between saving through PackageWorkspace::save and writing with writePackage
    // directly.
    QTest::addColumn<bool>("throughSave");
    const QStringList full{"Els animals", "u",   "dos",  "tres", "quatre", "cinc",
                           "sis",         "set", "vuit", "nou",  "deu"};
    QTest::newRow("ten sentences, ten recordings")
        << "animals.pvl" << full << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << false;
    QTest::newRow("some recordings missing") << "pocs.pvl" << full << QList<int>{1, 8, 10} << false;
    QTest::newRow("no recording") << "mut.pvl" << QStringList{"Mut", "u"} << QList<int>{} << false;
    QTest::newRow("letters beyond ASCII")
        << QString::fromUtf8("cançó.pvl") << QStringList{QString::fromUtf8("Cançó"), "l·l"}
        << QList<int>{1} << false;
    QTest::newRow("saved by the workspace") << "desat.pvl" << full << QList<int>{2, 8} << true;
}

void PackageTest::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, sounds);
    QFETCH(bool, throughSave);
    const ExerciseLines lines = linesOf(texts);
    const QString loose = looseExercise(name, lines, sounds);
    QVERIFY(!loose.isEmpty());
    // The package takes the exercise's base name with .pvz. For example, "cançó.pvl" gives
    // "cançó.pvz".
    const QString package = file(QFileInfo(name).completeBaseName() + ".pvz");
    if (throughSave) {
        PackageWorkspace saver(file("run-root"));
        const Result<PackageWorkspace::Saved> saved = saver.save(package, lines, loose);
        QVERIFY2(saved.ok(), qPrintable(saved.reason()));
        // After a save, the workspace names the saved file as its package.
        QCOMPARE(saver.package(), package);
    } else {
        const Outcome written = writePackage(package, loose);
        QVERIFY2(written.ok(), qPrintable(written.reason()));
    }
    // Sentence 8 travels under the name it has always had.
    const QByteArray zip = readBytes(package);
    // Entry names sit in the zip headers as plain bytes, so searching the raw file finds them.
    // Sentence 8 must be stored as, for example, "animals81.wav" and never as "animals8.wav".
    const QByteArray base = QFileInfo(name).completeBaseName().toUtf8();
    QCOMPARE(zip.contains(base + "81.wav"), sounds.contains(8));
    QVERIFY(!zip.contains(base + "8.wav"));

    // A second workspace on the same root opens what was just written.
    PackageWorkspace workspace(file("run-root"));
    const Result<QString> opened = workspace.open(package);
    QVERIFY2(opened.ok(), qPrintable(opened.reason()));
    // The opened exercise is a copy inside this run's private folder, not the package itself.
    QVERIFY(opened.value().startsWith(workspace.runFolder() + "/"));
    QCOMPARE(workspace.package(), package);
    // Asking for the package gives the copy being edited.
    QCOMPARE(workspace.exerciseFor(package), opened.value());
    QVERIFY(!workspace.hasUnsavedRecordings());
    QCOMPARE(readExercise(opened.value()).lines, lines);
    QCOMPARE(PackageWorkspace::readTarget(package).lines, lines);
    // For each sentence 1 to kSentences, a recording exists only if one was packed, and its bytes
    // come back unchanged.
    for (int n = 1; n <= kSentences; ++n) {
        const QString sound = sentenceSoundPath(opened.value(), n);
        QCOMPARE(QFile::exists(sound), sounds.contains(n));
        if (sounds.contains(n))
            QCOMPARE(readBytes(sound), recording(n));
    }
    // Unpacked, sentence 8 keeps the same file name it had inside the zip.
    if (sounds.contains(8))
        QVERIFY(sentenceSoundPath(opened.value(), 8).endsWith(QString::fromUtf8(base) + "81.wav"));
}

void PackageTest::acceptedPackages_data()
{
    QTest::addColumn<QList<ZipEntry>>("entries");
    QList<ZipEntry> deflated = goodEntries();
    for (ZipEntry &e : deflated)
        e.deflate = true;
    QTest::newRow("deflated") << deflated;
    QList<ZipEntry> windows = goodEntries();
    for (ZipEntry &e : windows) {
        // Marks the entries as made on DOS, with attributes that carry no Unix file type.
        e.system = ZIP_OPSYS_DOS;
        e.attributes = 0x20;
    }
    QTest::newRow("made on Windows, no Unix type") << windows;
    // A text file, a folder, a recording inside that folder and a backup copy of the exercise are
    // all present. Unpacking must skip them all.
    QTest::newRow("other entries ignored")
        << (goodEntries() << ZipEntry{"llegiu.txt", "hola"} << ZipEntry{"extra/", {}}
                          << ZipEntry{"extra/ex2.wav", recording(2)}
                          << ZipEntry{"ex.pvl.bak", kExercise});
    QList<ZipEntry> full = goodEntries();
    // Pads with one-byte entries up to exactly the entry limit, which must still be accepted.
    while (full.size() < kMaxPackageEntries)
        full << ZipEntry{QByteArray("x") + QByteArray::number(full.size()), "x"};
    QTest::newRow("64 entries") << full;
    // Upper-case names: the .PVL ending is still found as the exercise, and EX1.wav as its
    // sentence 1.
    QTest::newRow("capital ending")
        << QList<ZipEntry>{{"EX.PVL", kExercise}, {"EX1.wav", recording(1)}};
}

void PackageTest::acceptedPackages()
{
    QFETCH(QList<ZipEntry>, entries);
    QVERIFY(makeZip(file("ok.pvz"), entries));
    QTemporaryDir into;
    const Result<QString> unpacked = unpackPackage(file("ok.pvz"), into.path());
    QVERIFY2(unpacked.ok(), qPrintable(unpacked.reason()));
    // value() is the path of the unpacked exercise. Its sound path for sentence 1 is built from
    // it.
    QCOMPARE(readBytes(unpacked.value()), kExercise);
    QCOMPARE(readBytes(sentenceSoundPath(unpacked.value(), 1)), recording(1));
    // Only the exercise and its recordings come out.
    QCOMPARE(QDir(into.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    // The same from memory, as the fuzz target reads it.
    QTemporaryDir again;
    // A separate empty folder, so this unpacking does not meet the files from the one above.
    QVERIFY(unpackPackageBytes(readBytes(file("ok.pvz")), again.path()).ok());
}

void PackageTest::badPackagesAreRefused_data()
{
    // kind picks how the bad file is made, entries is used only for "zip", and reason is text the
    // refusal must contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<ZipEntry>>("entries");
    QTest::addColumn<QString>("reason");
    const QList<ZipEntry> none;
    QTest::newRow("not a zip") << "text" << none << "no és un paquet";
    QTest::newRow("an exercise renamed") << "exercise" << none << "no és un paquet";
    QTest::newRow("cut short") << "cut" << none << "paquet";
    QTest::newRow("damaged recording") << "crc" << none << "malmès";
    QTest::newRow("missing") << "missing" << none << "no s'ha trobat";
    QTest::newRow("a folder") << "folder" << none << "carpeta";
    QTest::newRow("a named pipe") << "fifo" << none << "fitxer corrent";
    QTest::newRow("two entries of one name") << "twice" << none << "malmès";

    // The rows from here on are real zips whose contents break one rule each.
    QTest::newRow("no exercise") << "zip" << QList<ZipEntry>{{"ex1.wav", recording(1)}}
                                 << "no hi ha cap pruvel";
    QTest::newRow("exercise only in a folder")
        << "zip" << QList<ZipEntry>{{"ex/ex.pvl", kExercise}} << "no hi ha cap pruvel";
    QTest::newRow("two exercises")
        << "zip" << (goodEntries() << ZipEntry{"altre.pvl", kExercise}) << "més d'un pruvel";
    QTest::newRow("parent folder")
        << "zip" << (goodEntries() << ZipEntry{"../ex2.wav", recording(2)}) << "fora de la carpeta";
    QTest::newRow("parent folder further in")
        << "zip" << (goodEntries() << ZipEntry{"a/../../x", "x"}) << "fora de la carpeta";
    QTest::newRow("absolute path")
        << "zip" << (goodEntries() << ZipEntry{"/tmp/ex2.wav", "x"}) << "fora de la carpeta";
    QTest::newRow("Windows parent folder")
        << "zip" << (goodEntries() << ZipEntry{"..\\ex2.wav", "x"}) << "fora de la carpeta";
    QTest::newRow("Windows drive")
        << "zip" << (goodEntries() << ZipEntry{"C:/ex2.wav", "x"}) << "fora de la carpeta";
    // Entry fields in order: name, bytes, deflate, encrypt, system, attributes. The link's target
    // text is its content, and the mode marks it as a link.
    QTest::newRow("a link") << "zip"
                            << QList<ZipEntry>{{"ex.pvl", kExercise},
                                               {"ex1.wav", "/etc/passwd", false, false,
                                                ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16}}
                            << "és un enllaç";
    QTest::newRow("encrypted recording")
        << "zip" << QList<ZipEntry>{{"ex.pvl", kExercise}, {"ex1.wav", recording(1), true, true}}
        << "xifrat";
    // Made compressible so that only the size limit is crossed, not the ratio limit.
    QTest::newRow("entry over 20 MiB")
        << "zip"
        << (goodEntries() << ZipEntry{"gran.wav", compressible(kMaxPackageEntryBytes + 1), true})
        << "fa més de 20 MiB";
    // Eleven entries of 19 MiB each come to 209 MiB. Each is under the 20 MiB per-entry limit, but
    // together they pass 200 MiB.
    QList<ZipEntry> many = goodEntries();
    const QByteArray big = compressible(19 * 1024 * 1024);
    for (int i = 0; i < 11; ++i)
        many << ZipEntry{"gran" + QByteArray::number(i), big, true};
    QTest::newRow("over 200 MiB in all") << "zip" << many << "200 MiB en total";
    // One MiB of zeros deflates far beyond 100 to 1.
    QTest::newRow("compressed over 100 to 1")
        << "zip" << (goodEntries() << ZipEntry{"zeros", QByteArray(1024 * 1024, '\0'), true})
        << "més de 100 a 1";
    QList<ZipEntry> crowded = goodEntries();
    // The loop runs while the count is at most the limit, so it ends one entry over. With a limit
    // of 64 that is 65 entries.
    while (crowded.size() <= kMaxPackageEntries)
        crowded << ZipEntry{QByteArray("x") + QByteArray::number(crowded.size()), "x"};
    QTest::newRow("65 entries") << "zip" << crowded << "més de 64 fitxers";
}

void PackageTest::badPackagesAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QList<ZipEntry>, entries);
    QFETCH(QString, reason);

    // The exercise open before: a good package with two recordings.
    QVERIFY(makeZip(
        file("vell.pvz"),
        {{"vell.pvl", kExercise}, {"vell1.wav", recording(1)}, {"vell81.wav", recording(8)}}));
    // A good package is opened first so the test can show that the refusal leaves it as it was.
    PackageWorkspace workspace(file("bad-root"));
    const Result<QString> old = workspace.open(file("vell.pvz"));
    QVERIFY2(old.ok(), qPrintable(old.reason()));

    const QString bad = file("dolent.pvz");
    // Rows share this path, and earlier rows may have left a file, a pipe or a folder there, so
    // all of them are cleared first.
    QFile::remove(bad);
    QDir(bad).removeRecursively();
    if (kind == "zip") {
        QVERIFY(makeZip(bad, entries));
    } else if (kind == "text") {
        QVERIFY(writeBytes(bad, "Això no és cap zip.\r\n"));
    } else if (kind == "exercise") {
        QVERIFY(writeBytes(bad, kExercise));
    } else if (kind == "cut") {
        QVERIFY(makeZip(bad, goodEntries()));
        const QByteArray whole = readBytes(bad);
        // Cutting the last 30 bytes damages the central directory that ends every zip.
        QVERIFY(writeBytes(bad, whole.left(whole.size() - 30)));
    } else if (kind == "crc") {
        QVERIFY(makeZip(bad, goodEntries()));
        QByteArray bytes = readBytes(bad);
        // recording(1) is stored uncompressed, so 20 of its bytes can be found in the file.
        // Flipping one of them leaves the stored checksum wrong.
        const qsizetype at = bytes.indexOf(recording(1).mid(100, 20));
        QVERIFY(at > 0);
        bytes[at] = char(bytes[at] ^ 0x55);
        QVERIFY(writeBytes(bad, bytes));
    } else if (kind == "twice") {
        QVERIFY(makeZip(bad, goodEntries() << ZipEntry{"ex2.wav", recording(2)}));
        // The replacement has the same length, so every offset stays valid. The second entry's
        // name changes in both its headers, giving two entries called ex1.wav.
        QVERIFY(writeBytes(bad, readBytes(bad).replace("ex2.wav", "ex1.wav")));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(bad));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    }

    const Result<QString> refused = workspace.open(bad);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.reason().contains(reason), qPrintable(refused.reason()));
    // A failed result carries an empty path.
    QVERIFY(refused.value().isEmpty());
    // The message for the user begins the same way whatever the reason.
    QVERIFY(
        packageNotOpenedMessage(bad, refused.reason()).startsWith("No s'ha pogut obrir el paquet"));

    // The exercise open before is still the one, with its files as they were, and nothing of
    // the bad package is left.
    QCOMPARE(workspace.package(), file("vell.pvz"));
    // Asking for the old package still gives the same copy as before.
    QCOMPARE(workspace.exerciseFor(file("vell.pvz")), old.value());
    QCOMPARE(readBytes(old.value()), kExercise);
    QCOMPARE(readBytes(sentenceSoundPath(old.value(), 1)), recording(1));
    QCOMPARE(readBytes(sentenceSoundPath(old.value(), 8)), recording(8));
    // The run folder still holds just one folder, the old package's, so nothing of the refused
    // unpacking remains.
    QCOMPARE(QDir(workspace.runFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    QVERIFY(!workspace.hasUnsavedRecordings());

    // The same bytes from memory are refused alike.
    if (kind != "missing" && kind != "folder" && kind != "fifo") {
        // Skipped for the missing file, the folder and the pipe, which have no bytes to read. The
        // target folder must stay empty after the refusal.
        QTemporaryDir into;
        const Result<QString> fromMemory = unpackPackageBytes(readBytes(bad), into.path());
        QVERIFY(!fromMemory.ok());
        QCOMPARE(QDir(into.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
    }
    // Removes the bad file so the next row starts clean.
    QFile::remove(bad);
}

void PackageTest::editingStaysInTheCopyUntilSaved()
{
    const QString loose = looseExercise("edita.pvl", linesOf({"Abans", "u"}), {1});
    const QString package = file("edita.pvz");
    QVERIFY(writePackage(package, loose).ok());
    const QByteArray packed = readBytes(package);
    PackageWorkspace workspace(file("edit-root"));
    // Opening gives the path of a copy in the run folder. It is empty on failure.
    const QString copy = workspace.open(package).value();
    QVERIFY(!copy.isEmpty());

    // A take kept for sentence 2 and sentence 1's recording deleted: only the copy changes.
    QVERIFY(writeBytes(sentenceSoundPath(copy, 2), recording(22)));
    // Deleting a recording from the copy also counts as an unsaved change.
    QVERIFY(QFile::remove(sentenceSoundPath(copy, 1)));
    QVERIFY(workspace.hasUnsavedRecordings());
    // The package on disk is unchanged byte for byte.
    QCOMPARE(readBytes(package), packed);
    // A cancelled opening names the package again: the copy being edited stays.
    QCOMPARE(workspace.open(package, false).value(), copy);
    // The reopening kept the copy, so its changes are still pending.
    QVERIFY(workspace.hasUnsavedRecordings());

    const ExerciseLines after = linesOf({"Després", "u", "dos"});
    // Saves over the same package, writing the new lines and the copy's recordings.
    const Result<PackageWorkspace::Saved> saved = workspace.save(package, after, copy);
    QVERIFY2(saved.ok(), qPrintable(saved.reason()));
    // After saving, the workspace keeps editing the same copy.
    QCOMPARE(saved.value().exercise, copy);
    QVERIFY(!workspace.hasUnsavedRecordings());
    // The earlier package went to the trash.
    QCOMPARE(readBytes(file("share/Trash/files/edita.pvz")), packed);

    // A fresh workspace on the same root reads back exactly what was written: the new lines, no
    // sentence 1 and the new take for sentence 2.
    PackageWorkspace other(file("edit-root"));
    const QString reopened = other.open(package).value();
    QCOMPARE(readExercise(reopened).lines, after);
    QVERIFY(!QFile::exists(sentenceSoundPath(reopened, 1)));
    QCOMPARE(readBytes(sentenceSoundPath(reopened, 2)), recording(22));

    // Saved under another package name, the same copy goes on being edited.
    const Result<PackageWorkspace::Saved> copied = workspace.save(file("copia.pvz"), after, copy);
    // The new name becomes the current package.
    QVERIFY2(copied.ok(), qPrintable(copied.reason()));
    QCOMPARE(copied.value().exercise, copy);
    QCOMPARE(workspace.package(), file("copia.pvz"));
    // The old name is no longer the open package, so asking for it gives its own path.
    QCOMPARE(workspace.exerciseFor(package), package);

    // Choosing the package afresh reads it from disk, dropping the copy's changes.
    QVERIFY(QFile::remove(sentenceSoundPath(copy, 2)));
    // Opening the package by name again unpacks it anew, into a folder other than the old copy's.
    const QString fresh = workspace.open(package).value();
    QVERIFY(fresh != copy);
    // The old copy is removed when the fresh one replaces it.
    QVERIFY(!QFile::exists(copy));
    // Sentence 2 comes from the saved package, even though it was deleted from the old copy.
    QCOMPARE(readBytes(sentenceSoundPath(fresh, 2)), recording(22));
}

void PackageTest::savingAsAnExerciseWritesWhatItAlwaysWrote()
{
    const QString loose = looseExercise("solt.pvl", linesOf({"Solt", "u"}), {1});
    QVERIFY(writePackage(file("solt.pvz"), loose).ok());
    PackageWorkspace workspace(file("loose-root"));
    const QString copy = workspace.open(file("solt.pvz")).value();
    const ExerciseLines lines = linesOf({"Nou", "", "dos"});
    // A target ending in .pvl is saved as a loose exercise, not as a package.
    const Result<PackageWorkspace::Saved> saved = workspace.save(file("nou.pvl"), lines, copy);
    QVERIFY2(saved.ok(), qPrintable(saved.reason()));
    QCOMPARE(saved.value().exercise, file("nou.pvl"));
    // The file holds exactly the encoded lines.
    QCOMPARE(readBytes(file("nou.pvl")), encodeExercise(lines));
    // The copy's recording of sentence 1 is not written next to the loose exercise.
    QVERIFY(!QFile::exists(file("nou1.wav")));
    // A loose exercise is current now: the package's copy is gone.
    QCOMPARE(workspace.package(), QString());
    QVERIFY(!QFile::exists(copy));
    // The package is no longer current, so asking for it gives its own path.
    QCOMPARE(workspace.exerciseFor(file("solt.pvz")), file("solt.pvz"));
}

void PackageTest::failedSavesChangeNothing_data()
{
    // target is a path inside the test folder, and reason is text the failure must contain.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // The folder named in the target does not exist.
    QTest::newRow("folder missing") << "enlloc/x.pvz"
                                    << "no s'ha trobat";
    QTest::newRow("a named pipe") << "canonada.pvz"
                                  << "fitxer corrent";
    QTest::newRow("a folder") << "carpeta.pvz"
                              << "carpeta";
    QTest::newRow("recording too large") << "gran.pvz"
                                         << "fa més de 20 MiB";
    // The trash looked fit but takes no entry of that name any more: the earlier package stays.
    QTest::newRow("the trash refuses the earlier one") << "plena.pvz"
                                                       << "paperera";
}

void PackageTest::failedSavesChangeNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    const QString path = file(target);
    // Every row starts from the same loose exercise with one recording, written again for each
    // row.
    const QString loose = looseExercise("falla.pvl", linesOf({"F", "u"}), {1});
    // mkfifo fails on a path that already exists, so the pipe is made only if none is there.
    if (target == "canonada.pvz" && !QFile::exists(path))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (target == "carpeta.pvz")
        QVERIFY(QDir().mkpath(path));
    // Sentence 2's recording is one byte over the per-entry limit. It is removed at the end of the
    // test.
    if (target == "gran.pvz")
        QVERIFY(
            writeBytes(sentenceSoundPath(loose, 2), QByteArray(kMaxPackageEntryBytes + 1, 'x')));
    QByteArray earlier;
    // Writes an earlier package at the target, then fills the trash's info folder with
    // plena.pvz.trashinfo plus plena.2 through plena.1000, which is 1000 entries in all.
    if (target == "plena.pvz") {
        QVERIFY(writePackage(path, loose).ok());
        earlier = readBytes(path);
        QVERIFY(QDir().mkpath(file("share/Trash/files")));
        QVERIFY(QDir().mkpath(file("share/Trash/info")));
        QVERIFY(writeBytes(file("share/Trash/info/plena.pvz.trashinfo"), "[Trash Info]\n"));
        for (int n = 2; n <= 1000; ++n)
            QVERIFY(writeBytes(file(QString("share/Trash/info/plena.%1.pvz.trashinfo").arg(n)),
                               "[Trash Info]\n"));
    }
    PackageWorkspace workspace(file("fail-root"));
    const Result<PackageWorkspace::Saved> saved = workspace.save(path, linesOf({"F", "u"}), loose);
    // Only the trash row sets earlier. The earlier package must be unchanged and absent from the
    // trash. The info folder is then cleared so later saves can use the trash again.
    if (!earlier.isEmpty()) {
        QCOMPARE(readBytes(path), earlier);
        QVERIFY(!QFile::exists(file("share/Trash/files/plena.pvz")));
        QDir(file("share/Trash/info")).removeRecursively();
    }
    QVERIFY(!saved.ok());
    QVERIFY2(saved.reason().contains(reason), qPrintable(saved.reason()));
    // A failed save leaves no package current.
    QCOMPARE(workspace.package(), QString());
    // No copy and no temporary file stays behind.
    QCOMPARE(QDir(workspace.runFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
    // Hidden files named ".pvz-*" must not remain in the test folder after the failure.
    QCOMPARE(QDir(m_dir.path()).entryList({".pvz-*"}, QDir::Hidden | QDir::Files).size(), 0);
    // Removes the oversized recording so the rows after this one do not carry it.
    QFile::remove(sentenceSoundPath(loose, 2));
}

void PackageTest::privateFolderGoesAtExit()
{
    const QString loose = looseExercise("surt.pvl", linesOf({"S", "u"}), {1});
    QVERIFY(writePackage(file("surt.pvz"), loose).ok());
    QString run;
    {
        PackageWorkspace workspace(file("exit-root"));
        // The run folder does not exist until a package is opened.
        QVERIFY(workspace.runFolder().isEmpty());
        QVERIFY(workspace.open(file("surt.pvz")).ok());
        run = workspace.runFolder();
        QVERIFY(QFileInfo(run).isDir());
        // Neither the group nor others may read the private folder.
        QCOMPARE(QFileInfo(run).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }
    // Destroying the workspace removes its run folder and leaves the root empty.
    QVERIFY(!QFileInfo::exists(run));
    QCOMPARE(QDir(file("exit-root")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
}

void PackageTest::privateFolderOfAKilledRunGoesAtTheNextStart()
{
    const QString loose = looseExercise("mata.pvl", linesOf({"M", "u"}), {1});
    QVERIFY(writePackage(file("mata.pvz"), loose).ok());
    const QString root = file("kill-root");
    // Another run of the program holds a package open (this test, started again).
    QProcess other;
    // Runs this same executable in its --hold mode, giving a second process that holds the package
    // open under the same root.
    other.start(QCoreApplication::applicationFilePath(), {"--hold", root, file("mata.pvz")});
    // Waits up to ten seconds for the line giving the other run's folder.
    QVERIFY(other.waitForReadyRead(10000));
    const QString run = QString::fromUtf8(other.readLine()).trimmed();
    QVERIFY2(QFileInfo(run).isDir(), qPrintable(run));

    // While it runs, a new start leaves its folder alone.
    {
        // Starting and closing a workspace here must not touch the folder of a run still alive.
        PackageWorkspace started(root);
        QVERIFY(started.open(file("mata.pvz")).ok());
    }
    QVERIFY(QFileInfo(run).isDir());

    ::kill(pid_t(other.processId()), SIGKILL);
    QVERIFY(other.waitForFinished(10000));
    // After the kill, the folder remains until another start cleans up.
    QVERIFY(QFileInfo(run).isDir());
    // Killed while making its folder, before the lock was in it: gone once it is old enough
    // that no program can still be making it.
    QVERIFY(QDir(root).mkpath("run-old") && QDir(root).mkpath("run-young"));
    // Access and modification times set one hour back, for the folder that must count as old.
    const struct timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    QCOMPARE(::utimes(QFile::encodeName(root + "/run-old").constData(), hourAgo), 0);
    // Only constructing the workspace, with nothing opened, removes the killed run's folder and
    // run-old. The young folder is kept because it may still be in the making.
    PackageWorkspace next(root);
    QVERIFY(!QFileInfo::exists(run));
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"run-young"});
}

// Its own main lets the same binary act as the holding process for the killed-run test.
int main(int argc, char *argv[])
{
    // --hold ROOT PACKAGE: opens the package, tells its private folder and waits to be killed.
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0) {
        // An application object exists for the workspace, but no event loop runs.
        QCoreApplication app(argc, argv);
        PackageWorkspace workspace(QString::fromLocal8Bit(argv[2]));
        if (!workspace.open(QString::fromLocal8Bit(argv[3])).ok())
            return 1;
        // The flush matters: through a pipe, stdout is block-buffered, and the parent's
        // waitForReadyRead would time out without it.
        std::printf("%s\n", qPrintable(workspace.runFolder()));
        std::fflush(stdout);
        // Sleeps until a signal arrives. The test kills it, so the workspace is never destroyed
        // and its folder stays.
        for (;;)
            ::pause();
    }
    QCoreApplication app(argc, argv);
    PackageTest test;
    // Records the source folder so test data can be found from it, then runs every private slot of
    // PackageTest.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_package.moc"
