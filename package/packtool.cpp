// SPDX-License-Identifier: GPL-3.0-or-later
// pruvel-pack PACKAGE.pvz EXERCISE.pvl: writes the exercise and its recordings present beside
// it into a package, as the teacher's save does.
#include "package.h"

#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PACKAGE.pvz EXERCISE.pvl\n", argv[0]);
        return 2;
    }
    const pruvel::Outcome written =
        pruvel::writePackage(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (!written.ok()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], written.reason().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
