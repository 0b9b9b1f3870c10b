// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "form1.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace pruvel
{

namespace
{

const char *const kHelp =
    "Ús: pruvel [opcions] [fitxer]\n"
    "Pràctica d'escolta i transcripció en català.\n"
    "\n"
    "Opcions:\n"
    "  -h, --help     Mostra aquesta ajuda i surt.\n"
    "  -v, --version  Mostra la versió del programa i surt.\n"
    "\n"
    "Arguments:\n"
    "  fitxer         Pruvel (*.pvl) o paquet (*.pvz) que s'obre en començar, com si\n"
    "                 s'hagués triat amb la fletxa vermella.\n";

const char *const kVersion =
    "pruvel " PRUVEL_VERSION "\n"
    "Llicència GPLv3+: GNU GPL versió 3 o posterior <https://gnu.org/licenses/gpl.html>.\n"
    "Això és programari lliure: sou lliures de modificar-lo i redistribuir-lo.\n"
    "No hi ha CAP GARANTIA, en la mesura que ho permeti la llei.\n";

// Every error ends with a pointer to --help; answerOnTerminal prints it on standard error with
// exit status 1.
CommandLine failure(const QString &what)
{
    CommandLine result;
    result.action = CommandLine::Action::Error;
    result.message =
        QStringLiteral("pruvel: %1\nProveu «pruvel --help» per a més informació.\n").arg(what);
    return result;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    const QCommandLineOption report(QStringLiteral("report-opened"));
    parser.addOptions({help, version, report});

    // Help and version win over any mistake beside them, as in most programs.
    const bool parsed = parser.parse(arguments);
    // parse() still records the options it recognised when it fails, so help and version are
    // looked at before its result: "pruvel --bogus -h" prints the help, not an error.
    CommandLine result;
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        result.message = QString::fromUtf8(kHelp);
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        result.message = QString::fromUtf8(kVersion);
        return result;
    }
    if (!parsed) {
        // A one-letter name is shown with one dash, a longer one with two: "x" gives «-x», "foo"
        // gives «--foo».
        const QStringList unknown = parser.unknownOptionNames();
        // Qt's own error texts are English; the only other mistake is a value after an option.
        return failure(unknown.isEmpty() ? QStringLiteral("les opcions no prenen cap valor")
                                         : QStringLiteral("opció desconeguda: «%1»")
                                               .arg((unknown.first().size() == 1 ? "-" : "--") +
                                                    unknown.first()));
    }
    const QStringList files = parser.positionalArguments();
    // Two or more files are refused outright rather than opening the first.
    if (files.size() > 1)
        return failure(QStringLiteral("només es pot obrir un fitxer alhora"));
    if (!files.isEmpty()) {
        QString path = files.first();
        // An empty argument, as from pruvel "", is refused here rather than turned into a path.
        if (path.isEmpty())
            return failure(QStringLiteral("el nom del fitxer és buit"));
        // A file manager may hand over a URL rather than a path.
        if (path.startsWith(QLatin1String("file://")))
            path = QUrl(path).toLocalFile();
        // The dialog gives full paths: the recordings are then named the same way.
        result.exercise = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    // Read whatever else was given, so it is set also when no file was named.
    result.reportOpened = parser.isSet(report);
    return result;
}

// Each argument is decoded with the local 8-bit encoding; argv[0] is kept, since parseCommandLine
// expects the program's name first.
QStringList argumentList(int argc, char **argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

// Help and Version go to standard output with status 0; Error goes to standard error with status
// 1.
int answerOnTerminal(const CommandLine &commandLine)
{
    const QByteArray text = commandLine.message.toUtf8();
    const bool error = commandLine.action == CommandLine::Action::Error;
    std::fputs(text.constData(), error ? stderr : stdout);
    return error ? 1 : 0;
}

void reportOpenedAndQuit(const Form1 &window)
{
    // A zero-delay timer fires only once the event loop runs; with the window as its context, the
    // call is dropped if the window is destroyed first.
    QTimer::singleShot(0, &window, [&window] {
        const QString report = QStringLiteral("títol: %1\nfrases: %2\nfitxer: %3\n")
                                   .arg(window.titol->text())
                                   .arg(window.state().frases)
                                   .arg(window.CMDialog1.fileName());
        std::fputs(report.toUtf8().constData(), stdout);
        // Flushed before quitting, so the report reaches a pipe or file before the program ends.
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

} // namespace pruvel
