// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileerror.h"

#include "programmodule.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace pruvel
{

// Unlisted values, 0 among them, fall to the generic write failure.
QString fileErrorReason(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("no s'ha trobat el fitxer o la carpeta");
    case EACCES:
    case EPERM:
        return QStringLiteral("no hi ha permís per escriure-hi");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("el disc és ple");
    case EROFS:
        return QStringLiteral("la carpeta és només de lectura");
    case EISDIR:
        return QStringLiteral("el nom és el d'una carpeta");
    case ENAMETOOLONG:
        return QStringLiteral("el nom és massa llarg");
    case ELIBACC: {
        // Set by the sound file functions when libsndfile could not be loaded.
        const QString missing = SystemLibrary::lastMissingReason();
        // The reason SystemLibrary::complete() recorded last names the library and its package.
        // Before any library has been found missing, a generic phrase stands in.
        return missing.isEmpty() ? QStringLiteral("falta una biblioteca del sistema") : missing;
    }
    default:
        return QStringLiteral("no s'ha pogut escriure el fitxer");
    }
}

QString notASoundReason()
{
    return QStringLiteral("no és un fitxer de so");
}

QString specialFileReason()
{
    return QStringLiteral("el nom no és el d'un fitxer corrent");
}

// This is the refusal that fitsExerciseLine() makes, so writeExercise() never stores a line that
// would not read back as saved.
QString unfitLineReason()
{
    return QStringLiteral("una línia té un salt de línia, un tabulador o un caràcter que el "
                          "fitxer no pot desar");
}

bool isUnreadableName(const QString &path)
{
    // Both tests are needed: a name holding U+FFFD that exists on disk can still be opened by that
    // name, so only one that names no file is reported.
    return path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path);
}

QString unreadableNameMessage(const QString &path)
{
    // This is a whole message rather than a reason to append. %1 takes the path with the
    // platform's own separators.
    return QStringLiteral("No es pot llegir el nom del fitxer %1: té lletres escrites d'una "
                          "manera antiga (no UTF-8), i per això no s'ha obert.\n\nCanvia-li el "
                          "nom al gestor de fitxers escrivint-lo de nou (per exemple, "
                          "«lliçó.pvl») i torna'l a obrir. Fes el mateix amb les seves "
                          "gravacions (els fitxers .wav del costat).")
        .arg(QDir::toNativeSeparators(path));
}

QString notTrashedReason()
{
    return QStringLiteral("no es pot moure a la paperera");
}

QString trashRefusedReason()
{
    // Unlike notTrashedReason(), this also says that nothing was replaced, as writeExercise() with
    // MoveToTrash leaves the old file untouched.
    return QStringLiteral("no s'ha pogut moure l'anterior a la paperera, i no s'ha substituït");
}

QString takeLostReason()
{
    // The text tells the user that the earlier recording was not touched and that the sentence
    // must be recorded again.
    return QStringLiteral("la presa s'ha perdut: el fitxer temporal on s'enregistrava ja no hi "
                          "és, potser perquè se n'ha esborrat la carpeta. L'enregistrament "
                          "anterior no s'ha tocat; torna a enregistrar la frase");
}

} // namespace pruvel
