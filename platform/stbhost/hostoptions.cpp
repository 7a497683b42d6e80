/*
 * Turns the program's arguments into the fields that PluginHost later reads, and refuses bad
 * values before any Qt application object or plug-in exists. parse() declares the options, lets
 * QCommandLineParser split the arguments, then checks in turn help, empty values, addresses, media
 * mode, delay and the one directory. The first failing check stores its message for errorText()
 * and returns Error. Some fields may already be filled by then, so they count only after Run. For
 * the string options, an empty field means the option was not given.
 */
#include "hostoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHostAddress>
#include <QRegularExpression>

namespace {
// Written by hand, since the options below carry no descriptions for Qt to print. A new option has
// to be added here, to the addOptions() list and, if it takes a value, to the empty-value loop.
// usage() decodes the text as Latin-1, so a UTF-8 character outside ASCII would come out garbled.
const char usageText[] = "Usage: stbhost [--root DIR] [--device FILE] [--journal FILE] [--plugin FILE]\n"
                         "               [--screenshot FILE] [--quit-after MS] [--script FILE]\n"
                         "               [--inspect [ADDRESS:]PORT] [--webdriver [ADDRESS:]PORT]\n"
                         "               [--media real|clock] PLUGIN_DIR\n"
                         "\n"
                         "Runs the browser plug-in on the emulated box, as the box's host GUI does.\n"
                         "\n"
                         "  --root DIR         the box's file system root; shell commands go to the\n"
                         "                     call journal instead of being run\n"
                         "  --device FILE      device file (JSON) of the emulated device\n"
                         "  --journal FILE     write every call into the device library to FILE\n"
                         "  --plugin FILE      the plug-in library (default: libkorvelstbbrowser.so\n"
                         "                     beside stbhost)\n"
                         "  --screenshot FILE  PNG of the root widget, taken just before it is deleted\n"
                         "  --quit-after MS    delete the plug-in and quit after MS milliseconds\n"
                         "  --script FILE      run the commands of FILE (one per line, # comments) once\n"
                         "                     the plug-in is shown, as if typed\n"
                         "  --inspect [ADDRESS:]PORT\n"
                         "                     the engine's remote inspector on PORT of ADDRESS (default\n"
                         "                     127.0.0.1); open http://ADDRESS:PORT/ in a desktop browser\n"
                         "  --webdriver [ADDRESS:]PORT\n"
                         "                     a W3C WebDriver remote end on PORT of ADDRESS (default\n"
                         "                     127.0.0.1), for Selenium and other WebDriver clients\n"
                         "  --media real|clock players decode their sources through GStreamer and show\n"
                         "                     the picture under the page, or play on the box's clock\n"
                         "                     (default: the device file's \"media\", else clock)\n"
                         "  -h, --help         show this text\n"
                         "  PLUGIN_DIR         the directory handed to the plug-in (setFullPath)\n"
                         "\n"
                         "While it runs, commands on standard input drive the emulated box (type help).\n"
                         "\n"
                         "Exit status: 0 after the plug-in's exit() or --quit-after, or the STATUS of a\n"
                         "script's quit; 1 a wait of the script ran out (or another of its commands\n"
                         "failed); 2 the plug-in cannot be loaded or does not answer the interface; 64 bad\n"
                         "arguments; 65 the device file is refused, or a line of the script does not\n"
                         "parse; 66 the script cannot be read; 73 the journal or a screenshot cannot be\n"
                         "written.\n";
} // namespace

QString HostOptions::usage()
{
    return QString::fromLatin1(usageText);
}

