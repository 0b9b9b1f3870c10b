// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercisefile.h"

#include "codepage.h"
#include "fileerror.h"
#include "regularfile.h"
#include "trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

namespace pruvel
{

namespace
{

// Reads the file in chunks and splits it into lines without ever holding more than one
// bounded line, so a binary or endless file costs little memory and time.
class LineScanner
{
  public:
    explicit LineScanner(QFile &file) : m_file(file) {}

    // False at the end of the data (or of the scan budget) with nothing left to return.
    bool next(QByteArray &line)
    {
        line.clear();
        bool sawAny = false;
        for (;;) {
            if (m_pos == m_buf.size() && !refill())
                return sawAny;
            const char c = m_buf.at(m_pos++);
            sawAny = true;
            if (c == '\r') {
                if (m_pos == m_buf.size())
                    refill();
                if (m_pos < m_buf.size() && m_buf.at(m_pos) == '\n')
                    ++m_pos;
                return true;
            }
            if (line.size() < kMaxLineBytes)
                line.append(c);
        }
    }

  private:
    bool refill()
    {
        m_buf.clear();
        m_pos = 0;
        const qint64 budget = kMaxScanBytes - m_scanned;
        if (budget <= 0)
            return false;
        m_buf = m_file.read(qMin<qint64>(budget, 16 * 1024));
        m_scanned += m_buf.size();
        return !m_buf.isEmpty();
    }

    QFile &m_file;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qint64 m_scanned = 0;
};

} // namespace

ExerciseRead readExercise(const QString &path)
{
    ExerciseRead result;
    // Only a regular file: opening a pipe waits for a writer for ever, and a device never
    // holds an exercise.
    QFile file;
    if (!openRegularFile(file, path))
        return result;
    LineScanner scanner(file);
    QByteArray line;
    while (result.linesRead < kExerciseLines && scanner.next(line))
        result.lines[result.linesRead++] = fromWindows1252(line);
    return result;
}

QList<int> sentencesPresent(const ExerciseLines &lines)
{
    QList<int> present;
    for (int n = 1; n <= kSentences; ++n) {
        if (!lines[size_t(n)].isEmpty())
            present << n;
    }
    return present;
}

bool holdsSentences(const ExerciseLines &lines)
{
    return !sentencesPresent(lines).isEmpty();
}

QByteArray encodeExercise(const ExerciseLines &lines)
{
    QByteArray bytes;
    for (const QString &text : lines) {
        bytes += toWindows1252(text);
        bytes += "\r\n";
    }
    return bytes;
}

bool fitsExerciseLine(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            return false;
    }
    return fitsWindows1252(text);
}

QString cleanExerciseLine(const QString &text)
{
    QString clean;
    for (const QChar c : firstLine(text)) {
        if (c != QLatin1Char('\t') && fitsWindows1252(QString(c)))
            clean += c;
    }
    return clean;
}

QString firstLine(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n'))
            return text.left(i);
    }
    return text;
}

namespace
{

// Writes the bytes through an open save file and puts it in place. write() only fills a
// buffer, and commit() in Qt 6.4 ignores a failure of the final flush (disk full, file too
// large) and would put a cut file in place of the old one: flushing first catches it, and
// without commit() the new file is discarded.
// With MoveToTrash the earlier version leaves only once the new one is safely written, so a
// failed save finds it where it was.
Result<Written> finish(QSaveFile &file, const QByteArray &bytes, EarlierVersion earlier)
{
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return Outcome::fromErrno(errno);
    const QString inTrash =
        earlier == EarlierVersion::MoveToTrash ? moveToTrash(file.fileName()).value() : QString();
    // The trash was to keep the earlier file: where it refuses it, that file stays.
    if (earlier == EarlierVersion::MoveToTrash && inTrash.isEmpty() &&
        QFileInfo(file.fileName()).isFile()) {
        file.cancelWriting();
        return Outcome::failure(trashRefusedReason());
    }
    errno = 0;
    if (file.commit())
        return Written{!inTrash.isEmpty()};
    const Outcome failed = Outcome::fromErrno(errno);
    if (!inTrash.isEmpty())
        takeBackFromTrash(inTrash, file.fileName());
    return failed;
}

// Puts earlier bytes back after a failed write in place; a best effort, since the disk that
// refused the new bytes has room again for the old ones the truncation freed.
void restore(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

Outcome writeInPlace(const QString &path, const QByteArray &bytes)
{
    QByteArray earlier;
    {
        QFile old(path);
        errno = 0;
        if (!old.open(QIODevice::ReadOnly))
            return Outcome::fromErrno(errno);
        // Too big to keep for putting back: no exercise file is, so this is not one.
        if (old.size() > kMaxScanBytes)
            return Outcome::fromErrno(EFBIG);
        earlier = old.readAll();
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::fromErrno(errno);
    errno = 0;
    Outcome written;
    if (file.write(bytes) != bytes.size() || !file.flush())
        written = Outcome::fromErrno(errno);
    // Committed even after a failure: a save file dropped uncommitted deletes its file, which
    // here is the teacher's own.
    errno = 0;
    const bool committed = file.commit();
    if (written.ok() && committed)
        return written;
    if (written.ok())
        written = Outcome::fromErrno(errno);
    restore(path, earlier);
    return written;
}

Result<Written> saveBytes(const QString &path, const QByteArray &bytes, EarlierVersion earlier)
{
    if (QFileInfo(path).isDir())
        return Outcome::fromErrno(EISDIR);
    QSaveFile file(path);
    errno = 0;
    if (file.open(QIODevice::WriteOnly))
        return finish(file, bytes, earlier);
    const int err = errno != 0 ? errno : EIO;
    // A folder that takes no new files may still hold a file the teacher may write (a shared
    // class folder often is like that): only then is the file written in place.
    if (err == EACCES && QFileInfo::exists(path)) {
        const Outcome inPlace = writeInPlace(path, bytes);
        if (!inPlace.ok())
            return inPlace;
        return Written{};
    }
    return Outcome::fromErrno(err);
}

} // namespace

Result<Written> writeExercise(const QString &path, const ExerciseLines &lines,
                              EarlierVersion earlier)
{
    for (const QString &line : lines) {
        if (!fitsExerciseLine(line))
            return Outcome::failure(unfitLineReason());
    }
    // A FIFO or a device is nothing to replace, and writing into one could wait forever.
    if (isSpecialFile(path))
        return Outcome::failure(specialFileReason());
    return saveBytes(path, encodeExercise(lines), earlier);
}

} // namespace pruvel
