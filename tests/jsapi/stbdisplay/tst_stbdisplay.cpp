// StbDisplay through the page: native events taken over and given back, the thin
// wrappers, graphics viewport, chroma key, output order and boot parameters.

#include "common/other/jsapitracer.h"
#include "displaytestpage.h"
#include "testdata.h"

#include "bridgeprobe.h"
#include "fullfilesystem.h"
#include "plugin/configsizes.h"
#include "plugin/pluginconfigparser.h"

#include <QDomDocument>
#include <QDomElement>

using KorvelJS::StbDisplay;

namespace {

// These empty handlers serve only as distinct addresses: a test registers them as another
// component would and later compares pointers to see whether each event got its own handler back.
void foreign137(int)
{}
void foreign143(int)
{}
void foreign144(int)
{}
// Registered over the display's own 144 handler while the object lives. It must be gone after
// destruction, when the handler saved at construction, or none, takes its place.
void later144(int)
{}

const QString kPluginDir = QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser");
// The plug-in directory's absolute box path is appended as it is below the plugins directory,
// hence the run of slashes, which a POSIX file system treats as one.
const QString kInstalledCopy =
    QStringLiteral("/home/user/config/plugins///sdk/qt/STBGUI_PLUGIN/stbbrowser/PluginManifest.xml");

// Read during static initialisation, before QTEST_MAIN creates the application, so TestData::read
// has to work without one. The tests rely on this manifest giving 1920x1080 and letting the page
// change it.
const QByteArray kFixedManifest = TestData::read(QStringLiteral("manifests/fixed-1920x1080.xml"));

// With this manifest the size follows the GUI mode in the box settings, and a size set by the page
// is refused; see dfbresSystemWide().
const QByteArray kSystemWideManifest = TestData::read(QStringLiteral("manifests/systemwide.xml"));

// Fills the GUI_MODE placeholder of the template. configure() writes the result to
// /etc/settings.xml before it creates the parser.
QByteArray settings(const QByteArray& guiMode)
{
    return TestData::read(QStringLiteral("settings/gui-mode.xml"), {{"GUI_MODE", guiMode}});
}

} // namespace

// Qt Test calls init() and cleanup() around every data row, not just around every test function,
// so each row gets its own box root, device, page and display object.
class StbDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nativeEventsAreTakenOverAndGivenBack_data();
    void nativeEventsAreTakenOverAndGivenBack();
    void nativeEventsReachThePage();

    void wrappersPassArgumentsAndResults_data();
    void wrappersPassArgumentsAndResults();
    void slotsTraceTheirCalls_data();
    void slotsTraceTheirCalls();

    void graphicsViewport_data();
    void graphicsViewport();
    void chromaKeyByteOrder_data();
    void chromaKeyByteOrder();
    void chromaKeyReadBack_data();
    void chromaKeyReadBack();
    void setOrderConvertsEntries_data();
    void setOrderConvertsEntries();
    void getOrder_data();
    void getOrder();

    void bootParamsThroughTheLibrary_data();
    void bootParamsThroughTheLibrary();
    void bootParamValuesFillTheBuffer_data();
    void bootParamValuesFillTheBuffer();
    void dfbresRoundTrip();
    void dfbresSaveThatFails();
    void dfbresRefusedValues_data();
    void dfbresRefusedValues();
    void dfbresSystemWide_data();
    void dfbresSystemWide();
    void dfbresWithoutConfiguration();

private:
    // A plug-in configuration read from the given manifest, as the plug-in makes it.
    void configure(const QByteArray& manifest, const QByteArray& guiMode = "HD");

    // Owns the display object as well: its destructor deletes StbDisplay::inst_, and that decides
    // the order in cleanup().
    std::unique_ptr<DisplayTestPage> page_;
    // Owned here, while the display gets only a raw pointer through setManifest(). It therefore
    // has to outlive the display object.
    std::unique_ptr<ConfigSizes> sizes_;
    // Not renewed between rows. It works out, in the page under test, the values that expected
    // texts leave open as placeholders.
    BridgeProbe probe_;
};

void StbDisplayTest::init()
{
    // Relies on cleanup() having emptied page_. The new page is built before reset() drops an old
    // one, so a leftover page's destructor would delete the shared display object and reset the
    // box root under the new page.
    page_.reset(new DisplayTestPage);
    QVERIFY(page_->isValid());
    // Creating the display object already queries and registers event handlers, and the emulator
    // journals those calls. Cleared here, the journal holds only what the test itself causes, so
    // tests can compare it as a whole.
    kvlemu::clearJournal();
}

void StbDisplayTest::cleanup()
{
    // The parser is a process-wide singleton. Left in place, it would carry one row's
    // configuration into the next, and dfbresWithoutConfiguration() would fail at its first check.
    PluginConfigParser::destroyInstance();
    // Deletes the display object, which may still hold the pointer to sizes_; that is why sizes_
    // is released after it.
    page_.reset();
    sizes_.reset();
}

