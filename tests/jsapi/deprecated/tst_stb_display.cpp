// stb_display through the real bridge: every slot and property with its trace, native
// call, result and standard output; the version file, the listings and their
// escaping, boot parameters, and the log file it shares with StbDisplay.

#include "legacypage.h"
#include "shellrecorder.h"
#include "stdoutcapture.h"
#include "testdata.h"

#include "jsapi/displayshared.h"
#include "jsapi/stbdisplay.h"
#include "plugin/configsizes.h"
#include "plugin/pluginconfigparser.h"

#include <QDomDocument>
#include <QDomElement>
#include <QJsonArray>

using KorvelJSDeprecated::stb_display;

namespace {

// Evaluates script expressions on a page that holds stb_display, takes type and value of the
// result as one text, and compares it with what the row expects. init() makes a new page, device
// and box root for each row and cleanup() takes them down, so a row starts without files or device
// state of the one before. Native calls are read from the journal of the emulated device, and
// effects on files from the box root. The tests of the dfbres key first call configure(), which
// puts a manifest behind the object and owns the sizes it points to.
const QString kLog = QStringLiteral("/tmp/jsbrowser.log");
const QString kVersionFile = QStringLiteral("/home/user/version");
const QString kPluginDir = QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser");
// The manifest's own box path follows the plug-in directory of the user's configuration; the run
// of slashes counts as one. A changed size is saved here, and a refused change must leave this
// file missing.
const QString kInstalledCopy =
    QStringLiteral("/home/user/config/plugins///sdk/qt/STBGUI_PLUGIN/stbbrowser/PluginManifest.xml");

// Read before main() runs. The dfbres tests expect 1920x1080 from it and find the size as width
// and height on the first child of its root element.
const QByteArray kFixedManifest = TestData::read(QStringLiteral("manifests/fixed-1920x1080.xml"));

// Behind this manifest even a well-formed new size is refused, and 1920x1080 stays.
const QByteArray kSystemWideManifest = TestData::read(QStringLiteral("manifests/systemwide.xml"));

// The listing text of these names, as the template gives it.
QString listing(const QStringList& names)
{
    // Names go in unescaped, so this serves names that need no escapes. The last entry keeps its
    // comma, and no names at all give just the brackets with a line feed between them.
    QString text = QStringLiteral("[\n");
    for (const QString& name : names)
        text += '"' + name + "\",\n";
    return text + ']';
}

// Log lines as written: the time, then the message.
bool matchesLines(const QByteArray& content, const QList<QByteArray>& messages)
{
    // Text ending in a line feed splits into one part more than it has lines, the last one empty:
    // two log lines give three parts. A last line without its end is therefore refused, as is a
    // line too many.
    const QList<QByteArray> lines = content.split('\n');
    if (lines.size() != messages.size() + 1 || !lines.last().isEmpty())
        return false;
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    for (int i = 0; i < messages.size(); ++i) {
        // The time takes 8 bytes and the message follows with nothing between, as in 12:34:56abc.
        // Messages are compared as bytes, so non-ASCII text has to be given in UTF-8.
        if (!time.match(QString::fromLatin1(lines[i].left(8))).hasMatch() || lines[i].mid(8) != messages[i])
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs init() and cleanup() around every row, but a _data slot once, before the rows of
// its test. Rows are thus built while no page exists and cannot use page_.
class StbDisplayLegacyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everySlot_data();
    void everySlot();
    void properties_data();
    void properties();
    void noMembersOfTheCurrentObject_data();
    void noMembersOfTheCurrentObject();
    void takesOverNoNativeEvents();
    void graphicsViewportResults_data();
    void graphicsViewportResults();

    void firmwareVersionFile_data();
    void firmwareVersionFile();

    void listings_data();
    void listings();
    void hostileNames_data();
    void hostileNames();

    void bootParamKeys_data();
    void bootParamKeys();
    void dfbresRoundTrip();
    void dfbresRefused_data();
    void dfbresRefused();

    void logInTurnWithStbDisplay();
    void logOfThisRunIsKeptByASecondObject();

private:
    void configure(const QByteArray& manifest);

    std::unique_ptr<LegacyPage> page_;
    // Owned here while the display objects are handed a plain pointer, so it has to outlive them.
    // Empty in tests that do not call configure().
    std::unique_ptr<ConfigSizes> sizes_;
};

void StbDisplayLegacyTest::initTestCase()
{
    // reboot() must never reach the machine's shell.
    Common::BoxSystem::setShellHandler(ShellRecorder::record);
}

void StbDisplayLegacyTest::init()
{
    // The recorder outlives a row; without this, the command of the reboot row would still be
    // listed in the rows after it.
    ShellRecorder::reset();
    page_ = std::make_unique<LegacyPage>();
    QVERIFY(page_->isValid());
}

void StbDisplayLegacyTest::cleanup()
{
    // StbDisplay may have been given the pointer to sizes_, so it goes before them. In rows that
    // did not make one, deleting null does nothing.
    delete KorvelJS::StbDisplay::inst_;
    PluginConfigParser::destroyInstance();
    // The page owns stb_display, which holds the pointer to the sizes, so the sizes go after it.
    page_.reset();
    sizes_.reset();
}

void StbDisplayLegacyTest::configure(const QByteArray& manifest)
{
    // Settings and manifest are both written before the parser is made, so it finds them when it
    // is checked below.
    QVERIFY(page_->writeFile(QStringLiteral("/etc/settings.xml"),
                             TestData::read(QStringLiteral("settings/gui-mode.xml"), {{"GUI_MODE", "HD"}})));
    QVERIFY(page_->writeFile(kPluginDir + QStringLiteral("/PluginManifest.xml"), manifest));
    // The instance pointer is overwritten by hand on the next line, so a parser already there is
    // destroyed first. Setting it directly ties the shared instance to the manifest in this row's
    // box root.
    PluginConfigParser::destroyInstance();
    PluginConfigParser::inst_ = new PluginConfigParser(QDir(page_->host(kPluginDir)));
    QVERIFY(PluginConfigParser::inst_->isValid());
    sizes_ = std::make_unique<ConfigSizes>(*PluginConfigParser::inst_);
    page_->display()->setManifest(sizes_.get());
}

// The result column is worded as typed() gives it, such as "number 0". An empty list of calls is a
// check too: that slot must not reach the native library.
void StbDisplayLegacyTest::everySlot_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QByteArray>("output"); // on standard output

    QTest::newRow("setStb_displaytimeZone") << "stb_display.setStb_displaytimeZone()"
                                            << "stb_display.setStb_displaytimeZone()" << QStringList{} << "number 0"
                                            << QByteArray("stb_displaytimeZone SET \n");
    QTest::newRow("setGraphicsViewport")
        << "stb_display.setGraphicsViewport(10, 20, 640, 480)"
        << "stb_display.setGraphicsViewport(10, 20, 640, 480)"
        << QStringList{"KVL_SetGraphicsViewport({\"x\":10,\"y\":20,\"width\":640,\"height\":480}) = 0"} << "number 0"
        << QByteArray();
    // The numbers come as JSON strings, not as JSON numbers. The rectangle is the one a freshly
    // reset device starts with.
    QTest::newRow("getGraphicsViewport") << "stb_display.getGraphicsViewport()"
                                         << "stb_display.getGraphicsViewport()"
                                         << QStringList{"KVL_GetGraphicsViewport(&) = 0"}
                                         << "string {\"x\":\"0\",\"y\":\"0\",\"width\":\"1920\",\"height\":\"1080\"}"
                                         << QByteArray();
    QTest::newRow("setGraphicsVisible") << "stb_display.setGraphicsVisible(0)"
                                        << "stb_display.setGraphicsVisible(0)"
                                        << QStringList{"KVL_SetGraphicsVisible(0) = 0"} << "number 0" << QByteArray();
    QTest::newRow("isGraphicsVisible") << "stb_display.isGraphicsVisible()"
                                       << "stb_display.isGraphicsVisible()"
                                       << QStringList{"KVL_IsGraphicsVisible() = 1"} << "number 1" << QByteArray();
    QTest::newRow("setAlphaLevel") << "stb_display.setAlphaLevel(128)"
                                   << "stb_display.setAlphaLevel(128)"
                                   << QStringList{"KVL_SetGraphicsAlphaLevel(128) = 0"} << "number 0" << QByteArray();
    // The argument is taken as a 32-bit unsigned number, so -1 becomes 4294967295 in the trace and
    // in the native call. The device refuses it, and its -1 goes back to the page unchanged.
    QTest::newRow("setAlphaLevel, unsigned")
        << "stb_display.setAlphaLevel(-1)"
        << "stb_display.setAlphaLevel(4294967295)" << QStringList{"KVL_SetGraphicsAlphaLevel(4294967295) = -1"}
        << "number -1" << QByteArray();
    QTest::newRow("getAlphaLevel") << "stb_display.getAlphaLevel()"
                                   << "stb_display.getAlphaLevel()" << QStringList{"KVL_GetGraphicsAlphaLevel() = 255"}
                                   << "number 255" << QByteArray();
    // A known key gets 1 and no native call here, while the next row shows that reading such a key
    // does ask the device.
    QTest::newRow("SetBootParamValue, a key StbDisplay passes on")
        << "stb_display.SetBootParamValue('hdmi_config', 'auto')"
        << "stb_display.SetBootParamValue(hdmi_config, auto)" << QStringList{} << "number 1" << QByteArray();
    // The value 500 is not a default: everySlot() loads it into the device before the call.
    QTest::newRow("GetBootParamValue") << "stb_display.GetBootParamValue('buf_time_udp')"
                                       << "stb_display.GetBootParamValue(buf_time_udp)"
                                       << QStringList{"KVL_GetBootParamValue(\"buf_time_udp\", &) = 0"} << "string 500"
                                       << QByteArray();
    QTest::newRow("SyncBootParams") << "stb_display.SyncBootParams()"
                                    << "stb_display.SyncBootParams()" << QStringList{"KVL_SyncBootParams() = 0"}
                                    << "number 0" << QByteArray();
    // 0x7f123456 is 2131899478 in the trace. Its lower three bytes 0x12, 0x34 and 0x56 become 18,
    // 52 and 86, and alpha is 255 rather than the 127 of the top byte.
    QTest::newRow("setChromaKey, top byte ignored")
        << "stb_display.setChromaKey(0x7f123456)"
        << "stb_display.setChromaKey(2131899478)"
        << QStringList{"KVL_SetChromaKey({\"r\":18,\"g\":52,\"b\":86,\"a\":255}) = 0"} << "number 0" << QByteArray();
    QTest::newRow("getChromaKey") << "stb_display.getChromaKey()"
                                  << "stb_display.getChromaKey()" << QStringList{"KVL_GetChromaKey(&) = 0"}
                                  << "number 0" << QByteArray();
    QTest::newRow("isChromaKeyEnable") << "stb_display.isChromaKeyEnable()"
                                       << "stb_display.isChromaKeyEnable()"
                                       << QStringList{"KVL_IsChromaKeyEnable() = 0"} << "number 0" << QByteArray();
    QTest::newRow("setChromaKeyEnable") << "stb_display.setChromaKeyEnable(1)"
                                        << "stb_display.setChromaKeyEnable(1)"
                                        << QStringList{"KVL_SetChromaKeyEnable(1) = 0"} << "number 0" << QByteArray();
    QTest::newRow("setCurrentRMLayout") << "stb_display.setCurrentRMLayout(2)"
                                        << "stb_display.setCurrentRMLayout(2)"
                                        << QStringList{"KVL_SetCurrentLayout(2) = 0"} << "number 0" << QByteArray();
    QTest::newRow("getCurrentRMLayout") << "stb_display.getCurrentRMLayout()"
                                        << "stb_display.getCurrentRMLayout()"
                                        << QStringList{"KVL_GetCurrentLayout() = 0"} << "number 0" << QByteArray();
    QTest::newRow("switchToNextRMLayout") << "stb_display.switchToNextRMLayout()"
                                          << "stb_display.switchToNextRMLayout()"
                                          << QStringList{"KVL_SwitchToNextLayout() = 1"} << "number 1" << QByteArray();
    // The %1 is there to show that the address is not used as a format text: filling in later
    // arguments with arg() would replace it.
    QTest::newRow("UpgradeFirmware") << "stb_display.UpgradeFirmware('http://h/fw%1.img')"
                                     << "stb_display.UpgradeFirmware(http://h/fw%1.img)"
                                     << QStringList{"KVL_UpgradeFirmware(\"http://h/fw%1.img\") = 0"} << "number 0"
                                     << QByteArray();
    // The new box root has no /mnt/stb/usb0, so this is the answer for a missing directory: an
    // empty listing and not an error.
    QTest::newRow("ListFiles") << "stb_display.ListFiles('/usb0')"
                               << "stb_display.ListFiles(/usb0)" << QStringList{} << "string [\n]" << QByteArray();
    // The base directory itself is missing here. Where it exists, as in listings(), the same call
    // also gives "." and "..".
    QTest::newRow("ListDirs") << "stb_display.ListDirs('')"
                              << "stb_display.ListDirs()" << QStringList{} << "string [\n]" << QByteArray();
    QTest::newRow("IsOutportsEnabled") << "stb_display.IsOutportsEnabled()"
                                       << "stb_display.IsOutportsEnabled()"
                                       << QStringList{"KVL_IsOutportsEnabled() = 1"} << "number 1" << QByteArray();
    // Nothing shows in the journal because the command goes to the shell handler; everySlot()
    // looks for it in ShellRecorder.
    QTest::newRow("reboot") << "stb_display.reboot()"
                            << "stb_display.reboot()" << QStringList{} << "number 0" << QByteArray();
    // The word debug and the text are printed with nothing between them, and the ü goes out as its
    // two UTF-8 bytes.
    QTest::newRow("debug") << QString::fromUtf8("stb_display.debug('a %1 ü')")
                           << QString::fromUtf8("stb_display.debug(a %1 ü)") << QStringList{} << "number 0"
                           << QByteArray("debuga %1 \xc3\xbc\n");
    QTest::newRow("log") << "stb_display.log('x')"
                         << "stb_display.log(x)" << QStringList{} << "number 0" << QByteArray();
    QTest::newRow("ntpUpdate") << "stb_display.ntpUpdate()"
                               << "stb_display.ntpUpdate()" << QStringList{} << "number 0"
                               << QByteArray("stb_displayProtoFunntpUpdate \n");
    QTest::newRow("setMediaStatus") << "stb_display.setMediaStatus()"
                                    << "stb_display.setMediaStatus()" << QStringList{} << "number 0" << QByteArray();
    // The printed text names setmediaStatus although the slot is standby, while setMediaStatus in
    // the row above prints nothing. The space before the line feed belongs to the expected bytes.
    QTest::newRow("standby") << "stb_display.standby()"
                             << "stb_display.standby()" << QStringList{} << "number 0"
                             << QByteArray("setmediaStatus \n");
}

void StbDisplayLegacyTest::everySlot()
{
    QFETCH(QString, call);
    QFETCH(QString, trace);
    QFETCH(QStringList, calls);
    QFETCH(QString, result);
    QFETCH(QByteArray, output);

    std::string error;
    // Loaded before the journal is cleared, so that the list compared below holds calls of the
    // slot alone.
    QVERIFY(kvlemu::loadDeviceJson(R"({"bootParams": {"buf_time_udp": "500"}})", &error));
    kvlemu::clearJournal();
    StdoutCapture out(page_->host(QStringLiteral("/stdout")));
    TraceCapture capture;
    const QString received = page_->typed(call);
    // Stopped before anything is compared, which also switches tracing off again. The texts are
    // kept and can still be read.
    capture.stop();
    QCOMPARE(out.take(), output);
    // The list has one entry, so a slot that reached another traced slot would fail here. The next
    // check asks that no other message, such as a warning of the bridge, was written.
    QCOMPARE(capture.traces(), quotedTraces({trace}));
    QCOMPARE(capture.others(), QStringList());
    QCOMPARE(LegacyPage::journal(), calls);
    QCOMPARE(received, result);
    // The type word and its space take 7 characters, and the rest is the text itself. Texts that
    // do not open a JSON object or array are left out, such as the plain 500.
    if (received.startsWith(QLatin1String("string {")) || received.startsWith(QLatin1String("string [")))
        QVERIFY(LegacyPage::isJson(received.mid(7)));

    const QByteArray logged = page_->readFile(kLog);
    // An existing but empty log is required of every row except log: a missing file reads as
    // "<missing>", which is not empty. This also shows that the file is there without a line
    // having been logged.
    QCOMPARE(logged.isEmpty(), QTest::currentDataTag() != QLatin1String("log"));
    // Compared for all rows, so a slot that ran a shell command unasked would be noticed.
    QCOMPARE(ShellRecorder::commands(),
             QTest::currentDataTag() == QLatin1String("reboot") ? QByteArrayList{"reboot"} : QByteArrayList{});
}

void StbDisplayLegacyTest::properties_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<QString>("value");

