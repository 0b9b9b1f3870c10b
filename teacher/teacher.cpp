// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher.h"

#include <QDir>
#include <QStringList>

namespace pruvel
{

bool isAccessCode(const QString &codeBoxText)
{
    // The comparison is exact, so a capital letter, a space or any other extra character keeps
    // teacher mode off.
    return codeBoxText == QLatin1String(kAccessCode);
}

namespace
{
// `what` must hold one %1, which gets the path with the platform's separators. A non-empty reason
// follows after a blank line in brackets: reason "disc ple" on a save gives "No s'ha pogut desar
// el pruvel a …\n\n(disc ple)".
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

QString closeQuestion(bool unsavedExercise, bool unsavedRecording, bool unsavedPackage)
{
    QStringList lost;
    if (unsavedExercise)
        lost << QStringLiteral("Les frases del pruvel no s'han desat.");
    if (unsavedRecording)
        lost << QStringLiteral("L'últim enregistrament no s'ha desat.");
    if (unsavedPackage)
        lost << QStringLiteral("Els canvis de les gravacions no s'han desat al paquet.");
    // With nothing unsaved, the empty string, not a bare question, tells the caller there is
    // nothing to lose.
    if (lost.isEmpty())
        return {};
    // One line per loss, always in the order sentences, recording, package, then the question
    // after a blank line.
    return lost.join(QLatin1Char('\n')) + QStringLiteral("\n\nVols sortir igualment?");
}

QString unkeptTakeQuestion(int sentence)
{
    return QStringLiteral("L'enregistrament de la frase %1 encara no s'ha desat.\n\n"
                          "Vols desar-lo abans de continuar?")
        .arg(sentence);
}

QString deleteForGoodQuestion()
{
    return QStringLiteral("No es pot moure a la paperera: l'esborro per sempre?");
}

QString emptySaveQuestion(const QString &path)
{
    return QStringLiteral("Totes les caselles de les frases són buides, però el pruvel %1 té "
                          "frases.\n\nSi el deses, es quedarà sense frases. "
                          "Vols desar-lo igualment?")
        .arg(QDir::toNativeSeparators(path));
}

QString emptiedSentencesQuestion(const QList<int> &numbers)
{
    QStringList list;
    for (int n : numbers)
        list << QString::number(n);
    // A single number takes the singular wording.
    if (list.size() == 1)
        return QStringLiteral("La frase %1 quedarà buida. La deso igualment?").arg(list.first());
    // The last number is joined with " i " and the rest with commas: {2, 5, 7} gives "Les frases
    // 2, 5 i 7 quedaran buides".
    const QString last = list.takeLast();
    return QStringLiteral("Les frases %1 i %2 quedaran buides. Les deso igualment?")
        .arg(list.join(QStringLiteral(", ")), last);
}

QString earlierVersionTrashedStatus()
{
    return QStringLiteral("La versió anterior del pruvel és a la paperera.");
}

QString shortNameMessage(const QString &exercisePath)
{
    return QStringLiteral("El nom del pruvel %1 és massa curt: els enregistraments de les "
                          "frases anirien a una altra carpeta. No s'ha desat ni esborrat cap "
                          "enregistrament.\n\nDesa el pruvel amb un nom més llarg, per "
                          "exemple «ocells.pvl».")
        .arg(QDir::toNativeSeparators(exercisePath));
}

QString leaveAnswer()
{
    return QStringLiteral("Surt");
}

QString stayAnswer()
{
    return QStringLiteral("Continua");
}

QString keepTakeAnswer()
{
    return QStringLiteral("Desa'l");
}

QString discardTakeAnswer()
{
    return QStringLiteral("Descarta'l");
}

QString saveAnywayAnswer()
{
    return QStringLiteral("Desa");
}

QString deleteForGoodAnswer()
{
    return QStringLiteral("Esborra'l");
}

QString cancelAnswer()
{
    return QStringLiteral("Cancel·la");
}

} // namespace pruvel
