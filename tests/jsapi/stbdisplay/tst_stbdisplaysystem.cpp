// StbDisplay through the page: device information, the log file, standard output and
// the system actions.

#include "common/other/jsapitracer.h"
#include "displaytestpage.h"
#include "messagecapture.h"
#include "shellrecorder.h"
#include "stdoutcapture.h"

#include "jsapi/displayshared.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QWebSettings>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using KorvelJS::StbDisplay;

namespace {

// The path as the page's device knows it. readFile() and writeFile() take it as it stands, while
// direct QFile, QFileInfo and QDir calls need host() around it to reach the file on disk.
const QString kLog = QStringLiteral("/tmp/jsbrowser.log");

// A log line as written: the time, then the message's bytes.
QRegularExpression logLine(const QByteArray& message)
{
    // Each byte becomes one Latin-1 character, so UTF-8 messages are compared byte for byte. The
    // escaping keeps text such as "[0m" or a backslash from acting as pattern syntax. No separator
    // stands between time and message: "hello" is logged as "12:34:56hello" and a newline.
    return QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d")
                              + QRegularExpression::escape(QString::fromLatin1(message)) + QStringLiteral("\n$"));
}

// Checks the whole content, one line for each message in order, so a missing, additional or
// unfinished line fails the match. An empty content matches an empty list.
bool matchesLines(const QByteArray& content, const QList<QByteArray>& messages)
{
    // Splitting "a\nb\n" gives "a", "b" and an empty last part. That is why one part more than the
    // messages is expected, and why a last part with text in it means a line without its newline.
    const QList<QByteArray> lines = content.split('\n');
    if (lines.size() != messages.size() + 1 || !lines.last().isEmpty())
        return false;
    for (int i = 0; i < messages.size(); ++i) {
        // The split removed the newline that the pattern asks for, so it is put back here.
        if (!logLine(messages[i]).match(QString::fromLatin1(lines[i] + '\n')).hasMatch())
            return false;
    }
    return true;
}

} // namespace

// Each test drives StbDisplay by evaluating script in a fresh page, then checks the effect outside
// it: the emulated library's journal, the log file, standard output, the recorded shell commands
// or a signal. Most calls are expected to return 0 to the script even when the work behind them
// fails, so the return value alone proves little.
class StbDisplaySystemTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this one once, before the first test; init() and cleanup() run around each data
    // row, so no row sees the page of the row before.
    void initTestCase();
    void init();
    void cleanup();

    // QtTest pairs a test with its table by name: the function ending in _data fills the rows and
    // the other runs once for each. Renaming one without the other leaves the test without its
    // data.
    void deviceTexts_data();
    void deviceTexts();
    void networkProperties();
    void propertiesAreReadOnly();
    void membersTraceTheirCalls_data();
    void membersTraceTheirCalls();

    void logLineFormat_data();
    void logLineFormat();
    void logSizeLimit_data();
    void logSizeLimit();
    void previousRunsLogIsKeptOnce();
    void logOfThisRunStaysForAnotherHandle();
    void longMessagesAreCut_data();
    void longMessagesAreCut();
    void logLinkIsRefused_data();
    void logLinkIsRefused();
    void logHandlesDoNotOverwriteEachOther();
    void logWithoutFile();
    void debugWritesStandardOutput_data();
    void debugWritesStandardOutput();

    void rebootGoesThroughTheShell_data();
    void rebootGoesThroughTheShell();
    void exitToMenuEmits_data();
    void exitToMenuEmits();
    void upgradeFirmware_data();
    void upgradeFirmware();
    void keyEventPeriodGoesOnUnchanged_data();
    void keyEventPeriodGoesOnUnchanged();
    void html5LocalStorage();

private:
    // Lives for one data row. Tests that restart the display object keep this page and call
    // publish() so that the script reaches the new object.
    std::unique_ptr<DisplayTestPage> page_;
};

void StbDisplaySystemTest::initTestCase()
{
    // No test may ever run the machine's own reboot.
    Common::BoxSystem::setShellHandler(ShellRecorder::record);
}