// A QVERIFY that fails in here records the failure but returns only from this helper, so the
// calling test goes on with whatever was set up so far. Both input files are written before the
// parser is created from them.
void StbDisplayTest::configure(const QByteArray& manifest, const QByteArray& guiMode)
{
    QVERIFY(page_->writeFile(QStringLiteral("/etc/settings.xml"), settings(guiMode)));
    QVERIFY(page_->writeFile(kPluginDir + QStringLiteral("/PluginManifest.xml"), manifest));
    // Any earlier instance goes first, because the plain pointer assignment that follows would
    // leak it. Ownership of the new parser passes to the singleton, and cleanup() ends it through
    // destroyInstance().
    PluginConfigParser::destroyInstance();
    PluginConfigParser::inst_ = new PluginConfigParser(QDir(page_->host(kPluginDir)));
    QVERIFY(PluginConfigParser::inst_->isValid());
    sizes_ = std::make_unique<ConfigSizes>(*PluginConfigParser::inst_);
    // The display object has existed since init(), before there was any configuration, so the
    // sizes are handed to it afterwards.
    StbDisplay::instance()->setManifest(sizes_.get());
}

// All four combinations of the two flags. The handlers expected at the end depend on foreignBefore
// alone; replacedMeanwhile must make no difference to them.
void StbDisplayTest::nativeEventsAreTakenOverAndGivenBack_data()
{
    QTest::addColumn<bool>("foreignBefore");
    QTest::addColumn<bool>("replacedMeanwhile");
    QTest::newRow("no handlers before") << false << false;
    QTest::newRow("handlers of another component before") << true << false;
    QTest::newRow("144 replaced while the object lived") << true << true;
    QTest::newRow("144 set while the object lived, none before") << false << true;
}

void StbDisplayTest::nativeEventsAreTakenOverAndGivenBack()
{
    QFETCH(bool, foreignBefore);
    QFETCH(bool, replacedMeanwhile);
    // init() has already made a display object, and it took over the events of that device. It is
    // deleted and the device reset so that the next instance() finds exactly the handlers
    // registered below. This needs the destructor to clear inst_ itself, which is checked further
    // down.
    delete StbDisplay::inst_;
    kvlemu::reset();
    if (foreignBefore) {
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, 137, foreign137);
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, 143, foreign143);
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, foreign144);
    }
    // Drops the journal lines of the registrations just made, since only the calls of the
    // constructor are compared.
    kvlemu::clearJournal();

    StbDisplay::instance();
    const QString before = foreignBefore ? QStringLiteral("fn") : QStringLiteral("null");
    QStringList expected;
    // The expected calls, event by event: query the handler, delete it if there was one, then
    // register the object's own, except for 143, which is only freed. With foreign handlers that
    // makes 3 + 2 + 3 = 8 lines, without them 2 + 1 + 2 = 5.
    for (int event : {137, 143, 144}) {
        expected << QStringLiteral("KVL_GetEventHandler(-128, %1) = %2").arg(event).arg(before);
        if (foreignBefore)
            expected << QStringLiteral("KVL_DeleteEventHandler(-128, %1) = 0").arg(event);
        if (event != 143)
            expected << QStringLiteral("KVL_RegisterEventHandler(-128, %1, fn) = 0").arg(event);
    }
    QCOMPARE(DisplayTestPage::journal(), expected);
    // The journal shows a handler only as "fn", so the actual functions are compared here. Event
    // 143 must be left with no handler at all.
    QVERIFY(KVL_GetEventHandler(KVL_GLOBAL_ID, 137) == &KorvelJS::syncdonecb);
    QVERIFY(!kvlemu::hasEventHandler(KVL_GLOBAL_ID, 143));
    QVERIFY(KVL_GetEventHandler(KVL_GLOBAL_ID, 144) == &KorvelJS::hdmicb);

    // Another component takes event 144 while the object lives, so at destruction the registered
    // handler is no longer the one the object put there.
    if (replacedMeanwhile)
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, later144);
    delete StbDisplay::inst_;
    QVERIFY(!StbDisplay::inst_);

    // Runs parallel to events: entry i is the handler that event i had before the object was
    // created.
    const KVL_EventCallback saved[] = {foreign137, foreign143, foreign144};
    const int events[] = {137, 143, 144};
    for (int i = 0; i < 3; ++i) {
        // Giving back does not depend on who holds the event now: later144 yields to foreign144,
        // or to no handler if there was none before. The cast gives both branches of the
        // conditional the same type, and the message names the event that failed.
        QVERIFY2(KVL_GetEventHandler(KVL_GLOBAL_ID, events[i])
                     == (foreignBefore ? saved[i] : KVL_EventCallback(nullptr)),
                 qPrintable(QString::number(events[i])));
    }
}