    QTest::newRow("browserVersion") << "browserVersion"
                                    << "stb_display.browserVersion"
                                    << "Qt/Webkit 4.7.0";
    QTest::newRow("timeZone") << "timeZone"
                              << "stb_display.timeZone"
                              << "40";
    // The expected address is worked out while the rows are built, before a box root is set, so
    // the row relies on the result not depending on that root. The same holds for netip.
    QTest::newRow("macaddr") << "macaddr"
                             << "stb_display.macaddr" << KorvelJS::Display::macAddress();
    QTest::newRow("netip") << "netip"
                           << "stb_display.netip" << KorvelJS::Display::ipAddress();
    QTest::newRow("mode") << "mode"
                          << "stb_display.mode"
                          << "1";
    QTest::newRow("model") << "model"
                           << "stb_display.model"
                           << "MB420";
    QTest::newRow("cpuname") << "cpuname"
                             << "stb_display.cpuname"
                             << "MIPS-SMP8655A";
    QTest::newRow("cpufreq") << "cpufreq"
                             << "stb_display.cpufreq"
                             << "500 MHz";
    // The trace names the getter with its brackets, unlike the other properties, which trace their
    // own name. A missing file gives an empty text.
    QTest::newRow("FirmwareVersion, no version file") << "FirmwareVersion"
                                                      << "stb_display.getFirmwareVersion()"
                                                      << "";
    QTest::newRow("SerialNumber") << "SerialNumber"
                                  << "stb_display.SerialNumber"
                                  << "00000001";
}

