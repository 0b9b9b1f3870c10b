// Writes PNG pictures of the window in its main states, for the README and for looking at
// the window by eye: pruvel-screenshots OUTPUT_FOLDER
#include "form1.h"
#include "mmcontrol.h"
#include "widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

void save(QWidget &w, const QDir &out, const QString &name)
{
    QTest::qWait(300);
    w.grab().save(out.filePath(name + ".png"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QDir().mkpath(out.path());
    QTemporaryDir work;
    const QString exercise = work.filePath("animals.pvl");
    {
        QFile f(exercise);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray("Els animals de la granja\r\n"
                           "El gat dorm al sol.\r\n"
                           "La vaca menja herba.\r\n"
                           "\xc0 la granja hi ha tres porcs.\r\n"
                           "El gall canta al mat\xed.\r\n"
                           "L'\xe0nec neda a la bassa.\r\n"
                           "\r\n\r\n\r\n\r\n\r\n"));
    }

    pruvel::Form1 w;
    w.CMDialog1.setChooser([&](const pruvel::FileDialog::Request &) { return exercise; });
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowExposed(&w) || !QTest::qWaitForWindowActive(&w))
        return 1;
    save(w, out, "window");

    QTest::mouseClick(w.Command1, Qt::LeftButton);
    QTest::keyClicks(w.Text[0], "El gat dorm al sol.");
    QTest::keyClicks(w.Text[1], "La vaca menja");
    QTest::mouseClick(w.wavButtons[2], Qt::LeftButton);
    QTest::mouseClick(w.wavButtons[2], Qt::LeftButton);
    save(w, out, "exercise");

    // A word check: a capital, an accent and the full stop are wrong or missing.
    w.lent->setChecked(true);
    QTest::keyClick(w.Text[3], Qt::Key_F6);
    w.Text[3]->setFocus();
    w.Text[3]->setText(QString::fromUtf8("el gall canta al mati"));
    QTest::keyClick(w.Text[3], Qt::Key_Return);
    save(w, out, "wordcheck");

    QTest::keyClicks(w.Text[1], " herba.");
    w.Text[2]->setText(QString::fromUtf8("À la granja hi ha tres porcs."));
    QTest::keyClicks(w.Text[3], "El gall canta al mat");
    w.Text[3]->setText(QString::fromUtf8("El gall canta al matí."));
    w.Text[4]->setText(QString::fromUtf8("L'ànec neda a la bassa."));
    save(w, out, "feedback");

    QTest::mouseClick(w.Command6, Qt::LeftButton);
    save(w, out, "fulltext");

    QTest::mouseClick(w.Command1, Qt::LeftButton);
    QTest::keyClicks(w.codi, "tutor");
    w.titol->setText("Els ocells");
    QTest::keyClicks(w.Text[0], "La cigonya fa el niu al campanar.");
    QTest::keyClicks(w.Text[1], "El pit-roig canta a l'hivern.");
    QTest::mouseClick(w.wavButtons[1], Qt::LeftButton);
    save(w, out, "teacher");
    return 0;
}