// Meant for a fresh object: inspect, webDriver and quitAfterMs are written only if their option is
// set, so values from an earlier call would survive a second one.
HostOptions::Result HostOptions::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // The value name (DIR) is what makes an option take a value; --help has none and so is a plain
    // flag. The empty QString is the unused description.
    const QCommandLineOption rootOption(QStringLiteral("root"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption deviceOption(QStringLiteral("device"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption journalOption(QStringLiteral("journal"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption pluginOption(QStringLiteral("plugin"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption quitAfterOption(QStringLiteral("quit-after"), QString(), QStringLiteral("MS"));
    const QCommandLineOption scriptOption(QStringLiteral("script"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption inspectOption(QStringLiteral("inspect"), QString(), QStringLiteral("[ADDRESS:]PORT"));
    const QCommandLineOption webDriverOption(QStringLiteral("webdriver"), QString(), QStringLiteral("[ADDRESS:]PORT"));
    const QCommandLineOption mediaOption(QStringLiteral("media"), QString(), QStringLiteral("real|clock"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({rootOption, deviceOption, journalOption, pluginOption, screenshotOption, quitAfterOption,
                       scriptOption, inspectOption, webDriverOption, mediaOption, helpOption});

    // parse() only reports a failure, such as an unknown option or a missing value, whereas
    // process() would print the message and end the program itself.
    if (!parser.parse(arguments)) {
        error_ = parser.errorText();
        return Result::Error;
    }
    // Asked before the values and PLUGIN_DIR are checked, so "stbhost --help" alone succeeds; an
    // unknown option beside it still ends in the error above.
    if (parser.isSet(helpOption))
        return Result::Help;

    for (const QCommandLineOption* option :
         {&rootOption, &deviceOption, &journalOption, &pluginOption, &screenshotOption, &quitAfterOption, &scriptOption,
          &inspectOption, &webDriverOption, &mediaOption}) {
        // Qt accepts "--root=" and gives an empty value. As an empty field means "not given",
        // letting it through would quietly run the plug-in against the box's real paths. Of a
        // repeated option, value() gives the last one.
        if (parser.isSet(*option) && parser.value(*option).isEmpty()) {
            error_ = QStringLiteral("Empty value for option '%1'.").arg(option->names().constFirst());
            return Result::Error;
        }
    }
    root = parser.value(rootOption);
    deviceFile = parser.value(deviceOption);
    journalFile = parser.value(journalOption);
    pluginFile = parser.value(pluginOption);
    screenshotFile = parser.value(screenshotOption);
    scriptFile = parser.value(scriptOption);

    // "PORT", "ADDRESS:PORT" or "[IPV6]:PORT"; the plug-in reads them the same way.
    for (const auto& [option, value] : {std::pair{&inspectOption, &inspect}, {&webDriverOption, &webDriver}}) {
        if (!parser.isSet(*option))
            continue;
        *value = parser.value(*option);
        static const QRegularExpression form(QStringLiteral("^(?:\\[([^\\]]+)\\]:|([^:\\[\\]]+):)?([0-9]{1,5})$"));
        const QRegularExpressionMatch m = form.match(*value);
        const QString address = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        const uint port = m.captured(3).toUInt();
        // Without a match the captures are empty and the port is 0, so reading them beforehand
        // does no harm. Five digits reach 99999, hence the upper bound: 70000 fits the pattern but
        // is refused. QHostAddress parses addresses and looks up no names, so "localhost:9222" is
        // refused too.
        if (!m.hasMatch() || port == 0 || port > 65535 || (!address.isEmpty() && QHostAddress(address).isNull())) {
            error_ = QStringLiteral("--%1 needs [ADDRESS:]PORT (a port 1 to 65535, an IP address), not '%2'.")
                         .arg(option->names().constFirst(), *value);
            return Result::Error;
        }
    }

    media = parser.value(mediaOption);
    // Empty can only mean absent here, as an empty value was refused above. The match is exact, so
    // "Real" fails; PluginHost::setUpDevice() takes whatever is not "real" for clock and relies on
    // this check.
    if (!media.isEmpty() && media != QLatin1String("real") && media != QLatin1String("clock")) {
        error_ = QStringLiteral("--media needs real or clock, not '%1'.").arg(media);
        return Result::Error;
    }

    // The guard keeps the default of -1 when the option is absent; converting the empty value
    // would give 0, and PluginHost would quit as soon as the event loop runs.
    if (parser.isSet(quitAfterOption)) {
        bool ok = false;
        quitAfterMs = parser.value(quitAfterOption).toInt(&ok);
        // 0 is accepted; "5s" and numbers beyond the int range leave ok false.
        if (!ok || quitAfterMs < 0) {
            error_ = QStringLiteral("--quit-after needs a number of milliseconds, not '%1'.")
                         .arg(parser.value(quitAfterOption));
            return Result::Error;
        }
    }

    const QStringList positional = parser.positionalArguments();
    // An empty argument (a quoted shell variable that is unset, say) counts as one positional but
    // names no directory; it gets the second message, as two directories do.
    if (positional.size() != 1 || positional.constFirst().isEmpty()) {
        error_ = positional.isEmpty() ? QStringLiteral("Missing PLUGIN_DIR.")
                                      : QStringLiteral("Exactly one PLUGIN_DIR expected.");
        return Result::Error;
    }
    pluginDir = positional.constFirst();
    return Result::Run;
}
