// The JavaScript bridge of the real view: publication in every page, and native
// events travelling from the library's thread to the page's handler.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "jsapi/stbdisplay.h"
#include "jsapi/stbmedia.h"
#include "jsapi/stbpvr.h"
#include "platform/stbapi/stbapi_control.h"
#include "testpage.h"
#include "tests/support/browserview.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>

class BridgeTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void objectsInTheMainFrameOnly();
    void burstArrivesInOrder();
    void eachCallbackReachesThePage_data();
    void eachCallbackReachesThePage();
    void noHandlerStillRecordsAndRunsTheScript();
    void throwingHandlerStopsNothing();
    void deliveryLeavesNoNameInThePage();
    void pagePatchesDoNotSeeThePairs();
    void handlerReplacingItsDocument();
    void newPageStartsWithoutHandler();
    void pageCannotDeleteObjects_data();
    void pageCannotDeleteObjects();
    void legacyOnEventReplacesTheScript();
    void legacyOnEventReadsTheEvent_data();
    void legacyOnEventReadsTheEvent();

private:
    // The script is written as a function body, so it needs a return to hand back a value.
    QVariant js(const QString& script) { return TestPage::value(view_->page()->mainFrame(), script); }
    void load(const QByteArray& html)
    {
        // The spy must exist before setHtml: if the load finishes inside that call, the signal is
        // already recorded and waiting for another would time out.
        QSignalSpy finished(view_, &QWebView::loadFinished);
        view_->setHtml(QString::fromUtf8(html), QUrl("http://portal.test/"));
        if (finished.isEmpty())
            QVERIFY(finished.wait());
    }
    // Fires count HDMI events (value 0 .. count - 1) on the library's thread.
    void fireHdmi(int count)
    {
        for (int i = 0; i < count; ++i)
            kvlemu::fireEvent(-128, 144, i);
        // An idle library does not mean that the page has handled the events, so callers poll the
        // page with QTRY_COMPARE.
        kvlemu::waitIdle();
    }

    QScopedPointer<QTemporaryDir> root_;
    KorvelStbBrowser* view_ = nullptr;
};

void BridgeTest::init()
{
    root_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid());
    Common::BoxSystem::setRoot(root_->path());
    kvlemu::reset();
    view_ = new BrowserView;
    view_->resize(320, 240);
}

void BridgeTest::cleanup()
{
    // The view goes while its box root still exists. The pointer is already null after
    // pageCannotDeleteObjects, and deleting null does nothing.
    delete view_;
    view_ = nullptr;
    Common::BoxSystem::setRoot(QString());
}

void BridgeTest::objectsInTheMainFrameOnly()
{
    // The script in the head runs during parsing, so it proves that the objects are there before
    // the page has finished loading.
    load("<html><head><script>var early = [typeof StbMedia, typeof StbDisplay, typeof StbPVR,"
         " typeof stb_media, typeof stb_display, typeof StbMedia.SetEventCallback].join();</script></head>"
         "<body><iframe src=\"about:blank\"></iframe></body></html>");
    QCOMPARE(js("return early;").toString(), QStringLiteral("object,object,object,object,object,function"));
    QCOMPARE(js("return typeof window.frames[0].StbMedia;").toString(), QStringLiteral("undefined"));
    QCOMPARE(js("StbMedia.SetEventCallback(function() {}); return typeof StbMedia.eventCallback;").toString(),
             QStringLiteral("function"));
}

void BridgeTest::burstArrivesInOrder()
{
    load("<html><body><script>var got = [];"
         "StbMedia.SetEventCallback(function(v, t) { got.push(v + ':' + t); });</script></body></html>");
    const int count = 10000;
    fireHdmi(count);
    QTRY_COMPARE_WITH_TIMEOUT(js("return got.length;").toInt(), count, 30000);
    QCOMPARE(js("for (var i = 0; i < got.length; ++i) if (got[i] !== i + ':144') return i; return -1;").toInt(), -1);
}