// Event 143 has no handler while the object lives, so its value 6 must not show up in the page.
// The others arrive as [value, event] in the order they were fired, and both hdmi values, 1 and 0,
// are passed on.
void StbDisplayTest::nativeEventsReachThePage()
{
    kvlemu::fireEvent(KVL_GLOBAL_ID, 137, 5);
    kvlemu::fireEvent(KVL_GLOBAL_ID, 143, 6);
    kvlemu::fireEvent(KVL_GLOBAL_ID, 144, 1);
    kvlemu::fireEvent(KVL_GLOBAL_ID, 144, 0);
    kvlemu::waitIdle();
    // The page gets its pairs over a queued connection, so they appear only once the event loop
    // runs. QTRY_COMPARE keeps it running while it repeats the comparison.
    QTRY_COMPARE(page_->pairs(), QStringLiteral("[[5,137],[1,144],[0,144]]"));
}

// Each row expects exactly one library call. The journal column shows the arguments as they
// reached the library, the result column what the page got back.
void StbDisplayTest::wrappersPassArgumentsAndResults_data()
{
    QTest::addColumn<QString>("forced"); // a function whose result is forced to -9
    QTest::addColumn<QString>("call");
    // Values the bridge converts as the CPU does are named as in bridgeprobe.h.
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("result");

    QTest::newRow("viewport") << QString() << "SetGraphicsViewport(10, 20, 640, 480)"
                              << R"(KVL_SetGraphicsViewport({"x":10,"y":20,"width":640,"height":480}) = 0)"
                              << "0";
    // The wrapper does no range check of its own: negative values go to the library unchanged, and
    // its -1 comes back to the page.
    QTest::newRow("viewport unchecked, native refusal passed on")
        << QString() << "SetGraphicsViewport(-1, 0, -5, 7)"
        << R"(KVL_SetGraphicsViewport({"x":-1,"y":0,"width":-5,"height":7}) = -1)"
        << "-1";
    // '3' becomes 3, the empty text 0, and 2.9 is rounded to 3 rather than cut to 2. What 'x'
    // turns into is not fixed, so ${asInt('x')} is worked out at run time; whether the library
    // accepts that height is then open too, hence ${returned}.
    QTest::newRow("viewport texts coerced")
        << QString() << "SetGraphicsViewport('3', '', 2.9, 'x')"
        << R"(KVL_SetGraphicsViewport({"x":3,"y":0,"width":3,"height":${asInt('x')}}) = ${returned})"
        << "${returned}";
    QTest::newRow("visible") << QString() << "SetGraphicsVisible(0)"
                             << "KVL_SetGraphicsVisible(0) = 0"
                             << "0";
    QTest::newRow("visible forced") << "KVL_SetGraphicsVisible"
                                    << "SetGraphicsVisible(1)"
                                    << "KVL_SetGraphicsVisible(1) = -9"
                                    << "-9";
    QTest::newRow("is visible") << QString() << "IsGraphicsVisible()"
                                << "KVL_IsGraphicsVisible() = 1"
                                << "1";
    QTest::newRow("alpha") << QString() << "SetAlphaLevel(128)"
                           << "KVL_SetGraphicsAlphaLevel(128) = 0"
                           << "0";
    // The slot takes an unsigned 32-bit value, so -1 wraps to 2^32 - 1 = 4294967295, which the
    // library refuses.
    QTest::newRow("alpha negative goes on unsigned") << QString() << "SetAlphaLevel(-1)"
                                                     << "KVL_SetGraphicsAlphaLevel(4294967295) = -1"
                                                     << "-1";
    QTest::newRow("get alpha") << QString() << "GetAlphaLevel()"
                               << "KVL_GetGraphicsAlphaLevel() = 255"
                               << "255";
    QTest::newRow("is chroma key enabled") << QString() << "IsChromaKeyEnable()"
                                           << "KVL_IsChromaKeyEnable() = 0"
                                           << "0";
    QTest::newRow("enable chroma key") << QString() << "SetChromaKeyEnable(1)"
                                       << "KVL_SetChromaKeyEnable(1) = 0"
                                       << "0";
    QTest::newRow("layout") << QString() << "SetCurrentRMLayout(2)"
                            << "KVL_SetCurrentLayout(2) = 0"
                            << "0";
    // The layout number is not checked before the call either; the refusal is the library's.
    QTest::newRow("layout out of range") << QString() << "SetCurrentRMLayout(9)"
                                         << "KVL_SetCurrentLayout(9) = -1"
                                         << "-1";
    QTest::newRow("get layout") << QString() << "GetCurrentRMLayout()"
                                << "KVL_GetCurrentLayout() = 0"
                                << "0";
    QTest::newRow("next layout") << QString() << "SwitchToNextRMLayout()"
                                 << "KVL_SwitchToNextLayout() = 1"
                                 << "1";
    QTest::newRow("outports") << QString() << "IsOutportsEnabled()"
                              << "KVL_IsOutportsEnabled() = 1"
                              << "1";
    QTest::newRow("outports forced") << "KVL_IsOutportsEnabled"
                                     << "IsOutportsEnabled()"
                                     << "KVL_IsOutportsEnabled() = -9"
                                     << "-9";
    QTest::newRow("hdmi") << QString() << "GetHdmiState()"
                          << "KVL_GetHdmiState() = 1"
                          << "1";
    QTest::newRow("sync") << QString() << "SyncBootParams()"
                          << "KVL_SyncBootParams() = 0"
                          << "0";
    // Unlike the other wrappers, this one drops the library's result: the forced -9 shows in the
    // journal, yet the page still gets 0.
    QTest::newRow("sync failure still 0") << "KVL_SyncBootParams"
                                          << "SyncBootParams()"
                                          << "KVL_SyncBootParams() = -9"
                                          << "0";
}