void StbDisplaySystemTest::init()
{
    // The new page is built before reset() would delete an old one. cleanup() has already dropped
    // the last page, so two pages never exist side by side.
    page_.reset(new DisplayTestPage);
    QVERIFY(page_->isValid());
    // Cleared after the page is up, so that the journals compared in the tests hold no library
    // call from setting it up.
    kvlemu::clearJournal();
    ShellRecorder::reset();
}

void StbDisplaySystemTest::cleanup()
{
    page_.reset();
}

void StbDisplaySystemTest::deviceTexts_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QByteArray>("leftOnFailure"); // what a failed query leaves; null: null
    QTest::newRow("device texts") << QByteArray("MB420") << QByteArray("2.4.1") << QByteArray("SN00001234")
                                  << R"(["MB420","2.4.1","SN00001234"])" << QByteArray();
    QTest::newRow("queries fail") << QByteArray() << QByteArray() << QByteArray()
                                  << R"(["????","unknown","SN????????"])" << QByteArray();
    // An allocation for the model, to release (the leak checker reports it otherwise);
    // the library's own memory for the others: freeing that would bring the plug-in down.
    QTest::newRow("queries fail, the library leaves a text")
        << QByteArray() << QByteArray() << QByteArray() << R"(["????","unknown","SN????????"])" << QByteArray("static");
    // Bytes are not decoded as UTF-8: c3 a9 arrives as two characters, U+00C3 and U+00A9, and ff
    // as U+00FF. The firmware text here is empty but not null, so the query succeeds and the page
    // gets an empty string rather than "unknown".
    QTest::newRow("8-bit bytes, one character each") << QByteArray("MB\xc3\xa9") << QByteArray("") << QByteArray("\xff")
                                                     << "[\"MB\u00c3\u00a9\",\"\",\"\u00ff\"]" << QByteArray();
}

// Reads the three texts in one script and compares both the values and the library calls behind
// them. A null column makes that query fail; the page then gets the fixed replacement text for it.
void StbDisplaySystemTest::deviceTexts()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, firmware);
    QFETCH(QByteArray, serial);
    QFETCH(QString, result);
    QFETCH(QByteArray, leftOnFailure);
    kvlemu::setTextLeftOnFailure(leftOnFailure.isNull() ? nullptr : leftOnFailure.constData());
    kvlemu::setDeviceTexts(model.isNull() ? nullptr : model.constData(),
                           firmware.isNull() ? nullptr : firmware.constData(),
                           serial.isNull() ? nullptr : serial.constData());
    kvlemu::clearJournal();
    QCOMPARE(page_->js(QStringLiteral("[StbDisplay.DeviceModel, StbDisplay.FirmwareVersion, StbDisplay.SerialNumber]")),
             result);
    // One outcome serves for all three queries because a row has either all its texts or none. A
    // row with a single null text would need an outcome of its own for each query.
    const QString outcome = model.isNull() ? QStringLiteral("-1") : QStringLiteral("0");
    QCOMPARE(DisplayTestPage::journal(),
             (QStringList{"KVL_GetDeviceModel(&) = " + outcome, "KVL_GetFirmwareVersion(&) = " + outcome,
                          "KVL_GetDeviceSerialNumber(&) = " + outcome}));
    // Nothing is cached: every read asks again.
    page_->js(QStringLiteral("StbDisplay.DeviceModel"));
    // Three calls from the first script and one from the second: the journal is not cleared in
    // between.
    QCOMPARE(DisplayTestPage::journal().size(), 4);
}

