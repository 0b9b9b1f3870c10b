// SPDX-License-Identifier: GPL-3.0-or-later
#include "package.h"

#include "fileerror.h"
#include "regularfile.h"
#include "soundname.h"
#include "ziplibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <map>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace pruvel
{

namespace
{

// Every call below is made once an entry point has found the library.
const ZipLibrary &zl()
{
    return *zipLibrary();
}

// The reasons a package is refused, in Catalan, as the end of the teacher's message.
QString notAZip()
{
    return QStringLiteral("no és un paquet de Pruvel (un fitxer zip)");
}

QString damaged()
{
    return QStringLiteral("el paquet està malmès");
}

// An entry's name as the messages quote it: short, and without control characters.
QString quoted(const QString &name)
{
    QString shown = name.left(60);
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QChar(0xfffd);
    }
    if (name.size() > 60)
        shown += QChar(0x2026);
    return QStringLiteral("«%1»").arg(shown);
}

struct ZipCloser {
    void operator()(zip_t *zip) const { zl().zip_discard(zip); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
    void operator()(zip_file_t *file) const { zl().zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, FileCloser>;

// Why libzip could not open an archive.
QString openFailure(int zipError, int systemError)
{
    switch (zipError) {
    case ZIP_ER_NOZIP:
        return notAZip();
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return systemError == ENOENT ? fileErrorReason(ENOENT) : damaged();
    case ZIP_ER_MEMORY:
        return QStringLiteral("no hi ha prou memòria");
    default:
        return damaged();
    }
}

// Whether the name, unpacked as it says, stays inside the folder: no absolute path, no drive,
// no "..", with either kind of slash taken as a separator.
bool staysInside(const QString &name)
{
    if (name.isEmpty())
        return false;
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(path).hasMatch())
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

// Whether the entry is, by its Unix file type, anything but a plain file or a folder (a link
// above all); entries from systems without such types are plain files.
bool isLinkOrSpecial(zip_t *zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zl().zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return true;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    const zip_uint32_t type = (attributes >> 16) & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

struct Entry {
    zip_uint64_t index = 0;
    zip_uint64_t size = 0;
};

// Copies one entry into a new file, never writing more than the size it declared (a lying
// header cannot make it write more); libzip checks the data's CRC at its end. A file it began
// is removed again when the copy fails.
Outcome copyEntry(zip_t *zip, const Entry &entry, QFile &out)
{
    ZipFile in(zl().zip_fopen_index(zip, entry.index, 0));
    if (!in) {
        const int code = zl().zip_error_code_zip(zl().zip_get_error(zip));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            return Outcome::failure(QStringLiteral("un fitxer de dins està xifrat"));
        if (code == ZIP_ER_COMPNOTSUPP)
            return Outcome::failure(QStringLiteral("un fitxer de dins està comprimit d'una "
                                                   "manera que el Pruvel no sap llegir"));
        return Outcome::failure(damaged());
    }
    std::vector<char> block(64 * 1024);
    zip_uint64_t written = 0;
    for (;;) {
        const zip_int64_t got = zl().zip_fread(in.get(), block.data(), block.size());
        if (got < 0)
            return Outcome::failure(damaged());
        if (got == 0)
            break;
        written += zip_uint64_t(got);
        if (written > entry.size)
            return Outcome::failure(damaged());
        errno = 0;
        if (out.write(block.data(), got) != got)
            return Outcome::fromErrno(errno);
    }
    if (written != entry.size)
        return Outcome::failure(damaged());
    errno = 0;
    if (!out.flush())
        return Outcome::fromErrno(errno);
    return {};
}

Outcome extract(zip_t *zip, const Entry &entry, const QString &path)
{
    QFile out(path);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Outcome::fromErrno(errno);
    const Outcome copied = copyEntry(zip, entry, out);
    if (!copied.ok())
        out.remove();
    return copied;
}

enum class What { Everything, ExerciseOnly };

Result<QString> unpackFrom(zip_t *zip, const QString &folder, What what)
{
    const zip_int64_t count = zl().zip_get_num_entries(zip, 0);
    if (count < 0)
        return Outcome::failure(damaged());
    if (count > kMaxPackageEntries)
        return Outcome::failure(
            QStringLiteral("té més de %1 fitxers a dins").arg(kMaxPackageEntries));
    // Every entry is checked, even one that would be ignored: a package that holds anything
    // hostile is not one to trust.
    std::map<QString, Entry> atRoot;
    QStringList exercises;
    zip_uint64_t total = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        zl().zip_stat_init(&st);
        if (zl().zip_stat_index(zip, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            return Outcome::failure(damaged());
        const QString name = QString::fromUtf8(st.name);
        const QString which = quoted(name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return Outcome::failure(QStringLiteral("el fitxer %1 de dins està xifrat").arg(which));
        if (!staysInside(name))
            return Outcome::failure(
                QStringLiteral("el fitxer %1 de dins aniria fora de la carpeta").arg(which));
        if (isLinkOrSpecial(zip, i))
            return Outcome::failure(QStringLiteral("el fitxer %1 de dins és un enllaç").arg(which));
        if (st.size > zip_uint64_t(kMaxPackageEntryBytes))
            return Outcome::failure(QStringLiteral("el fitxer %1 de dins fa més de %2 MiB")
                                        .arg(which)
                                        .arg(kMaxPackageEntryBytes / (1024 * 1024)));
        // The size is bounded above, so the product cannot overflow.
        if (st.comp_size < st.size && st.size > st.comp_size * zip_uint64_t(kMaxPackageRatio))
            return Outcome::failure(
                QStringLiteral("el fitxer %1 de dins està comprimit més de %2 a 1")
                    .arg(which)
                    .arg(kMaxPackageRatio));
        total += st.size;
        if (total > zip_uint64_t(kMaxPackageBytes))
            return Outcome::failure(QStringLiteral("els fitxers de dins fan més de %1 MiB en total")
                                        .arg(kMaxPackageBytes / (1024 * 1024)));
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
            continue;
        // Two entries of one name: which one is meant cannot be told.
        if (!atRoot.emplace(name, Entry{i, st.size}).second)
            return Outcome::failure(QStringLiteral("hi ha dos fitxers %1 a dins").arg(which));
        if (name.endsWith(QLatin1String(".pvl"), Qt::CaseInsensitive))
            exercises << name;
    }
    if (exercises.isEmpty())
        return Outcome::failure(QStringLiteral("no hi ha cap pruvel (*.pvl) a dins"));
    if (exercises.size() > 1)
        return Outcome::failure(QStringLiteral("hi ha més d'un pruvel (*.pvl) a dins"));

    std::vector<std::pair<Entry, QString>> wanted{{atRoot[exercises.first()], exercises.first()}};
    if (what == What::Everything) {
        for (int n = 1; n <= kSentences; ++n) {
            const QString sound = sentenceSoundPath(exercises.first(), n);
            const auto found = atRoot.find(sound);
            if (!sound.isEmpty() && found != atRoot.end())
                wanted.emplace_back(found->second, sound);
        }
    }
    const QDir dir(folder);
    QStringList written;
    for (const auto &[entry, name] : wanted) {
        const QString path = dir.filePath(name);
        const Outcome extracted = extract(zip, entry, path);
        if (!extracted.ok()) {
            for (const QString &done : written)
                QFile::remove(done);
            return extracted;
        }
        written << path;
    }
    return dir.filePath(exercises.first());
}

Result<QString> openAndUnpack(const QString &package, const QString &folder, What what)
{
    if (!zipLibrary())
        return Outcome::failure(zipLibraryMissingReason());
    // A FIFO would wait for a writer for ever, and a device never holds a package.
    if (isSpecialFile(package))
        return Outcome::failure(specialFileReason());
    if (!QFileInfo(package).isFile())
        return Outcome::fromErrno(QFileInfo::exists(package) ? EISDIR : ENOENT);
    int error = 0;
    errno = 0;
    Zip zip(
        zl().zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip)
        return Outcome::failure(openFailure(error, errno));
    return unpackFrom(zip.get(), folder, what);
}

} // namespace

bool isPackagePath(const QString &path)
{
    return path.endsWith(QLatin1String(".pvz"), Qt::CaseInsensitive);
}

Result<QString> unpackPackage(const QString &package, const QString &folder)
{
    return openAndUnpack(package, folder, What::Everything);
}

Result<QString> unpackPackageBytes(const QByteArray &bytes, const QString &folder)
{
    if (!zipLibrary())
        return Outcome::failure(zipLibraryMissingReason());
    zip_error_t error;
    zl().zip_error_init(&error);
    zip_source_t *source =
        zl().zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const Outcome failed = Outcome::failure(openFailure(zl().zip_error_code_zip(&error), 0));
        zl().zip_error_fini(&error);
        return failed;
    }
    Zip zip(zl().zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        zl().zip_source_free(source);
        const Outcome failed = Outcome::failure(openFailure(zl().zip_error_code_zip(&error), 0));
        zl().zip_error_fini(&error);
        return failed;
    }
    zl().zip_error_fini(&error);
    return unpackFrom(zip.get(), folder, What::Everything);
}

ExerciseRead readPackageExercise(const QString &package)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return {};
    const Result<QString> unpacked = openAndUnpack(package, scratch.path(), What::ExerciseOnly);
    return unpacked.ok() ? readExercise(unpacked.value()) : ExerciseRead{};
}

QString exerciseOpenFilter()
{
    return QStringLiteral("Exercicis de Pruvel (*.pvl *.pvz)|*.pvl;*.pvz");
}

QString exerciseSaveFilter()
{
    return QStringLiteral("Exercici (*.pvl)|*.pvl|Paquet amb les gravacions (*.pvz)|*.pvz");
}

QString unsavedPackageQuestion(const QString &package)
{
    return QStringLiteral("Els canvis de les gravacions del paquet %1 no s'han desat i es "
                          "perdran.\n\nVols obrir el fitxer igualment?")
        .arg(QDir::toNativeSeparators(package));
}

QString openAnywayAnswer()
{
    return QStringLiteral("Obre'l");
}

QString packageNotOpenedMessage(const QString &package, const QString &reason)
{
    return QStringLiteral("No s'ha pogut obrir el paquet %1.\n\n(%2)")
        .arg(QDir::toNativeSeparators(package), reason);
}

namespace
{

// Why libzip could not write an archive; errno where the system refused.
Outcome writeFailure(zip_error_t *error)
{
    if (zl().zip_error_system_type(error) == ZIP_ET_SYS && zl().zip_error_code_system(error) != 0)
        return Outcome::fromErrno(zl().zip_error_code_system(error));
    return Outcome::fromErrno(EIO);
}

// The zip of the files at `paths` (entries named as the files) written to `out`.
Outcome writeZip(const QString &out, const QStringList &paths)
{
    int code = 0;
    Zip zip(zl().zip_open(QFile::encodeName(out).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!zip) {
        zip_error_t error;
        zl().zip_error_init_with_code(&error, code);
        const Outcome failed = writeFailure(&error);
        zl().zip_error_fini(&error);
        return failed;
    }
    for (const QString &path : paths) {
        zip_source_t *source =
            zl().zip_source_file(zip.get(), QFile::encodeName(path).constData(), 0, 0);
        if (!source)
            return writeFailure(zl().zip_get_error(zip.get()));
        const QByteArray name = QFileInfo(path).fileName().toUtf8();
        const zip_int64_t index =
            zl().zip_file_add(zip.get(), name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zl().zip_source_free(source);
            return writeFailure(zl().zip_get_error(zip.get()));
        }
        zl().zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // Closing writes the archive; discarding it on failure leaves no half-written file.
    if (zl().zip_close(zip.get()) != 0)
        return writeFailure(zl().zip_get_error(zip.get()));
    // zip_close freed the archive: the handle must not free it again.
    static_cast<void>(zip.release());
    return {};
}

} // namespace

Outcome writePackage(const QString &target, const QString &exercise, EarlierVersion earlier)
{
    if (!zipLibrary())
        return Outcome::failure(zipLibraryMissingReason());
    if (isSpecialFile(target))
        return Outcome::failure(specialFileReason());
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return Outcome::fromErrno(EISDIR);

    QStringList files{exercise};
    qint64 total = QFileInfo(exercise).size();
    for (int n = 1; n <= kSentences; ++n) {
        const QString sound = sentenceSoundPath(exercise, n);
        const QFileInfo info(sound);
        if (sound.isEmpty() || !info.isFile())
            continue;
        if (info.size() > kMaxPackageEntryBytes)
            return Outcome::failure(QStringLiteral("la gravació de la frase %1 fa més de %2 MiB")
                                        .arg(n)
                                        .arg(kMaxPackageEntryBytes / (1024 * 1024)));
        total += info.size();
        files << sound;
    }
    if (total > kMaxPackageBytes)
        return Outcome::failure(QStringLiteral("les gravacions fan més de %1 MiB en total")
                                    .arg(kMaxPackageBytes / (1024 * 1024)));

    // The new package is made beside the target, then renamed over it in one step.
    QTemporaryFile temp(targetInfo.absolutePath() + QStringLiteral("/.pvz-XXXXXX"));
    errno = 0;
    if (!temp.open())
        return Outcome::fromErrno(errno != 0 ? errno : EACCES);
    temp.close();
    const Outcome zipped = writeZip(temp.fileName(), files);
    if (!zipped.ok())
        return zipped;
    // The usual permissions of a new file, or the earlier file's own, rather than the
    // temporary file's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat earlierStat {
    };
    const bool existed = ::stat(QFile::encodeName(target).constData(), &earlierStat) == 0;
    ::chmod(QFile::encodeName(temp.fileName()).constData(),
            existed ? (earlierStat.st_mode & 07777) : (0666 & ~mask));

    const QString trashed =
        earlier == EarlierVersion::MoveToTrash ? moveToTrash(target).value() : QString();
    // The trash was to keep the earlier package: where it refuses it, that package stays.
    if (earlier == EarlierVersion::MoveToTrash && existed && trashed.isEmpty())
        return Outcome::failure(trashRefusedReason());
    errno = 0;
    if (::rename(QFile::encodeName(temp.fileName()).constData(),
                 QFile::encodeName(target).constData()) != 0) {
        const Outcome failed = Outcome::fromErrno(errno);
        if (!trashed.isEmpty())
            takeBackFromTrash(trashed, target);
        return failed;
    }
    temp.setAutoRemove(false);
    return {};
}

} // namespace pruvel