void StbDisplayTest::wrappersPassArgumentsAndResults()
{
    QFETCH(QString, forced);
    QFETCH(QString, call);
    QFETCH(QString, journal);
    QFETCH(QString, result);
    if (!forced.isEmpty())
        QVERIFY(kvlemu::forceResult(forced.toStdString(), -9));
    // Placeholders for converted values are filled in by the page's own frame, so the expectation
    // follows the conversion of the machine the test runs on. An empty optional means that this
    // failed.
    const std::optional<QString> delivered = probe_.expand(page_->frame(), journal);
    QVERIFY(delivered);
    const QString received = page_->js(QStringLiteral("StbDisplay.") + call);
    // Taken once, so that both comparisons below fill ${returned} from the same recorded call.
    const QStringList lines = DisplayTestPage::journal();
    QCOMPARE(received, BridgeProbe::withReturned(result, lines));
    // Comparing the whole list also proves that the wrapper made no second library call.
    QCOMPARE(lines, QStringList{BridgeProbe::withReturned(*delivered, lines)});
}

void StbDisplayTest::slotsTraceTheirCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("trace");
    const QStringList plain = {
        "IsGraphicsVisible()",    "GetAlphaLevel()",     "IsChromaKeyEnable()", "GetCurrentRMLayout()",
        "SwitchToNextRMLayout()", "IsOutportsEnabled()", "GetHdmiState()",      "SyncBootParams()",
        "GetGraphicsViewport()",  "GetChromaKey()",      "GetOrder()"};
    // Without arguments, or with nothing to convert, the trace is simply the call as the page
    // wrote it.
    for (const QString& call : plain)
        QTest::newRow(qPrintable(call)) << call << QStringLiteral("StbDisplay.") + call;
    // The trace shows the arguments after conversion: the text '3' appears as the number 3.
    QTest::newRow("viewport") << "SetGraphicsViewport(1, -2, '3', 4)"
                              << "StbDisplay.SetGraphicsViewport(1, -2, 3, 4)";
    QTest::newRow("visible") << "SetGraphicsVisible(1)"
                             << "StbDisplay.SetGraphicsVisible(1)";
    // Traced as the unsigned value the slot received: 2^32 - 2 = 4294967294.
    QTest::newRow("alpha unsigned") << "SetAlphaLevel(-2)"
                                    << "StbDisplay.SetAlphaLevel(4294967294)";
    QTest::newRow("chroma enable") << "SetChromaKeyEnable(0)"
                                   << "StbDisplay.SetChromaKeyEnable(0)";
    QTest::newRow("layout") << "SetCurrentRMLayout(3)"
                            << "StbDisplay.SetCurrentRMLayout(3)";
    QTest::newRow("chroma key") << "SetChromaKey(1193046)"
                                << "StbDisplay.SetChromaKey(1193046)";
    QTest::newRow("order, list not shown") << "SetOrder([1, 2])"
                                           << "StbDisplay.SetOrder()";
    QTest::newRow("get boot param") << "GetBootParamValue('buf_time_udp')"
                                    << "StbDisplay.GetBootParamValue(buf_time_udp)";
    // Guards against filling in the texts one after the other. With chained arg() calls, "(%1,
    // %2)" would become "(%2, %2)" after the first text and "(a%1b, a%1b)" after the second.
    QTest::newRow("set boot param, placeholders in the texts stay") << "SetBootParamValue('%2', 'a%1b')"
                                                                    << "StbDisplay.SetBootParamValue(%2, a%1b)";
}

void StbDisplayTest::slotsTraceTheirCalls()
{
    QFETCH(QString, call);
    QFETCH(QString, trace);
    // Switched on only now, after the page was set up. The destructor of DisplayTestPage switches
    // it off again, so no row leaves tracing on for the next.
    JsApiTracer::setEnabled(true);
    // Announced before the call, because the line is written while the slot runs.
    DisplayTestPage::expectTrace(trace);
    // Only an exception counts as a failure here; the returned value does not matter, and the last
    // row for instance sets a key that is refused.
    QVERIFY(!page_->js(QStringLiteral("StbDisplay.") + call).startsWith(TestPage::thrown));
}

void StbDisplayTest::graphicsViewport_data()
{
    QTest::addColumn<int>("forced"); // 0: none
    QTest::addColumn<QString>("result");
    QTest::newRow("device rectangle") << 0 << R"({"height":1080,"status":"OK","width":1920,"x":0,"y":0})";
    // The one library error that becomes a FAIL record for the page; the number -127 itself is not
    // passed on.
    QTest::newRow("invalid id") << -127 << R"({"code":30,"message":"Invalid Id","status":"FAIL"})";
    // Any other failure still counts as success; the record stays as it was made.
    QTest::newRow("other failure") << -3 << R"({"height":0,"status":"OK","width":0,"x":0,"y":0})";
}

