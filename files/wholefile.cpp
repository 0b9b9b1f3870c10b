// SPDX-License-Identifier: GPL-3.0-or-later
#include "wholefile.h"

#include <QSaveFile>

#include <cerrno>

namespace pruvel
{

namespace
{

// errno read at the failure itself; a failure Qt found by itself leaves none.
Outcome lastFailure()
{
    return Outcome::fromErrno(errno != 0 ? errno : EIO);
}

} // namespace

Outcome saveWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return lastFailure();
    // commit() in Qt 6.4 ignores a failure of its final flush (a full disk) and would put a
    // cut file in place: flushing first catches it, and an uncommitted file is discarded.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return lastFailure();
    errno = 0;
    if (!file.commit())
        return lastFailure();
    return {};
}

} // namespace pruvel
