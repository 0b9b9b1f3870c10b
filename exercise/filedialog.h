// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pruvel
{

// The window's one file open/save dialog. It keeps a single current file name for the life
// of the window, shared by opening and saving. Showing it is delegated to a chooser, a real
// modal dialog in the program and a script in tests; the class itself shows nothing.
class FileDialog
{
  public:
    enum class Mode { Open = 1, Save = 2 };

    struct Request {
        Mode mode;
        QString currentFile; // proposed to the user
        QString nameFilter;  // in the chooser's own form: "Pruvels (*.pvl)"
        QString folder;      // where the dialog starts
    };
    // Returns the chosen full path, or nothing when the user cancels.
    using Chooser = std::function<std::optional<QString>(const Request &)>;

    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    void setCancelError(bool on) { m_cancelError = on; }
    // The type list as "description|pattern|description|pattern...".
    void setFilter(const QString &filter) { m_filter = filter; }
    void setFilterIndex(int index) { m_filterIndex = index; }
    int filterIndex() const { return m_filterIndex; }

    // Shows the dialog and waits. True when a file was confirmed; false on cancel when cancel
    // reporting is on (the current file name is then unchanged).
    bool show(Mode mode);

    QString fileName() const { return m_fileName; }
    // Puts a name back, as when the file just confirmed could not be written.
    void setFileName(const QString &name) { m_fileName = name; }

    // The next showing confirms `path` without asking the chooser, exactly as if the user had
    // chosen it: how a file named on the command line is opened.
    void answerNextShowing(const QString &path) { m_nextAnswer = path; }

    // The dialog starts in the current file's folder when that folder exists, else in the
    // documents folder when it exists, else in the home folder; never in the working folder.
    static QString startFolder(const QString &currentFile, const QString &documents,
                               const QString &home);

    // "Pruvels (*.pvl)|*.pvl" -> "Pruvels (*.pvl)": the descriptions, joined by ";;", with the
    // pattern appended in brackets where the description lacks it.
    static QString toNameFilters(const QString &filter);

  private:
    Chooser m_chooser;
    std::optional<QString> m_nextAnswer;
    QString m_fileName;
    QString m_filter;
    int m_filterIndex = 0;
    bool m_cancelError = false;
};

} // namespace pruvel