void StbDisplayTest::graphicsViewport()
{
    QFETCH(int, forced);
    QFETCH(QString, result);
    if (forced)
        QVERIFY(kvlemu::forceResult("KVL_GetGraphicsViewport", forced));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetGraphicsViewport()")), result);
    // One pattern serves all rows, as a call whose result is not forced returns 0, the same number
    // that stands for "none" in the column.
    QCOMPARE(DisplayTestPage::journal(), QStringList{QStringLiteral("KVL_GetGraphicsViewport(&) = %1").arg(forced)});
}

// The colour is read as 0xRRGGBB, so 0x123456 gives r = 0x12 = 18, g = 0x34 = 52 and b = 0x56 =
// 86. Alpha is always sent as 255, whatever the top byte holds.
void StbDisplayTest::chromaKeyByteOrder_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("record");
    QTest::newRow("rgb") << "0x123456"
                         << R"({"r":18,"g":52,"b":86,"a":255})";
    QTest::newRow("top byte ignored") << "0x7f123456"
                                      << R"({"r":18,"g":52,"b":86,"a":255})";
    // As a 32-bit pattern this is 0xff123456, so the lower three bytes are those of the first row.
    QTest::newRow("negative, top byte set") << "-15584170"
                                            << R"({"r":18,"g":52,"b":86,"a":255})";
    QTest::newRow("black") << "0"
                           << R"({"r":0,"g":0,"b":0,"a":255})";
    QTest::newRow("white") << "0xffffff"
                           << R"({"r":255,"g":255,"b":255,"a":255})";
    QTest::newRow("text coerced") << "'255'"
                                  << R"({"r":0,"g":0,"b":255,"a":255})";
}

void StbDisplayTest::chromaKeyByteOrder()
{
    QFETCH(QString, color);
    QFETCH(QString, record);
    // The colour goes into the script as source text, so the page's own engine reads the hex
    // literals and the quotes.
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.SetChromaKey(%1)").arg(color)), QStringLiteral("0"));
    QCOMPARE(DisplayTestPage::journal(), QStringList{QStringLiteral("KVL_SetChromaKey(%1) = 0").arg(record)});
}

// The reverse of chromaKeyByteOrder(): 18, 52, 86 reads back as 1193046 = 0x123456. Alpha is left
// out, so white gives 2^24 - 1 = 16777215 and not a negative number.
void StbDisplayTest::chromaKeyReadBack_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("result");
    QTest::newRow("18 52 86") << QByteArray(R"({"chromaKey": {"r": 18, "g": 52, "b": 86}})")
                              << QString::number(18 * 65536 + 52 * 256 + 86);
    QTest::newRow("24 bits at most") << QByteArray(R"({"chromaKey": {"r": 255, "g": 255, "b": 255}})") << "16777215";
}

void StbDisplayTest::chromaKeyReadBack()
{
    QFETCH(QByteArray, device);
    QFETCH(QString, result);
    std::string error;
    // The device changes after the display object was created, so the slot has to ask the library
    // at the time of the call.
    QVERIFY2(kvlemu::loadDeviceJson(device.toStdString(), &error), error.c_str());
    kvlemu::clearJournal();
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetChromaKey()")), result);
    QCOMPARE(DisplayTestPage::journal(), QStringList{QStringLiteral("KVL_GetChromaKey(&) = 0")});
}

// Every entry goes to the library as an int, with the list's length as second argument. What
// cannot be read as a number becomes 0 and keeps its place, so later entries do not move up;
// negative numbers pass unchecked.
void StbDisplayTest::setOrderConvertsEntries_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("journal");
    QTest::newRow("numbers") << "[2, 0, 1]"
                             << "KVL_SetOrder([2,0,1], 3) = 0";
    QTest::newRow("empty") << "[]"
                           << "KVL_SetOrder([], 0) = 0";
    // Unlike the 'x' given as a plain int argument in the wrapper rows, an 'x' inside a list has a
    // fixed result, 0.
    QTest::newRow("texts") << "['2', 'x']"
                           << "KVL_SetOrder([2,0], 2) = 0";
    QTest::newRow("negative and blank-padded text") << "[-1, ' 4 ']"
                                                    << "KVL_SetOrder([-1,4], 2) = 0";
    QTest::newRow("null entry") << "[null, 1]"
                                << "KVL_SetOrder([0,1], 2) = 0";
    QTest::newRow("invalid date entry") << "[new Date(NaN), 3]"
                                        << "KVL_SetOrder([0,3], 2) = 0";
    QTest::newRow("valid date entry") << "[new Date(0)]"
                                      << "KVL_SetOrder([0], 1) = 0";
    // A value that is not a list arrives as a list of one entry.
    QTest::newRow("single number") << "5"
                                   << "KVL_SetOrder([5], 1) = 0";
}

void StbDisplayTest::setOrderConvertsEntries()
{
    QFETCH(QString, list);
    QFETCH(QString, journal);
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.SetOrder(%1)").arg(list)), QStringLiteral("0"));
    QCOMPARE(DisplayTestPage::journal(), QStringList{journal});
}

