// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepage.h"
#include "exercisefile.h"
#include "exercisestate.h"
#include "filedialog.h"
#include "fileerror.h"
#include "ordinaryuser.h"
#include "programmodule.h"
#include "soundname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <vector>

#include <sys/stat.h>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace pruvel;
using testing::AsOrdinaryUser;

namespace
{

// Eleven texts, one per line of an exercise file, with an empty line, a blank one, doubled,
// leading and trailing spaces, and accented letters. Every character has a one-byte Windows-1252
// code, so the encoded file is 141 text bytes plus 22 bytes of line ends, 163 in all.
ExerciseLines sampleLines()
{
    return {QStringLiteral("Els animals"),
            QStringLiteral("El gat dorm al sofà."),
            QStringLiteral("La gallina pon ous."),
            QString(),
            QStringLiteral("  El cavall  corre pel camp. "),
            QStringLiteral("L'ocell canta."),
            QStringLiteral("   "),
            QString(),
            QStringLiteral("El peix neda."),
            QStringLiteral("La vaca fa llet."),
            QStringLiteral("El conill salta.")};
}

#ifdef Q_OS_LINUX
// Returns the inode number of path, or 0 when stat fails, so a missing file reads as 0. It tells
// whether a save kept the same file or put a new one in its place.
ino_t inode(const QString &path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
#endif

} // namespace

// All cases share one temporary folder, m_dir, for the whole run, and files one case writes stay
// there for later cases. Fixture names that repeat across rows are rewritten by writeBytes, which
// truncates first.
class TestExercise : public QObject
{
    Q_OBJECT

  private:
    // Writes bytes to a file of that name in m_dir, replacing any earlier content, and returns its
    // path. A failed or short write stops the whole run with qFatal, so no case runs on a wrong
    // fixture.
    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }

    // Reads the whole file. A missing or unopenable path gives an empty array, the same as an
    // empty file, and the checks rely on that when a failed save must leave no file.
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // Writes `total` bytes made of `chunk` repeated, without holding the whole file in memory.
    QString writeRepeated(const QString &name, const QByteArray &chunk, qint64 total)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture %s", qPrintable(path));
        // The block grows by whole chunks to at least 1 MiB, so its size is a multiple of the
        // chunk's and each block carries on the pattern. The chunk must not be empty, or this loop
        // never ends.
        QByteArray block;
        while (block.size() < 1024 * 1024)
            block += chunk;
        qint64 written = 0;
        while (written < total) {
            // Each write takes a full block except the last, which is cut to what is left. For
            // example, 20 MiB with a 10-byte chunk gives a 1,048,580-byte block: 19 full writes
            // and a last one of 1,048,500 bytes.
            const qint64 n = qMin<qint64>(block.size(), total - written);
            if (file.write(block.constData(), n) != n)
                qFatal("cannot write fixture %s", qPrintable(path));
            written += n;
        }
        return path;
    }

    // Holds every fixture of the run, and is removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_dir;

  private slots:
    // Every case that writes into m_dir depends on this check passing first.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // --- code page ---

    void catalanLettersAreOneByteEach_data()
    {
        // Each row pairs a text with its expected Windows-1252 bytes, one byte per character. The
        // ASCII row shows quotes and punctuation pass through unchanged.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lower") << QString::fromUtf8("àçéèíïòóúü")
                               << QByteArray("\xE0\xE7\xE9\xE8\xED\xEF\xF2\xF3\xFA\xFC");
        QTest::newRow("upper") << QString::fromUtf8("ÀÇÉÈÍÏÒÓÚÜ")
                               << QByteArray("\xC0\xC7\xC9\xC8\xCD\xCF\xD2\xD3\xDA\xDC");
        QTest::newRow("ela geminada")
            << QString::fromUtf8("col·legi L·L") << QByteArray("col\xB7legi L\xB7L");
        QTest::newRow("euro") << QString::fromUtf8("5 €") << QByteArray("5 \x80");
        QTest::newRow("ascii") << QStringLiteral("L'ocell, diu: \"hola\"!")
                               << QByteArray("L'ocell, diu: \"hola\"!");
    }
    void catalanLettersAreOneByteEach()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // The conversion is checked in both directions and the fit check runs too, so every row is
        // a round trip.
        QCOMPARE(toWindows1252(text), bytes);
        QCOMPARE(fromWindows1252(bytes), text);
        QVERIFY(pruvel::fitsWindows1252(text));
    }

    // What a box may hold: characters with a Windows-1252 byte, and for a line of the file, no
    // line break or TAB either.
    void fitsWindows1252_data()
    {
        // fits is the check for a box and fitsLine the stricter one for a line of the file. CR, LF
        // and TAB have bytes, so they fit, but they never pass fitsLine. One unfit character
        // anywhere, as in "one bad in good", makes the whole text unfit, and an empty text passes
        // both checks.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("fitsLine");
        QTest::newRow("empty") << QString() << true << true;
        QTest::newRow("catalan") << QString::fromUtf8(
                                        "Però la Núria és a l'hort amb en Pol·lux, ÇÀ")
                                 << true << true;
        QTest::newRow("euro") << QString::fromUtf8("€") << true << true;
        QTest::newRow("blanks") << QStringLiteral("  a  ") << true << true;
        QTest::newRow("polish l") << QString::fromUtf8("ł") << false << false;
        QTest::newRow("chinese") << QString::fromUtf8("中") << false << false;
        QTest::newRow("emoji") << QString::fromUtf8("gat 🐱") << false << false;
        QTest::newRow("one bad in good") << QString::fromUtf8("àçé ő") << false << false;
        QTest::newRow("cr lf") << QStringLiteral("un\r\ndos") << true << false;
        QTest::newRow("cr") << QStringLiteral("un\rdos") << true << false;
        QTest::newRow("lf") << QStringLiteral("un\ndos") << true << false;
        QTest::newRow("tab") << QStringLiteral("un\tdos") << true << false;
    }
    void fitsWindows1252()
    {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        QFETCH(bool, fitsLine);
        // Both checks run on the same text, so no row has fitsLine true while fits is false.
        QCOMPARE(pruvel::fitsWindows1252(text), fits);
        QCOMPARE(pruvel::fitsExerciseLine(text), fitsLine);
    }

    void firstLine_data()
    {
        // The first line ends at the first CR or LF, whichever comes first, and the break is
        // dropped. A TAB and trailing spaces stay, and a text that starts with a break has an
        // empty first line.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::newRow("one line") << QStringLiteral("El gat\t dorm ")
                                  << QStringLiteral("El gat\t dorm ");
        QTest::newRow("cr lf") << QStringLiteral("Primera\r\nSegona\r\n")
                               << QStringLiteral("Primera");
        QTest::newRow("cr") << QStringLiteral("Primera\rSegona") << QStringLiteral("Primera");
        QTest::newRow("lf") << QStringLiteral("Primera\nSegona") << QStringLiteral("Primera");
        QTest::newRow("lf before cr") << QStringLiteral("a\nb\rc") << QStringLiteral("a");
        QTest::newRow("starts with a break") << QStringLiteral("\r\nRes") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void firstLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QCOMPARE(pruvel::firstLine(text), first);
    }

    // Text that reached a box past its validator keeps what a line can hold.
    void cleanExerciseLine_data()
    {
        // Keeps only the first line, then removes every TAB and every character without a
        // Windows-1252 byte, closing the gap. "El\tgat" becomes "Elgat", and in "Ωmega ł" both Ω
        // and ł go, leaving "mega ".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::newRow("fits already") << QString::fromUtf8("Però l'àvia, Pol·lux €")
                                      << QString::fromUtf8("Però l'àvia, Pol·lux €");
        QTest::newRow("cr lf") << QStringLiteral("Primera\r\nSegona") << QStringLiteral("Primera");
        QTest::newRow("tab") << QStringLiteral("El\tgat") << QStringLiteral("Elgat");
        QTest::newRow("greek") << QString::fromUtf8("Ωmega ł") << QStringLiteral("mega ");
        QTest::newRow("emoji") << QString::fromUtf8("gat 🐱!") << QStringLiteral("gat !");
    }
    void cleanExerciseLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(pruvel::cleanExerciseLine(text), clean);
        // The cleaned text must pass the line rule itself, not only match the listed output.
        QVERIFY(pruvel::fitsExerciseLine(pruvel::cleanExerciseLine(text)));
    }

    // The last guard: a line the file cannot store as it is is never written.
    void unfitLineIsNeverWritten_data()
    {
        // The rows put the unfit text at different indices, from the title at 0 to the last line
        // at 10, so no position is exempt.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("cr lf in a sentence") << 3 << QStringLiteral("un\r\ndos");
        QTest::newRow("lf in the title") << 0 << QStringLiteral("un\ndos");
        QTest::newRow("tab") << 10 << QStringLiteral("un\tdos");
        QTest::newRow("no Windows-1252 byte") << 1 << QString::fromUtf8("Ωmega");
    }
    void unfitLineIsNeverWritten()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        // The file starts with known bytes, so the last check can show the refused save left it
        // exactly as it was.
        const QString path = writeBytes("unfit.pvl", "earlier");
        ExerciseLines lines = sampleLines();
        lines[size_t(line)] = text;
        const Result<Written> written = writeExercise(path, lines);
        QVERIFY(!written.ok());
        // The reason must be exactly the one unfitLineReason gives, not a file-system reason,
        // since the file did not change.
        QCOMPARE(written.reason(), pruvel::unfitLineReason());
        QCOMPARE(fileBytes(path), QByteArray("earlier"));
    }

    // --- failure reasons ---

    void fileErrorReason_data()
    {
        // Several errno values share a text: the two missing-path codes, the two permission codes,
        // and the three room or size codes. EIO and 0 both get the general "could not write" text.
        QTest::addColumn<int>("errnoValue");
        QTest::addColumn<QString>("reason");
        const QString missing = QStringLiteral("no s'ha trobat el fitxer o la carpeta");
        const QString permission = QStringLiteral("no hi ha permís per escriure-hi");
        const QString full = QStringLiteral("el disc és ple");
        QTest::newRow("ENOENT") << ENOENT << missing;
        QTest::newRow("ENOTDIR") << ENOTDIR << missing;
        QTest::newRow("EACCES") << EACCES << permission;
        QTest::newRow("EPERM") << EPERM << permission;
        QTest::newRow("ENOSPC") << ENOSPC << full;
        QTest::newRow("EDQUOT") << EDQUOT << full;
        QTest::newRow("EFBIG") << EFBIG << full;
        QTest::newRow("EROFS") << EROFS << QStringLiteral("la carpeta és només de lectura");
        QTest::newRow("EISDIR") << EISDIR << QStringLiteral("el nom és el d'una carpeta");
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << QStringLiteral("el nom és massa llarg");
        QTest::newRow("EIO") << EIO << QStringLiteral("no s'ha pogut escriure el fitxer");
        QTest::newRow("none") << 0 << QStringLiteral("no s'ha pogut escriure el fitxer");
    }
    void fileErrorReason()
    {
        QFETCH(int, errnoValue);
        QFETCH(QString, reason);
        QCOMPARE(pruvel::fileErrorReason(errnoValue), reason);
    }

    // A library opened when first needed: missing, or without a function asked for, it is
    // incomplete, and from then on a file that could not be opened without it (ELIBACC) is
    // explained by the library and its package.
    void missingLibrary_data()
    {
        // The rows run in order, and a library found incomplete changes the ELIBACC reason for the
        // rows after it.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("complete");
        QTest::newRow("there") << "libc.so.6"
                               << "open" << true;
        QTest::newRow("no such file") << "libpruvel-none.so.9"
                                      << "open" << false;
        QTest::newRow("no such function") << "libc.so.6"
                                          << "pruvel_none" << false;
    }
    void missingLibrary()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, symbol);
        QFETCH(bool, complete);
        const QByteArray file = fileName.toLatin1();
        const QByteArray function = symbol.toLatin1();
        // Read before the library is made. In the first incomplete row it is still the general
        // text. In the "no such function" row it is already this library's reason, left by the row
        // before, which is why the last check runs only when the two differ.
        const QString before = pruvel::fileErrorReason(ELIBACC);
        // "libprova" is the name shown and "libprova1" the package, as the expected reason shows.
        // The list holds the file names to load.
        pruvel::SystemLibrary lib("libprova", "libprova1", {file.constData()});
        void (*found)() = nullptr;
        // found is non-null only when the file loads and has the symbol. Otherwise it stays null
        // and the library counts as incomplete.
        lib.resolve(found, function.constData());
        QCOMPARE(found != nullptr, complete);
        QCOMPARE(lib.complete(), complete);
        const QString reason =
            QStringLiteral("no s'ha trobat la biblioteca libprova (cal el paquet libprova1)");
        // missingReason gives the same text whether or not the library is complete. Only the
        // ELIBACC reason depends on completeness.
        QCOMPARE(lib.missingReason(), reason);
        // A complete library leaves the ELIBACC text as it was before.
        QCOMPARE(pruvel::fileErrorReason(ELIBACC), complete ? before : reason);
        if (before != reason)
            QCOMPARE(before, QStringLiteral("falta una biblioteca del sistema"));
    }

    // --- writing ---

    void elevenEmptyTextsAreTwentyTwoBytes()
    {
        // A default ExerciseLines holds only empty texts, so the file is nothing but one CR LF per
        // line: 11 × 2 = 22 bytes.
        const QString path = m_dir.filePath("empty.pvl");
        QVERIFY(writeExercise(path, ExerciseLines{}).ok());
        QByteArray expected;
        for (int i = 0; i < kExerciseLines; ++i)
            expected += "\r\n";
        QCOMPARE(fileBytes(path), expected);
        QCOMPARE(QFileInfo(path).size(), 22);
    }

    void savedFileIsTextsEachEndedByCrLf()
    {
        ExerciseLines lines = sampleLines();
        lines[1] = QString::fromUtf8("À l'àvia li agrada el cafè amb llet i la xocolata calenta.");
        lines[9] = QString::fromUtf8("L·L i l·l; Ç, ç; ï ü.");
        const QString path = m_dir.filePath("sized.pvl");
        const Result<Written> written = writeExercise(path, lines);
        QVERIFY2(written.ok(), qPrintable(written.reason()));

        // The expected bytes are built here from toWindows1252 plus CR LF, separately from
        // encodeExercise, and both are compared with the file.
        qint64 textBytes = 0;
        QByteArray expected;
        for (const QString &text : lines) {
            textBytes += text.size(); // every character here is a single byte on disk
            expected += toWindows1252(text) + "\r\n";
        }
        QCOMPARE(QFileInfo(path).size(), textBytes + 22);
        const QByteArray bytes = fileBytes(path);
        QCOMPARE(bytes, expected);
        QCOMPARE(bytes, encodeExercise(lines));
        // The last sample sentence ends in a period, so the file must end with that period and its
        // CR LF, with nothing after.
        QVERIFY(bytes.endsWith(".\r\n"));
        // Exactly 11 CRs and 11 LFs, all in pairs, show that no text added a line break of its own
        // and no terminator was doubled.
        QCOMPARE(bytes.count("\r\n"), kExerciseLines);
        QCOMPARE(bytes.count('\n'), kExerciseLines);
        QCOMPARE(bytes.count('\r'), kExerciseLines);
        QVERIFY(bytes.startsWith("Els animals\r\n\xC0 l'\xE0via"));
    }

    void roundTripKeepsEveryText()
    {
        ExerciseLines lines = sampleLines();
        lines[2] = QString::fromUtf8("àçéèíïòóúü l·l ÀÇÉÈÍÏÒÓÚÜ L·L");
        lines[3].clear();
        lines[7].clear();
        lines[10] = QString::fromUtf8("Costa 3 € i té un 50 % de descompte.");
        const QString path = m_dir.filePath("roundtrip.pvl");
        QVERIFY(writeExercise(path, lines).ok());
        const ExerciseRead read = readExercise(path);
        // All 11 lines count as read, including the empty ones in the middle.
        QCOMPARE(read.linesRead, kExerciseLines);
        for (int i = 0; i < kExerciseLines; ++i)
            QCOMPARE(read.lines[i], lines[i]);
        const QByteArray bytes = fileBytes(path);
        QVERIFY(bytes.contains("\r\n\xE0\xE7\xE9\xE8\xED\xEF\xF2\xF3\xFA\xFC l\xB7l "
                               "\xC0\xC7\xC9\xC8\xCD\xCF\xD2\xD3\xDA\xDC L\xB7L\r\n\r\n"));
    }

    void overwritingReplacesWholeFile()
    {
        // The 5000-byte earlier file is far longer than the new one. The new size of 3 + 22 bytes,
        // "Nou" plus 11 CR LFs, shows none of the old tail is left.
        const QString path = writeBytes("replace.pvl", QByteArray(5000, 'z'));
        ExerciseLines lines;
        lines[0] = QStringLiteral("Nou");
        QVERIFY(writeExercise(path, lines).ok());
        QCOMPARE(QFileInfo(path).size(), 3 + 22);
        QCOMPARE(readExercise(path).lines[0], QStringLiteral("Nou"));
    }

    void writeThroughRegularFileFails()
    {
        // plain is a regular file, so a path through it fails with ENOTDIR, which shares its text
        // with a missing folder.
        const QString plain = writeBytes("plain.txt", "not a folder");
        const QString path = plain + "/sub/x.pvl";
        const Result<Written> written = writeExercise(path, sampleLines());
        QVERIFY(!written.ok());
        QCOMPARE(written.reason(), QStringLiteral("no s'ha trobat el fitxer o la carpeta"));
        // Writing directly under the file's path fails too, and neither attempt may change the
        // file.
        QVERIFY(!writeExercise(plain + "/x.pvl", sampleLines()).ok());
        QCOMPARE(fileBytes(plain), QByteArray("not a folder"));
    }

    void writeOverDirectoryFails()
    {
        // The folder holds a file, so replacing or removing it would show. The listing taken
        // before proves no new entry, such as a temporary file, was left beside it.
        QVERIFY(QDir(m_dir.path()).mkpath("folder.pvl"));
        const QString path = m_dir.filePath("folder.pvl");
        writeBytes("folder.pvl/inside.txt", "kept");
        const QStringList before =
            QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const Result<Written> written = writeExercise(path, sampleLines());
        QVERIFY(!written.ok());
        QCOMPARE(written.reason(), QStringLiteral("el nom és el d'una carpeta"));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(fileBytes(path + "/inside.txt"), QByteArray("kept"));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    // Saving must not wait on a FIFO nor put a file in its place.
    void writeOverFifoFails()
    {
#ifdef Q_OS_LINUX
        // mkfifo needs a path that does not exist yet, and no other case uses this name.
        const QString path = m_dir.filePath("pipe-out.pvl");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const Result<Written> written = writeExercise(path, sampleLines());
        QVERIFY(!written.ok());
        QCOMPARE(written.reason(), pruvel::specialFileReason());
        // The node must still exist and still be a FIFO after the failed save.
        struct stat st {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
#else
        QSKIP("needs FIFOs");
#endif
    }

    // A write that runs out of room half way must leave the old file exactly as it was.
    // The file-size limit makes the write fail even for root.
    void failedWriteLeavesOldFileUntouched_data()
    {
        // Either way of handling the earlier version must keep it when the new write fails.
        QTest::addColumn<EarlierVersion>("earlier");
        QTest::newRow("replaced") << EarlierVersion::Replace;
        QTest::newRow("to the trash") << EarlierVersion::MoveToTrash;
    }
    void failedWriteLeavesOldFileUntouched()
    {
#ifdef Q_OS_LINUX
        QFETCH(EarlierVersion, earlier);
        // A separate folder whose entries can be checked one by one, apart from m_dir.
        QTemporaryDir dir;
        // Any trash is the test's own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("share")));
        QVERIFY(QDir(dir.path()).mkdir("share"));
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("old.pvl");
        // The earlier file is sampleLines encoded, 163 bytes.
        const QByteArray old = encodeExercise(sampleLines());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }
        // Eleven lines of 200 letters encode to 11 × 202 = 2222 bytes, well past the 100-byte
        // limit set below.
        ExerciseLines lines;
        lines.fill(QString(200, QLatin1Char('n')));

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // process, and EFBIG maps to "el disc és ple".
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 100;
        // Only the soft limit is lowered, so it can be raised back to the saved value right after
        // the write.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const Result<Written> written = writeExercise(path, lines, earlier);
        // The limit and the handler are restored before the checks below, so a failed check cannot
        // leave them set for later cases.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!written.ok());
        QCOMPARE(written.reason(), QStringLiteral("el disc és ple"));
        QCOMPARE(fileBytes(path), old);
        // The folder holds only the earlier file and share, so no temporary file is left. The
        // empty share shows nothing went to the trash.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"old.pvl", "share"}));
        QVERIFY(QDir(dir.filePath("share")).isEmpty());
#else
        QSKIP("needs a per-process file size limit");
#endif
    }

    // A shared class folder often takes no new files while its exercise files may be written:
    // saving then writes the file in place, and only then. As root, the test meets the
    // permissions as an ordinary user would.
    void writesInPlaceOnlyWhereTheFolderRefusesNewFiles_data()
    {
        // Each row sets the folder and file permissions an ordinary user meets, plus an optional
        // size limit, and the expected reason. A new file in a folder that refuses new files is
        // denied, just like a read-only file.
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("fileWritable");
        QTest::addColumn<qint64>("sizeLimit"); // a file size the write runs into; 0 for none
        QTest::addColumn<QString>("reason");   // empty when the save succeeds
        const QString denied = QStringLiteral("no hi ha permís per escriure-hi");
        QTest::newRow("writable folder") << true << true << true << qint64(0) << QString();
        QTest::newRow("read-only folder, writable file")
            << false << true << true << qint64(0) << QString();
        QTest::newRow("read-only folder, read-only file")
            << false << true << false << qint64(0) << denied;
        QTest::newRow("read-only folder, new file")
            << false << false << true << qint64(0) << denied;
        // Written in place, a save that fails half way still leaves the earlier file as it was:
        // the limit lies above the earlier file and below the new one.
        QTest::newRow("read-only folder, write fails half way")
            << false << true << true << qint64(1000) << QStringLiteral("el disc és ple");
    }
    void writesInPlaceOnlyWhereTheFolderRefusesNewFiles()
    {
#ifdef Q_OS_LINUX
        QFETCH(bool, folderWritable);
        QFETCH(bool, fileExists);
        QFETCH(bool, fileWritable);
        QFETCH(qint64, sizeLimit);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Qt permission flags: each hex digit is owner, user, group and other, with 4 read, 2
        // write, 1 execute. 0x7755 gives the owner everything and others read and enter, so the
        // ordinary user can reach the folder below.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::Permissions(0x7755)));
        const QString folder = dir.filePath("classe");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/ex.pvl";
        const QByteArray old = encodeExercise(sampleLines());
        if (fileExists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
            file.close();
            // 0x6666 makes the file readable and writable by everyone, and 0x4444 read-only for
            // everyone.
            QVERIFY(QFile::setPermissions(path, fileWritable ? QFile::Permissions(0x6666)
                                                             : QFile::Permissions(0x4444)));
        }
        // 0x7777 lets anyone create files in the folder. 0x5555 lets anyone list and enter it but
        // create nothing.
        QVERIFY(QFile::setPermissions(folder, folderWritable ? QFile::Permissions(0x7777)
                                                             : QFile::Permissions(0x5555)));
        // Taken before saving, and 0 if the file does not exist yet.
        const ino_t before = inode(path);
        ExerciseLines lines;
        // With a limit, eleven 200-letter lines make 2222 bytes, past the 1000-byte limit, while
        // the earlier file's 163 bytes lie under it. Without a limit, one short line is enough.
        if (sizeLimit > 0)
            lines.fill(QString(200, QLatin1Char('n')));
        else
            lines[0] = QStringLiteral("Nou");

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = rlim_t(sizeLimit);
        QString error;
        bool ok = false;
        // Stays true unless checked, so rows with a writable folder go on to save.
        bool refused = true;
        {
            // Permissions apply as an ordinary user only while this object lives, so the save
            // happens inside its scope.
            AsOrdinaryUser user;
            if (!folderWritable)
                refused = AsOrdinaryUser::refusesNewFiles(folder);
            if (folderWritable || refused) {
                if (sizeLimit > 0)
                    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
                const Result<Written> written = writeExercise(path, lines);
                ok = written.ok();
                error = written.reason();
                // Restored inside the scope even when no limit was set, so the saved value holds
                // for the rest of the case.
                setrlimit(RLIMIT_FSIZE, &saved);
            }
        }
        std::signal(SIGXFSZ, oldHandler);
        // Permissions go back before a skip or a failed check can end the case, so the temporary
        // folder can be removed.
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
        if (!folderWritable && !refused)
            QSKIP("cannot make a folder refuse new files here");

        QCOMPARE(error, reason);
        QCOMPARE(ok, reason.isEmpty());
        // On success the file holds the new lines. On failure it holds the earlier bytes, or
        // nothing when there was no file, since fileBytes reads a missing file as empty.
        QCOMPARE(fileBytes(path), ok ? encodeExercise(lines) : fileExists ? old : QByteArray());
        // Atomic saving puts a new file in place; in place, the file stays the same file.
        if (ok)
            QCOMPARE(inode(path) == before, !folderWritable);
        // Hidden is included, so even a dot-named temporary file left in the folder would fail the
        // check.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 fileExists ? QStringList{"ex.pvl"} : QStringList{});
#else
        QSKIP("needs Linux file permissions");
#endif
    }

    // --- reading ---

    void readSplitsLines_data()
    {
        // A line ends at CR, CR LF or the end of the file. A terminator at the very end adds no
        // empty line, so "a\rb\rc\r" reads as three lines. A lone LF is ordinary text that stays
        // in the line, and "\r\r\n" is a CR end followed by a CR LF end.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("linesRead");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("zero bytes") << QByteArray() << 0 << QStringList();
        QTest::newRow("one crlf") << QByteArray("\r\n") << 1 << QStringList{""};
        QTest::newRow("one cr") << QByteArray("\r") << 1 << QStringList{""};
        QTest::newRow("no terminator") << QByteArray("T\xEDtol") << 1 << QStringList{"Títol"};
        QTest::newRow("last lacks terminator")
            << QByteArray("a\r\nb\r\nc") << 3 << QStringList{"a", "b", "c"};
        QTest::newRow("cr only") << QByteArray("a\rb\rc\r") << 3 << QStringList{"a", "b", "c"};
        QTest::newRow("mixed cr and crlf")
            << QByteArray("a\rb\r\nc\rd") << 4 << QStringList{"a", "b", "c", "d"};
        QTest::newRow("lone lf is text")
            << QByteArray("a\nb\r\nc\n") << 2 << QStringList{"a\nb", "c\n"};
        QTest::newRow("only lfs") << QByteArray("\n\n\n") << 1 << QStringList{"\n\n\n"};
        QTest::newRow("lf before cr") << QByteArray("a\n\rb") << 2 << QStringList{"a\n", "b"};
        QTest::newRow("cr cr lf is two ends")
            << QByteArray("a\r\r\nb") << 3 << QStringList{"a", "", "b"};
        QTest::newRow("crlf crlf") << QByteArray("\r\n\r\n") << 2 << QStringList{"", ""};
        QTest::newRow("spaces kept") << QByteArray("  Hola  m\xF3n \r\n   \r\n\tx\t\r\n") << 3
                                     << QStringList{"  Hola  món ", "   ", "\tx\t"};
        QTest::newRow("empty middle lines")
            << QByteArray("T\r\n\r\n\r\nfrase\r\n") << 4 << QStringList{"T", "", "", "frase"};
    }
    void readSplitsLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, linesRead);
        QFETCH(QStringList, lines);
        const ExerciseRead read = readExercise(writeBytes("split.pvl", bytes));
        QCOMPARE(read.linesRead, linesRead);
        // Lines beyond those listed must read as empty strings.
        for (int i = 0; i < kExerciseLines; ++i)
            QCOMPARE(read.lines[i], i < lines.size() ? lines.at(i) : QString());
    }

    void readStopsAfterEleventhLine_data()
    {
        QTest::addColumn<QByteArray>("terminator");
        QTest::newRow("crlf") << QByteArray("\r\n");
        QTest::newRow("cr") << QByteArray("\r");
    }
    void readStopsAfterEleventhLine()
    {
        QFETCH(QByteArray, terminator);
        // Eleven lines numbered 0 to 10, each ended by the row's terminator. A twelfth line, or a
        // thousand more, must change nothing.
        QByteArray eleven;
        for (int i = 0; i < kExerciseLines; ++i)
            eleven += "line " + QByteArray::number(i) + terminator;
        const ExerciseRead first = readExercise(writeBytes("eleven.pvl", eleven));
        const ExerciseRead twelve =
            readExercise(writeBytes("twelve.pvl", eleven + "line 11" + terminator));
        const ExerciseRead many =
            readExercise(writeBytes("many.pvl", eleven + QByteArray("more\r\n").repeated(1000)));
        QCOMPARE(first.linesRead, kExerciseLines);
        QCOMPARE(twelve.linesRead, kExerciseLines);
        QCOMPARE(many.linesRead, kExerciseLines);
        for (int i = 0; i < kExerciseLines; ++i) {
            QCOMPARE(first.lines[i], QStringLiteral("line %1").arg(i));
            QCOMPARE(twelve.lines[i], first.lines[i]);
            QCOMPARE(many.lines[i], first.lines[i]);
        }
    }

    void unreadablePathsReadAsNothing_data()
    {
        // No path here yields a regular file: empty, absent, a folder, a path through a file, a
        // FIFO and a device.
        QTest::addColumn<QString>("relative");
        QTest::newRow("empty path") << QString();
        QTest::newRow("missing file") << QStringLiteral("no-such-file.pvl");
        QTest::newRow("directory") << QStringLiteral(".");
        QTest::newRow("through a file") << QStringLiteral("plain2.txt/x.pvl");
        // Neither may keep the reader waiting or reading for ever.
        QTest::newRow("named pipe") << QStringLiteral("pipe.pvl");
        // filePath returns an absolute path such as "/dev/zero" as it stands, so this row reads
        // the device itself.
        QTest::newRow("device") << QStringLiteral("/dev/zero");
    }
    void unreadablePathsReadAsNothing()
    {
        QFETCH(QString, relative);
        // Rewritten in every row, so the "through a file" path always runs through a regular file.
        writeBytes("plain2.txt", "a\r\nb\r\n");
        const QString path = relative.isEmpty() ? QString() : m_dir.filePath(relative);
        // Only the pipe row creates its FIFO, right before the read.
        if (relative == QLatin1String("pipe.pvl"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const ExerciseRead read = readExercise(path);
        // Nothing counts as read and every line stays empty.
        QCOMPARE(read.linesRead, 0);
        for (const QString &line : read.lines)
            QVERIFY(line.isEmpty());
    }

    // Opening a FIFO for reading waits for a writer, and a device may never end: the
    // reader must neither open them nor wait, and reads them as a file it cannot open.
    void specialFilesReadAsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to a fifo") << "link to fifo";
        QTest::newRow("endless device") << "device";
    }
    void specialFilesReadAsNothing()
    {
#ifdef Q_OS_LINUX
        QFETCH(QString, kind);
        // The data tag goes into the name because each row needs a new FIFO, and mkfifo fails on a
        // path that already exists.
        const QString fifo =
            m_dir.filePath(QStringLiteral("pipe-%1.pvl").arg(QTest::currentDataTag()));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString path = fifo;
        if (kind == "link to fifo") {
            path = fifo + ".link";
            // A symbolic link to the FIFO must read as nothing, just like the FIFO itself.
            QVERIFY(QFile::link(fifo, path));
        } else if (kind == "device") {
            path = QStringLiteral("/dev/zero");
        }
        const ExerciseRead read = readExercise(path);
        QCOMPARE(read.linesRead, 0);
        for (const QString &line : read.lines)
            QVERIFY(line.isEmpty());
        // A link to a regular file is read as the file.
        const QString real = writeBytes("real.pvl", "T\r\na\r\n");
        // The first row makes the link and later rows find it already there, which is why either
        // outcome passes.
        QVERIFY(QFile::link(real, m_dir.filePath("real-link.pvl")) ||
                QFile::exists(m_dir.filePath("real-link.pvl")));
        QCOMPARE(readExercise(m_dir.filePath("real-link.pvl")).lines[1], QStringLiteral("a"));
#else
        QSKIP("needs FIFOs");
#endif
    }

    // A CR LF pair is one terminator wherever it falls in the file.
    void crLfAtAnyOffsetIsOneTerminator_data()
    {
        // The lengths sit just below, at and above each power of two from 4096 to 65536, for
        // example 4094, 4095, 4096 and 4097, so the CR and LF fall on either side of each such
        // offset.
        QTest::addColumn<int>("firstLength");
        for (int base : {4096, 8192, 16384, 32768, 65536}) {
            for (int delta : {-2, -1, 0, 1}) {
                const int length = base + delta;
                QTest::addRow("%d", length) << length;
            }
        }
    }
    void crLfAtAnyOffsetIsOneTerminator()
    {
        QFETCH(int, firstLength);
        const QByteArray first(firstLength, 'a');
        const ExerciseRead read =
            readExercise(writeBytes("offset.pvl", first + "\r\nsegona\r\ntercera"));
        // Three lines and an intact second line show the pair was taken as one terminator. Two
        // terminators would add an empty line and give 4.
        QCOMPARE(read.linesRead, 3);
        // A line longer than kMaxLineBytes comes back cut to that length, and a shorter one keeps
        // its full length.
        QCOMPARE(read.lines[0].size(), qMin<qint64>(firstLength, kMaxLineBytes));
        QCOMPARE(read.lines[1], QStringLiteral("segona"));
        QCOMPARE(read.lines[2], QStringLiteral("tercera"));
    }

    void overLongLineIsCutAndNextLineRead_data()
    {
        // The rows cover a line exactly at the limit, one byte over, and five times over, with
        // both terminators.
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QByteArray>("terminator");
        QTest::newRow("at limit") << kMaxLineBytes << QByteArray("\r\n");
        QTest::newRow("one over") << kMaxLineBytes + 1 << QByteArray("\r\n");
        QTest::newRow("far over") << 5 * kMaxLineBytes << QByteArray("\r\n");
        QTest::newRow("far over, cr") << 5 * kMaxLineBytes << QByteArray("\r");
    }
    void overLongLineIsCutAndNextLineRead()
    {
        QFETCH(qint64, length);
        QFETCH(QByteArray, terminator);
        QByteArray line;
        // The letters cycle from a to z, so a cut in the wrong place would give different text in
        // the comparison below.
        for (qint64 i = 0; i < length; ++i)
            line += char('a' + i % 26);
        const ExerciseRead read = readExercise(
            writeBytes("long.pvl", "T\r\n" + line + terminator + "curta" + terminator));
        QCOMPARE(read.linesRead, 3);
        QCOMPARE(read.lines[0], QStringLiteral("T"));
        // Only the first kMaxLineBytes bytes are kept and the rest up to the terminator is
        // skipped, yet "curta" still reads as the third line.
        QCOMPARE(read.lines[1], QString::fromLatin1(line.left(kMaxLineBytes)));
        QCOMPARE(read.lines[2], QStringLiteral("curta"));
    }

    void nothingPastScanLimitIsRead()
    {
        // The first line fills the scan budget exactly, terminator included.
        const QByteArray first(kMaxScanBytes - 2, 'a');
        // kMaxScanBytes - 2 letters plus CR LF use the budget to its last byte, so "beyond" must
        // not be read.
        const ExerciseRead exact = readExercise(writeBytes("budget.pvl", first + "\r\nbeyond\r\n"));
        QCOMPARE(exact.linesRead, 1);
        // The line itself is still cut to kMaxLineBytes.
        QCOMPARE(exact.lines[0].size(), kMaxLineBytes);
        for (int i = 1; i < kExerciseLines; ++i)
            QVERIFY(exact.lines[i].isEmpty());

        // Only three bytes of the second line lie inside the budget.
        const QByteArray shorter(kMaxScanBytes - 5, 'a');
        // kMaxScanBytes - 5 letters plus CR LF leave three bytes, "abc". The reader may stop
        // anywhere within them, so the second line may be any prefix of "abc", empty included, but
        // "third" must not be reached.
        const ExerciseRead cut =
            readExercise(writeBytes("budget2.pvl", shorter + "\r\nabcdefgh\r\nthird\r\n"));
        QVERIFY(cut.linesRead <= 2);
        QVERIFY(cut.lines[1].size() <= 3);
        QVERIFY(QStringLiteral("abc").startsWith(cut.lines[1]));
        QVERIFY(cut.lines[2].isEmpty());
    }

    void hugeFilesReturnBoundedResults_data()
    {
        // Each chunk is repeated up to 20 MiB. The letter and nul rows hold no CR and give one
        // line. The byte-value row has a CR every 256 bytes and the sparse row one CR in 70000, so
        // both give several lines.
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("one line of letters") << QByteArray("abcdefghij") << true;
        QTest::newRow("nul bytes") << QByteArray(16, '\0') << true;
        QByteArray binary;
        for (int i = 0; i < 256; ++i)
            binary += char(i);
        QTest::newRow("all byte values") << binary << false;
        QByteArray sparse = QByteArray(70000, '\0');
        sparse[40000] = '\r';
        QTest::newRow("rare terminators") << sparse << false;
    }
    void hugeFilesReturnBoundedResults()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(bool, oneLine);
        // 20 MiB is far beyond both limits, so the results must stay bounded by them whatever the
        // content.
        const qint64 size = 20 * 1024 * 1024;
        const QString path = writeRepeated("huge.pvl", chunk, size);
        QCOMPARE(QFileInfo(path).size(), size);

        const ExerciseRead read = readExercise(path);
        QVERIFY(read.linesRead >= 1);
        QVERIFY(read.linesRead <= kExerciseLines);
        qint64 total = 0;
        for (const QString &line : read.lines) {
            QVERIFY(line.size() <= kMaxLineBytes);
            total += line.size();
        }
        // All returned lines together never exceed the scan budget.
        QVERIFY(total <= kMaxScanBytes);
        if (oneLine) {
            QCOMPARE(read.linesRead, 1);
            QCOMPARE(read.lines[0].size(), kMaxLineBytes);
            // The line's start must match the converted chunk, so even nul bytes are kept as read
            // rather than ending the text.
            QCOMPARE(read.lines[0].left(chunk.size()), fromWindows1252(chunk));
        }
        // Removes the 20 MiB file so it does not stay in m_dir for the rest of the run.
        QFile::remove(path);
    }

    // --- sound file names ---

    void sentenceSoundPath_data()
    {
        // The last four characters of the exercise path, whatever they are, give way to the
        // sentence number and ".wav", and sentence 8 is written "81". A path under four
        // characters, an empty path, or a sentence outside 1 to 10 gives an empty name.
        QTest::addColumn<QString>("exercise");
        QTest::addColumn<int>("sentence");
        QTest::addColumn<QString>("sound");
        QTest::newRow("1") << "/x/animals.pvl" << 1 << "/x/animals1.wav";
        QTest::newRow("7") << "/x/animals.pvl" << 7 << "/x/animals7.wav";
        QTest::newRow("8") << "/x/animals.pvl" << 8 << "/x/animals81.wav";
        QTest::newRow("9") << "/x/animals.pvl" << 9 << "/x/animals9.wav";
        QTest::newRow("10") << "/x/animals.pvl" << 10 << "/x/animals10.wav";
        QTest::newRow("any four chars") << "prova.text" << 1 << "prova.1.wav";
        QTest::newRow("no extension") << "/d/casa" << 3 << "/d/3.wav";
        QTest::newRow("no extension 1") << "/d/casa" << 1 << "/d/1.wav";
        QTest::newRow("exactly four") << "a.pv" << 2 << "2.wav";
        QTest::newRow("accents") << QString::fromUtf8("/c/lliçó.pvl") << 5
                                 << QString::fromUtf8("/c/lliçó5.wav");
        QTest::newRow("three chars") << "a.p" << 1 << QString();
        QTest::newRow("empty") << QString() << 1 << QString();
        QTest::newRow("sentence 0") << "/x/animals.pvl" << 0 << QString();
        QTest::newRow("sentence 11") << "/x/animals.pvl" << 11 << QString();
        QTest::newRow("sentence -1") << "/x/animals.pvl" << -1 << QString();
    }
    void sentenceSoundPath()
    {
        QFETCH(QString, exercise);
        QFETCH(int, sentence);
        QFETCH(QString, sound);
        QCOMPARE(pruvel::sentenceSoundPath(exercise, sentence), sound);
        // Each produced name must be accepted as a sound name and lead back to its sentence for
        // the same exercise.
        if (!sound.isEmpty()) {
            QVERIFY(pruvel::isSentenceSoundPath(sound));
            QCOMPARE(pruvel::sentenceOfSoundPath(exercise, sound), sentence);
        }
    }

    void eighthSentenceSharesNameWithFirstOfA8()
    {
        // The two names collide: "a" + "81" and "a8" + "1".
        QCOMPARE(pruvel::sentenceSoundPath("a.pvl", 8), QStringLiteral("a81.wav"));
        QCOMPARE(pruvel::sentenceSoundPath("a8.pvl", 1), QStringLiteral("a81.wav"));
        // Which sentence a sound is depends on the exercise it is asked for.
        QCOMPARE(pruvel::sentenceOfSoundPath("a.pvl", "a81.wav"), 8);
        QCOMPARE(pruvel::sentenceOfSoundPath("a8.pvl", "a81.wav"), 1);
        // A name that is not one of this exercise's sound names, or an empty exercise or sound
        // path, gives 0.
        QCOMPARE(pruvel::sentenceOfSoundPath("a.pvl", "b1.wav"), 0);
        QCOMPARE(pruvel::sentenceOfSoundPath("a.pvl", QString()), 0);
        QCOMPARE(pruvel::sentenceOfSoundPath(QString(), "1.wav"), 0);
    }

    void everyProducedNameIsASoundName()
    {
        // Every sentence from 1 to kSentences must give an accepted name, and no two names may be
        // equal.
        QStringList names;
        for (int n = 1; n <= kSentences; ++n) {
            const QString name = pruvel::sentenceSoundPath("/tmp/x/ex.pvl", n);
            QVERIFY(pruvel::isSentenceSoundPath(name));
            names << name;
        }
        names.removeDuplicates();
        QCOMPARE(names.size(), kSentences);
    }

    void isSentenceSoundPath_data()
    {
        // An accepted name ends in a number followed by exactly ".wav" in lower case. 1 to 10 and
        // 81 pass, but 0 and a bare 8 do not, matching the names sentenceSoundPath produces.
        // Anything after ".wav", even a newline or a further path, rejects the name.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1") << "x1.wav" << true;
        QTest::newRow("81") << "/d/x81.wav" << true;
        QTest::newRow("10") << "x10.wav" << true;
        QTest::newRow("bare") << "5.wav" << true;
        QTest::newRow("exercise") << "x.pvl" << false;
        QTest::newRow("8") << "x8.wav" << false;
        QTest::newRow("no number") << "x.wav" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("wave") << "x1.wave" << false;
        QTest::newRow("0") << "x0.wav" << false;
        QTest::newRow("upper case") << "x1.WAV" << false;
        QTest::newRow("no dot") << "x1wav" << false;
        QTest::newRow("newline after") << "x1.wav\n" << false;
        QTest::newRow("wav folder") << "/d/x1.wav/y.pvl" << false;
    }
    void isSentenceSoundPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QCOMPARE(pruvel::isSentenceSoundPath(path), accepted);
    }

    void isBesideExercise_data()
    {
        // beside is false when the exercise file name has fewer than four characters, however long
        // the whole path is.
        QTest::addColumn<QString>("exercise");
        QTest::addColumn<bool>("beside");
        QTest::newRow("usual") << "/x/lesson/animals.pvl" << true;
        QTest::newRow("four characters") << "/x/lesson/casa" << true;
        QTest::newRow("three characters") << "/x/lesson/a.b" << false;
        QTest::newRow("one character") << "/x/lesson/a" << false;
        QTest::newRow("three, no dot") << "/x/abc" << false;
        QTest::newRow("relative, long") << "lesson/ocells.pvl" << true;
        QTest::newRow("relative, short") << "lesson/a.b" << false;
    }
    void isBesideExercise()
    {
        QFETCH(QString, exercise);
        QFETCH(bool, beside);
        for (int n = 1; n <= kSentences; ++n)
            QCOMPARE(pruvel::isBesideExercise(pruvel::sentenceSoundPath(exercise, n), exercise),
                     beside);
        // An empty sound path is never beside any exercise.
        QVERIFY(!pruvel::isBesideExercise(QString(), exercise));
    }

    // --- file dialog ---

    void confirmedChoiceBecomesFileName_data()
    {
        // The mode reaches the chooser with a fixed value: Open as 1 and Save as 2.
        QTest::addColumn<FileDialog::Mode>("mode");
        QTest::addColumn<int>("modeValue");
        QTest::newRow("open") << FileDialog::Mode::Open << 1;
        QTest::newRow("save") << FileDialog::Mode::Save << 2;
    }
    void confirmedChoiceBecomesFileName()
    {
        QFETCH(FileDialog::Mode, mode);
        QFETCH(int, modeValue);
        FileDialog dialog;
        QCOMPARE(dialog.fileName(), QString());
        dialog.setCancelError(true);
        // The filter is a description and a pattern joined by "|", and the chooser receives only
        // the description as nameFilter.
        dialog.setFilter(QStringLiteral("Pruvels (*.pvl)|*.pvl"));
        std::vector<FileDialog::Request> requests;
        dialog.setChooser([&](const FileDialog::Request &request) -> std::optional<QString> {
            requests.push_back(request);
            return QStringLiteral("/home/alumne/animals.pvl");
        });
        // A confirmed, non-empty answer makes show return true and becomes fileName. The first
        // request carries an empty currentFile, since nothing was chosen before.
        QVERIFY(dialog.show(mode));
        QCOMPARE(dialog.fileName(), QStringLiteral("/home/alumne/animals.pvl"));
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(int(requests[0].mode), modeValue);
        QCOMPARE(requests[0].currentFile, QString());
        QCOMPARE(requests[0].nameFilter, QStringLiteral("Pruvels (*.pvl)"));
    }

    void cancelKeepsFileName_data()
    {
        QTest::addColumn<bool>("emptyChoice");
        QTest::newRow("nothing chosen") << false;
        QTest::newRow("empty name chosen") << true;
    }
    void cancelKeepsFileName()
    {
        QFETCH(bool, emptyChoice);
        FileDialog dialog;
        dialog.setCancelError(true);
        // answer is captured by reference, so changing it below changes what the chooser returns
        // at the next showing.
        std::optional<QString> answer = QStringLiteral("/a/first.pvl");
        dialog.setChooser([&](const FileDialog::Request &) { return answer; });
        QVERIFY(dialog.show(FileDialog::Mode::Open));

        // nullopt and an empty string both count as a cancel: show returns false and the earlier
        // name stays, in Open and in Save alike.
        answer = emptyChoice ? std::optional<QString>(QString()) : std::nullopt;
        QVERIFY(!dialog.show(FileDialog::Mode::Open));
        QCOMPARE(dialog.fileName(), QStringLiteral("/a/first.pvl"));
        QVERIFY(!dialog.show(FileDialog::Mode::Save));
        QCOMPARE(dialog.fileName(), QStringLiteral("/a/first.pvl"));

        // With cancel errors off, the result of show is not checked, only that the name stays.
        dialog.setCancelError(false);
        dialog.show(FileDialog::Mode::Save);
        QCOMPARE(dialog.fileName(), QStringLiteral("/a/first.pvl"));
    }

    void noChooserIsACancel()
    {
        // With no chooser set, showing counts as a cancel and the name stays empty.
        FileDialog dialog;
        dialog.setCancelError(true);
        QVERIFY(!dialog.show(FileDialog::Mode::Open));
        QCOMPARE(dialog.fileName(), QString());
    }

    void fileNameIsSharedByOpenAndSave()
    {
        FileDialog dialog;
        dialog.setCancelError(true);
        dialog.setFilter(QStringLiteral("Pruvels (*.pvl)|*.pvl"));
        std::vector<FileDialog::Request> requests;
        // takeFirst hands out one answer per showing, in order.
        QStringList answers{"/a/opened.pvl", "/b/saved.pvl", "/c/again.pvl"};
        dialog.setChooser([&](const FileDialog::Request &request) -> std::optional<QString> {
            requests.push_back(request);
            return answers.takeFirst();
        });
        QVERIFY(dialog.show(FileDialog::Mode::Open));
        QVERIFY(dialog.show(FileDialog::Mode::Save));
        QVERIFY(dialog.show(FileDialog::Mode::Open));
        QCOMPARE(requests.size(), size_t(3));
        QCOMPARE(requests[0].currentFile, QString());
        QCOMPARE(requests[1].mode, FileDialog::Mode::Save);
        // Each request carries the last name chosen, whichever mode chose it, so Open and Save
        // share one current file.
        QCOMPARE(requests[1].currentFile, QStringLiteral("/a/opened.pvl"));
        QCOMPARE(requests[2].mode, FileDialog::Mode::Open);
        QCOMPARE(requests[2].currentFile, QStringLiteral("/b/saved.pvl"));
        QCOMPARE(dialog.fileName(), QStringLiteral("/c/again.pvl"));
    }

    void answerForNextShowingSkipsTheChooserOnce()
    {
        FileDialog dialog;
        dialog.setCancelError(true);
        int asked = 0;
        dialog.setChooser([&](const FileDialog::Request &) -> std::optional<QString> {
            ++asked;
            return std::nullopt;
        });
        // The preset answer is used instead of asking the chooser, which is why asked stays 0.
        dialog.answerNextShowing(QStringLiteral("/a/named.pvl"));
        QVERIFY(dialog.show(FileDialog::Mode::Open));
        QCOMPARE(asked, 0);
        QCOMPARE(dialog.fileName(), QStringLiteral("/a/named.pvl"));
        // Only once: the next showing is the user's again, and a cancel keeps the name.
        QVERIFY(!dialog.show(FileDialog::Mode::Open));
        QCOMPARE(asked, 1);
        QCOMPARE(dialog.fileName(), QStringLiteral("/a/named.pvl"));
    }

    void startFolder_data()
    {
        // The start folder is the current file's folder if that exists, else the documents folder
        // if that exists, else home.
        QTest::addColumn<QString>("currentFile");
        QTest::addColumn<bool>("documentsExist");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file yet") << "" << true << "documents";
        QTest::newRow("no file, no documents folder") << "" << false << "home";
        // Only the folder counts: a file deleted since still starts the dialog beside it.
        QTest::newRow("current file") << "exercises/a.pvl" << true << "exercises";
        QTest::newRow("folder that is gone") << "gone/a.pvl" << true << "documents";
        QTest::newRow("folder gone, no documents") << "gone/a.pvl" << false << "home";
    }
    void startFolder()
    {
        QFETCH(QString, currentFile);
        QFETCH(bool, documentsExist);
        QFETCH(QString, expected);
        QTemporaryDir root;
        // "exercises" and "home" always exist. The current file itself is never created, so only
        // its folder matters.
        QVERIFY(QDir(root.path()).mkpath("exercises") && QDir(root.path()).mkpath("home"));
        if (documentsExist)
            QVERIFY(QDir(root.path()).mkpath("documents"));
        const QString current = currentFile.isEmpty() ? QString() : root.filePath(currentFile);
        QCOMPARE(
            FileDialog::startFolder(current, root.filePath("documents"), root.filePath("home")),
            root.filePath(expected));
    }

    void toNameFilters_data()
    {
        // A filter with no bracketed pattern gets the part after "|" added in brackets, and an
        // empty filter stays empty.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("nameFilter");
        QTest::newRow("pruvels") << "Pruvels (*.pvl)|*.pvl"
                                 << "Pruvels (*.pvl)";
        QTest::newRow("pattern added") << "Pruvels|*.pvl"
                                       << "Pruvels (*.pvl)";
        QTest::newRow("empty") << ""
                               << "";
    }
    void toNameFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, nameFilter);
        QCOMPARE(FileDialog::toNameFilters(filter), nameFilter);
    }

    // --- state ---

    void resetCountersKeepsExercise()
    {
        // fitxer, fitxerwav and frase hold the exercise, while frases, ajudes, nota and encerts
        // are counters. resetCounters must zero the counters and leave the exercise fields as they
        // were.
        ExerciseState state;
        state.fitxer = QStringLiteral("/x/animals.pvl");
        state.fitxerwav = QStringLiteral("/x/animals81.wav");
        state.frase[0] = QStringLiteral("El gat dorm.");
        state.frases = 3;
        state.ajudes = 12;
        state.nota = 7;
        state.encerts = 2;
        state.resetCounters();
        QCOMPARE(state.frases, 0);
        QCOMPARE(state.ajudes, 0);
        QCOMPARE(state.nota, 0);
        QCOMPARE(state.encerts, 0);
        QCOMPARE(state.fitxer, QStringLiteral("/x/animals.pvl"));
        QCOMPARE(state.fitxerwav, QStringLiteral("/x/animals81.wav"));
        QCOMPARE(state.frase[0], QStringLiteral("El gat dorm."));
    }
};

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication with no GUI, and the FileDialog cases
// go through the chooser callback.
QTEST_GUILESS_MAIN(TestExercise)
#include "tst_exercise.moc"
