// SPDX-License-Identifier: GPL-3.0-or-later
#include "trash.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pruvel
{

namespace
{

// However full the trash, the search for a free name ends.
constexpr int kNameTries = 1000;

struct TrashDir {
    QByteArray dir;    // holds files/ and info/
    QByteArray topdir; // the disk's top for a trash there: Path= is written relative to it
};

QByteArray homeFolder()
{
    QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return home;
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return QByteArray(pw->pw_dir);
    return {};
}

QByteArray dataHome()
{
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    if (data.startsWith('/'))
        return data;
    const QByteArray home = homeFolder();
    return home.isEmpty() ? QByteArray() : home + "/.local/share";
}

// A real folder, not a link to one.
bool isFolder(const QByteArray &path, struct stat *st = nullptr)
{
    struct stat s {
    };
    if (::lstat(path.constData(), &s) != 0 || !S_ISDIR(s.st_mode))
        return false;
    if (st)
        *st = s;
    return true;
}

// The folder as a trash's own: made with mode 0700 when missing, never followed through a link.
bool ownFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isFolder(path);
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// A folder could be had there without touching anything: it is one (through a link only when
// `follow`) that this user may add to, or it is missing and could be made in one above. Asked
// of the kernel with the file-system identity that the real operations use.
bool couldHaveFolder(const QByteArray &path, bool follow)
{
    struct stat s {
    };
    if ((follow ? ::stat(path.constData(), &s) : ::lstat(path.constData(), &s)) == 0)
        return S_ISDIR(s.st_mode) &&
               ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    if (errno != ENOENT || path.size() <= 1)
        return false;
    return couldHaveFolder(parentOf(path), true);
}

// The trash's folders, made when `make`; otherwise only whether they could be.
bool trashFolders(const QByteArray &dir, bool make)
{
    if (!make)
        return couldHaveFolder(dir, false) && couldHaveFolder(dir + "/files", false) &&
               couldHaveFolder(dir + "/info", false);
    return ownFolder(dir) && ownFolder(dir + "/files") && ownFolder(dir + "/info");
}

std::optional<dev_t> deviceOf(const QByteArray &path)
{
    struct stat st {
    };
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return st.st_dev;
}

// The top folder of the disk that holds `folder`: the last folder up on the same device.
QByteArray topOf(QByteArray folder, dev_t device)
{
    while (folder.size() > 1) {
        const qsizetype slash = folder.lastIndexOf('/');
        const QByteArray parent = slash <= 0 ? QByteArray("/") : folder.left(slash);
        if (deviceOf(parent) != device)
            break;
        folder = parent;
    }
    return folder;
}

std::optional<TrashDir> trashFor(const QByteArray &file, dev_t device, bool make)
{
    const QByteArray data = dataHome();
    if (data.isEmpty())
        return std::nullopt;
    // The data folder may not exist yet on a new account: its disk is that of the nearest
    // folder above it that does.
    QByteArray existing = data;
    while (existing.size() > 1 && !isFolder(existing))
        existing = existing.left(std::max<qsizetype>(1, existing.lastIndexOf('/')));
    if (deviceOf(existing) == device) {
        const QByteArray home = data + "/Trash";
        if (!make && trashFolders(home, false))
            return TrashDir{home, {}};
        if (make && QDir().mkpath(QFile::decodeName(data)) && trashFolders(home, true))
            return TrashDir{home, {}};
        return std::nullopt;
    }
    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray top = topOf(slash <= 0 ? QByteArray("/") : file.left(slash), device);
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray shared = (top == "/" ? QByteArray() : top) + "/.Trash";
    struct stat st {
    };
    // A .Trash that anyone could have made a link, or that is not sticky, is not trusted.
    if (isFolder(shared, &st) && (st.st_mode & S_ISVTX) && trashFolders(shared + "/" + uid, make))
        return TrashDir{shared + "/" + uid, top};
    const QByteArray own = (top == "/" ? QByteArray() : top) + "/.Trash-" + uid;
    if (trashFolders(own, make))
        return TrashDir{own, top};
    return std::nullopt;
}

QByteArray candidateName(const QByteArray &name, int attempt)
{
    if (attempt == 1)
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        return name + '.' + QByteArray::number(attempt);
    return name.left(dot) + '.' + QByteArray::number(attempt) + name.mid(dot);
}

} // namespace

Result<QString> moveToTrash(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Outcome::fromErrno(ENOENT);
    const Outcome stays = Outcome::failure(notTrashedReason());
    if (!info.isFile() || info.isSymLink())
        return stays;
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    const std::optional<dev_t> device = deviceOf(file);
    if (!device)
        return stays;
    const std::optional<TrashDir> trash = trashFor(file, *device, true);
    if (!trash)
        return stays;

    QByteArray original = file;
    if (!trash->topdir.isEmpty() && trash->topdir != "/")
        original = file.mid(trash->topdir.size() + 1);
    else if (!trash->topdir.isEmpty())
        original = file.mid(1);
    const QByteArray entry =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QFile::decodeName(original), "/") +
        "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
        '\n';
    const QByteArray name = QFile::encodeName(info.fileName());
    for (int attempt = 1; attempt <= kNameTries; ++attempt) {
        const QByteArray candidate = candidateName(name, attempt);
        const QByteArray infoPath = trash->dir + "/info/" + candidate + ".trashinfo";
        // The entry is made first, and exclusively: the name is then ours.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return stays; // an index that cannot be written: no trash here
        }
        const bool written =
            ::write(fd, entry.constData(), size_t(entry.size())) == ssize_t(entry.size());
        const bool closed = ::close(fd) == 0;
        const QByteArray target = trash->dir + "/files/" + candidate;
        struct stat st {
        };
        if (written && closed && ::lstat(target.constData(), &st) != 0 && errno == ENOENT &&
            ::rename(file.constData(), target.constData()) == 0)
            return QFile::decodeName(target);
        const bool nameTaken = written && closed && ::lstat(target.constData(), &st) == 0;
        ::unlink(infoPath.constData());
        if (!nameTaken)
            return stays;
    }
    return stays;
}

bool trashAvailable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    const std::optional<dev_t> device = deviceOf(file);
    // The file leaves its folder by a rename, which that folder must allow.
    return device && couldHaveFolder(parentOf(file), true) &&
           trashFor(file, *device, false).has_value();
}

void takeBackFromTrash(const QString &inTrash, const QString &path)
{
    if (!QFile::rename(inTrash, path))
        return;
    const QFileInfo moved(inTrash);
    QFile::remove(moved.dir().filePath(QStringLiteral("../info/") + moved.fileName() +
                                       QStringLiteral(".trashinfo")));
}

} // namespace pruvel