void StbDisplaySystemTest::networkProperties()
{
    // The expected values come from the machine that runs the test. Without an eth0, or with one
    // that has no address, the page must give empty strings, so the test also passes on such a
    // machine.
    const QNetworkInterface eth = QNetworkInterface::interfaceFromName(QStringLiteral("eth0"));
    const QString mac = eth.isValid() ? eth.hardwareAddress().toLower() : QString();
    const QString ip = eth.addressEntries().isEmpty() ? QString() : eth.addressEntries().first().ip().toString();
    QCOMPARE(page_->js(QStringLiteral("[StbDisplay.APIVersion, StbDisplay.EthernetHardwareAddress,"
                                      " StbDisplay.IpAddress]")),
             QStringLiteral(R"(["v1.2","%1","%2"])").arg(mac, ip));
    QCOMPARE(mac, mac.toLower());
}

void StbDisplaySystemTest::propertiesAreReadOnly()
{
    kvlemu::setDeviceTexts("MB420", "1", "2");
    // The comma expression runs both assignments and gives the array as its result. The
    // assignments must neither throw nor change what is read afterwards.
    QCOMPARE(page_->js(QStringLiteral("(StbDisplay.APIVersion = 'x', StbDisplay.DeviceModel = 'y',"
                                      " [StbDisplay.APIVersion, StbDisplay.DeviceModel])")),
             QStringLiteral(R"(["v1.2","MB420"])"));
}

void StbDisplaySystemTest::membersTraceTheirCalls_data()
{
    // A property read is traced by its bare name, a call with its arguments in parentheses. The
    // "%1" in the Log row must come out as it went in, which fails if the message is used as a
    // format for later arguments.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("trace");
    const char* properties[] = {"APIVersion",  "EthernetHardwareAddress", "IpAddress",
                                "DeviceModel", "FirmwareVersion",         "SerialNumber"};
    for (const char* property : properties)
        QTest::newRow(property) << QStringLiteral("StbDisplay.") + property << QStringLiteral("StbDisplay.") + property;
    QTest::newRow("Log") << "StbDisplay.Log('a %1 b')"
                         << "StbDisplay.Log(a %1 b)";
    QTest::newRow("Debug") << "StbDisplay.Debug('x')"
                           << "StbDisplay.Debug(x)";
    QTest::newRow("Reboot") << "StbDisplay.Reboot()"
                            << "StbDisplay.Reboot()";
    QTest::newRow("ExitToMenu") << "StbDisplay.ExitToMenu()"
                                << "StbDisplay.ExitToMenu()";
    QTest::newRow("UpgradeFirmware") << "StbDisplay.UpgradeFirmware('http://fw/1.img')"
                                     << "StbDisplay.UpgradeFirmware(http://fw/1.img)";
    QTest::newRow("SetKeyEventPeriod") << "StbDisplay.SetKeyEventPeriod(-40)"
                                       << "StbDisplay.SetKeyEventPeriod(-40)";
}

void StbDisplaySystemTest::membersTraceTheirCalls()
{
    QFETCH(QString, expression);
    QFETCH(QString, trace);
    JsApiTracer::setEnabled(true);
    // The expectation has to be in place before the script runs, since the trace is written during
    // the call.
    DisplayTestPage::expectTrace(trace);
    // Catches what the Debug row prints, so that it does not mix with the test's own output.
    StdoutCapture out(page_->host(QStringLiteral("/stdout")));
    QVERIFY(!page_->js(expression).startsWith(TestPage::thrown));
}

void StbDisplaySystemTest::logLineFormat_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << "hello" << QByteArray("hello");
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("UTF-8") << "\u043f\u0440\u0438\u0432\u0435\u0442 \u00e9"
                           << QByteArray("\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xc3\xa9");
    QTest::newRow("placeholder text") << "%1 of %2" << QByteArray("%1 of %2");
    // The message is a JavaScript literal: its escapes are the page's control characters.
    QTest::newRow("a line feed starts no line of its own") << "a\\n12:00:00 FAKE" << QByteArray("a\\n12:00:00 FAKE");
    QTest::newRow("carriage return") << "a\\r\\nb" << QByteArray("a\\r\\nb");
    QTest::newRow("other C0 characters and DEL")
        << "\\x00\\x01\\x1b[0m\\x1f\\x7f" << QByteArray("\\x00\\x01\\x1b[0m\\x1f\\x7f");
    QTest::newRow("tab and characters above DEL stay") << "a\\tb\\u0085" << QByteArray("a\tb\xc2\x85");
}

