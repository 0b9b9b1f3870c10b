// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classresults.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QFileSystemWatcher;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTableWidget;
class QThread;
class QTimer;

namespace pruvel
{

class ResultsModel;

// The class's results for one exercise: a row per attempt, sortable by any column, the
// class's summary and the words that word checks marked most often. The records are read off
// the window's thread, and read again when new ones arrive.
class ResultsView : public QWidget
{
    Q_OBJECT
  public:
    // The results of the exercise whose eleven lines are `lines`, in `folder`.
    ResultsView(const QString &folder, const ExerciseLines &lines, QWidget *parent = nullptr);
    ~ResultsView() override;

    // Shows the results of another exercise.
    void setExercise(const QString &folder, const ExerciseLines &lines);
    bool loading() const;

    // Where "Exporta…" writes, given a proposed file name; empty cancels. Tests replace it.
    std::function<QString(const QString &proposed)> chooseExportFile;
    // Readies the printer for "Imprimeix…"; false cancels. Empty, the print dialog asks. Tests
    // set it to print to a PDF file.
    std::function<bool(QPrinter &printer)> preparePrinter;
    // How the view tells the teacher that something went wrong; tests replace it.
    std::function<void(const QString &)> showMessage;

    // What the view shows, for the tests.
    const ClassResults &results() const { return m_results; }
    QString summaryText() const;

    void exportCsv();
    void print();

    QTableView *table = nullptr;
    QTableWidget *missedWords = nullptr;
    QLabel *summary = nullptr;
    QLabel *unreadable = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *printButton = nullptr;

  signals:
    // A reading of the folder has been shown.
    void loaded();

  private:
    void load();
    QString tableHtml() const;

    QString m_folder;
    ExerciseLines m_lines;
    QString m_activityId;
    ClassResults m_results;
    ClassSummary m_summary;
    ResultsModel *m_model = nullptr;
    QSortFilterProxyModel *m_sorted = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_reloadTimer = nullptr;
    QThread *m_reader = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancel;
    bool m_reloadPending = false;
};

} // namespace pruvel