void StbDisplayLegacyTest::properties()
{
    QFETCH(QString, property);
    QFETCH(QString, trace);
    QFETCH(QString, value);

    // Whatever the device says, the fixed texts stay.
    kvlemu::setDeviceTexts("MB-800", "9.9.9", "SN12345678");
    kvlemu::clearJournal();
    TraceCapture capture;
    QCOMPARE(page_->typed("stb_display." + property), "string " + value);
    // The assignment check below reads the property again; stopping here keeps its traces out of
    // the list.
    capture.stop();
    QCOMPARE(capture.traces(), quotedTraces({trace}));
    QCOMPARE(LegacyPage::journal(), QStringList());

    // Read-only: assigning changes nothing.
    QCOMPARE(page_->typed("(stb_display." + property + " = 'x', stb_display." + property + ")"), "string " + value);
}

void StbDisplayLegacyTest::noMembersOfTheCurrentObject_data()
{
    QTest::addColumn<QString>("member");
    // Names in scripts are case-sensitive, so Log, Debug, Reboot and SetGraphicsViewport are other
    // members than log, debug, reboot and setGraphicsViewport, which stb_display does have.
    for (const char* member : {"SetOrder", "GetOrder", "GetHdmiState", "ExecBlocking", "ExitToMenu",
                               "SetKeyEventPeriod", "EnableHtml5LocalStorage", "ExitToMenuSignal", "keyDelayChanged",
                               "APIVersion", "DeviceModel", "Log", "Debug", "Reboot", "SetGraphicsViewport"})
        QTest::newRow(member) << member;
}