// Passes the message through a script variable and compares the file's bytes. Line feeds, carriage
// returns and other control characters must be logged as visible escapes, so that one message can
// never look like two log lines; a tab stays as it is.
void StbDisplaySystemTest::logLineFormat()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, bytes);
    // arg() replaces the marker once and does not look into the inserted text, so the row "%1 of
    // %2" reaches the script whole. A message with a single quote would end the literal early.
    page_->frame()->evaluateJavaScript(QStringLiteral("var message = '%1';").arg(message));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Log(message)")), QStringLiteral("0"));
    const QByteArray content = page_->readFile(kLog);
    QVERIFY2(matchesLines(content, {bytes}), content.constData());
}

void StbDisplaySystemTest::logSizeLimit_data()
{
    QTest::addColumn<int>("sizeBefore");
    QTest::addColumn<bool>("emptied");
    // The new line is 12 bytes long; only a file already past 1 MiB is emptied first.
    QTest::newRow("a line that ends at the limit is appended") << 1048576 - 12 << false;
    QTest::newRow("a line that passes it is appended") << 1048576 - 11 << false;
    QTest::newRow("exactly 1 MiB takes its line") << 1048576 << false;
    QTest::newRow("one byte more is emptied") << 1048577 << true;
}

void StbDisplaySystemTest::logSizeLimit()
{
    QFETCH(int, sizeBefore);
    QFETCH(bool, emptied);
    {
        // Fills the log through a second handle while the display object has it open. Append mode
        // keeps the same file in place, and leaving the block flushes and closes it before the
        // page logs.
        QFile other(page_->host(kLog));
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(other.write(QByteArray(sizeBefore, 'o')), qint64(sizeBefore));
    }
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Log('new')")), QStringLiteral("0"));
    const QByteArray content = page_->readFile(kLog);
    // The filler has no newline, so the new line has to be cut out by position: at the start if
    // the file was emptied, otherwise right after the filler.
    const QByteArray line = content.mid(emptied ? 0 : sizeBefore);
    QCOMPARE(content.size(), (emptied ? 0 : sizeBefore) + 12);
    QVERIFY2(matchesLines(line, {"new"}), line.constData());
}

void StbDisplaySystemTest::previousRunsLogIsKeptOnce()
{
    const QString kept = kLog + QStringLiteral(".1");
    // Deleting the object and calling instance() again stands for a restart of the program. The
    // files are planted in between, as two earlier runs would have left them.
    delete StbDisplay::inst_;
    QVERIFY(page_->writeFile(kLog, "lines of the last run\n"));
    QVERIFY(page_->writeFile(kept, "lines of the run before\n"));
    StbDisplay::instance();
    page_->publish();
    // The move happens when the object is created, before anything is logged: the old log has
    // become ".1", replacing the older one, and the new log is there but empty.
    QCOMPARE(page_->readFile(kLog), QByteArray());
    QCOMPARE(page_->readFile(kept), QByteArray("lines of the last run\n"));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Log('first')")), QStringLiteral("0"));
    QVERIFY(matchesLines(page_->readFile(kLog), {"first"}));

    // The next run keeps this one's, and only that.
    delete StbDisplay::inst_;
    StbDisplay::instance();
    page_->publish();
    QCOMPARE(page_->readFile(kLog), QByteArray());
    QVERIFY(matchesLines(page_->readFile(kept), {"first"}));
    // Hidden and system entries are listed too, so a leftover temporary file or a broken link
    // would show up. Two restarts must leave these two names and no ".2".
    QCOMPARE(QDir(page_->host(QStringLiteral("/tmp")))
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("jsbrowser.log"), QStringLiteral("jsbrowser.log.1")}));
}