void BridgeTest::eachCallbackReachesThePage_data()
{
    QTest::addColumn<int>("event"); // 0: the shared recordings callback
    QTest::addColumn<QString>("pair");
    QTest::newRow("HDMI") << 144 << "5:144";
    QTest::newRow("boot parameters synced") << 137 << "5:137";
    // The recordings callback takes no event number; the page sees it as type 139.
    QTest::newRow("recordings") << 0 << "5:139";
}

void BridgeTest::eachCallbackReachesThePage()
{
    QFETCH(int, event);
    QFETCH(QString, pair);
    load("<html><body><script>var got = [];"
         "StbMedia.SetEventCallback(function(v, t) { got.push(v + ':' + t); });</script></body></html>");
    if (event)
        kvlemu::fireEvent(-128, event, 5);
    else
        kvlemu::fireRecordsCallback(5);
    kvlemu::waitIdle();
    QTRY_COMPARE(js("return got.join();").toString(), pair);
}

// Without a handler the script in onEvent still runs. The single event has value 0 and type 144,
// which become the id and type of the description, both as numbers.
void BridgeTest::noHandlerStillRecordsAndRunsTheScript()
{
    load("<html><body><script>var ran = 0; StbMedia.onEvent = 'ran++';</script></body></html>");
    fireHdmi(1);
    QTRY_COMPARE(js("return ran;").toInt(), 1);
    QCOMPARE(js("return JSON.stringify(StbMedia.GetEventDescription());").toString(),
             QStringLiteral("{\"id\":0,\"type\":144}"));
}

void BridgeTest::throwingHandlerStopsNothing()
{
    load("<html><body><script>var calls = 0, ran = 0;"
         "StbMedia.eventCallback = function() { ++calls; throw new Error('portal bug'); };"
         "StbMedia.onEvent = 'ran++';</script></body></html>");
    fireHdmi(3);
    QTRY_COMPARE(js("return ran;").toInt(), 3);
    // Compared without waiting: once the script has run three times, the handler must have been
    // called three times too, although it threw each time.
    QCOMPARE(js("return calls;").toInt(), 3);
}

void BridgeTest::deliveryLeavesNoNameInThePage()
{
    load("<html><head><script>var names = Object.getOwnPropertyNames(window).filter(function (n) {"
         " return /korvel|relay/i.test(n); }).join();</script></head><body></body></html>");
    QCOMPARE(js("return names;").toString(), QString());
    QCOMPARE(js("return Object.getOwnPropertyNames(window).filter(function (n) {"
                " return /korvel|relay/i.test(n); }).join();")
                 .toString(),
             QString());
}

// Polyfills and frameworks wrap the DOM's event functions; the pairs do not pass them.
void BridgeTest::pagePatchesDoNotSeeThePairs()
{
    load("<html><body><script>var got = [], patched = 0;"
         "EventTarget.prototype.dispatchEvent = function () { ++patched; return true; };"
         "EventTarget.prototype.addEventListener = function () { ++patched; };"
         "Function.prototype.call = function () { ++patched; };"
         "window.Event = function () { ++patched; };"
         "StbMedia.eventCallback = function (v, t) { got.push(v + ':' + t); };</script></body></html>");
    fireHdmi(3);
    QTRY_COMPARE(js("return got.join();").toString(), QStringLiteral("0:144,1:144,2:144"));
    QCOMPARE(js("return patched;").toInt(), 0);
}

// document.open() from the handler gives the window a new document while the pair that
// called it is still being delivered.
void BridgeTest::handlerReplacingItsDocument()
{
    load("<html><body><script>StbMedia.eventCallback = function (v) {"
         " document.open(); document.write('<script>var got = [];"
         " StbMedia.eventCallback = function (v) { got.push(v); };<\\/script>'); document.close(); };"
         "</script></body></html>");
    fireHdmi(1);
    QTRY_COMPARE(js("return typeof got;").toString(), QStringLiteral("object"));
    for (int i = 1; i <= 3; ++i)
        kvlemu::fireEvent(-128, 144, i);
    kvlemu::waitIdle();
    QTRY_COMPARE(js("return got.join();").toString(), QStringLiteral("1,2,3"));
}