void StbDisplayLegacyTest::noMembersOfTheCurrentObject()
{
    QFETCH(QString, member);
    // The first word is the type. The second comes from JSON.stringify(), which gives undefined
    // for undefined and is then joined on as text.
    QCOMPARE(page_->typed("stb_display." + member), QStringLiteral("undefined undefined"));
}

void StbDisplayLegacyTest::takesOverNoNativeEvents()
{
    kvlemu::clearJournal();
    {
        // The block ends the object's life before the journal is read, so native calls of the
        // constructor and of the destructor would both show.
        stb_display other;
        QCOMPARE(other.getSerialNumber(), QStringLiteral("00000001"));
    }
    QCOMPARE(LegacyPage::journal(), QStringList());
}

void StbDisplayLegacyTest::graphicsViewportResults_data()
{
    QTest::addColumn<int>("forced");
    QTest::addColumn<QString>("text");

    // Of the forced results, -127 alone turns into the error text. With -5 the rectangle is still
    // written out, as zeros, since the failed call filled nothing in; with 3 it holds the values
    // set before.
    QTest::newRow("invalid id") << -127 << "{\"errordescr\":\"Invalid Id\"}";
    QTest::newRow("another failure reads the rectangle")
        << -5 << "{\"x\":\"0\",\"y\":\"0\",\"width\":\"0\",\"height\":\"0\"}";
    QTest::newRow("a positive result reads the rectangle")
        << 3 << "{\"x\":\"-8\",\"y\":\"4\",\"width\":\"720\",\"height\":\"576\"}";
}

