// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing
{

// A small file system of its own that a test can fill up or turn read-only. As root, file
// permissions would not stop a write; a full or read-only mount does.
class ScratchMount
{
  public:
    explicit ScratchMount(const QString &path, const QString &size = "1m") : m_path(path)
    {
        QDir().mkpath(path);
        m_mounted = run({"mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", path});
    }
    ~ScratchMount()
    {
        if (m_mounted)
            run({"umount", "-l", m_path});
    }
    bool mounted() const { return m_mounted; }
    bool makeReadOnly() { return run({"mount", "-o", "remount,ro", m_path}); }
    // Takes up every free byte.
    void fill()
    {
        QFile filler(m_path + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }

  private:
    static bool run(const QStringList &command)
    {
        QProcess p;
        p.start(command.first(), command.mid(1));
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    QString m_path;
    bool m_mounted = false;
};

} // namespace testing
