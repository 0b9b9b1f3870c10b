// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace pruvel
{

class Form1;

// What the program was asked for on its command line: pruvel [--help | --version | FILE].
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // Absolute path of the exercise to open at start-up; empty to start as usual.
    QString exercise;
    // What the terminal is told for Help, Version and Error.
    QString message;
    // Hidden, for the package check: once the window runs, print what it opened and quit.
    bool reportOpened = false;
};

// `arguments` starts with the program's name, as QCoreApplication::arguments() does.
CommandLine parseCommandLine(const QStringList &arguments);

QStringList argumentList(int argc, char **argv);

// Prints the help, the version or the error and gives the exit status.
int answerOnTerminal(const CommandLine &commandLine);

// Once the event loop runs: prints the title, the sentence count and the file of the open
// exercise (the package, for one) on standard output and ends the program.
void reportOpenedAndQuit(const Form1 &window);

} // namespace pruvel