void StbDisplayLegacyTest::graphicsViewportResults()
{
    QFETCH(int, forced);
    QFETCH(QString, text);

    // Sets a rectangle unlike the starting one, with a negative x, so the row with a positive
    // result shows values that were really read.
    QCOMPARE(page_->typed("stb_display.setGraphicsViewport(-8, 4, 720, 576)"), QStringLiteral("number 0"));
    QVERIFY(kvlemu::forceResult("KVL_GetGraphicsViewport", forced));
    kvlemu::clearJournal();
    QCOMPARE(page_->typed("stb_display.getGraphicsViewport()"), "string " + text);
    QCOMPARE(LegacyPage::journal(), QStringList{QStringLiteral("KVL_GetGraphicsViewport(&) = %1").arg(forced)});
    QVERIFY(LegacyPage::isJson(text));
    // Calls the slot a second time, hence after the journal check; the forced result still
    // applies. Reading and writing the JSON again gives the same text because it has no spaces and
    // keeps its order.
    QCOMPARE(page_->parsed("stb_display.getGraphicsViewport()"), text);
}

void StbDisplayLegacyTest::firmwareVersionFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("value");

    QTest::newRow("one line") << QByteArray("2.4.1\n") << "2.4.1";
    QTest::newRow("no line end") << QByteArray("2.4.1") << "2.4.1";
    QTest::newRow("first line only") << QByteArray("2.4.1\nbuild 7\n") << "2.4.1";
    QTest::newRow("carriage return and line feed") << QByteArray("2.4.1\r\nx") << "2.4.1";
    QTest::newRow("32 characters") << QByteArray(32, 'v') + '\n' << QString(32, 'v');
    // The ten digits and the letters a to v make 32 characters; w to z are cut off. The row before
    // has exactly 32, the longest line that comes through whole.
    QTest::newRow("longer line, its first 32 characters")
        << QByteArray("0123456789abcdefghijklmnopqrstuvwxyz\n") << "0123456789abcdefghijklmnopqrstuv";
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("empty first line") << QByteArray("\n2.4.1\n") << "";
}

void StbDisplayLegacyTest::firmwareVersionFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, value);

    // Written after the object was made in init(), so the version has to be read when the property
    // is asked for and not in the constructor.
    QVERIFY(page_->writeFile(kVersionFile, content));
    QCOMPARE(page_->typed("stb_display.FirmwareVersion"), "string " + value);
    QCOMPARE(LegacyPage::journal(), QStringList());
}

