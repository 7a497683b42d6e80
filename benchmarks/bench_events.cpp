// Event delivery from the stand-in library's thread to the page: ours through the real
// view (native handler, EventNotifier, queued signal, evaluateEvent) to
// StbMedia.eventCallback; the floor is what a user of the bare engine writes, a native
// handler that emits a queued signal whose receiver calls a plain function of the page
// with the new value (evaluateJavaScript of "onEvent(value, code)"). Shown beside: the
// same receiver calling StbMedia.eventCallback on an empty object and on one with
// StbMedia's whole interface. All start at kvlemu::fireEvent, on the library's thread.

#include "bareobjects.h"
#include "benchpage.h"
#include "benchsupport.h"

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "jsapi/stbapi.h"
#include "platform/stbapi/stbapi_control.h"
#include "tests/support/browserview.h"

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
#include <memory>
#include <thread>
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

// The same handler in every view, only its place differs (%1). In a burst it checks the
// order and reports the last event; in the latency run it reports each one.
const char kPage[] = R"(<html><body><script>
var expected = 0, bad = 0, count = 0, target = 0, latency = false;
%1 = function(v, t) {
    if (latency) { Probe.got(v); return; }
    if (v !== expected || t !== 3) ++bad;
    expected = v + 1;
    if (++count === target) Probe.done(count, bad);
};
</script></body></html>)";

QString page(const char* callback)
{
    return QString::fromLatin1(kPage).arg(QLatin1String(callback));
}

const char kObjectCall[] = "if (typeof StbMedia.eventCallback != 'undefined') StbMedia.eventCallback(%1, %2);";
const char kPlainCall[] = "onEvent(%1, %2);";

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
    QWebView* view = nullptr;
    QString call; // with the value and the code for %1 and %2

public slots:
    void deliver(int value, int type) { view->page()->mainFrame()->evaluateJavaScript(call.arg(value).arg(type)); }
};

struct Side
{
    QWebView* view = nullptr;
    KVL_ID player = 0;
    Probe* probe = nullptr;
    const char* call = nullptr; // the bare receiver's text; none for ours
};

struct Views
{
    QTemporaryDir root;
    std::unique_ptr<KorvelStbBrowser> ours;
    std::unique_ptr<QWebView> plain; // the floor: a plain function of the page
    std::unique_ptr<QWebView> empty; // StbMedia an empty object
    std::unique_ptr<QWebView> wholeView; // StbMedia an object with its whole interface
    QObject emptyMedia;
    BareMediaInterface wholeMedia;
    Probe oursProbe;
    Probe plainProbe;
    Probe emptyProbe;
    Probe wholeProbe;
    BareEmitter emitter;
    BareReceiver receiver;
    Side oursSide;
    Side plainSide;
    Side emptySide;
    Side wholeSide;

    bool setUp()
    {
        if (!root.isValid())
            return false;
        Common::BoxSystem::setRoot(root.path());
        QDir(root.path()).mkpath(QStringLiteral("tmp"));
        kvlemu::reset();
        const QUrl base(QStringLiteral("http://portal.test/"));

        ours = std::make_unique<BrowserView>();
        KorvelStbBrowser::setDebugLevel(-1); // tracing off
        if (!Bench::loadPage(ours.get(), page("StbMedia.eventCallback"), base))
            return false;
        ours->page()->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("Probe"), &oursProbe);
        oursSide = {ours.get(), Bench::evaluate(ours.get(), QStringLiteral("StbMedia.CreatePlayer()")).toInt(),
                    &oursProbe, nullptr};

        // One player and one handler feed the bare receiver, pointed at one view at a time.
        const KVL_ID barePlayer = KVL_CreatePlayer();
        plain = std::make_unique<QWebView>();
        empty = std::make_unique<QWebView>();
        wholeView = std::make_unique<QWebView>();
        plainSide = {plain.get(), barePlayer, &plainProbe, kPlainCall};
        emptySide = {empty.get(), barePlayer, &emptyProbe, kObjectCall};
        wholeSide = {wholeView.get(), barePlayer, &wholeProbe, kObjectCall};
        for (const Side& side : {plainSide, emptySide, wholeSide}) {
            QObject* media = side.view == plain.get() ? nullptr
                : side.view == wholeView.get()        ? static_cast<QObject*>(&wholeMedia)
                                                      : &emptyMedia;
            QWebFrame* frame = side.view->page()->mainFrame();
            Probe* probe = side.probe;
            QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, frame, [frame, media, probe] {
                if (media)
                    frame->addToJavaScriptWindowObject(QStringLiteral("StbMedia"), media);
                frame->addToJavaScriptWindowObject(QStringLiteral("Probe"), probe);
            });
            if (!Bench::loadPage(side.view, page(media ? "StbMedia.eventCallback" : "var onEvent"), base))
                return false;
        }
        bareEmitter = &emitter;
        pointReceiverAt(plainSide);
        QObject::connect(&emitter, &BareEmitter::fired, &receiver, &BareReceiver::deliver, Qt::QueuedConnection);
        KVL_RegisterEventHandler(barePlayer, kPositionEvent, bareHandler);
        return oursSide.player > 0 && barePlayer > 0;
    }

    void pointReceiverAt(const Side& side)
    {
        if (side.call) {
            receiver.view = side.view;
            receiver.call = QString::fromLatin1(side.call);
        }
    }

    // Ours, or the floor.
    const Side& side(bool ourSide) const { return ourSide ? oursSide : plainSide; }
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