// The library hands out the list through a pointer and a count. staticOnFailure makes a failing
// call leave a pointer in place that must not be freed, so the slot may release the list only
// after success.
void StbDisplayTest::getOrder_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("forced");
    QTest::addColumn<bool>("staticOnFailure");
    QTest::addColumn<QString>("result");
    // The same record for any failure tested here; the library's own code, -2, does not reach the
    // page.
    const QString failed = QStringLiteral(R"({"code":99,"message":"get order failed","status":"FAIL"})");
    QTest::newRow("two outputs") << QByteArray(R"({"order": [1, 0]})") << 0 << false << "[1,0]";
    QTest::newRow("none") << QByteArray(R"({"order": []})") << 0 << false << "[]";
    QTest::newRow("failure") << QByteArray("{}") << -2 << false << failed;
    // Released, that pointer would abort the plug-in.
    QTest::newRow("failure leaving a pointer that was never allocated") << QByteArray("{}") << -2 << true << failed;
}

void StbDisplayTest::getOrder()
{
    QFETCH(QByteArray, device);
    QFETCH(int, forced);
    QFETCH(bool, staticOnFailure);
    QFETCH(QString, result);
    std::string error;
    QVERIFY2(kvlemu::loadDeviceJson(device.toStdString(), &error), error.c_str());
    if (forced)
        QVERIFY(kvlemu::forceResult("KVL_GetOrder", forced));
    // Set in every row, also to false, so that a row does not depend on an earlier setting.
    kvlemu::leavePointersOnFailure(staticOnFailure);
    kvlemu::clearJournal();
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetOrder()")), result);
    QCOMPARE(DisplayTestPage::journal(), QStringList{QStringLiteral("KVL_GetOrder(&, &) = %1").arg(forced)});
}

// Reading and writing treat keys differently: a read passes unknown keys to the library and turns
// its failure into an empty text, while a write accepts a fixed set of keys and answers 1 for
// others without calling the library. Keys are case-sensitive in both.
void StbDisplayTest::bootParamsThroughTheLibrary_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<QString>("stored"); // the value of the key "hdmi_config" afterwards

    QTest::newRow("get") << "GetBootParamValue('hdmi_config')"
                         << "\"auto\"" << QStringList{R"(KVL_GetBootParamValue("hdmi_config", &) = 0)"} << "auto";
    QTest::newRow("get unknown key, any case, asks the library")
        << "GetBootParamValue('HDMI_CONFIG')"
        << "\"\"" << QStringList{R"(KVL_GetBootParamValue("HDMI_CONFIG", &) = -1)"} << "auto";
    // Each byte of the stored value becomes one character. The é of "café" is stored as the UTF-8
    // bytes C3 A9, so the page sees two characters in its place.
    QTest::newRow("get 8-bit text") << "GetBootParamValue('name')"
                                    << "\"caf\u00c3\u00a9\"" << QStringList{R"(KVL_GetBootParamValue("name", &) = 0)"}
                                    << "auto";
    // The library would read only up to the NUL, and answer for another key.
    QTest::newRow("get key holding a NUL") << "GetBootParamValue('hdmi_config\\0x')"
                                           << "\"\"" << QStringList() << "auto";
    const char* keys[] = {"hdmi_config", "buf_time_udp", "buf_time_http", "buf_time_hls"};
    // The keys a page may write through the library. The stored column watches hdmi_config only,
    // so it changes just in that key's row.
    for (const char* key : keys) {
        QTest::addRow("set %s", key)
            << QStringLiteral("SetBootParamValue('%1', '720p')").arg(key) << "0"
            << QStringList{QStringLiteral(R"(KVL_SetBootParamValue("%1", "720p") = 0)").arg(key)}
            << (key == QByteArray("hdmi_config") ? "720p" : "auto");
    }
    // Too long for the library. Its -1 reaches the page as 1, the same answer as for a key that is
    // not accepted.
    QTest::newRow("set refused by the library")
        << "SetBootParamValue('buf_time_hls', '" + QString(300, QLatin1Char('9')) + "')"
        << "1"
        << QStringList{QStringLiteral(R"(KVL_SetBootParamValue("buf_time_hls", "%1") = -1)")
                           .arg(QString(300, QLatin1Char('9')))}
        << "auto";
    // Writing encodes the text as UTF-8, so the single é is stored as two bytes, which the stored
    // column spells as two characters.
    QTest::newRow("set value in UTF-8") << "SetBootParamValue('hdmi_config', 'é')"
                                        << "0" << QStringList{R"(KVL_SetBootParamValue("hdmi_config", "é") = 0)"}
                                        << "\u00c3\u00a9";
    QTest::newRow("set other key") << "SetBootParamValue('foo', '1')"
                                   << "1" << QStringList() << "auto";
    QTest::newRow("set key in other case") << "SetBootParamValue('Hdmi_Config', '1')"
                                           << "1" << QStringList() << "auto";
    // Only the exact spelling "dfbres" is handled as the configured size; any other case is just
    // an unknown key.
    QTest::newRow("set dfbres in other case") << "SetBootParamValue('DFBRES', '1280x720')"
                                              << "1" << QStringList() << "auto";
    QTest::newRow("set empty key") << "SetBootParamValue('', '')"
                                   << "1" << QStringList() << "auto";
}