// The argument is put right behind /mnt/stb, with no slash added: 'usb0' means /mnt/stbusb0, which
// does not exist, and '2' means /mnt/stb2, which does but lies outside. Rows that lead out of the
// base expect the same empty listing as a missing directory.
void StbDisplayLegacyTest::listings_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("dirs of a subdirectory, named with a slash") << "ListDirs('/usb0')" << QStringList{".", "..", "sub"};
    QTest::newRow("dirs, the name without a slash is beside the base") << "ListDirs('usb0')" << QStringList{};
    // The link out is listed by name because it points to a directory; opening it is what the
    // '/out' row sees refused. The hidden names in usb0 are absent from its listings, while "."
    // and ".." are given.
    QTest::newRow("dirs of the base itself") << "ListDirs('')" << QStringList{".", "..", "out", "usb0"};
    QTest::newRow("dirs, the base's parent") << "ListDirs('/..')" << QStringList{};
    QTest::newRow("dirs, a sibling named like the base") << "ListDirs('2')" << QStringList{};
    QTest::newRow("dirs, a sibling through ..") << "ListDirs('/../stb2')" << QStringList{};
    QTest::newRow("dirs, a link that leads out") << "ListDirs('/out')" << QStringList{};
    QTest::newRow("dirs, missing") << "ListDirs('/usb1')" << QStringList{};
    // Upper-case letters have lower codes, so Beta.ts comes before alpha.ts. The broken link is
    // left out, as nothing stands behind it.
    QTest::newRow("files in case-sensitive order, links to files included")
        << "ListFiles('/usb0')" << QStringList{"Beta.ts", "alpha.ts", "link.ts"};
    QTest::newRow("files of the base") << "ListFiles('')" << QStringList{"a.ts"};
    QTest::newRow("files, dot segments that stay inside")
        << "ListFiles('/usb0/sub/..')" << QStringList{"Beta.ts", "alpha.ts", "link.ts"};
    QTest::newRow("files, a sibling named like the base") << "ListFiles('2')" << QStringList{};
    QTest::newRow("files of a file") << "ListFiles('/a.ts')" << QStringList{};
    // Cutting the text at the NUL would leave /usb0 and list its directories; the empty listing
    // shows that the whole argument counts.
    QTest::newRow("dirs, a NUL") << "ListDirs('/usb0\\u0000')" << QStringList{};
}

void StbDisplayLegacyTest::listings()
{
    QFETCH(QString, call);
    QFETCH(QStringList, names);

    // writeFile() makes the directories on the way, so these few files also create sub, .hiddendir
    // and the sibling stb2.
    for (const char* file :
         {"/mnt/stb/a.ts", "/mnt/stb/usb0/alpha.ts", "/mnt/stb/usb0/Beta.ts", "/mnt/stb/usb0/.hidden",
          "/mnt/stb/usb0/sub/deep.ts", "/mnt/stb/usb0/.hiddendir/x", "/mnt/stb2/secret.ts"})
        QVERIFY(page_->writeFile(QString::fromLatin1(file), "x"));
    // link() takes the target first and the name of the new link second. Targets are paths on the
    // host, since that is where the links are followed.
    QVERIFY(QFile::link(page_->host("/mnt/stb2"), page_->host("/mnt/stb/out")));
    QVERIFY(QFile::link(page_->host("/mnt/stb/usb0/alpha.ts"), page_->host("/mnt/stb/usb0/link.ts")));
    // The file gone is not created, which makes this link a broken one.
    QVERIFY(QFile::link(page_->host("/mnt/stb/usb0/gone"), page_->host("/mnt/stb/usb0/broken")));

    const QString text = listing(names);
    QCOMPARE(page_->typed("stb_display." + call), "string " + text);
    QVERIFY(LegacyPage::isJson(text));
    QCOMPARE(page_->parsed("stb_display." + call),
             names.isEmpty() ? QStringLiteral("[]") : "[\"" + names.join("\",\"") + "\"]");
}

void StbDisplayLegacyTest::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inserted");

    QTest::newRow("quotation marks") << "say \"hi\".ts"
                                     << "say \\\"hi\\\".ts";
    // Put in unescaped, this name would end its own string and start a second entry x, so the page
    // would see one file too many.
    QTest::newRow("closing the entry") << "\",\"x"
                                       << "\\\",\\\"x";
    QTest::newRow("backslashes") << "a\\b\\"
                                 << "a\\\\b\\\\";
    QTest::newRow("tab and line feed") << "a\tb\nc"
                                       << "a\\u0009b\\u000ac";
    QTest::newRow("other control characters") << "\x01\x1f"
                                              << "\\u0001\\u001f";
    // Names go as their UTF-8 bytes, one 8-bit character each.
    QTest::newRow("non-ASCII, as its bytes")
        << QString::fromUtf8("Фильм é.mkv") << QString::fromLatin1(QString::fromUtf8("Фильм é.mkv").toUtf8());
    // U+2028 is the three bytes e2 80 a8, so the listing holds three 8-bit characters and no real
    // line separator, and nothing needs an escape.
    QTest::newRow("line separator, as its bytes")
        << QString::fromUtf8("a\u2028b") << QStringLiteral("a\u00e2\u0080\u00a8b");
    QTest::newRow("placeholders") << "%1 %2.ts"
                                  << "%1 %2.ts";
}

