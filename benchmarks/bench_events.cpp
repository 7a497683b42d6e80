// Event delivery from the stand-in library's thread to the page's
// StbMedia.eventCallback: ours through the real view (native handler, EventNotifier,
// queued signal, evaluateEvent), bare through a native handler that emits a queued
// signal whose receiver runs the same script with evaluateJavaScript. Both start at
// kvlemu::fireEvent, on the library's own thread.

#include "bareobjects.h"
#include "benchpage.h"
#include "benchsupport.h"

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "jsapi/stbapi.h"
#include "platform/stbapi/stbapi_control.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The benchmark names in runWallTime spell this number out, so change them together.
constexpr int kBurst = 10000;
constexpr int kLatencyEvents = 300;
constexpr int kPositionEvent = 3;
// Counted from the start of one event to the start of the next. An event that takes longer than
// this is followed at once.
constexpr auto kSpacing = std::chrono::milliseconds(1);

// The same in both views. In a burst the handler checks the order and reports the
// last event; in the latency run it reports each one.
const char kPage[] = R"(<html><body><script>
var expected = 0, bad = 0, count = 0, target = 0, latency = false;
StbMedia.eventCallback = function(v, t) {
    if (latency) { Probe.got(v); return; }
    if (v !== expected || t !== 3) ++bad;
    expected = v + 1;
    if (++count === target) Probe.done(count, bad);
};
</script></body></html>)";

// What the page reports, with the time it arrives.
class Probe : public QObject
{
    Q_OBJECT
public:
    // Set by done and cleared by the code that starts a burst; waitFor polls it on the same
    // thread, so it needs no lock.
    bool finished = false;
    int count = 0;
    int bad = 0;
    // Event values start at 0, so -1 matches none of them. With 0 here, the wait for the first
    // event would end before it was delivered.
    int lastValue = -1;
    Clock::time_point at;

public slots:
    void done(int received, int outOfOrder)
    {
        // Taken before anything else, so the measured span ends when the report arrives and leaves
        // out the waiting loop's own return.
        at = Clock::now();
        count = received;
        bad = outOfOrder;
        finished = true;
    }
    void got(int value)
    {
        at = Clock::now();
        lastValue = value;
    }
};

// The bare path: a native handler that only emits, a receiver on the GUI thread.
class BareEmitter : public QObject
{
    Q_OBJECT
signals:
    void fired(int value, int type);
};

// The library's handler is a plain function that receives a value and no context pointer, so the
// emitter is reached through this global. Views owns the object; setUp sets the pointer before it
// registers the handler.
BareEmitter* bareEmitter = nullptr;

void bareHandler(int value)
{
    // The handler is told the value but not the type. It is registered for kPositionEvent alone,
    // so that constant is passed on, and the page checks for the same 3.
    emit bareEmitter->fired(value, kPositionEvent);
}

class BareReceiver : public QObject
{
    Q_OBJECT
public:
    // Not owned. The bare page and the one with the whole interface share a player and this
    // receiver, so whichever view is set here gets the events.
    QWebView* view = nullptr;

public slots:
    void deliver(int value, int type)
    {
        // For value 5 this runs StbMedia.eventCallback(5, 3), after a check that the page has set
        // a callback.
        view->page()->mainFrame()->evaluateJavaScript(
            QStringLiteral("if (typeof StbMedia.eventCallback != 'undefined') StbMedia.eventCallback(%1, %2);")
                .arg(value)
                .arg(type));
    }
};

// A view together with the player whose events reach it; the view is not owned.
struct Side
{
    QWebView* view = nullptr;
    KVL_ID player = 0;
};

// The three pages under test and all that they call. Members are destroyed in reverse order, so
// the temporary directory declared first goes last, after the views.
struct Views
{
    QTemporaryDir root;
    std::unique_ptr<KorvelStbBrowser> ours;
    std::unique_ptr<QWebView> bare;
    QObject bareMedia; // what the bare page calls StbMedia
    std::unique_ptr<QWebView> bareWhole; // the same with StbMedia's whole interface
    BareMediaInterface wholeMedia;
    Probe oursProbe;
    Probe bareProbe;
    Probe wholeProbe;
    BareEmitter emitter;
    BareReceiver receiver;
    Side oursSide;
    Side bareSide;
    Side wholeSide;

    bool setUp()
    {
        if (!root.isValid())
            return false;
        // The root is moved to the temporary directory before the first browser is made, so what
        // it looks up through BoxSystem is found there.
        Common::BoxSystem::setRoot(root.path());
        QDir(root.path()).mkpath(QStringLiteral("tmp"));
        kvlemu::reset();
        const QUrl base(QStringLiteral("http://portal.test/"));

        ours = std::make_unique<KorvelStbBrowser>();
        KorvelStbBrowser::debug_level = -1; // tracing off
        if (!Bench::loadPage(ours.get(), QString::fromLatin1(kPage), base))
            return false;
        // Adding Probe after the load is early enough: the page names it only inside the callback,
        // and no event is fired before setUp ends.
        ours->page()->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("Probe"), &oursProbe);
        oursSide = {ours.get(), Bench::evaluate(ours.get(), QStringLiteral("StbMedia.CreatePlayer()")).toInt()};

