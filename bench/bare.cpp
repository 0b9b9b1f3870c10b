// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the window benchmarks: an empty Qt Widgets window of the program's size.
#include "windowbench.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return bench::run(app, [] {
        auto *w = new QWidget;
        w->resize(801, 601);
        return w;
    });
}