void StbDisplayLegacyTest::hostileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, inserted);

    QVERIFY(page_->writeFile("/mnt/stb/h/" + name, "x"));
    // A second, harmless name shows that the entry next to the hostile one is still read
    // correctly.
    QVERIFY(page_->writeFile(QStringLiteral("/mnt/stb/h/z.ts"), "x"));
    const QString call = QStringLiteral("stb_display.ListFiles('/h')");
    // Names in code-unit order.
    const bool first = name < QLatin1String("z.ts");
    const QString entry = "\"" + inserted + "\",\n";
    QCOMPARE(page_->typed(call),
             "string [\n" + (first ? entry : QString()) + "\"z.ts\",\n" + (first ? QString() : entry) + "]");

    // The page's reader, a JSON reader and a script evaluation all give the name's
    // bytes back, and the portals' decodeURIComponent(escape(s)) the name itself.
    const int index = first ? 0 : 1;
    const QString bytes = QString::fromLatin1(name.toUtf8());
    // JSON.parse() does not take a comma before the closing bracket, so the expression removes it
    // first. It is used as text and calls the slot anew each time it is evaluated.
    const QString parsed = "JSON.parse(" + call + ".replace(/,\\n\\]$/, '\\n]'))[" + QString::number(index) + "]";
    QCOMPARE(page_->frame()->evaluateJavaScript(parsed).toString(), bytes);
    // escape() turns é, which arrives as two characters, into %C3%A9, and decodeURIComponent()
    // reads those as UTF-8 and gives one é again.
    QCOMPARE(page_->frame()->evaluateJavaScript("decodeURIComponent(escape(" + parsed + "))").toString(), name);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        LegacyPage::withoutTrailingComma(page_->frame()->evaluateJavaScript(call).toString()).toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document.array().size(), 2);
    QCOMPARE(document.array().at(index).toString(), bytes);
    // A script array literal may end in a comma, so eval() gets the listing untouched. It depends
    // on line feeds in names being escaped, as a raw one would break the string literal.
    QCOMPARE(page_->frame()->evaluateJavaScript("eval(" + call + ")[" + QString::number(index) + "]").toString(),
             bytes);
}

void StbDisplayLegacyTest::bootParamKeys_data()
{
    QTest::addColumn<QString>("key");
    // DFBRES is in the list because keys are matched with their case: just the lower-case dfbres
    // changes the size.
    for (const char* key : {"hdmi_config", "buf_time_udp", "buf_time_http", "buf_time_hls", "other", "DFBRES", ""})
        QTest::newRow(*key ? key : "empty") << key;
}

void StbDisplayLegacyTest::bootParamKeys()
{
    QFETCH(QString, key);
    configure(kFixedManifest);
    // The value would be a valid size for dfbres, so the refusal must come from the key. The
    // checks below ask for no trace of it in the native calls, the device or the saved manifest.
    QCOMPARE(page_->typed("stb_display.SetBootParamValue('" + key + "', '1280x720')"), QStringLiteral("number 1"));
    QCOMPARE(LegacyPage::journal(), QStringList());
    QCOMPARE(kvlemu::state().bootParams.count(key.toStdString()), size_t(0));
    QCOMPARE(page_->readFile(kInstalledCopy), QByteArray("<missing>"));
}

void StbDisplayLegacyTest::dfbresRoundTrip()
{
    configure(kFixedManifest);
    QCOMPARE(page_->typed("stb_display.GetBootParamValue('dfbres')"), QStringLiteral("string 1920x1080"));
    QCOMPARE(page_->typed("stb_display.SetBootParamValue('dfbres', '1280x720')"), QStringLiteral("number 0"));
    // The event is delivered through a queued connection, so the page does not have it until the
    // events are processed.
    LegacyPage::deliverEvents();
    QCOMPARE(page_->pairs(), QStringLiteral("[[-128,137]]"));
    QCOMPARE(page_->typed("stb_display.GetBootParamValue('dfbres')"), QStringLiteral("string 1280x720"));
    // Covers both reads and the change: with a manifest set, dfbres is served from it without a
    // native call. Checked before StbDisplay is made, so that object's own calls cannot matter.
    QCOMPARE(LegacyPage::journal(), QStringList());
    // One manifest behind both objects, as the plug-in hands it to them: the other one
    // shows the new size too.
    KorvelJS::StbDisplay::instance()->setManifest(sizes_.get());
    page_->publish(QStringLiteral("StbDisplay"), KorvelJS::StbDisplay::inst_);
    QCOMPARE(page_->typed("StbDisplay.GetBootParamValue('dfbres')"), QStringLiteral("string 1280x720"));

    QDomDocument saved;
    // The file exists only through the change: configure() wrote the manifest to the plug-in
    // directory, and the new size is expected in the installed copy.
    QVERIFY(saved.setContent(page_->readFile(kInstalledCopy)));
    const QDomElement size = saved.documentElement().firstChildElement();
    QCOMPARE(size.attribute(QStringLiteral("width")), QStringLiteral("1280"));
    QCOMPARE(size.attribute(QStringLiteral("height")), QStringLiteral("720"));
}

