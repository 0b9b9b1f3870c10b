#include "filedialog.h"

#include <QStringList>

namespace pruvel {

bool FileDialog::show(Mode mode)
{
    std::optional<QString> chosen;
    if (m_chooser)
        chosen = m_chooser(Request{mode, m_fileName, toNameFilters(m_filter)});
    if (chosen && !chosen->isEmpty()) {
        m_fileName = *chosen;
        return true;
    }
    return !m_cancelError;
}

QString FileDialog::toNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts.at(i);
        const QString &pattern = parts.at(i + 1);
        filters << (description.contains(QLatin1Char('(')) ? description
                                                            : description + " (" + pattern + ")");
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace pruvel