        bare = std::make_unique<QWebView>();
        bareWhole = std::make_unique<QWebView>();
        for (QWebView* view : {bare.get(), bareWhole.get()}) {
            const bool whole = view == bareWhole.get();
            QObject* media = whole ? static_cast<QObject*>(&wholeMedia) : &bareMedia;
            Probe* probe = whole ? &wholeProbe : &bareProbe;
            QWebFrame* frame = view->page()->mainFrame();
            // The page's script assigns to StbMedia while it loads, so the object must exist by
            // then. This signal comes when the window object has been cleared, before the page's
            // scripts run. The pointers are captured by value because the loop's variables are
            // gone by a later load.
            QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, frame, [frame, media, probe] {
                frame->addToJavaScriptWindowObject(QStringLiteral("StbMedia"), media);
                frame->addToJavaScriptWindowObject(QStringLiteral("Probe"), probe);
            });
            if (!Bench::loadPage(view, QString::fromLatin1(kPage), base))
                return false;
        }
        bareEmitter = &emitter;
        receiver.view = bare.get();
        // The signal is emitted on the library's thread, while a web page may be touched only on
        // the GUI thread. The queued connection carries the value and type across, in the order
        // emitted.
        QObject::connect(&emitter, &BareEmitter::fired, &receiver, &BareReceiver::deliver,
                         Qt::QueuedConnection);
        bareSide = {bare.get(), KVL_CreatePlayer()};
        wholeSide = {bareWhole.get(), bareSide.player}; // the receiver is pointed at one of them
        // Comes after the emitter and the connection are in place, since bareHandler uses
        // bareEmitter without a check.
        KVL_RegisterEventHandler(bareSide.player, kPositionEvent, bareHandler);
        // A script call that failed gives 0 through toInt, so a player that was not created on our
        // side is caught here.
        return oursSide.player > 0 && bareSide.player > 0;
    }

    // Chooses between the two sides of the wall-time run. The view with the whole interface takes
    // part only in the instruction count, which is given its probe directly.
    Probe& probe(bool ourSide) { return ourSide ? oursProbe : bareProbe; }
};

// Handles events until the condition holds or a minute has passed.
template <typename Condition>
bool waitFor(Condition condition)
{
    QTimer guard;
    // The timer also wakes the loop: WaitForMoreEvents blocks until something arrives, so without
    // it a lost event would hang the run.
    guard.start(60000);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; });
    while (!condition() && !timedOut)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !timedOut;
}

// Times a whole burst, from before the first event is fired to the page's report of the last. The
// page counts the events and compares each value with the one expected, so a reordered event fails
// the run.
void burst(benchmark::State& state, Views* views, bool ourSide)
{
    const Side side = ourSide ? views->oursSide : views->bareSide;
    Probe& probe = views->probe(ourSide);
    for (auto _ : state) {
        // The page's counters outlive an iteration. Without this reset, the second burst would
        // start at a count of 10000 and never equal its target again.
        Bench::evaluate(side.view, QStringLiteral("count = 0; expected = 0; bad = 0; latency = false; "
                                                  "target = %1;").arg(kBurst));
        probe.finished = false;
        const Clock::time_point start = Clock::now();
        // Firing is part of the measured time. The GUI thread is busy in this loop, so queued
        // events wait until waitFor runs the event loop.
        for (int i = 0; i < kBurst; ++i)
            kvlemu::fireEvent(side.player, kPositionEvent, i);
        if (!waitFor([&] { return probe.finished; })) {
            state.SkipWithError("the burst did not arrive");
            break;
        }
        if (probe.bad != 0) {
            state.SkipWithError("events arrived out of order");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(probe.at - start).count());
    }
    Bench::settle();
}

// Sends one event at a time and waits for it to reach the page before the next, so that no event
// queues behind another.
void latency(benchmark::State& state, Views* views, bool ourSide)
{
    const Side side = ourSide ? views->oursSide : views->bareSide;
    Probe& probe = views->probe(ourSide);
    std::vector<double> seconds;
    for (auto _ : state) {
        Bench::evaluate(side.view, QStringLiteral("latency = true;"));
        seconds.clear();
        for (int i = 0; i < kLatencyEvents; ++i) {
            const Clock::time_point start = Clock::now();
            kvlemu::fireEvent(side.player, kPositionEvent, i);
            if (!waitFor([&] { return probe.lastValue == i; })) {
                state.SkipWithError("an event did not arrive");
                return;
            }
            seconds.push_back(std::chrono::duration<double>(probe.at - start).count());
            std::this_thread::sleep_until(start + kSpacing);
        }
        // Sorted for the percentiles: of 300 samples, index 150 is the median and index 270 the
        // 90th. The median is set as the iteration's time, so slow outliers do not move the main
        // figure, and the 90th goes into a counter.
        std::sort(seconds.begin(), seconds.end());
        state.SetIterationTime(seconds[seconds.size() / 2]);
        state.counters["p90_us"] = seconds[seconds.size() * 9 / 10] * 1e6;
        Bench::evaluate(side.view, QStringLiteral("latency = false;"));
        probe.lastValue = -1;
    }
    Bench::settle();
}

