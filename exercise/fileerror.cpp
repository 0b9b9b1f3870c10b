/*
 * Turns failures into the Catalan reasons that end the user's messages. An errno maps to one of a
 * few phrases, and any value not listed, 0 among them, reads as a generic write failure. Fixed
 * reasons cover three cases: a file that is no sound, a name that is no regular file, and a
 * recording take whose temporary file vanished before it was kept.
 */
#include "fileerror.h"

#include <cerrno>

namespace pruvel
{

QString fileErrorReason(int errnoValue)
{
    // Several errno values share one phrase: ENOSPC, EDQUOT and EFBIG all read as a full disk.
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

QString takeLostReason()
{
    return QStringLiteral("la presa s'ha perdut: el fitxer temporal on s'enregistrava ja no hi "
                          "és, potser perquè se n'ha esborrat la carpeta. L'enregistrament "
                          "anterior no s'ha tocat; torna a enregistrar la frase");
}

} // namespace pruvel
