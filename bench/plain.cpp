// SPDX-License-Identifier: GPL-3.0-or-later
// The second yardstick for the start-up benchmarks: a window of the program's size holding as
// many widgets of the same kinds as the program's window, in the same fonts, but plain ones:
// no sound, no SVG pictures, no icon. What the program costs beyond it is its own.
#include "windowbench.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

QFont font(const char *family, qreal points, bool bold)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QWidget *makeWindow()
{
    auto *w = new QWidget;
    w->resize(801, 601);
    int slot = 0;
    auto place = [&](QWidget *child, const QFont *f = nullptr) {
        child->setGeometry(10 + (slot % 6) * 130, 10 + (slot / 6) * 60, 120, 40);
        if (f)
            child->setFont(*f);
        ++slot;
    };
    const QFont answer = font("Liberation Sans", 12, true);
    for (int i = 0; i < 5; ++i) // the pictures
        place(new QFrame(w));
    for (int i = 0; i < 12; ++i) // title, code and the ten answer boxes
        place(new QLineEdit(w), &answer);
    for (int i = 0; i < 10; ++i) // the listen buttons
        place(new QPushButton(QStringLiteral("%1").arg(i + 1), w));
    for (const char *caption : {"Fem pruvel", "Fem pruvel", "La teva nota es: 10", " ", ""})
        place(new QLabel(QString::fromUtf8(caption), w));
    const QFont title = font("Comic Neue", 24, true);
    w->findChildren<QLabel *>().at(0)->setFont(title);
    w->findChildren<QLabel *>().at(1)->setFont(title);
    const QFont comic = font("Comic Neue", 12, false);
    w->findChildren<QLabel *>().at(2)->setFont(comic);
    w->findChildren<QLabel *>().at(3)->setFont(answer);
    place(new QLabel(w), &answer); // the full text
    const QFont mark = font("DejaVu Sans", 9, true);
    const QFont ok = font("Liberation Sans", 8.25, true);
    place(new QPushButton(QStringLiteral("h"), w), &mark);
    place(new QPushButton(QStringLiteral("oK"), w), &ok);
    place(new QPushButton(QStringLiteral("www"), w), &answer);
    place(new QPushButton(QStringLiteral("x"), w), &comic);
    place(new QPushButton(w)); // the two picture buttons
    place(new QPushButton(w));
    auto *transport = new QWidget(w); // the multimedia control and its nine buttons
    place(transport);
    for (int i = 0; i < 9; ++i)
        (new QPushButton(transport))->setGeometry(i * 13, 0, 13, 40);
    return w;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return bench::run(app, makeWindow);
}
