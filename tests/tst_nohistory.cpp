// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing is remembered between runs: the platform's file dialog, shown and closed by the
// window, leaves no history in the user's settings. A process of its own, since Qt finds the
// settings folder once per process.
#include "form1.h"
#include "widgets.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class NoHistoryTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // Every file under the temporary home, its settings folder included.
    QStringList filesAtHome() const
    {
        QStringList files;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(m_home.path().size());
        return files;
    }

  private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(".local/share")));
    }

    void fileDialogLeavesNoHistory_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("opening") << false;
        QTest::newRow("saving") << true;
    }
    void fileDialogLeavesNoHistory()
    {
        QFETCH(bool, save);
        pruvel::Form1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Closes the dialog as soon as it shows.
        int shown = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                ++shown;
                dialog->reject();
            }
        });
        closer.start(20);
        if (save) {
            QTest::keyClicks(w.codi, "tutor");
            QTest::mouseClick(w.Command2, Qt::LeftButton);
        } else {
            QTest::mouseClick(w.Command1, Qt::LeftButton);
        }
        QCOMPARE(shown, 1);
        QCOMPARE(filesAtHome(), QStringList());
    }
};

QTEST_MAIN(NoHistoryTest)
#include "tst_nohistory.moc"
