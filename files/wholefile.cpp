// SPDX-License-Identifier: GPL-3.0-or-later
#include "wholefile.h"

#include <QSaveFile>

#include <cerrno>

namespace pruvel
{

Outcome saveWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::fromErrno(errno);
    // commit() in Qt 6.4 ignores a failure of its final flush (a full disk) and would put a
    // cut file in place: flushing first catches it, and an uncommitted file is discarded.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return Outcome::fromErrno(errno);
    errno = 0;
    if (!file.commit())
        return Outcome::fromErrno(errno);
    return {};
}

} // namespace pruvel
