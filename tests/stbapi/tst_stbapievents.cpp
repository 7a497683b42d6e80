// Callbacks of the emulated box: delivered on the library's own thread, to the
// handler registered when the delivery runs, for fired and for timed events alike.

#include "platform/stbapi/stbapi_control.h"
#include "stbapitest.h"

#include <QTest>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using Trigger = std::function<void()>;
// Lets a QVariant hold the function object, which addColumn and QFETCH rely on to pass it from a
// data row to the test.
Q_DECLARE_METATYPE(Trigger)

namespace {

// One callback run as the handler saw it; the letter tells which handler it was.
struct Delivery
{
    char handler;
    int value;
    std::thread::id thread;
};

// Guards g_deliveries, which handlers append to on the library's thread while the test thread
// copies and clears it.
std::mutex g_mutex;
std::vector<Delivery> g_deliveries;

// Runs inside the callback, so the thread id stored is that of the thread making the delivery, not
// of the test that fired the event.
void record(char handler, int value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deliveries.push_back({handler, value, std::this_thread::get_id()});
}

// Returns a copy made under the lock, so a test can index the result without holding g_mutex.
std::vector<Delivery> deliveries()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_deliveries;
}

void handlerA(int value)
{
    record('A', value);
}

void handlerB(int value)
{
    record('B', value);
}

// Asks the library from inside a callback: must not deadlock.
void handlerCallingBack(int value)
{
    // The player count is added to the value so that the result of the nested call shows up in the
    // record: with one player, 10 is recorded as 11.
    record('C', value + KVL_GetPlayersCount());
}

// Holds the library thread until released.
struct Gate
{
    std::mutex mutex;
    std::condition_variable cv;
    // Read and written under the mutex. As the wait tests this flag, opening the gate before the
    // handler gets there is not missed.
    bool open = false;
} g_gate;

void blockingHandler(int value)
{
    std::unique_lock<std::mutex> lock(g_gate.mutex);
    g_gate.cv.wait(lock, [] { return g_gate.open; });
    // Released before recording, so the gate's mutex and g_mutex are not held together.
    lock.unlock();
    record('G', value);
}

// On bad JSON, QFAIL marks the test as failed and returns from this helper; the calling test
// carries on.
void loadJson(const char* json)
{
    std::string error;
    if (!kvlemu::loadDeviceJson(json, &error))
        QFAIL(error.c_str());
}

} // namespace

class StbApiEventsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void deliveredOnTheLibraryThread_data();
    void deliveredOnTheLibraryThread();
    void handlerIsTheOneRegisteredAtDelivery();
    void timedEventsInOrderOfTheirDelay();
    void resetCancelsTimedEvents();
};

// Runs before each test function and each data row. The reset comes first, so that whatever was
// recorded up to then is cleared as well.
void StbApiEventsTest::init()
{
    kvlemu::reset();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deliveries.clear();
}

// Each row registers its own handlers and fires. The letters and values are parallel lists in
// delivery order: "BA" with 1, 9 means handlerB got 1, then handlerA got 9.
void StbApiEventsTest::deliveredOnTheLibraryThread_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QByteArray>("handlers"); // the handler of each delivery
    QTest::addColumn<QList<int>>("values");

    QTest::newRow("player event") << Trigger([] {
        const KVL_ID id = KVL_CreatePlayer();
        KVL_RegisterEventHandler(id, 1, handlerA);
        // The id doubles as the value; the first player after a reset has id 1, hence the expected
        // 1.
        kvlemu::fireEvent(id, 1, id);
    }) << QByteArray("A") << QList<int>{1};
    QTest::newRow("event of no player") << Trigger([] {
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, handlerB);
        kvlemu::fireEvent(KVL_GLOBAL_ID, 144, 0);
    }) << QByteArray("B") << QList<int>{0};
    QTest::newRow("only the handler of that event") << Trigger([] {
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, 137, handlerA);
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, handlerB);
        // A delivery needs both the id and the event number to match, so of 5, 6 and 7 only the
        // first arrives.
        kvlemu::fireEvent(KVL_GLOBAL_ID, 137, 5);
        kvlemu::fireEvent(KVL_GLOBAL_ID, 143, 6); // nobody listens
        kvlemu::fireEvent(3, 137, 7); // another id
    }) << QByteArray("A") << QList<int>{5};
    QTest::newRow("recordings callback") << Trigger([] {
        KVL_SetRecordsSharedCallback(handlerA);
        kvlemu::fireRecordsCallback(7);
        // The callback is looked up at delivery, so 7 must be delivered before the callback is
        // removed; without this wait it could be lost like 8.
        kvlemu::waitIdle();
        KVL_CleanRecordsSharedCallback();
        kvlemu::fireRecordsCallback(8); // removed by the time it is delivered
    }) << QByteArray("A") << QList<int>{7};
    QTest::newRow("timed events of a device file") << Trigger([] {
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, handlerB);
        KVL_SetRecordsSharedCallback(handlerA);
        // The id -128 reaches handlers registered under KVL_GLOBAL_ID. The later waitIdle also has
        // to wait for events not yet due, here up to 40 ms.
        loadJson(R"({"events": [{"afterMs": 20, "id": -128, "event": 144, "value": 1},
                                {"afterMs": 40, "records": true, "value": 9}]})");
    }) << QByteArray("BA") << QList<int>{1, 9};
    QTest::newRow("boot-parameter sync reports when it is done") << Trigger([] {
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, 137, handlerA);
        KVL_SyncBootParams();
    }) << QByteArray("A") << QList<int>{KVL_GLOBAL_ID};
    QTest::newRow("callback calling into the library") << Trigger([] {
        KVL_CreatePlayer();
        KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, handlerCallingBack);
        kvlemu::fireEvent(KVL_GLOBAL_ID, 144, 10);
    }) << QByteArray("C") << QList<int>{11};
}

