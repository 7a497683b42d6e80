/*
 * Reads the options, then creates the QApplication, the PluginHost and the console in that order,
 * and returns the event loop's status, which PluginHost::finishWith() sets.
 */
#include "exitstatus.h"
#include "hostconsole.h"
#include "hostoptions.h"
#include "pluginhost.h"

#include <QApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    HostOptions options;
    switch (options.parse(arguments)) {
    case HostOptions::Result::Help:
        std::fputs(qPrintable(HostOptions::usage()), stderr);
        return ExitOk;
    case HostOptions::Result::Error:
        std::fprintf(stderr, "stbhost: %s\n%s", qPrintable(options.errorText()), qPrintable(HostOptions::usage()));
        return ExitUsage;
    case HostOptions::Result::Run:
        break;
    }

    PluginHost::choosePlatform();
    // Our options are not Qt's: QApplication sees the program name only.
    int qtArgc = 1;
    // QApplication keeps a reference to qtArgc, so that variable must live as long as app.
    QApplication app(qtArgc, argv);
    app.setQuitOnLastWindowClosed(false); // only exit() or --quit-after end the run

    PluginHost host(options);
    const int status = host.start();
    if (status != ExitOk)
        return status;
    // Created after start(), which makes the runner that typed commands are queued on; command()
    // drops a line while there is none.
    const HostConsole console(STDIN_FILENO);
    QObject::connect(&console, &HostConsole::lineRead, &host, &PluginHost::command);
    return app.exec();
}
