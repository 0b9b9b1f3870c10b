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

bool holdsSentences(const ExerciseLines &lines)
{
    return std::any_of(lines.begin() + 1, lines.end(),
                       [](const QString &sentence) { return !sentence.isEmpty(); });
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

// Not an errno: the trash refused the earlier file (trashRefusedReason()).
constexpr int kTrashRefused = -1;

// The errno of the call that failed; a failure Qt found by itself leaves none.
int failureErrno()
{
    return errno != 0 ? errno : EIO;
}

// Writes the bytes through an open save file and puts it in place. write() only fills a
// buffer, and commit() in Qt 6.4 ignores a failure of the final flush (disk full, file too
// large) and would put a cut file in place of the old one: flushing first catches it, and
// without commit() the new file is discarded. On failure *err is the failing call's errno.
// With MoveToTrash the earlier version leaves only once the new one is safely written, so a
// failed save finds it where it was.
bool finish(QSaveFile &file, const QByteArray &bytes, EarlierVersion earlier, int *err,
            bool *trashed)
{
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *err = failureErrno();
        return false;
    }
    const QString inTrash =
        earlier == EarlierVersion::MoveToTrash ? moveToTrash(file.fileName()) : QString();
    // The trash was to keep the earlier file: where it refuses it, that file stays.
    if (earlier == EarlierVersion::MoveToTrash && inTrash.isEmpty() &&
        QFileInfo(file.fileName()).isFile()) {
        file.cancelWriting();
        *err = kTrashRefused;
        return false;
    }
    errno = 0;
    if (file.commit()) {
        *trashed = !inTrash.isEmpty();
        return true;
    }
    *err = failureErrno();
    if (!inTrash.isEmpty())
        takeBackFromTrash(inTrash, file.fileName());
    return false;
}

// Puts earlier bytes back after a failed write in place; a best effort, since the disk that
// refused the new bytes has room again for the old ones the truncation freed.
void restore(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

bool writeInPlace(const QString &path, const QByteArray &bytes, int *err)
{
    QByteArray earlier;
    {
        QFile old(path);
        errno = 0;
        if (!old.open(QIODevice::ReadOnly)) {
            *err = failureErrno();
            return false;
        }
        // Too big to keep for putting back: no exercise file is, so this is not one.
        if (old.size() > kMaxScanBytes) {
            *err = EFBIG;
            return false;
        }
        earlier = old.readAll();
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        *err = failureErrno();
        return false;
    }
    errno = 0;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written)
        *err = failureErrno();
    // Committed even after a failure: a save file dropped uncommitted deletes its file, which
    // here is the teacher's own.
    const bool committed = file.commit();
    if (written && committed)
        return true;
    if (written)
        *err = failureErrno();
    restore(path, earlier);
    return false;
}

bool saveBytes(const QString &path, const QByteArray &bytes, EarlierVersion earlier, int *err,
               bool *trashed)
{
    if (QFileInfo(path).isDir()) {
        *err = EISDIR;
        return false;
    }
    QSaveFile file(path);
    errno = 0;
    if (file.open(QIODevice::WriteOnly))
        return finish(file, bytes, earlier, err, trashed);
    *err = failureErrno();
    // A folder that takes no new files may still hold a file the teacher may write (a shared
    // class folder often is like that): only then is the file written in place.
    if (*err == EACCES && QFileInfo::exists(path))
        return writeInPlace(path, bytes, err);
    return false;
}

} // namespace

bool writeExercise(const QString &path, const ExerciseLines &lines, QString *error,
                   EarlierVersion earlier, bool *trashed)
{
    bool trashedHere = false;
    if (!trashed)
        trashed = &trashedHere;
    *trashed = false;
    for (const QString &line : lines) {
        if (!fitsExerciseLine(line)) {
            if (error)
                *error = unfitLineReason();
            return false;
        }
    }
    // A FIFO or a device is nothing to replace, and writing into one could wait forever.
    if (isSpecialFile(path)) {
        if (error)
            *error = specialFileReason();
        return false;
    }
    int err = 0;
    const bool ok = saveBytes(path, encodeExercise(lines), earlier, &err, trashed);
    if (!ok && error)
        *error = err == kTrashRefused ? trashRefusedReason() : fileErrorReason(err);
    return ok;
}

} // namespace pruvel
