// SPDX-License-Identifier: GPL-3.0-or-later
#include "programmodule.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

namespace pruvel
{

void *programModuleSymbol(const QString &fileName, const QString &buildPath, const char *symbol)
{
    const QString self = QCoreApplication::instance()
                             ? QCoreApplication::applicationDirPath()
                             : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QStringList candidates{self + QLatin1Char('/') + fileName};
#ifdef PRUVEL_LIBEXEC_FROM_BIN
    candidates << self + QStringLiteral("/" PRUVEL_LIBEXEC_FROM_BIN "/") + fileName;
#endif
    if (!buildPath.isEmpty())
        candidates << buildPath;
    for (const QString &c : candidates) {
        if (!QFileInfo(c).isFile())
            continue;
        void *handle = ::dlopen(QFile::encodeName(c).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            continue;
        if (void *found = ::dlsym(handle, symbol))
            return found;
    }
    return nullptr;
}

} // namespace pruvel
