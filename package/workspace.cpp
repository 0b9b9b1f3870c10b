// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace.h"

#include "package.h"
#include "soundname.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pruvel
{

namespace
{

// Run folders are named this prefix plus the six characters mkdtemp picks, and removeAbandoned
// looks only at folders whose names start with it.
const char kRunPrefix[] = "run-";
// The file inside each run folder whose flock shows that the run's program is still alive.
const char kLockName[] = ".lock";
// A run folder without its lock file is one whose program was killed while making it, unless
// it is being made this very moment.
constexpr qint64 kMakingSeconds = 600;

// Converts a path to the file system's byte encoding for the POSIX calls below.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Opens the folder's lock file read-write: O_NOFOLLOW refuses a symbolic link in its place, and
// O_CLOEXEC keeps it out of child processes. `flags` adds O_CREAT | O_EXCL when a run makes its
// own. Returns -1, with errno set, on failure.
int openLock(const QString &folder, int flags)
{
    return ::open(encoded(folder + QLatin1Char('/') + QLatin1String(kLockName)).constData(),
                  O_RDWR | O_CLOEXEC | O_NOFOLLOW | flags, 0600);
}

} // namespace

// Earlier runs' leftovers are cleared before this run makes any folder of its own.
PackageWorkspace::PackageWorkspace(const QString &root)
    : m_root(root.isEmpty() ? defaultRoot() : root)
{
    removeAbandoned(m_root);
}

// The folder is removed while the lock is still held, so no other workspace can take it for
// abandoned halfway through the removal.
PackageWorkspace::~PackageWorkspace()
{
    if (!m_runFolder.isEmpty())
        QDir(m_runFolder).removeRecursively();
    if (m_lock >= 0)
        ::close(m_lock);
}

// Falls back to the temporary folder when Qt reports no cache location; either way the packages go
// under pruvel/paquets inside it.
QString PackageWorkspace::defaultRoot()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/pruvel/paquets");
}

// Only real directories are visited (NoSymLinks), hidden ones included, so a link named like a run
// is never followed into.
void PackageWorkspace::removeAbandoned(const QString &root)
{
    const QDir dir(root);
    const QStringList runs =
        dir.entryList({QString::fromLatin1(kRunPrefix) + QLatin1Char('*')},
                      QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : runs) {
        const QString folder = dir.filePath(name);
        const int fd = openLock(folder, 0);
        // With no lock file, a folder older than kMakingSeconds (600 s) was left by a program
        // killed between mkdtemp and creating the lock. A younger one may be in that gap right now
        // and is left alone. So is a folder failing for any reason other than ENOENT.
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT && QFileInfo(folder).lastModified().secsTo(
                                     QDateTime::currentDateTime()) > kMakingSeconds)
                QDir(folder).removeRecursively();
            continue;
        }
        // The lock is held for as long as its program runs, and the system lets it go when
        // that ends in any way, a kill included: one that can be taken is abandoned.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(folder).removeRecursively();
        ::close(fd);
    }
}

// The run folder is made at most once per workspace, in up to five attempts. After that, each call
// only adds a fresh p-XXXXXX folder inside it.
Result<QString> PackageWorkspace::newPackageFolder()
{
    for (int attempt = 0; m_runFolder.isEmpty() && attempt < 5; ++attempt) {
        // QDir gives no errno, so a failed mkpath is reported as EACCES.
        if (!QDir().mkpath(m_root))
            return Outcome::fromErrno(EACCES);
        QByteArray name = encoded(m_root + QLatin1Char('/') + QLatin1String(kRunPrefix)) + "XXXXXX";
        // mkdtemp replaces the six X's with unique characters and creates the folder with mode
        // 0700.
        if (!::mkdtemp(name.data()))
            return Outcome::fromErrno(errno);
        const QString folder = QFile::decodeName(name);
        const int fd = openLock(folder, O_CREAT | O_EXCL);
        if (fd < 0)
            continue; // removed by another program that took it for abandoned
        // Where the file system offers no locks the folder still serves this run; it is then
        // left behind only if the program is killed.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat st {
        };
        // A link count of 0 means another program's removeAbandoned found the new lock free before
        // flock and deleted the folder. That lock guards nothing, so it is closed and another
        // folder is tried.
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        m_runFolder = folder;
        // Held until the destructor; closing it is what lets a later removeAbandoned take the
        // folder.
        m_lock = fd;
    }
    // Five lost attempts end in EIO.
    if (m_runFolder.isEmpty())
        return Outcome::fromErrno(EIO);
    // Each package gets its own folder, so unpacking a new one never touches the copy being edited
    // until becomeCurrent replaces it.
    QByteArray name = encoded(m_runFolder + QStringLiteral("/p-")) + "XXXXXX";
    if (!::mkdtemp(name.data()))
        return Outcome::fromErrno(errno);
    return QFile::decodeName(name);
}

