// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lets a test meet file permissions as an ordinary user would, so that a folder without write
// permission refuses new files even when the tests run as root.

#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#include <unistd.h>
#endif

namespace testing
{

// For this thread, while it lives. For an ordinary user the permissions stop it already, and
// nothing changes.
class AsOrdinaryUser
{
  public:
    AsOrdinaryUser()
    {
#ifdef Q_OS_LINUX
        if (geteuid() == 0) {
            setfsuid(65534);
            m_switched = true;
        }
#endif
    }
    ~AsOrdinaryUser()
    {
#ifdef Q_OS_LINUX
        if (m_switched)
            setfsuid(0);
#endif
    }
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;

    // True when the folder refuses a new file now; a test skips where it cannot be made to.
    static bool refusesNewFiles(const QString &folder)
    {
        QFile probe(folder + "/probe");
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

  private:
    bool m_switched = false;
};

} // namespace testing