// Opening the log a second time within a run must not move it away as a new run does. Both lines
// end up in one file, and no ".1" appears.
void StbDisplaySystemTest::logOfThisRunStaysForAnotherHandle()
{
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Log('a')")), QStringLiteral("0"));
    // The legacy display object opens the same file while this one lives.
    const std::unique_ptr<QFile> legacy(KorvelJS::Display::openLogFile(nullptr));
    QVERIFY(legacy->isOpen());
    KorvelJS::Display::writeLogLine(legacy.get(), QStringLiteral("b"));
    QVERIFY(matchesLines(page_->readFile(kLog), {"a", "b"}));
    QCOMPARE(page_->readFile(kLog + QStringLiteral(".1")), QByteArray("<missing>"));
}

// The limit of 1048576 bytes holds for a line too. Time and newline take 9 of them, which leaves
// 1048567 for the message; the sizes in the rows follow from that. Note that new
// Array(n).join('x') gives n - 1 characters.
void StbDisplaySystemTest::longMessagesAreCut_data()
{
    QTest::addColumn<int>("sizeBefore");
    QTest::addColumn<QString>("expression"); // the message
    QTest::addColumn<int>("sizeAfter");
    QTest::addColumn<QByteArray>("lineEnd");
    // Time, message and newline fill the limit exactly.
    QTest::newRow("2 MiB into an empty log") << 0 << "new Array(2097153).join('x')" << 1048576 << QByteArray("xxxx\n");
    // The file passes its limit by one line at most.
    QTest::newRow("2 MiB after earlier lines")
        << 100 << "new Array(2097153).join('x')" << 100 + 1048576 << QByteArray("xxxx\n");
    QTest::newRow("2 MiB into a log past the limit")
        << 1048577 << "new Array(2097153).join('x')" << 1048576 << QByteArray("xxxx\n");
    // An escape is not cut in two either: the last whole one that fits ends the line.
    QTest::newRow("escapes across the cut")
        << 0 << "new Array(1048562).join('x') + '\\x01\\x01'" << 1048574 << QByteArray("x\\x01\n");
    QTest::newRow("exactly the room there is")
        << 0 << "new Array(1048568).join('x')" << 1048576 << QByteArray("xxxx\n");
    // A character is not cut in two: one byte short of the limit.
    QTest::newRow("two-byte characters") << 0 << "'xx' + new Array(1048576).join('\\u00e9')" << 1048575
                                         << QByteArray("\xc3\xa9\xc3\xa9\n");
    // Nor one of two UTF-16 units whose first unit is the last that would fit.
    QTest::newRow("a pair of UTF-16 units across the cut")
        << 0 << "new Array(1048567).join('x') + '\\ud83d\\ude00'" << 1048575 << QByteArray("xxxx\n");
    QTest::newRow("a four-byte character that just fits")
        << 0 << "new Array(1048564).join('x') + '\\ud83d\\ude00'" << 1048576 << QByteArray("x\xf0\x9f\x98\x80\n");
}

void StbDisplaySystemTest::longMessagesAreCut()
{
    QFETCH(int, sizeBefore);
    QFETCH(QString, expression);
    QFETCH(int, sizeAfter);
    QFETCH(QByteArray, lineEnd);
    if (sizeBefore > 0) {
        QFile other(page_->host(kLog));
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(other.write(QByteArray(sizeBefore, 'o')), qint64(sizeBefore));
    }
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Log(%1)").arg(expression)), QStringLiteral("0"));
    const QByteArray content = page_->readFile(kLog);
    QCOMPARE(content.size(), sizeAfter);
    // The filler holds no newline, so the one found belongs to the new line and the message has
    // not been spread over several.
    QCOMPARE(content.count('\n'), 1);
    QVERIFY(content.endsWith(lineEnd));
    // Nine bytes are the time and the first x. A total above the limit means that the line was
    // appended after the filler; otherwise the file was empty or has been emptied and the line
    // starts at 0.
    const QByteArray line = content.mid(sizeAfter > 1048576 ? sizeBefore : 0, 9);
    QVERIFY(QRegularExpression(QStringLiteral("\\A\\d\\d:\\d\\d:\\d\\dx")).match(QString::fromLatin1(line)).hasMatch());
}