// The handler belongs to the old page and is gone in the new one, while the onEvent script carries
// over: the second page sets none, yet two events raise its scriptRuns to 2.
void BridgeTest::newPageStartsWithoutHandler()
{
    load("<html><body><script>StbMedia.SetEventCallback(function() {});"
         "StbMedia.onEvent = 'window.scriptRuns = (window.scriptRuns || 0) + 1';</script></body></html>");
    load("<html><head><script>var seen = typeof StbMedia + ',' + typeof StbMedia.eventCallback;"
         "</script></head><body></body></html>");
    QCOMPARE(js("return seen;").toString(), QStringLiteral("object,undefined"));
    fireHdmi(2);
    QTRY_COMPARE(js("return window.scriptRuns;").toInt(), 2);
}

void BridgeTest::pageCannotDeleteObjects_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("StbMedia") << "StbMedia";
    QTest::newRow("StbDisplay") << "StbDisplay";
    QTest::newRow("StbPVR") << "StbPVR";
    QTest::newRow("stb_media") << "stb_media";
    QTest::newRow("stb_display") << "stb_display";
}

void BridgeTest::pageCannotDeleteObjects()
{
    QFETCH(QString, name);
    load("<html><body></body></html>");
    QPointer<QObject> singletons[] = {KorvelJS::StbMedia::inst_, KorvelJS::StbDisplay::inst_, KorvelJS::StbPVR::_inst};
    QCOMPARE(js("return typeof " + name + ".deleteLater;").toString(), QStringLiteral("function"));
    js(name + ".deleteLater();");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(50);
    // A deleted object's members throw when the page touches them.
    QCOMPARE(js("return String(" + name + ".objectName);").toString(), QString());
    for (const QPointer<QObject>& object : singletons)
        QVERIFY(object);
    // The view still tears everything down itself.
    delete view_;
    view_ = nullptr;
    for (const QPointer<QObject>& object : singletons)
        QVERIFY(!object);
}

// Both names share one script: setting it through stb_media replaces the one set through StbMedia.
// After the second event b is 1 and a is still 1; a value of 2 would mean the old script ran as
// well.
void BridgeTest::legacyOnEventReplacesTheScript()
{
    load("<html><body><script>var a = 0, b = 0; StbMedia.onEvent = 'a++';</script></body></html>");
    fireHdmi(1);
    QTRY_COMPARE(js("return a;").toInt(), 1);
    js("stb_media.onEvent = 'b++';");
    fireHdmi(1);
    QTRY_COMPARE(js("return b;").toInt(), 1);
    QCOMPARE(js("return a;").toInt(), 1);
}

// The legacy object describes an event as JSON text with quoted values, unlike the numbers
// StbMedia gives. The value -3 checks that the sign survives.
void BridgeTest::legacyOnEventReadsTheEvent_data()
{
    QTest::addColumn<int>("event"); // 0: the shared recordings callback
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("description");
    QTest::newRow("HDMI") << 144 << 7 << R"({"id":"7","type":"144"})";
    QTest::newRow("boot parameters synced") << 137 << -3 << R"({"id":"-3","type":"137"})";
    QTest::newRow("recordings") << 0 << 12 << R"({"id":"12","type":"139"})";
}

void BridgeTest::legacyOnEventReadsTheEvent()
{
    QFETCH(int, event);
    QFETCH(int, value);
    QFETCH(QString, description);
    // An older portal has no handler: its script asks the legacy object what happened.
    load("<html><body><script>var seen = [];"
         "stb_media.onEvent = 'seen.push(stb_media.getEventDescription())';</script></body></html>");
    if (event)
        kvlemu::fireEvent(-128, event, value);
    else
        kvlemu::fireRecordsCallback(value);
    kvlemu::waitIdle();
    // With one entry, join() returns that entry alone, so a second run of the script would make
    // the text differ.
    QTRY_COMPARE(js("return seen.join();").toString(), description);
}

// Supplies a main() with the application object that the widgets need, then runs the private slots
// as tests.
QTEST_MAIN(BridgeTest)
#include "tst_bridge.moc"
