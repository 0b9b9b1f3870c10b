// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultsview.h"

#include "printing.h"
#include "statement.h"
#include "wholefile.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace pruvel
{

namespace
{

// Pupil, date and time, grade, completed and time taken; column 5 onward holds one column per
// sentence.
constexpr int kFixedColumns = 5;

// Rounds to whole seconds and shows minutes:seconds without hours, e.g. 125.4 → 125 → "2:05", and
// 3700 → "61:40".
QString minutesText(double seconds)
{
    const qint64 s = qRound64(seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString gradeText(double grade)
{
    // Three significant digits with the Catalan decimal comma, e.g. 6.666 → "6,67", 7.25 → "7,25",
    // 10 → "10".
    return QLocale(QLocale::Catalan).toString(grade, 'g', 3);
}

// What the reading thread hands to the view.
struct Reading {
    ClassResults results;
    ClassSummary summary;
    QVector<MissedWord> missed;
    // The 1-based numbers of the sentences that get a column, in column order.
    QVector<int> sentences;
};

} // namespace

// The attempts as a table: pupil, date and time, grade, completed, time taken, then the helps
// of each sentence. Qt::UserRole holds what a column sorts by.
class ResultsModel : public QAbstractTableModel
{
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // A full reset: the proxy and the view drop their rows and take the new ones at once.
    void set(const QVector<ResultRow> &rows, const QVector<int> &sentences)
    {
        beginResetModel();
        m_rows = rows;
        m_sentences = sentences;
        endResetModel();
    }
    const ResultRow &row(int i) const { return m_rows[i]; }
    const QVector<int> &sentences() const { return m_sentences; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: no index has children.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : kFixedColumns + int(m_sentences.size());
    }
    // Static, so that the printed table and the column widths use the same labels as the header.
    // Column 5 onward maps through `sentences`, e.g. with {2, 5}, column 6 is "Frase 5".
    static QString header(int column, const QVector<int> &sentences)
    {
        static const char *const names[] = {"Alumne", "Data i hora", "Nota", "Completat", "Temps"};
        if (column < kFixedColumns)
            return QString::fromUtf8(names[column]);
        return QStringLiteral("Frase %1").arg(sentences[column - kFixedColumns]);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        return header(section, m_sentences);
    }
    // Qt::UserRole gives raw values for sorting: the case-folded name, so that case does not split
    // names apart; the QDateTime, because "dd/MM/yyyy" text would not sort by time; and numbers,
    // so that a grade of 10 sorts above 9.
    static QVariant value(const ResultRow &r, int column, const QVector<int> &sentences, int role)
    {
        const bool sorting = role == Qt::UserRole;
        switch (column) {
        case 0:
            return sorting ? QVariant(r.pupil.toCaseFolded()) : QVariant(r.pupil);
        case 1:
            return sorting ? QVariant(r.start)
                           : QVariant(QLocale(QLocale::Catalan)
                                          .toString(r.start.toLocalTime(),
                                                    QStringLiteral("dd/MM/yyyy HH:mm")));
        case 2:
            return sorting ? QVariant(r.grade) : QVariant(gradeText(r.grade));
        case 3:
            return sorting ? QVariant(r.completed)
                           : QVariant(r.completed ? QString::fromUtf8("sí") : QStringLiteral("no"));
        case 4:
            return sorting ? QVariant(r.seconds) : QVariant(minutesText(r.seconds));
        default:
            // Sentence numbers are 1-based, hence the - 1. The help count serves both display and
            // sorting.
            return r.sentences[size_t(sentences[column - kFixedColumns] - 1)].helps();
        }
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Every column from the grade onward is right-aligned, the sentence columns included.
        if (role == Qt::TextAlignmentRole && index.column() >= 2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        // Roles other than display and sorting get nothing.
        if (role != Qt::DisplayRole && role != Qt::UserRole)
            return {};
        return value(m_rows[index.row()], index.column(), m_sentences, role);
    }

  private:
    QVector<ResultRow> m_rows;
    QVector<int> m_sentences;
};

// Qt::Window makes the view a window of its own even when it has a parent.
ResultsView::ResultsView(const QString &folder, const ExerciseLines &lines, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("resultsView"));
    setAccessibleName(QStringLiteral("Resultats de la classe"));
    resize(900, 520);

    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    unreadable = new QLabel(this);
    unreadable->setObjectName(QStringLiteral("unreadable"));
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setAccessibleName(QStringLiteral("Lectura dels resultats"));

    m_model = new ResultsModel(this);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(Qt::UserRole);
    table = new QTableView(this);
    table->setObjectName(QStringLiteral("table"));
    table->setAccessibleName(QStringLiteral("Intents"));
    table->setModel(m_sorted);
    table->setSortingEnabled(true);
    // Unsorted until the teacher picks a column: sorting thousands of rows at each reading
    // would hold the window up.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // Row height comes from the font, not from measuring each row.
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    auto *missedTitle = new QLabel(QString::fromUtf8("Paraules més fallades"), this);
    missedTitle->setObjectName(QStringLiteral("missedTitle"));
    QFont bold = missedTitle->font();
    bold.setBold(true);
    missedTitle->setFont(bold);
    missedWords = new QTableWidget(0, 3, this);
    missedWords->setObjectName(QStringLiteral("missedWords"));
    missedWords->setAccessibleName(QString::fromUtf8("Paraules més fallades"));
    missedWords->setHorizontalHeaderLabels(
        {QStringLiteral("Paraula"), QStringLiteral("Frase"), QStringLiteral("Vegades")});
    missedWords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    missedWords->verticalHeader()->hide();
    const QFontMetrics metrics = missedWords->fontMetrics();
    // The sample word and the "Vegades" header set the widths, plus 24 px of padding each, instead
    // of measuring the contents.
    const int wordWidth = metrics.horizontalAdvance(QStringLiteral("paraulotes")) + 24;
    const int numberWidth = metrics.horizontalAdvance(QStringLiteral("Vegades")) + 24;
    missedWords->setColumnWidth(0, wordWidth);
    missedWords->setColumnWidth(1, numberWidth);
    missedWords->setColumnWidth(2, numberWidth);
    missedWords->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    // A fixed width: the three columns, the frame on both sides and 20 px more. The attempts
    // table, stretched by 1, takes the rest.
    missedWords->setFixedWidth(wordWidth + 2 * numberWidth + 2 * missedWords->frameWidth() + 20);
    missedTitle->setBuddy(missedWords);

    exportButton = new QPushButton(QString::fromUtf8("Exporta…"), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setAccessibleName(QStringLiteral("Exporta els resultats en CSV"));
    printButton = new QPushButton(QString::fromUtf8("Imprimeix…"), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setAccessibleName(QStringLiteral("Imprimeix els resultats"));
    connect(exportButton, &QPushButton::clicked, this, &ResultsView::exportCsv);
    connect(printButton, &QPushButton::clicked, this, &ResultsView::print);

    auto *side = new QVBoxLayout;
    side->addWidget(missedTitle);
    side->addWidget(missedWords);
    auto *middle = new QHBoxLayout;
    middle->addWidget(table, 1);
    middle->addLayout(side);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(unreadable, 1);
    buttons->addWidget(exportButton);
    buttons->addWidget(printButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(progress);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // The default asks with a save dialog; an empty answer means cancel.
    chooseExportFile = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Exporta els resultats"), proposed,
                                            QStringLiteral("CSV (*.csv)"));
    };
    // By default, messages go nowhere until the owner replaces this.
    showMessage = [](const QString &) {};

    m_watcher = new QFileSystemWatcher(this);
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    // Records arrive one by one as pupils finish: read once they have settled.
    m_reloadTimer->setInterval(500);
    // Each change restarts the single-shot timer, so load runs once, 500 ms after the last change
    // of a burst.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_reloadTimer,
            qOverload<>(&QTimer::start));
    connect(m_reloadTimer, &QTimer::timeout, this, &ResultsView::load);
    // setExercise also starts the first reading.
    setExercise(folder, lines);
}

ResultsView::~ResultsView()
{
    // The reading thread calls back into this view, so it is told to stop and is waited for before
    // the members go away.
    if (m_reader) {
        m_cancel->store(true);
        m_reader->wait();
        delete m_reader;
    }
}

void ResultsView::setExercise(const QString &folder, const ExerciseLines &lines)
{
    // The previous exercise's folder is no longer watched.
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    // A reading of the exercise shown before is of no use any more.
    if (m_reader)
        m_cancel->store(true);
    // m_reader is only flagged to cancel, not cleared, so load() below just sets m_reloadPending;
    // the finished handler then starts a reading of this new folder.
    m_folder = folder;
    m_lines = lines;
    // The id is handed to readResultsFolder with the folder.
    m_activityId = activityId(lines);
    // lines[0] is the exercise's title.
    setWindowTitle(QStringLiteral("Resultats: ") + lines[0]);
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    load();
}

bool ResultsView::loading() const
{
    // True while a thread reads or a further reading waits for it.
    return m_reader != nullptr || m_reloadPending;
}

void ResultsView::load()
{
    // Only one reading runs at a time; a request made meanwhile is kept and carried out when the
    // running one finishes.
    if (m_reader) {
        m_reloadPending = true;
        return;
    }
    m_reloadPending = false;
    // A 0..0 range makes a busy bar until the first progress report sets a real range.
    progress->setRange(0, 0);
    progress->show();
    // Each reading gets its own flag. The thread keeps its own shared_ptr, so a later reading that
    // replaces m_cancel leaves this one valid.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    const std::shared_ptr<std::atomic_bool> cancel = m_cancel;
    // The thread works on copies, because setExercise can change these members on the window's
    // thread meanwhile.
    const QString folder = m_folder;
    const QString id = m_activityId;
    m_reader = QThread::create([this, cancel, folder, id] {
        Reading reading;
        reading.results = readResultsFolder(
            folder, id,
            [this](int done, int total) {
                // Progress is reported on the reading thread, so it is posted to the window's
                // thread, where the widgets may be touched.
                QMetaObject::invokeMethod(
                    this,
                    [this, done, total] {
                        progress->setRange(0, total);
                        progress->setValue(done);
                    },
                    Qt::QueuedConnection);
            },
            cancel.get());
        // A cancelled reading posts nothing; the finished handler still runs and starts any
        // pending reading.
        if (cancel->load())
            return;
        // The summary, the missed words and the sentence columns are worked out here too, off the
        // window's thread.
        reading.summary = summarize(reading.results.rows);
        reading.missed = mostMissedWords(reading.results.rows);
        reading.sentences = sentencesOf(reading.results.rows);
        // Delivered on the window's thread, and dropped if the view is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, reading = std::move(reading)]() mutable {
                m_results = std::move(reading.results);
                // With no sort column picked, the rows keep the order in which they were read.
                m_model->set(m_results.rows, reading.sentences);
                // Set widths: measuring the contents of thousands of rows would hold the
                // window up.
                const QFontMetrics metrics = table->fontMetrics();
                // Column 0 is sized for a sample name, column 1 for the date pattern, and the
                // others for their header text, each plus 24 px.
                for (int c = 0; c < m_model->columnCount(); ++c) {
                    const QString widest = c == 0   ? QStringLiteral("Nom Cognom")
                                           : c == 1 ? QStringLiteral("00/00/0000 00:00")
                                                    : ResultsModel::header(c, reading.sentences);
                    table->setColumnWidth(c, metrics.horizontalAdvance(widest) + 24);
                }
                missedWords->setRowCount(int(reading.missed.size()));
                for (int i = 0; i < reading.missed.size(); ++i) {
                    const MissedWord &w = reading.missed[i];
                    missedWords->setItem(i, 0, new QTableWidgetItem(w.word));
                    auto *sentence = new QTableWidgetItem(QString::number(w.sentence));
                    // lines[0] is the title, so sentence n's text is lines[n].
                    sentence->setToolTip(m_lines[size_t(w.sentence)]);
                    missedWords->setItem(i, 1, sentence);
                    missedWords->setItem(i, 2, new QTableWidgetItem(QString::number(w.count)));
                }
                unreadable->setText(unreadableText(m_results.unreadable));
                m_summary = reading.summary;
                // summaryText reads m_summary, so it is set first.
                summary->setText(summaryText());
            },
            Qt::QueuedConnection);
    });
    m_reader->setObjectName(QStringLiteral("pruvel-results"));
    // Runs on the window's thread after the results lambda, which was posted before the thread
    // ended, so loaded follows their display. deleteLater, because the finished signal comes from
    // this thread object.
    connect(m_reader, &QThread::finished, this, [this] {
        m_reader->deleteLater();
        m_reader = nullptr;
        progress->hide();
        if (m_reloadPending)
            load();
        else
            emit loaded();
    });
    // A low priority keeps the reading from competing with the window.
    m_reader->start(QThread::LowPriority);
}

QString ResultsView::summaryText() const
{
    const ClassSummary &s = m_summary;
    QString text = QStringLiteral("%1 — Intents: %2 · Alumnes: %3 · Nota mediana: %4")
                       .arg(m_lines[0].toHtmlEscaped())
                       .arg(s.attempts)
                       .arg(s.pupils)
                       .arg(s.attempts ? gradeText(s.medianGrade) : QStringLiteral("–"));
    // Each costly sentence reads like "3 (12 ajudes)".
    if (!s.costliest.isEmpty()) {
        QStringList costs;
        for (const SentenceCost &c : s.costliest)
            costs << QStringLiteral("%1 (%2 ajudes)").arg(c.sentence).arg(c.helps);
        text +=
            QString::fromUtf8(" · Frases que han costat més: ") + costs.join(QStringLiteral(", "));
    }
    return text;
}

QString ResultsView::tableHtml() const
{
    QString html =
        QStringLiteral("<h2>%1</h2><p>%2</p><p>%3</p>"
                       "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>")
            .arg(m_lines[0].toHtmlEscaped(),
                 QLocale(QLocale::Catalan).toString(QDate::currentDate(), QLocale::LongFormat),
                 summaryText().toHtmlEscaped());
    // The header labels come from ResultsModel::header and are not escaped.
    const QVector<int> &sentences = m_model->sentences();
    for (int c = 0; c < m_model->columnCount(); ++c)
        html += QStringLiteral("<th>%1</th>").arg(ResultsModel::header(c, sentences));
    html += QStringLiteral("</tr>");
    // The rows go in the proxy's order, so the printout follows the sorting on screen.
    for (int r = 0; r < m_sorted->rowCount(); ++r) {
        // Rows are taken from the source model, through the proxy's mapping.
        const int source = m_sorted->mapToSource(m_sorted->index(r, 0)).row();
        html += QStringLiteral("<tr>");
        for (int c = 0; c < m_model->columnCount(); ++c)
            html +=
                QStringLiteral("<td>%1</td>")
                    .arg(ResultsModel::value(m_model->row(source), c, sentences, Qt::DisplayRole)
                             .toString()
                             .toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

void ResultsView::exportCsv()
{
    // Proposes "<name of the results folder's parent> - resultats.csv" in Documents, e.g. a folder
    // "…/Exercici/resultats" gives "Exercici - resultats.csv".
    const QString proposed =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(
                QStringLiteral("%1 - resultats.csv").arg(QFileInfo(m_folder).dir().dirName()));
    const QString path = chooseExportFile(proposed);
    if (path.isEmpty())
        return;
    // The table's rows in the order it shows them.
    QVector<ResultRow> rows;
    for (int r = 0; r < m_sorted->rowCount(); ++r)
        rows << m_model->row(m_sorted->mapToSource(m_sorted->index(r, 0)).row());
    // The CSV gets the same sentence columns as the table.
    const Outcome saved = saveWholeFile(path, resultsCsv(rows, m_model->sentences()));
    if (!saved.ok())
        showMessage(QStringLiteral("No s'han pogut exportar els resultats: ") + saved.reason());
}

void ResultsView::print()
{
    // Printed and Cancelled say nothing; only a missing print module is reported.
    if (printHtml(tableHtml(), QStringLiteral("Resultats: ") + m_lines[0],
                  QStringLiteral("Imprimeix els resultats"), this,
                  preparePrinter) == PrintOutcome::Unavailable) {
        showMessage(QStringLiteral("No s'han pogut imprimir els resultats: ") +
                    printingMissingReason());
    }
}

} // namespace pruvel