void StbDisplayTest::bootParamsThroughTheLibrary()
{
    QFETCH(QString, call);
    QFETCH(QString, result);
    QFETCH(QStringList, journal);
    QFETCH(QString, stored);
    std::string error;
    QVERIFY2(kvlemu::loadDeviceJson(R"({"bootParams": {"hdmi_config": "auto", "name": "café"}})", &error),
             error.c_str());
    kvlemu::clearJournal();
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.") + call), result);
    // An empty list here proves that the library was not asked at all, not merely that the call
    // was refused.
    QCOMPARE(DisplayTestPage::journal(), journal);
    // Latin-1 maps each byte to exactly one character, so the comparison sees the stored bytes and
    // no decoding hides a difference.
    QCOMPARE(QString::fromLatin1(kvlemu::state().bootParams["hdmi_config"].c_str()), stored);
}

// The limit lies between the first two rows: 255 characters are accepted, 256 are not.
void StbDisplayTest::bootParamValuesFillTheBuffer_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("stored");
    QTest::newRow("255 bytes, the most the buffer holds") << 255 << true;
    QTest::newRow("256 bytes") << 256 << false;
    QTest::newRow("300 bytes") << 300 << false;
}

void StbDisplayTest::bootParamValuesFillTheBuffer()
{
    QFETCH(int, length);
    QFETCH(bool, stored);
    const QString value(length, QLatin1Char('v'));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.SetBootParamValue('hdmi_config', '%1')").arg(value)),
             QLatin1String(stored ? "0" : "1"));
    // A refused value is not cut to fit: the key stays unset on the fresh device, and reading it
    // gives an empty text.
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetBootParamValue('hdmi_config')")),
             QLatin1Char('"') + (stored ? value : QString()) + QLatin1Char('"'));

    // A device file cannot put a longer value there either.
    std::string error;
    // The raw literal ends with the value's opening quote. For the value "vvv" the whole text is
    // {"bootParams": {"buf_time_udp": "vvv"}}.
    const std::string json = R"({"bootParams": {"buf_time_udp": ")" + value.toStdString() + "\"}}";
    QCOMPARE(kvlemu::loadDeviceJson(json, &error), stored);
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetBootParamValue('buf_time_udp')")),
             QLatin1Char('"') + (stored ? value : QString()) + QLatin1Char('"'));
}

// The size under "dfbres" lives in the plug-in configuration, not in the library: it is read from
// there, saved to the installed copy of the manifest and announced to the page by an event.
void StbDisplayTest::dfbresRoundTrip()
{
    configure(kFixedManifest);
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetBootParamValue('dfbres')")), QStringLiteral("\"1920x1080\""));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.SetBootParamValue('dfbres', '1280x720')")), QStringLiteral("0"));
    // The page receives event 137 with value -128 after the save, although no native event was
    // fired. It is queued, so the comparison waits for it.
    QTRY_COMPARE(page_->pairs(), QStringLiteral("[[-128,137]]"));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetBootParamValue('dfbres')")), QStringLiteral("\"1280x720\""));
    // Nothing since init() went through the library, neither the reads nor the write of "dfbres".
    QCOMPARE(DisplayTestPage::journal(), QStringList());

    QDomDocument saved;
    // The copy is parsed as XML instead of compared as text, so the checks cover doctype, root
    // element and size but not the layout of the file.
    QVERIFY(saved.setContent(page_->readFile(kInstalledCopy)));
    QCOMPARE(saved.doctype().name(), QStringLiteral("korvel_mb420_plugin_configuration"));
    QCOMPARE(saved.documentElement().tagName(), QStringLiteral("plugin_config"));
    const QDomElement size = saved.documentElement().firstChildElement();
    QCOMPARE(size.tagName(), QStringLiteral("size"));
    QCOMPARE(size.attribute(QStringLiteral("type")), QStringLiteral("resolution"));
    QCOMPARE(size.attribute(QStringLiteral("width")), QStringLiteral("1280"));
    QCOMPARE(size.attribute(QStringLiteral("height")), QStringLiteral("720"));
    // No further node may follow the size, so saving replaces the old entry rather than adding a
    // second one.
    QVERIFY(size.nextSibling().isNull());

    // The next start of the plug-in takes the saved size.
    PluginConfigParser next(QDir(page_->host(kPluginDir)));
    // The parser is given the plug-in directory, where configure() put the 1920x1080 manifest, yet
    // it reports 1280x720: the installed copy takes precedence.
    QCOMPARE(next.resolution(), QSize(1280, 720));
}