void StbDisplaySystemTest::logLinkIsRefused_data()
{
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to a file") << "jsbrowser.log" << true;
    QTest::newRow("link to a file not there yet") << "jsbrowser.log" << false;
    // Moving the last run's log over it replaces the link, never its target.
    QTest::newRow("link in the place of the last run's log") << "jsbrowser.log.1" << true;
}

// Plants a symbolic link where the display object expects its own file, restarts the object and
// checks that the link's target is neither created nor changed.
void StbDisplaySystemTest::logLinkIsRefused()
{
    QFETCH(QString, linkName);
    QFETCH(bool, targetExists);
    const QString target = page_->host(QStringLiteral("/etc/passwd"));
    delete StbDisplay::inst_;
    // The log made by the page's first object has to go, or the link could not be created under
    // that name.
    QVERIFY(QFile::remove(page_->host(kLog)));
    if (targetExists)
        QVERIFY(page_->writeFile(QStringLiteral("/etc/passwd"), "root:x:0:0\n"));
    else
        QVERIFY(QDir().mkpath(page_->host(QStringLiteral("/etc"))));
    QVERIFY(QFile::link(target, page_->host(QStringLiteral("/tmp/") + linkName)));
    const bool logIsLink = linkName == QLatin1String("jsbrowser.log");
    if (!logIsLink)
        QVERIFY(page_->writeFile(kLog, "last run\n"));
    if (logIsLink)
        QTest::ignoreMessage(QtWarningMsg,
                             "/tmp/jsbrowser.log cannot be written (file to open is a symbolic link): "
                             "nothing is logged");
    StbDisplay::instance();
    page_->publish();
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Log('planted')")), QStringLiteral("0"));

    // exists() follows links, but the target's own path is asked here, so a file created through
    // the link would be found.
    QCOMPARE(QFile::exists(target), targetExists);
    if (targetExists)
        QCOMPARE(page_->readFile(QStringLiteral("/etc/passwd")), QByteArray("root:x:0:0\n"));
    if (logIsLink) {
        QVERIFY(QFileInfo(page_->host(kLog)).isSymLink());
    } else {
        // The last run's log has taken the link's place as a plain file, and logging goes on as
        // usual in the new one.
        QVERIFY(!QFileInfo(page_->host(kLog + QStringLiteral(".1"))).isSymLink());
        QCOMPARE(page_->readFile(kLog + QStringLiteral(".1")), QByteArray("last run\n"));
        QVERIFY(matchesLines(page_->readFile(kLog), {"planted"}));
    }
}

void StbDisplaySystemTest::logHandlesDoNotOverwriteEachOther()
{
    // The legacy display object logs through a handle of its own on the same file.
    QFile* legacy = KorvelJS::Display::openLogFile(nullptr);
    // openLogFile() got no parent, so the test owns the handle; the guard closes it even when a
    // check below returns early.
    const std::unique_ptr<QFile> guard(legacy);
    QVERIFY(legacy->isOpen());

    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Log('a')")), QStringLiteral("0"));
    KorvelJS::Display::writeLogLine(legacy, QStringLiteral("b"));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Log('c')")), QStringLiteral("0"));
    // The lines come from two handles in turn. If a handle wrote at a position it remembered, "b"
    // or "c" would land on top of another line.
    QVERIFY(matchesLines(page_->readFile(kLog), {"a", "b", "c"}));

    // One handle grows the file past the limit, the other empties it; the first one's
    // next line goes to the new end, not to where it left off.
    KorvelJS::Display::writeLogLine(legacy, QString(1048576, QLatin1Char('x')));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Log('d')")), QStringLiteral("0"));
    KorvelJS::Display::writeLogLine(legacy, QStringLiteral("e"));
    const QByteArray content = page_->readFile(kLog);
    // Writing "e" at the old offset would leave a gap of zero bytes behind "d". The start is shown
    // in hexadecimal so that such bytes can be seen in the report.
    QVERIFY2(matchesLines(content, {"d", "e"}), content.left(200).toHex().constData());
}