void StbApiEventsTest::deliveredOnTheLibraryThread()
{
    QFETCH(Trigger, trigger);
    QFETCH(QByteArray, handlers);
    QFETCH(QList<int>, values);

    trigger();
    // The list is complete only after this wait, as firing does not deliver on the calling thread.
    kvlemu::waitIdle();
    const std::vector<Delivery> got = deliveries();
    // Checked first because a mismatch ends the test, which keeps the indexes below within both
    // expected lists.
    QCOMPARE(int(got.size()), handlers.size());
    for (size_t i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].handler, handlers.at(int(i)));
        QCOMPARE(got[i].value, values.at(int(i)));
        QVERIFY(got[i].thread != std::this_thread::get_id());
        QCOMPARE(got[i].thread, got.front().thread); // one thread of the library
    }
}

// Event 1 blocks the library thread, so events 2 and 3 wait while their handlers change. Event 2
// then goes to handlerB with 200 and event 3 to nobody, which leaves two deliveries, G and B.
void StbApiEventsTest::handlerIsTheOneRegisteredAtDelivery()
{
    {
        // init does not touch the gate, so it is closed here, before event 1 can reach the
        // handler.
        std::lock_guard<std::mutex> lock(g_gate.mutex);
        g_gate.open = false;
    }
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, 1, blockingHandler);
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, 2, handlerA);
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, 3, handlerA);
    kvlemu::fireEvent(KVL_GLOBAL_ID, 1, 100); // holds the library thread
    kvlemu::fireEvent(KVL_GLOBAL_ID, 2, 200);
    kvlemu::fireEvent(KVL_GLOBAL_ID, 3, 300);
    // Both are still queued behind the held delivery.
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, 2, handlerB);
    KVL_DeleteEventHandler(KVL_GLOBAL_ID, 3);
    {
        std::lock_guard<std::mutex> lock(g_gate.mutex);
        g_gate.open = true;
    }
    // The gate must be open before waitIdle, which waits for the held delivery too.
    g_gate.cv.notify_all();
    kvlemu::waitIdle();

    const std::vector<Delivery> got = deliveries();
    QCOMPARE(int(got.size()), 2);
    QCOMPARE(got[0].handler, 'G');
    QCOMPARE(got[1].handler, 'B');
    QCOMPARE(got[1].value, 200);
}

void StbApiEventsTest::timedEventsInOrderOfTheirDelay()
{
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, handlerA);
    // The file lists the delays as 30, 0, 10 and the values as 3, 1, 2, so file order would fail
    // the checks below.
    loadJson(R"({"events": [{"afterMs": 30, "id": -128, "event": 144, "value": 3},
                            {"afterMs": 0, "id": -128, "event": 144, "value": 1},
                            {"afterMs": 10, "id": -128, "event": 144, "value": 2}]})");
    kvlemu::waitIdle();
    const std::vector<Delivery> got = deliveries();
    QCOMPARE(int(got.size()), 3);
    QCOMPARE(got[0].value, 1);
    QCOMPARE(got[1].value, 2);
    QCOMPARE(got[2].value, 3);
}

void StbApiEventsTest::resetCancelsTimedEvents()
{
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, handlerA);
    // Ten minutes, far beyond the test's run, so the event cannot come due before the reset.
    loadJson(R"({"events": [{"afterMs": 600000, "id": -128, "event": 144, "value": 1}]})");
    kvlemu::reset();
    // Registered again so that an empty list is due to the cancelled event and not to a missing
    // handler.
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, handlerA);
    kvlemu::waitIdle(); // returns at once: nothing is left to deliver
    QVERIFY(deliveries().empty());
}

QTEST_GUILESS_MAIN(StbApiEventsTest)
#include "tst_stbapievents.moc"