void burst(benchmark::State& state, Views* views, bool ourSide)
{
    const Side& side = views->side(ourSide);
    Probe& probe = *side.probe;
    for (auto _ : state) {
        Bench::evaluate(side.view,
                        QStringLiteral("count = 0; expected = 0; bad = 0; latency = false; "
                                       "target = %1;")
                            .arg(kBurst));
        probe.finished = false;
        const Clock::time_point start = Clock::now();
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

void latency(benchmark::State& state, Views* views, bool ourSide)
{
    const Side& side = views->side(ourSide);
    Probe& probe = *side.probe;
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
double instructionsPerEvent(const Bench::Instructions& counter, Views* views, const Side& side)
{
    views->pointReceiverAt(side);
    Probe& probe = *side.probe;
    bool arrived = true;
    const double perEvent = counter.perUnit(
        200, 1200,
        [&](int events) {
            for (int i = 0; i < events; ++i)
                kvlemu::fireEvent(side.player, kPositionEvent, i);
            arrived = arrived && waitFor([&] { return probe.finished; }) && probe.bad == 0;
        },
        [&](int events) {
            Bench::settle();
            Bench::evaluate(side.view,
                            QStringLiteral("count = 0; expected = 0; bad = 0; latency = false; "
                                           "target = %1;")
                                .arg(events));
            probe.finished = false;
        });
    return arrived ? perEvent : -1;
}

int runCallgrind(Views* views, const Bench::Instructions& counter)
{
    const double ours = instructionsPerEvent(counter, views, views->oursSide);
    const double plain = instructionsPerEvent(counter, views, views->plainSide);
    const double empty = instructionsPerEvent(counter, views, views->emptySide);
    const double whole = instructionsPerEvent(counter, views, views->wholeSide);
    views->pointReceiverAt(views->plainSide);
    Bench::printTable(
        "Event delivery, instructions per event of a burst (callgrind)",
        {{"burst, a plain page function", "Ir/event", plain, ours, "<= 1.10", Bench::ratioAtMost(1.10), {}, {}},
         {"burst, StbMedia an empty object", "Ir/event", empty, ours, "", {}, {}, {}},
         {"burst, StbMedia's interface", "Ir/event", whole, ours, "", {}, {}, {}}});
    return 0;
}

int runWallTime(Views& views)
{
    for (const bool ourSide : {true, false}) {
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
    Bench::runRegistered(
        "Event delivery (median of the repetitions)",
        {{"burst of 10000", "events/s", [](const Bench::Run& run) { return kBurst / Bench::seconds(run); },
          ">= 0.91, in order", Bench::ratioAtLeast(1 / 1.10), ""},
         {"latency at 1 ms", "us", [](const Bench::Run& run) { return Bench::seconds(run) * 1e6; }, "<= 1.10 (median)",
          Bench::ratioAtMost(1.10), ""}});
    return 0;
}

// CPU time of a burst of 2,000 events, on every thread of the process.
int runCpuPairs(Views& views, int pairs)
{
    constexpr int events = 2000;
    Bench::printCpuPairs("Event delivery, a burst of 2000 events", "burst of 2000", pairs, "<= 1.10",
                         Bench::ratioAtMost(1.10), [&views](bool ourSide) {
                             const Side& side = views.side(ourSide);
                             views.pointReceiverAt(views.plainSide);
                             Bench::evaluate(side.view,
                                             QStringLiteral("count = 0; expected = 0; bad = 0; latency = false; "
                                                            "target = %1;")
                                                 .arg(events));
                             side.probe->finished = false;
                             Bench::settle();
                             const double start = Bench::processCpuSeconds();
                             for (int i = 0; i < events; ++i)
                                 kvlemu::fireEvent(side.player, kPositionEvent, i);
                             if (!waitFor([&] { return side.probe->finished; }) || side.probe->bad != 0)
                                 return -1.0;
                             return Bench::processCpuSeconds() - start;
                         });
    return 0;
}

class EventDelivery : public Bench::Program
{
public:
    bool setUp() override { return views_.setUp(); }
    int wallTime() override { return runWallTime(views_); }
    int cpuTime(int pairs) override { return runCpuPairs(views_, pairs); }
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