void StbDisplayLegacyTest::dfbresRefused_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("current");

    QTest::newRow("upper-case X") << kFixedManifest << "1280X720"
                                  << "1920x1080";
    QTest::newRow("trailing text") << kFixedManifest << "1280x720p"
                                   << "1920x1080";
    // The largest int is 2147483647, so this width is one too many. It must be refused and not
    // wrapped to a negative number.
    QTest::newRow("does not fit an int") << kFixedManifest << "2147483648x720"
                                         << "1920x1080";
    QTest::newRow("system-wide resolution") << kSystemWideManifest << "1280x720"
                                            << "1920x1080";
}

void StbDisplayLegacyTest::dfbresRefused()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, value);
    QFETCH(QString, current);

    configure(manifest);
    QCOMPARE(page_->typed("stb_display.SetBootParamValue('dfbres', '" + value + "')"), QStringLiteral("number 1"));
    QCOMPARE(page_->typed("stb_display.GetBootParamValue('dfbres')"), "string " + current);
    // Events are processed before the page is asked; otherwise an empty list would prove nothing,
    // as a queued pair could still be waiting.
    LegacyPage::deliverEvents();
    QCOMPARE(page_->pairs(), QStringLiteral("[]"));
    QCOMPARE(page_->readFile(kInstalledCopy), QByteArray("<missing>"));
}

void StbDisplayLegacyTest::logInTurnWithStbDisplay()
{
    // The page makes stb_display first, so StbDisplay joins a log that is already open and has to
    // continue it.
    page_->publish(QStringLiteral("StbDisplay"), KorvelJS::StbDisplay::instance());
    QCOMPARE(page_->typed("StbDisplay.Log('a')"), QStringLiteral("number 0"));
    QCOMPARE(page_->typed("stb_display.log('b')"), QStringLiteral("number 0"));
    QCOMPARE(page_->typed("StbDisplay.Log('c')"), QStringLiteral("number 0"));
    QCOMPARE(page_->typed(QString::fromUtf8("stb_display.log('d %1 ü')")), QStringLiteral("number 0"));
    QVERIFY(matchesLines(page_->readFile(kLog), {"a", "b", "c", "d %1 \xc3\xbc"}));

    // One object grows the file past the limit, the other empties it before its line;
    // the first one's next line goes to the new end, not to where it left off.
    page_->frame()->evaluateJavaScript(QStringLiteral("stb_display.log(new Array(1048578).join('x'))"));
    QCOMPARE(page_->typed("StbDisplay.Log('e')"), QStringLiteral("number 0"));
    QCOMPARE(page_->typed("stb_display.log('f')"), QStringLiteral("number 0"));
    const QByteArray content = page_->readFile(kLog);
    // The lines a to d and the long one must be gone. If f were written at the old position, a gap
    // would follow e and the match would fail; the message shows 100 bytes at most, as such a file
    // can be over a megabyte long.
    QVERIFY2(matchesLines(content, {"e", "f"}), content.left(100).constData());

    // And the other way round.
    page_->frame()->evaluateJavaScript(QStringLiteral("StbDisplay.Log(new Array(1048578).join('y'))"));
    QCOMPARE(page_->typed("stb_display.log('g')"), QStringLiteral("number 0"));
    QCOMPARE(page_->typed("StbDisplay.Log('h')"), QStringLiteral("number 0"));
    QVERIFY(matchesLines(page_->readFile(kLog), {"g", "h"}));
}

void StbDisplayLegacyTest::logOfThisRunIsKeptByASecondObject()
{
    QCOMPARE(page_->typed("stb_display.log('before')"), QStringLiteral("number 0"));
    // Made while the page's object is still alive and has written a line. The check that follows
    // comes before the new object logs, so it shows that making it changes nothing in the file.
    stb_display other;
    QVERIFY(matchesLines(page_->readFile(kLog), {"before"}));
    QCOMPARE(other.log(QStringLiteral("first")), 0);
    QVERIFY(matchesLines(page_->readFile(kLog), {"before", "first"}));
    // No copy under the name ending in .1 means that the running log was not moved aside for the
    // second object.
    QCOMPARE(page_->readFile(kLog + QStringLiteral(".1")), QByteArray("<missing>"));
}

// A web view needs an application object, which this macro makes before the tests run; the JSON
// text test next to it does without one.
QTEST_MAIN(StbDisplayLegacyTest)
#include "tst_stb_display.moc"