// Instructions per event of a burst, on every thread: the difference of bursts of 200
// and 1200 events, so that what a burst costs once drops out.
double instructionsPerEvent(const Bench::Instructions& counter, Views* views, const Side& side, Probe& probe)
{
    // Selects which of the two bare pages is fed. For our own side it changes nothing, as
    // bareHandler is registered for the bare player only.
    views->receiver.view = side.view;
    bool arrived = true;
    const double perEvent = counter.perUnit(
        200, 1200,
        [&](int events) {
            for (int i = 0; i < events; ++i)
                kvlemu::fireEvent(side.player, kPositionEvent, i);
            // Once a burst has failed, the && skips the wait for later ones, so a broken side
            // costs one minute and not one for each burst. A burst out of order counts as failed
            // too.
            arrived = arrived && waitFor([&] { return probe.finished; }) && probe.bad == 0;
        },
        [&](int events) {
            Bench::settle();
            // The target is this burst's own size, 200 or 1200, so done is called at its last
            // event.
            Bench::evaluate(side.view, QStringLiteral("count = 0; expected = 0; bad = 0; latency = false; "
                                                      "target = %1;").arg(events));
            probe.finished = false;
        });
    // A negative count stands for events that were lost or out of order; a real count cannot be
    // below zero.
    return arrived ? perEvent : -1;
}

int runCallgrind(Views* views, const Bench::Instructions& counter)
{
    const double ours = instructionsPerEvent(counter, views, views->oursSide, views->oursProbe);
    const double bare = instructionsPerEvent(counter, views, views->bareSide, views->bareProbe);
    const double whole = instructionsPerEvent(counter, views, views->wholeSide, views->wholeProbe);
    // Hands the receiver back to the empty-object page that setUp chose, after the run above
    // pointed it at another view.
    views->receiver.view = views->bare.get();
    // The first row carries the limit: a rate of at least 0.90 means at most 1 / 0.90 = 1.11 times
    // the instructions. The second row has no check and is there to be read.
    Bench::printTable("Event delivery, instructions per event of a burst (callgrind)",
                      // Judged against the object with StbMedia's interface: the engine looks
                      // the callback's name up among all of an object's members, so an empty
                      // object is a floor no object of this interface can reach; shown beside.
                      {{"burst, StbMedia's interface", "Ir/event", whole, ours, "<= 1.11 (rate >= 0.90)",
                        Bench::ratioAtMost(1 / 0.90), {}, {}},
                       {"burst, empty object", "Ir/event", bare, ours, "", {}, {}, {}}});
    return 0;
}

int runWallTime(Views& views)
{
    for (const bool ourSide : {true, false}) {
        // One iteration is a full burst, so each of the seven repetitions gives one time.
        // UseManualTime makes the library take the value from SetIterationTime. ourSide is
        // captured by value because the lambda runs after the loop has ended; views is a reference
        // and must outlive runRegistered.
        benchmark::RegisterBenchmark(ourSide ? "burst of 10000/ours" : "burst of 10000/bare",
                                     [&views, ourSide](benchmark::State& s) { burst(s, &views, ourSide); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
    }
    for (const bool ourSide : {true, false}) {
        benchmark::RegisterBenchmark(ourSide ? "latency at 1 ms/ours" : "latency at 1 ms/bare",
                                     [&views, ourSide](benchmark::State& s) { latency(s, &views, ourSide); })
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    // Each row's name is the registered name up to "/ours" or "/bare", so the two must be changed
    // together. The lambdas turn seconds into the unit shown: a burst of 0.05 s gives 10000 / 0.05
    // = 200000 events/s, and a latency of 0.00012 s gives 120 us.
    Bench::runRegistered(
        "Event delivery (median of the repetitions)",
        {{"burst of 10000", "events/s", [](const Bench::Run& run) { return kBurst / Bench::seconds(run); },
          ">= 0.90, in order", Bench::ratioAtLeast(0.90), ""},
         {"latency at 1 ms", "us", [](const Bench::Run& run) { return Bench::seconds(run) * 1e6; },
          "<= 1.10 (median)", Bench::ratioAtMost(1.10), ""}});
    return 0;
}

// Ties the set-up to the two ways of measuring, by time and by instruction count, which use the
// same views.
class EventDelivery : public Bench::Program
{
public:
    bool setUp() override { return views_.setUp(); }
    int wallTime() override { return runWallTime(views_); }
    int instructions(const Bench::Instructions& counter) override { return runCallgrind(&views_, counter); }
    void finish() override { Bench::settle(); }

private:
    // The widgets are made in setUp and not in a constructor: they need the QApplication to exist,
    // and a failure can then be returned.
    Views views_;
};

} // namespace

int main(int argc, char** argv)
{
    return Bench::main<QApplication, EventDelivery>(argc, argv, "bench_events");
}

#include "bench_events.moc"