void StbDisplayTest::dfbresSaveThatFails()
{
    // A first save that succeeds puts an installed copy in place, so the failing one has something
    // it could damage.
    configure(kFixedManifest);
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.SetBootParamValue('dfbres', '1280x720')")), QStringLiteral("0"));
    QTRY_COMPARE(page_->pairs(), QStringLiteral("[[-128,137]]"));
    const QByteArray saved = page_->readFile(kInstalledCopy);
    {
        // Kept in a block of its own so that it is gone again before the files are read back and
        // compared.
        const FullFileSystem full;
        QVERIFY(full.isValid());
        QCOMPARE(page_->js(QStringLiteral("StbDisplay.SetBootParamValue('dfbres', '720x576')")), QStringLiteral("1"));
    }
    // The failed save must leave the earlier copy byte for byte as it was, and the size in memory
    // must stay at 1280x720 with it.
    QCOMPARE(page_->readFile(kInstalledCopy), saved);
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetBootParamValue('dfbres')")), QStringLiteral("\"1280x720\""));
    // A marker instead of a fixed wait. Queued events keep their order, so an event from the
    // failed save would stand before [0,0] in the list.
    EventNotifier::instance()->notifyEvent(0, 0);
    QTRY_COMPARE(page_->pairs(), QStringLiteral("[[-128,137],[0,0]]"));
    QCOMPARE(PluginConfigParser(QDir(page_->host(kPluginDir))).resolution(), QSize(1280, 720));
}

// Only plain decimal digits, a lower-case x and plain decimal digits again are accepted, and both
// numbers have to fit an int.
void StbDisplayTest::dfbresRefusedValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("upper-case X") << "1280X720";
    QTest::newRow("leading blank") << " 1280x720";
    QTest::newRow("trailing text") << "1280x720p";
    // The doubled backslash leaves the \n for the script, whose string literal turns it into a
    // real newline.
    QTest::newRow("trailing newline") << "1280x720\\n";
    QTest::newRow("no width") << "x720";
    QTest::newRow("no height") << "1280x";
    QTest::newRow("two x") << "1280x720x2";
    QTest::newRow("sign") << "+1280x720";
    QTest::newRow("empty") << "";
    // 2147483648 is 2^31, one more than the largest 32-bit int.
    QTest::newRow("width does not fit an int") << "2147483648x720";
    QTest::newRow("height does not fit an int") << "1280x99999999999";
    // Arabic-Indic digits one and two: digits to Unicode, but outside 0 to 9.
    QTest::newRow("non-ASCII digits") << "\u0661\u0662x720";
}

void StbDisplayTest::dfbresRefusedValues()
{
    QFETCH(QString, value);
    configure(kFixedManifest);
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.SetBootParamValue('dfbres', '%1')").arg(value)), QStringLiteral("1"));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetBootParamValue('dfbres')")), QStringLiteral("\"1920x1080\""));
    // No installed copy existed before, and a refused value must not create one; readFile()
    // returns this marker for a file it cannot open.
    QCOMPARE(page_->readFile(kInstalledCopy), QByteArray("<missing>"));
    // That no event comes cannot be polled for, so the event loop runs for a moment to let a
    // queued one arrive before the list is checked.
    QTest::qWait(50);
    QCOMPARE(page_->pairs(), QStringLiteral("[]"));
    QCOMPARE(DisplayTestPage::journal(), QStringList());
}

void StbDisplayTest::dfbresSystemWide_data()
{
    QTest::addColumn<QByteArray>("guiMode");
    QTest::addColumn<QString>("value");
    QTest::newRow("HD display mode") << QByteArray("HD") << "1920x1080";
    QTest::newRow("SD display mode") << QByteArray("SD") << "720x576";
}

void StbDisplayTest::dfbresSystemWide()
{
    QFETCH(QByteArray, guiMode);
    QFETCH(QString, value);
    configure(kSystemWideManifest, guiMode);
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetBootParamValue('dfbres')")),
             QLatin1Char('"') + value + QLatin1Char('"'));
    // This value is well formed and accepted in dfbresRoundTrip(), so the refusal comes from the
    // manifest's system-wide size and not from the text.
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.SetBootParamValue('dfbres', '1280x720')")), QStringLiteral("1"));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetBootParamValue('dfbres')")),
             QLatin1Char('"') + value + QLatin1Char('"'));
    QCOMPARE(page_->readFile(kInstalledCopy), QByteArray("<missing>"));
    QTest::qWait(50);
    QCOMPARE(page_->pairs(), QStringLiteral("[]"));
}

void StbDisplayTest::dfbresWithoutConfiguration()
{
    // Nothing to save into: refused, not reported as saved.
    QVERIFY(!PluginConfigParser::inst_);
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.SetBootParamValue('dfbres', '1280x720')")), QStringLiteral("1"));
    // Without a configuration the read does not fail either: the answer has the form of a default
    // QSize, whose width and height are both -1.
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.GetBootParamValue('dfbres')")), QStringLiteral("\"-1x-1\""));
    QTest::qWait(50);
    QCOMPARE(page_->pairs(), QStringLiteral("[]"));
}

// QWebView is a widget and needs an application object, which this macro creates. The moc output
// is included below because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(StbDisplayTest)
#include "tst_stbdisplay.moc"
