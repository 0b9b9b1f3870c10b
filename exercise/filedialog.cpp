// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <utility>

namespace pruvel
{

// A path queued by answerNextShowing() wins over the chooser and is used up by this one showing.
// With neither a queued path nor a chooser, nothing is chosen, which counts as a cancel.
bool FileDialog::show(Mode mode)
{
    std::optional<QString> chosen;
    if (m_nextAnswer) {
        // Clearing the queued answer makes the next showing ask the chooser again.
        chosen = std::exchange(m_nextAnswer, std::nullopt);
    } else if (m_chooser) {
        const QString folder = startFolder(
            m_fileName, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QDir::homePath());
        chosen = m_chooser(Request{mode, m_fileName, toNameFilters(m_filter), folder});
    }
    // An empty path counts as a cancel, so the current file name is never blanked.
    if (chosen && !chosen->isEmpty()) {
        m_fileName = *chosen;
        return true;
    }
    // With cancel reporting off, a cancel still returns true and fileName() keeps its earlier
    // value.
    return !m_cancelError;
}

QString FileDialog::startFolder(const QString &currentFile, const QString &documents,
                                const QString &home)
{
    if (!currentFile.isEmpty()) {
        // The folder of the current file, for example "/home/a" for "/home/a/x.pvl", is used only
        // when it exists as a folder.
        const QFileInfo folder(QFileInfo(currentFile).absolutePath());
        if (folder.isDir())
            return folder.absoluteFilePath();
    }
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return home;
}

QString FileDialog::toNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // The parts are taken in description/pattern pairs, and a trailing part with no pattern is
    // dropped. An empty filter gives an empty result. "Pruvels|*.pvl|Tots (*.*)|*.*" gives
    // "Pruvels (*.pvl);;Tots (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts.at(i);
        const QString &pattern = parts.at(i + 1);
        // A description that holds "(" is taken to show its pattern already.
        filters << (description.contains(QLatin1Char('(')) ? description
                                                           : description + " (" + pattern + ")");
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace pruvel
