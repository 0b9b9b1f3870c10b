// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's trash: where a file goes, what its index entry says, and that every trash that
// cannot be used ends in a bounded time with the file left where it was.
#include "ordinaryuser.h"
#include "scratchmount.h"
#include "trash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace pruvel;

// Each test gets its own temporary tree with HOME set to its "home" folder, so every trash path
// checked lies under m_dir and no test sees another's leftovers.
class TestTrash : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Paths under the test's temporary folder; file("") is that folder itself, used below to list
    // or open up the whole tree.
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Any missing parent folders are made first, then the bytes are written in full; an empty
    // array makes an empty file.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // An empty array comes back when the file cannot be opened, so a missing file compares as
    // empty rather than failing here.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // lstat reports a symbolic link's own mode, not its target's; the mask keeps permission,
    // setuid, setgid and sticky bits, so a private folder compares as 0700 and a missing path as
    // -1.
    static int mode(const QString &path)
    {
        struct stat st {
        };
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                      : -1;
    }

  private slots:
    void init()
    {
        // Destroying the previous QTemporaryDir removes it with its contents, and constructing one
        // in place gives this test an empty folder with a new path.
        m_dir.~QTemporaryDir();
        new (&m_dir) QTemporaryDir;
        QVERIFY(m_dir.isValid());
        // A new account: no data folder at all.
        qputenv("HOME", QFile::encodeName(file("home")));
        // With XDG_DATA_HOME unset the data folder falls back to HOME/.local/share, which is why
        // every test looks for the trash there.
        qunsetenv("XDG_DATA_HOME");
        // Only docs exists, so .local/share and the trash are left for moveToTrash to make.
        QVERIFY(QDir().mkpath(file("home/docs")));
    }

    void homeTrashIsMadeOnANewAccount()
    {
        // A non-ASCII name with a space checks both the plain name in files/ and its
        // percent-encoded form in the index.
        const QString path = file("home/docs/lliçó 1.wav");
        write(path, "so");
        const QString trash = file("home/.local/share/Trash");
        QCOMPARE(moveToTrash(path).value(), trash + "/files/lliçó 1.wav");
        QVERIFY(!QFile::exists(path));
        QCOMPARE(read(trash + "/files/lliçó 1.wav"), QByteArray("so"));
        // A trash made from nothing is private to the user.
        QCOMPARE(mode(trash), 0700);
        const QByteArray entry = read(trash + "/info/lliçó 1.wav.trashinfo");
        // Path holds the absolute original path as percent-encoded UTF-8, its folder part with
        // spaces turned into %20 as well; only the prefix is compared because the deletion date
        // varies.
        QVERIFY2(entry.startsWith("[Trash Info]\nPath=" +
                                  QFile::encodeName(file("home/docs")).replace(" ", "%20") +
                                  "/lli%C3%A7%C3%B3%201.wav\nDeletionDate="),
                 entry.constData());
    }

    // Where no trash can be made, nothing is made in the working folder either (Qt's own
    // trash makes "files" and "info" there when the data folder cannot be had).
    void noDataFolderMakesNothingElsewhere()
    {
        const QString before = QDir::currentPath();
        // docs becomes the working folder, so anything made relative to it would show up in the
        // listing checked below.
        QVERIFY(QDir::setCurrent(file("home/docs")));
        // A home whose data folder cannot be made: a file stands where a folder should be.
        write(file("home/plain"), "");
        // HOME/.local/share cannot be made, because home/plain is a regular file.
        qputenv("HOME", QFile::encodeName(file("home/plain/home")));
        write(file("home/docs/f.wav"), "f");
        const Result<QString> where = moveToTrash(file("home/docs/f.wav"));
        // The working folder is restored before any check, since a failing QVERIFY returns from
        // the test at once.
        QVERIFY(QDir::setCurrent(before));
        QVERIFY(!where.ok());
        QCOMPARE(where.reason(), QString::fromUtf8("no es pot moure a la paperera"));
        QCOMPARE(read(file("home/docs/f.wav")), QByteArray("f"));
        // docs still holds only f.wav and the temporary folder's top only home, so no files or
        // info folder was made in either.
        QCOMPARE(QDir(file("home/docs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"f.wav"});
        QCOMPARE(QDir(file("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"home"});
    }

    void anotherFileOfTheSameNameGetsItsOwnName()
    {
        // a.wav is taken in both files/ and info/, while a.2.wav is taken only in files/.
        const QString trash = file("home/.local/share/Trash");
        write(trash + "/files/a.wav", "abans");
        write(trash + "/info/a.wav.trashinfo", "[Trash Info]\n");
        write(trash + "/files/a.2.wav", "també");
        write(file("home/docs/a.wav"), "ara");
        // Trace: a.wav is taken, and a.2.wav is taken in files/ even without an index entry, so
        // the first free name is a.3.wav, its number going before the extension.
        QCOMPARE(moveToTrash(file("home/docs/a.wav")).value(), trash + "/files/a.3.wav");
        QCOMPARE(read(trash + "/files/a.wav"), QByteArray("abans"));
        QCOMPARE(read(trash + "/files/a.2.wav"), QByteArray("també"));
        QCOMPARE(read(trash + "/files/a.3.wav"), QByteArray("ara"));
        QVERIFY(QFile::exists(trash + "/info/a.3.wav.trashinfo"));
        // The name the index held without a file is left to it.
        QVERIFY(!QFile::exists(trash + "/info/a.2.wav.trashinfo"));
    }

    void everyNameTakenEnds()
    {
        // Here only the index holds the names, so a name taken in info/ alone must also count as
        // taken.
        const QString info = file("home/.local/share/Trash/info");
        QVERIFY(QDir().mkpath(info));
        write(info + "/b.trashinfo", "");
        // b.trashinfo plus b.2 to b.1000 make 1000 taken names for the file b; the move must give
        // up and leave the file in docs.
        for (int n = 2; n <= 1000; ++n)
            write(info + QStringLiteral("/b.%1.trashinfo").arg(n), "");
        write(file("home/docs/b"), "x");
        QVERIFY(!moveToTrash(file("home/docs/b")).ok());
        QCOMPARE(read(file("home/docs/b")), QByteArray("x"));
    }

    void nothingToTrash_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        const QString stays = QString::fromUtf8("no es pot moure a la paperera");
        // Only a missing path has its own reason; a folder and a symbolic link both get the
        // general refusal.
        QTest::newRow("missing") << "missing"
                                 << QString::fromUtf8("no s'ha trobat el fitxer o la carpeta");
        QTest::newRow("folder") << "folder" << stays;
        QTest::newRow("link") << "link" << stays;
    }
    void nothingToTrash()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        const QString path = file("home/docs/x.wav");
        write(file("home/docs/target.wav"), "t");
        if (what == "folder")
            QVERIFY(QDir().mkpath(path));
        // x.wav becomes a symbolic link to target.wav; the check on target.wav below shows the
        // link's target is not moved either.
        if (what == "link")
            QVERIFY(QFile::link(file("home/docs/target.wav"), path));
        const Result<QString> moved = moveToTrash(path);
        QVERIFY(!moved.ok());
        QCOMPARE(moved.reason(), reason);
        QCOMPARE(read(file("home/docs/target.wav")), QByteArray("t"));
        // The files folder may not exist at all, since a refused move need not make the trash.
        QVERIFY(!QDir(file("home/.local/share/Trash/files")).exists() ||
                QDir(file("home/.local/share/Trash/files")).isEmpty());
    }

    // A trash left owned by root (a "sudo" run) or made unwritable: the file stays, at once.
    void unwritableTrashLeavesTheFile_data()
    {
        // locked is relative to the trash folder; ".." names its parent, the data folder.
        QTest::addColumn<QString>("locked");
        QTest::addColumn<bool>("trashExists");
        QTest::newRow("index") << "info" << true;
        QTest::newRow("files") << "files" << true;
        // In this row the trash is removed, so it would have to be made inside the locked data
        // folder.
        QTest::newRow("no trash yet, data folder locked") << ".." << false;
    }
    void unwritableTrashLeavesTheFile()
    {
        QFETCH(QString, locked);
        QFETCH(bool, trashExists);
        const QString trash = file("home/.local/share/Trash");
        QVERIFY(QDir().mkpath(trash + "/files"));
        QVERIFY(QDir().mkpath(trash + "/info"));
        if (!trashExists)
            QVERIFY(QDir(trash).removeRecursively());
        // 0x7777 in QFileDevice::Permissions gives read, write and execute to owner, user, group
        // and others, so the ordinary user can reach and change every folder leading to the file.
        for (const QString &folder : {file(""), file("home"), file("home/docs")})
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        write(file("home/docs/c.wav"), "c");
        // 0x6666 gives everyone read and write on the file itself.
        QVERIFY(QFile::setPermissions(file("home/docs/c.wav"), QFileDevice::Permissions(0x6666)));
        // Folders that do not exist, as in the row without a trash, are skipped rather than
        // failing chmod.
        for (const QString &folder : {file("home/.local"), file("home/.local/share"), trash,
                                      trash + "/files", trash + "/info"})
            QVERIFY(!QFileInfo::exists(folder) ||
                    ::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        // cleanPath folds "Trash/.." into the data folder, home/.local/share.
        const QString lockedPath = QDir::cleanPath(trash + "/" + locked);
        // 0555 still lets the folder be read and entered but refuses new entries, so only this one
        // folder blocks the move.
        QVERIFY(::chmod(QFile::encodeName(lockedPath).constData(), 0555) == 0);

        testing::AsOrdinaryUser user;
        // Without a folder that really refuses new entries, a failed move would prove nothing, so
        // the test is skipped.
        if (!testing::AsOrdinaryUser::refusesNewFiles(lockedPath))
            QSKIP("cannot make a folder refuse new files here");
        QVERIFY(!moveToTrash(file("home/docs/c.wav")).ok());
        QCOMPARE(read(file("home/docs/c.wav")), QByteArray("c"));
        // Neither the index nor the files folder gains an entry, so no half-made item is left
        // behind.
        QVERIFY(!QDir(trash + "/files").exists() || QDir(trash + "/files").isEmpty());
        QVERIFY(!QDir(trash + "/info").exists() || QDir(trash + "/info").isEmpty());
    }

    // Another disk: its own trash at its top, never a copy to the home trash.
    void anotherDiskHasItsOwnTrash_data()
    {
        // shared says what stands at the disk's top .Trash before the move; expected is the trash
        // the file must land in, relative to that top.
        QTest::addColumn<QString>("shared");
        QTest::addColumn<QString>("expected");
        const QString uid = QString::number(::getuid());
        QTest::newRow("no .Trash") << ""
                                   << ".Trash-" + uid;
        // Only a sticky real folder is used as the shared trash, with a per-user folder named by
        // the user's number inside it; a plain folder or a link, even to a sticky folder, leads to
        // .Trash-<uid>.
        QTest::newRow("sticky .Trash") << "sticky"
                                       << ".Trash/" + uid;
        QTest::newRow(".Trash not sticky") << "plain"
                                           << ".Trash-" + uid;
        QTest::newRow(".Trash a link") << "link"
                                       << ".Trash-" + uid;
    }
    void anotherDiskHasItsOwnTrash()
    {
        QFETCH(QString, shared);
        QFETCH(QString, expected);
        testing::ScratchMount disk(file("disk"));
        if (!disk.mounted())
            QSKIP("mounting needs root");
        const QString top = file("disk");
        if (shared == "sticky" || shared == "plain") {
            QVERIFY(QDir().mkpath(top + "/.Trash"));
            // 01777 is full access with the sticky bit; 0777 is the same without it.
            QVERIFY(::chmod(QFile::encodeName(top + "/.Trash").constData(),
                            shared == "sticky" ? 01777 : 0777) == 0);
        } else if (shared == "link") {
            QVERIFY(QDir().mkpath(top + "/elsewhere"));
            QVERIFY(::chmod(QFile::encodeName(top + "/elsewhere").constData(), 01777) == 0);
            QVERIFY(QFile::link(top + "/elsewhere", top + "/.Trash"));
        }
        write(top + "/classe/d.wav", "d");
        QCOMPARE(moveToTrash(top + "/classe/d.wav").value(), top + "/" + expected + "/files/d.wav");
        QCOMPARE(read(top + "/" + expected + "/files/d.wav"), QByteArray("d"));
        // The per-user trash is made private whatever the mode of the shared folder.
        QCOMPARE(mode(top + "/" + expected), 0700);
        // Path is relative to the disk's top, so that the trash moves with the disk.
        QVERIFY(read(top + "/" + expected + "/info/d.wav.trashinfo")
                    .startsWith("[Trash Info]\nPath=classe/d.wav\n"));
        QVERIFY(!QDir(file("home/.local/share/Trash/files")).exists() ||
                QDir(file("home/.local/share/Trash/files")).isEmpty());
        // For the link row, the sticky folder behind the link gets no per-user folder.
        QVERIFY(!QDir(top + "/elsewhere/" + QString::number(::getuid())).exists());
    }

    // Whether a file could go to the trash is known beforehand without making or changing
    // anything, and the move itself then agrees.
    void trashAvailableForeseesTheMove_data()
    {
        // setup names one change to a working account; available is what both trashAvailable and
        // moveToTrash must then report.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("available");
        QTest::newRow("new account") << "" << true;
        QTest::newRow("trash there") << "trash" << true;
        QTest::newRow("data folder is a file") << "plain" << false;
        QTest::newRow("trash is a link") << "trash link" << false;
        QTest::newRow("index locked") << "lock info" << false;
        QTest::newRow("files locked") << "lock files" << false;
        QTest::newRow("no trash yet, data folder locked") << "lock share" << false;
        QTest::newRow("file's folder locked") << "lock docs" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("a link") << "link" << false;
    }
    void trashAvailableForeseesTheMove()
    {
        QFETCH(QString, setup);
        QFETCH(bool, available);
        const QString path = file("home/docs/g.wav");
        const QString trash = file("home/.local/share/Trash");
        write(file("home/docs/target.wav"), "t");
        if (setup == "link")
            QVERIFY(QFile::link(file("home/docs/target.wav"), path));
        else if (setup != "missing")
            write(path, "g");
        // As in noDataFolderMakesNothingElsewhere, a regular file where a folder of HOME should be
        // leaves no way to make the data folder.
        if (setup == "plain") {
            write(file("home/flat"), "");
            qputenv("HOME", QFile::encodeName(file("home/flat/home")));
        }
        // Each lock row needs the trash present; "lock share" then removes it again, so that the
        // data folder is what blocks the move.
        if (setup == "trash" || setup.startsWith("lock")) {
            QVERIFY(QDir().mkpath(trash + "/files"));
            QVERIFY(QDir().mkpath(trash + "/info"));
        }
        if (setup == "lock share")
            QVERIFY(QDir(trash).removeRecursively());
        // The trash is a symbolic link to a complete-looking trash elsewhere, which must still
        // count as unavailable.
        if (setup == "trash link") {
            QVERIFY(QDir().mkpath(file("home/elsewhere/files")));
            QVERIFY(QDir().mkpath(file("home/elsewhere/info")));
            QVERIFY(QDir().mkpath(file("home/.local/share")));
            QVERIFY(QFile::link(file("home/elsewhere"), trash));
        }
        // Everything open to anyone but the one folder locked, so that only it stops the
        // ordinary user.
        QDirIterator each(file(""), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                          QDirIterator::Subdirectories);
        ::chmod(QFile::encodeName(file("")).constData(), 0777);
        while (each.hasNext()) {
            const QString entry = each.next();
            // chmod follows symbolic links, so links are skipped and their targets are reached as
            // entries of their own.
            if (!QFileInfo(entry).isSymLink())
                ::chmod(QFile::encodeName(entry).constData(),
                        QFileInfo(entry).isDir() ? 0777 : 0666);
        }
        QString locked;
        if (setup.startsWith("lock ")) {
            // Trace: "lock share" gives mid(5) = "share", locking home/.local/share; "lock info"
            // falls to the last case, Trash/info.
            const QString what = setup.mid(5);
            locked = what == "docs"    ? file("home/docs")
                     : what == "share" ? file("home/.local/share")
                                       : trash + "/" + what;
            QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0555) == 0);
        }
        // Every path under the temporary folder, hidden ones included, sorted so that two listings
        // compare regardless of iteration order.
        const auto tree = [this] {
            QStringList names;
            QDirIterator it(file(""), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                names << it.next();
            names.sort();
            return names;
        };
        // The listing is taken after all permission changes, so the comparison sees only what
        // trashAvailable makes or removes.
        const QStringList before = tree();

        testing::AsOrdinaryUser user;
        if (!locked.isEmpty() && !testing::AsOrdinaryUser::refusesNewFiles(locked))
            QSKIP("cannot make a folder refuse new files here");
        QCOMPARE(trashAvailable(path), available);
        // Comparing right after trashAvailable and before the move shows that the check alone left
        // the tree as it was.
        QCOMPARE(tree(), before);
        // The move then succeeds exactly when the check said it would.
        QCOMPARE(moveToTrash(path).ok(), available);
    }

    void takenBackWithItsEntry()
    {
        const QString path = file("home/docs/e.wav");
        write(path, "e");
        const Result<QString> moved = moveToTrash(path);
        QVERIFY2(moved.ok(), qPrintable(moved.reason()));
        const QString &inTrash = moved.value();
        // takeBackFromTrash gets the path inside files/ that moveToTrash returned, and the
        // original path to put the file back at.
        takeBackFromTrash(inTrash, path);
        QCOMPARE(read(path), QByteArray("e"));
        // Both the file and its index entry must leave the trash.
        QVERIFY(QDir(file("home/.local/share/Trash/files")).isEmpty());
        QVERIFY(QDir(file("home/.local/share/Trash/info")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