// With the directory gone the log cannot be opened. The script must still get 0, and the call must
// not bring the file back.
void StbDisplaySystemTest::logWithoutFile()
{
    delete StbDisplay::inst_;
    QVERIFY(QDir(page_->host(QStringLiteral("/tmp"))).removeRecursively());
    StbDisplay::instance();
    page_->publish();
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Log('lost')")), QStringLiteral("0"));
    QVERIFY(!QFile::exists(page_->host(kLog)));
}

void StbDisplaySystemTest::debugWritesStandardOutput_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("output");
    // The word "debug" is put directly before the message, with no space, and each message ends
    // with a newline, even an empty one.
    QTest::newRow("plain") << "hello" << QByteArray("debughello\n");
    QTest::newRow("empty") << "" << QByteArray("debug\n");
    QTest::newRow("UTF-8") << "\u00e9t\u00e9" << QByteArray("debug\xc3\xa9t\xc3\xa9\n");
}

void StbDisplaySystemTest::debugWritesStandardOutput()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, output);
    page_->frame()->evaluateJavaScript(QStringLiteral("var message = '%1';").arg(message));
    StdoutCapture out(page_->host(QStringLiteral("/stdout")));
    // The result is kept and compared later, so that nothing but the call itself writes between
    // the start of the capture and take().
    const QString result = page_->js(QStringLiteral("StbDisplay.Debug(message)"));
    QCOMPARE(out.take(), output);
    QCOMPARE(result, QStringLiteral("0"));
    // Debug writes to standard output alone; the log stays empty.
    QCOMPARE(page_->readFile(kLog), QByteArray());
}

void StbDisplaySystemTest::rebootGoesThroughTheShell_data()
{
    QTest::addColumn<int>("shellResult");
    QTest::newRow("shell succeeds") << 0;
    QTest::newRow("shell fails, still 0") << 127;
}

void StbDisplaySystemTest::rebootGoesThroughTheShell()
{
    QFETCH(int, shellResult);
    // result() gives access to the value that the recorder hands back for the command. Even 127
    // must not reach the script.
    ShellRecorder::result() = shellResult;
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.Reboot()")), QStringLiteral("0"));
    QCOMPARE(ShellRecorder::commands(), QByteArrayList{"reboot"});
    // The reboot runs as one shell command and makes no library call.
    QCOMPARE(DisplayTestPage::journal(), QStringList());
}

void StbDisplaySystemTest::exitToMenuEmits_data()
{
    QTest::addColumn<bool>("deleteInReceiver");
    QTest::newRow("receiver keeps the object") << false;
    QTest::newRow("receiver deletes the object") << true;
}

// Checks that the signal is delivered within the call, and that a receiver may delete the display
// object while the script's call to it is still running. After the emission the member must
// therefore not touch the object.
void StbDisplaySystemTest::exitToMenuEmits()
{
    QFETCH(bool, deleteInReceiver);
    StbDisplay* display = StbDisplay::inst_;
    QSignalSpy spy(display, &StbDisplay::ExitToMenuSignal);
    int received = 0;
    // The plug-in's shutdown runs within the emission, as the default connection does.
    connect(display, &StbDisplay::ExitToMenuSignal, this, [&] {
        ++received;
        if (deleteInReceiver)
            delete StbDisplay::inst_;
    });
    const QString result = page_->js(QStringLiteral("StbDisplay.ExitToMenu()"));
    QCOMPARE(received, 1);
    QCOMPARE(StbDisplay::inst_ == nullptr, deleteInReceiver);
    // Once the object is deleted, the display pointer dangles and the script's result is left
    // open; all that counts then is that the call came back and the signal was received once.
    if (!deleteInReceiver) {
        QCOMPARE(result, QStringLiteral("0"));
        QCOMPARE(spy.count(), 1);
    }
}

