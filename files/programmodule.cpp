// SPDX-License-Identifier: GPL-3.0-or-later
#include "programmodule.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

#include <mutex>

namespace pruvel
{

namespace
{

// Local, so that one library's names never stand in for another's; resolved at once, so that
// a missing function shows here and not at its first call.
void *openLibrary(const char *fileName)
{
    return ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

// Libraries may first be needed on a worker thread (a take kept in the background).
std::mutex missingLock;
QString lastMissing;

} // namespace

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
        void *handle = openLibrary(QFile::encodeName(c).constData());
        if (!handle)
            continue;
        if (void *found = ::dlsym(handle, symbol))
            return found;
    }
    return nullptr;
}

SystemLibrary::SystemLibrary(const char *name, const char *package,
                             std::initializer_list<const char *> fileNames)
    : m_name(name), m_package(package)
{
    for (const char *fileName : fileNames) {
        m_handle = openLibrary(fileName);
        if (m_handle)
            break;
    }
}

void *SystemLibrary::lookUp(const char *symbol) const
{
    return m_handle ? ::dlsym(m_handle, symbol) : nullptr;
}

bool SystemLibrary::complete() const
{
    const bool complete = m_handle && m_complete;
    if (!complete) {
        const QString reason = missingReason();
        qWarning("%s", qPrintable(reason));
        const std::lock_guard<std::mutex> lock(missingLock);
        lastMissing = reason;
    }
    return complete;
}

QString SystemLibrary::lastMissingReason()
{
    const std::lock_guard<std::mutex> lock(missingLock);
    return lastMissing;
}

QString SystemLibrary::missingLibraryReason(const char *name, const char *package)
{
    return QStringLiteral("no s'ha trobat la biblioteca %1 (cal el paquet %2)")
        .arg(QString::fromUtf8(name), QString::fromUtf8(package));
}

} // namespace pruvel