Result<QString> PackageWorkspace::open(const QString &path, bool chosen)
{
    // A loose exercise drops the package copy being edited and stands for itself.
    if (!isPackagePath(path)) {
        forgetPackage();
        return path;
    }
    // The same package named again without a fresh choice keeps the edited copy and its unsaved
    // recordings.
    if (!chosen && path == m_package)
        return m_exercise;
    const Result<QString> folder = newPackageFolder();
    if (!folder.ok())
        return folder;
    const Result<QString> unpacked = unpackPackage(path, folder.value());
    // The partly unpacked folder is removed; the current package and its copy stay as they were.
    if (!unpacked.ok()) {
        QDir(folder.value()).removeRecursively();
        return unpacked;
    }
    becomeCurrent(path, folder.value(), unpacked.value());
    return unpacked;
}

Result<PackageWorkspace::Saved> PackageWorkspace::save(const QString &path,
                                                       const ExerciseLines &lines,
                                                       const QString &current,
                                                       EarlierVersion earlier)
{
    // For a loose file, the package is forgotten only after writing succeeds, so a failed save
    // keeps the copy being edited.
    if (!isPackagePath(path)) {
        const Result<Written> written = writeExercise(path, lines, earlier);
        if (!written.ok())
            return written.outcome();
        forgetPackage();
        return Saved{path, written.value().trashed};
    }
    // The private copy is written without trashing its earlier version, then packed. The condition
    // is on `current`, not `path`, so saving the open copy under another package path also reuses
    // this folder.
    if (!m_package.isEmpty() && current == m_exercise) {
        // The copy being edited is what goes into the package, under its own name.
        const Result<Written> written = writeExercise(m_exercise, lines);
        if (!written.ok())
            return written.outcome();
        const Outcome packed = writePackage(path, m_exercise, earlier);
        if (!packed.ok())
            return packed;
        // Same folder, so becomeCurrent keeps it; the new stamps make hasUnsavedRecordings false
        // again.
        becomeCurrent(path, m_folder, m_exercise);
        return Saved{m_exercise};
    }
    // A new copy named after the package, with the recordings of the exercise open now.
    const Result<QString> folder = newPackageFolder();
    if (!folder.ok())
        return folder.outcome();
    // completeBaseName drops only the last suffix: "dictat.v2.pvz" gives "dictat.v2.pvl". ".pvz"
    // alone gives an empty base, hence the fallback.
    QString base = QFileInfo(path).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("exercici");
    const QString exercise = QDir(folder.value()).filePath(base + QStringLiteral(".pvl"));
    Outcome made = writeExercise(exercise, lines).outcome();
    // Copies each recording 1..kSentences present beside `current`; the first failed copy stops
    // the loop. An empty `current` copies none.
    for (int n = 1; made.ok() && n <= kSentences && !current.isEmpty(); ++n) {
        const QString from = sentenceSoundPath(current, n);
        if (from.isEmpty() || !QFileInfo(from).isFile())
            continue;
        // Cleared so the errno read after a failed copy is not left over from an earlier call.
        errno = 0;
        if (!QFile::copy(from, sentenceSoundPath(exercise, n)))
            made = Outcome::fromErrno(errno);
    }
    if (made.ok())
        made = writePackage(path, exercise, earlier);
    if (made.ok()) {
        becomeCurrent(path, folder.value(), exercise);
        return Saved{exercise};
    }
    // On any failure the new copy is removed, and the package state stays as it was.
    QDir(folder.value()).removeRecursively();
    return made;
}

ExerciseRead PackageWorkspace::readTarget(const QString &path)
{
    // Static: reads the target without touching the workspace's copy.
    return isPackagePath(path) ? readPackageExercise(path) : readExercise(path);
}

QString PackageWorkspace::exerciseFor(const QString &path) const
{
    return !m_package.isEmpty() && path == m_package ? m_exercise : path;
}

bool PackageWorkspace::hasUnsavedRecordings() const
{
    // Compares each recording's stamp now with the stamps taken at the last open or save.
    return !m_package.isEmpty() && recordingStamps() != m_savedStamps;
}

void PackageWorkspace::becomeCurrent(const QString &package, const QString &folder,
                                     const QString &exercise)
{
    // The old folder goes only when the new one differs, since a save over the open copy passes
    // its own folder.
    if (!m_folder.isEmpty() && m_folder != folder)
        QDir(m_folder).removeRecursively();
    m_package = package;
    m_folder = folder;
    m_exercise = exercise;
    // Taken last because recordingStamps reads m_exercise.
    m_savedStamps = recordingStamps();
}

void PackageWorkspace::forgetPackage()
{
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    m_package.clear();
    m_folder.clear();
    m_exercise.clear();
}

// An absent recording keeps the default stamp (exists false). Inode, size and nanosecond time
// together catch a file replaced by one of the same size and second.
PackageWorkspace::Stamps PackageWorkspace::recordingStamps() const
{
    Stamps stamps{};
    for (int n = 1; n <= kSentences; ++n) {
        struct stat st {
        };
        FileStamp &stamp = stamps[size_t(n - 1)];
        if (::stat(encoded(sentenceSoundPath(m_exercise, n)).constData(), &st) != 0)
            continue;
        stamp.exists = true;
        stamp.size = st.st_size;
        // Nanoseconds since the epoch: tv_sec 2 and tv_nsec 5 give 2000000005.
        stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.inode = st.st_ino;
    }
    return stamps;
}

} // namespace pruvel