void StbDisplaySystemTest::upgradeFirmware_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("forced");
    QTest::addColumn<QString>("journal");
    QTest::newRow("url") << "http://fw.example/img.bin" << 0
                         << R"(KVL_UpgradeFirmware("http://fw.example/img.bin") = 0)";
    QTest::newRow("url in UTF-8") << "http://fw/\u00e9.bin" << 0 << "KVL_UpgradeFirmware(\"http://fw/\u00e9.bin\") = 0";
    // Nothing is forced here: the emulated library itself turns down the empty address. The page
    // passes it on unchecked and hides the -1.
    QTest::newRow("library refuses, still 0") << "" << 0 << R"(KVL_UpgradeFirmware("") = -1)";
    QTest::newRow("forced failure, still 0") << "http://x" << -5 << R"(KVL_UpgradeFirmware("http://x") = -5)";
}

void StbDisplaySystemTest::upgradeFirmware()
{
    QFETCH(QString, url);
    QFETCH(int, forced);
    QFETCH(QString, journal);
    // Zero means that the library's own answer stands, so a row cannot force a result of 0.
    if (forced)
        QVERIFY(kvlemu::forceResult("KVL_UpgradeFirmware", forced));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.UpgradeFirmware('%1')").arg(url)), QStringLiteral("0"));
    QCOMPARE(DisplayTestPage::journal(), QStringList{journal});
}

void StbDisplaySystemTest::keyEventPeriodGoesOnUnchanged_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("ms");
    QTest::newRow("period") << "150" << 150;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("negative") << "-20" << -20;
    // The script's string is converted to a number on its way to the integer parameter; '250'
    // arrives as 250.
    QTest::newRow("text") << "'250'" << 250;
}

void StbDisplaySystemTest::keyEventPeriodGoesOnUnchanged()
{
    QFETCH(QString, argument);
    QFETCH(int, ms);
    QSignalSpy spy(StbDisplay::inst_, &StbDisplay::keyDelayChanged);
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.SetKeyEventPeriod(%1)").arg(argument)), QStringLiteral("0"));
    QCOMPARE(spy.count(), 1);
    // The first argument of the first emission. Zero and negative periods go to the receiver as
    // given, with no lower bound applied.
    QCOMPARE(spy.first().first().toInt(), ms);
}

void StbDisplaySystemTest::html5LocalStorage()
{
    QWebSettings* settings = QWebSettings::globalSettings();
    // The global settings are shared by the whole process. A path that cannot be the right one
    // makes sure that the comparison below sees a value set by the call.
    settings->setLocalStoragePath(QStringLiteral("/nowhere/before"));
    // Tracing is on and yet the captured messages must stay empty: unlike the members in the trace
    // table, this one leaves no trace.
    JsApiTracer::setEnabled(true);

    QStringList messages;
    {
        MessageCapture capture;
        QCOMPARE(page_->js(QStringLiteral("StbDisplay.EnableHtml5LocalStorage(true)")), QStringLiteral("0"));
        messages << capture.texts();
    }
    QVERIFY(settings->testAttribute(QWebSettings::LocalStorageEnabled));
    const QString storage = page_->host(QStringLiteral("/home/user/config/html5localstorage"));
    QCOMPARE(settings->localStoragePath(), storage);
    // Enabling sets the path but does not create the directory.
    QVERIFY(!QFileInfo::exists(storage));

    {
        MessageCapture capture;
        QCOMPARE(page_->js(QStringLiteral("StbDisplay.EnableHtml5LocalStorage(false)")), QStringLiteral("0"));
        messages << capture.texts();
    }
    QVERIFY(!settings->testAttribute(QWebSettings::LocalStorageEnabled));
    // Switching the storage off clears the attribute and leaves the path as it was.
    QCOMPARE(settings->localStoragePath(), storage);
    QCOMPARE(messages, QStringList());
}

QTEST_MAIN(StbDisplaySystemTest)
#include "tst_stbdisplaysystem.moc"
