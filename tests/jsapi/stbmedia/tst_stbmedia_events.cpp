// Player events fired on the emulated library's thread, through the EventNotifier, to
// the page's StbMedia.eventCallback. The test plays the browser view's part: it records
// the last event and calls the page's callback for every pair.

#include "mediapage.h"

#include "browser/eventnotifier.h"
#include "jsapi/stbmedia.h"
#include "platform/stbapi/stbapi_control.h"

#include <QTest>
#include <QThread>
#include <QWebFrame>

class EventsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row, so each row starts with one open player, id 1, and
    // an empty got.
    void init();
    void cleanup();

    void playerEventsReachThePage_data();
    void playerEventsReachThePage();
    void handlersRunOnTheLibraryThread();
    void eventsWithoutHandler_data();
    void eventsWithoutHandler();
    void burstKeepsItsOrder();
    void pageWithoutCallback();

private:
    QString received() const { return page_.eval("got"); }

    // Declared before delivery_, whose lambda works on this page's object and frame.
    MediaPage page_;
    QMetaObject::Connection delivery_;
};

void EventsTest::init()
{
    QVERIFY(page_.open());
    // The signal is emitted on the library's thread, while the page may be touched on the test's
    // thread only. The queued connection moves the pair across, which means nothing arrives until
    // the test's event loop runs; that is why the tests poll with QTRY_COMPARE.
    delivery_ = connect(
        EventNotifier::instance(), &EventNotifier::eventOccured, this,
        [this](int value, int type) {
            // Recorded before the callback is called, because the callback reads
            // GetEventDescription() and must find its own pair there.
            page_.media()->setLastEvent(value, type);
            page_.frame()->evaluateJavaScript(QStringLiteral("if (typeof StbMedia.eventCallback != 'undefined') "
                                                             "StbMedia.eventCallback(%1, %2);")
                                                  .arg(value)
                                                  .arg(type));
        },
        Qt::QueuedConnection);
    // The callback stores value, type and description together, so one comparison covers both the
    // delivery and the recorded event. CreatePlayer() answers 1 as the first player on the reset
    // box.
    QCOMPARE(page_.run("window.got = [];"
                       " StbMedia.SetEventCallback(function(v, c) {"
                       "   got.push([v, c, StbMedia.GetEventDescription()]); });"
                       " return StbMedia.CreatePlayer();"),
             QStringLiteral("1"));
}

void EventsTest::cleanup()
{
    // The lambda uses media() and frame(), which close() takes away, so the connection is cut
    // first.
    disconnect(delivery_);
    page_.close();
}

void EventsTest::playerEventsReachThePage_data()
{
    QTest::addColumn<int>("event");

    // The names serve as row labels only; the test works with the numbers. 10, 12 and 13 are left
    // out here and have their own test below.
    const struct
    {
        const char* handler;
        int event;
    } handlers[] = {
        {"statcb", 1}, {"metacb", 2}, {"poscb", 3},  {"audcb", 4},   {"vidcb", 5},      {"subcb", 6},
        {"volcb", 7},  {"zoomcb", 8}, {"mutecb", 9}, {"multcb", 11}, {"telxpidcb", 14}, {"telxpagecb", 15},
    };
    for (const auto& h : handlers)
        QTest::newRow(h.handler) << h.event;
}

void EventsTest::playerEventsReachThePage()
{
    QFETCH(int, event);

    QVERIFY(kvlemu::hasEventHandler(1, event));
    kvlemu::fireEvent(1, event, 1);
    kvlemu::waitIdle();
    // Both %1 places take the event number: event 14 gives [[1,14,{"id":1,"type":14}]]. The
    // leading 1 is the value passed to fireEvent(), which comes back as the id.
    QTRY_COMPARE(received(), QStringLiteral("[[1,%1,{\"id\":1,\"type\":%1}]]").arg(event));
}

void EventsTest::handlersRunOnTheLibraryThread()
{
    QThread* thread = nullptr;
    // A direct connection runs the lambda on whichever thread emits, so it records the library's
    // thread, not the one its context object lives on.
    const QMetaObject::Connection probe = connect(
        EventNotifier::instance(), &EventNotifier::eventOccured, EventNotifier::instance(),
        [&thread] { thread = QThread::currentThread(); }, Qt::DirectConnection);
    kvlemu::fireEvent(1, 1, 1);
    // The other thread writes the local variable; it is read, and the probe cut, only after the
    // library has gone idle.
    kvlemu::waitIdle();
    disconnect(probe);
    QVERIFY(thread);
    QVERIFY(thread != QThread::currentThread());
    QTRY_COMPARE(received(), QStringLiteral("[[1,1,{\"id\":1,\"type\":1}]]"));
}

void EventsTest::eventsWithoutHandler_data()
{
    QTest::addColumn<int>("event");
    QTest::newRow("10") << 10;
    QTest::newRow("12") << 12;
    QTest::newRow("13") << 13;
}

void EventsTest::eventsWithoutHandler()
{
    QFETCH(int, event);

    QVERIFY(!kvlemu::hasEventHandler(1, event));
    // An event that never comes cannot be waited for. The marker is fired second, so once it shows
    // up alone, the first event was not delivered.
    kvlemu::fireEvent(1, event, 1);
    kvlemu::fireEvent(1, 1, 1); // a marker behind it
    kvlemu::waitIdle();
    QTRY_COMPARE(received(), QStringLiteral("[[1,1,{\"id\":1,\"type\":1}]]"));
}

void EventsTest::burstKeepsItsOrder()
{
    // The repeated 3 shows that equal neighbours are not merged, and the closing 1 that a later
    // event does not replace an earlier one.
    const int events[] = {1, 3, 3, 7, 9, 1};
    for (int event : events)
        kvlemu::fireEvent(1, event, 1);
    kvlemu::waitIdle();
    QTRY_COMPARE(page_.eval("got.map(function(e) { return e[1]; })"), QStringLiteral("[1,3,3,7,9,1]"));
}

void EventsTest::pageWithoutCallback()
{
    // A new object, so no callback left on it by the page before.
    page_.restart();
    // Player 2, because the box still counts on from the player that init() made.
    QCOMPARE(page_.run("window.got = [];"
                       " return [typeof StbMedia.eventCallback, StbMedia.CreatePlayer()];"),
             QStringLiteral("[\"undefined\",2]"));
    kvlemu::fireEvent(2, 7, 2);
    kvlemu::waitIdle();
    // Recorded all the same.
    QTRY_COMPARE(page_.eval("StbMedia.GetEventDescription()"), QStringLiteral("{\"id\":2,\"type\":7}"));
    // Checked after the description has changed, since an empty list before the delivery would
    // prove nothing.
    QCOMPARE(received(), QStringLiteral("[]"));
}

QTEST_MAIN(EventsTest)
#include "tst_stbmedia_events.moc"
