// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordfile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pruvel
{

namespace
{

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString resultsFolder(const QString &exercisePath)
{
    return QFileInfo(exercisePath).absoluteDir().filePath(QStringLiteral("resultats"));
}

bool collectsResults(const QString &exercisePath)
{
    if (exercisePath.isEmpty())
        return false;
    const QByteArray folder = QFile::encodeName(resultsFolder(exercisePath));
    struct stat st {
    };
    return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(folder.constData(), W_OK | X_OK) == 0;
}

Result<QString> makeResultsFolder(const QString &exercisePath)
{
    const QString folder = resultsFolder(exercisePath);
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0) {
        const int error = errno;
        struct stat st {
        };
        if (error == EEXIST && ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return folder;
        return Outcome::fromErrno(error);
    }
    // mkdir's mode passes through the umask; the drop box's bits must be exactly these. A
    // share that keeps no POSIX modes refuses or ignores this; the folder is still usable.
    ::chmod(name.constData(), S_ISVTX | S_IRWXU | S_IWGRP | S_IXGRP | S_IWOTH | S_IXOTH);
    return folder;
}

Result<QString> writeRecord(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(fileName);
    const QByteArray target = QFile::encodeName(path);
    // A hidden temporary name: readers skip it while it is being written.
    QByteArray temp =
        QFile::encodeName(QDir(folder).filePath(QStringLiteral(".") + fileName)) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Outcome::fromErrno(errno);
    int error = 0;
    if (::fchmod(fd, 0644) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        // link() never replaces a file; where the file system has no hard links, a rename that
        // refuses to replace (Qt's) does the same.
        if (::link(temp.constData(), target.constData()) != 0) {
            const int linkError = errno;
            if (linkError == EEXIST || !QFile::rename(QFile::decodeName(temp), path))
                error = linkError == EPERM || linkError == ENOTSUP || linkError == EOPNOTSUPP
                            ? (QFileInfo::exists(path) ? EEXIST : EIO)
                            : linkError;
        }
    }
    ::unlink(temp.constData());
    if (error != 0)
        return Outcome::fromErrno(error);
    return path;
}

} // namespace pruvel
