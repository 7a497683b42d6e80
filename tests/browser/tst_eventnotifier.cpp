// The notifier's first use may come from library threads and the GUI thread at once.

#include "browser/eventnotifier.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

class EventNotifierTest : public QObject
{
    Q_OBJECT

private slots:
    void racingFirstUseCreatesOne();
};

void EventNotifierTest::racingFirstUseCreatesOne()
{
    std::atomic<bool> go{false};
    std::vector<EventNotifier*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&go, &seen, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[i] = EventNotifier::instance();
        });
    }
    go = true;
    EventNotifier* mine = EventNotifier::instance();
    for (std::thread& thread : threads)
        thread.join();
    for (EventNotifier* other : seen)
        QCOMPARE(other, mine);
    // Wherever it was made, it belongs to the GUI thread, and pairs posted from a
    // library thread arrive there in order.
    QCOMPARE(mine->thread(), QCoreApplication::instance()->thread());

    QVector<int> values;
    QObject receiver;
    connect(
        mine, &EventNotifier::eventOccured, &receiver,
        [&values](int value, int type) {
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            QCOMPARE(type, 1);
            values << value;
        },
        Qt::QueuedConnection);
    std::thread library([mine] {
        for (int i = 0; i < 100; ++i)
            mine->notifyEvent(i, 1);
    });
    library.join();
    QTRY_COMPARE(values.size(), 100);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(values.at(i), i);
}

QTEST_GUILESS_MAIN(EventNotifierTest)
#include "tst_eventnotifier.moc"
