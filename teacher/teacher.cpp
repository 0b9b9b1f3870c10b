#include "teacher.h"

#include <QDir>

namespace pruvel {

bool isAccessCode(const QString &codeBoxText)
{
    return codeBoxText == QLatin1String(kAccessCode);
}

QString saveFailedMessage(const QString &path, const QString &reason)
{
    QString text = QStringLiteral("No s'ha pogut desar el pruvel a %1.")
                       .arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n(%1)").arg(reason);
    return text;
}

} // namespace pruvel
