#include "teacher.h"

#include <QDir>

namespace pruvel {

bool isAccessCode(const QString &codeBoxText)
{
    return codeBoxText == QLatin1String(kAccessCode);
}

namespace {
QString failure(const QString &what, const QString &path, const QString &reason)
{
    QString text = what.arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n(%1)").arg(reason);
    return text;
}
} // namespace

QString saveFailedMessage(const QString &path, const QString &reason)
{
    return failure(QStringLiteral("No s'ha pogut desar el pruvel a %1."), path, reason);
}

QString recordingNotSavedMessage(const QString &path, const QString &reason)
{
    return failure(QStringLiteral("No s'ha pogut desar l'enregistrament a %1."), path, reason);
}

QString closeQuestion(bool unsavedExercise, bool unsavedRecording)
{
    QStringList lost;
    if (unsavedExercise)
        lost << QStringLiteral("Les frases del pruvel no s'han desat.");
    if (unsavedRecording)
        lost << QStringLiteral("L'últim enregistrament no s'ha desat.");
    if (lost.isEmpty())
        return {};
    return lost.join(QLatin1Char('\n')) + QStringLiteral("\n\nVols sortir igualment?");
}

} // namespace pruvel
