// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Help, version and mistakes are answered on the terminal, with no window system needed.
    const pruvel::CommandLine commandLine =
        pruvel::parseCommandLine(pruvel::argumentList(argc, argv));
    if (commandLine.action != pruvel::CommandLine::Action::Run)
        return pruvel::answerOnTerminal(commandLine);

    QApplication app(argc, argv);
    QApplication::setApplicationName("Pruvel");
    QApplication::setDesktopFileName("cat.pruvel.Pruvel");
    pruvel::useCatalanQtTexts(app);
    pruvel::Form1 window;
    window.show();
    if (!commandLine.exercise.isEmpty())
        window.openAtStart(commandLine.exercise);
    if (commandLine.reportOpened)
        pruvel::reportOpenedAndQuit(window);
    return app.exec();
}
