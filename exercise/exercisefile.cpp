#include "exercisefile.h"

#include "codepage.h"
#include "fileerror.h"
#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace pruvel {

namespace {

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

// Moves the file to the trash and returns where it went; empty when it stays, for there is
// nothing there, a link (whose target is what the save replaces), or no trash.
QString moveToTrash(const QString &path)
{
    const QFileInfo info(path);
    QString inTrash;
    if (info.isFile() && !info.isSymLink() && QFile::moveToTrash(path, &inTrash))
        return inTrash;
    return {};
}

// Puts a file moved to the trash back in its place, with its entry in the trash's index.
void takeBackFromTrash(const QString &inTrash, const QString &path)
{
    if (!QFile::rename(inTrash, path))
        return;
    const QFileInfo moved(inTrash);
    QFile::remove(moved.dir().filePath(QStringLiteral("../info/") + moved.fileName() +
                                       QStringLiteral(".trashinfo")));
}

} // namespace

ExerciseRead readExercise(const QString &path)
{
    ExerciseRead result;
    if (path.isEmpty())
        return result;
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

bool writeExercise(const QString &path, const ExerciseLines &lines, QString *error,
                   EarlierVersion earlier)
{
    // A FIFO or a device is nothing to replace, and writing into one could wait forever.
    if (isSpecialFile(path)) {
        if (error)
            *error = specialFileReason();
        return false;
    }
    QSaveFile file(path);
    const QByteArray bytes = encodeExercise(lines);
    // write() only fills a buffer; commit() in Qt 6.4 ignores a failure of the final flush
    // (disk full, file too large) and would put a cut file in place of the old one. Flushing
    // first catches it, and without commit() the new file is discarded.
    bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    // The earlier version leaves only once the new one is safely written, so a failed save
    // finds it where it was.
    const QString trashed =
        ok && earlier == EarlierVersion::MoveToTrash ? moveToTrash(path) : QString();
    ok = ok && file.commit();
    if (!ok && !trashed.isEmpty())
        takeBackFromTrash(trashed, path);
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace pruvel
