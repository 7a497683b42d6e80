// Event delivery from the stand-in library's thread to the page's
// StbMedia.eventCallback: ours through the real view (native handler, EventNotifier,
// queued signal, evaluateEvent), bare through a native handler that emits a queued
// signal whose receiver runs the same script with evaluateJavaScript. Both start at
// kvlemu::fireEvent, on the library's own thread.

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
#include <thread>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBurst = 10000;
constexpr int kLatencyEvents = 300;
constexpr int kPositionEvent = 3;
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
    bool finished = false;
    int count = 0;
    int bad = 0;
    int lastValue = -1;
    Clock::time_point at;

public slots:
    void done(int received, int outOfOrder)
    {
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

BareEmitter* bareEmitter = nullptr;

void bareHandler(int value)
{
    emit bareEmitter->fired(value, kPositionEvent);
}

class BareReceiver : public QObject
{
    Q_OBJECT
public:
    QWebView* view = nullptr;

public slots:
    void deliver(int value, int type)
    {
        view->page()->mainFrame()->evaluateJavaScript(
            QStringLiteral("if (typeof StbMedia.eventCallback != 'undefined') StbMedia.eventCallback(%1, %2);")
                .arg(value)
                .arg(type));
    }
};

struct Side
{
    QWebView* view = nullptr;
    KVL_ID player = 0;
};

struct Views
{
    QTemporaryDir root;
    std::unique_ptr<KorvelStbBrowser> ours;
    std::unique_ptr<QWebView> bare;
    QObject bareMedia; // what the bare page calls StbMedia
    Probe oursProbe;
    Probe bareProbe;
    BareEmitter emitter;
    BareReceiver receiver;
    Side oursSide;
    Side bareSide;

    bool setUp()
    {
        if (!root.isValid())
            return false;
        Common::BoxSystem::setRoot(root.path());
        QDir(root.path()).mkpath(QStringLiteral("tmp"));
        kvlemu::reset();
        const QUrl base(QStringLiteral("http://portal.test/"));

        ours = std::make_unique<KorvelStbBrowser>();
        KorvelStbBrowser::debug_level = -1; // tracing off
        if (!Bench::loadPage(ours.get(), QString::fromLatin1(kPage), base))
            return false;
        ours->page()->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("Probe"), &oursProbe);
        oursSide = {ours.get(), Bench::evaluate(ours.get(), QStringLiteral("StbMedia.CreatePlayer()")).toInt()};

        bare = std::make_unique<QWebView>();
        QWebFrame* frame = bare->page()->mainFrame();
        QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, frame, [this, frame] {
            frame->addToJavaScriptWindowObject(QStringLiteral("StbMedia"), &bareMedia);
            frame->addToJavaScriptWindowObject(QStringLiteral("Probe"), &bareProbe);
        });
        if (!Bench::loadPage(bare.get(), QString::fromLatin1(kPage), base))
            return false;
        bareEmitter = &emitter;
        receiver.view = bare.get();
        QObject::connect(&emitter, &BareEmitter::fired, &receiver, &BareReceiver::deliver,
                         Qt::QueuedConnection);
        bareSide = {bare.get(), KVL_CreatePlayer()};
        KVL_RegisterEventHandler(bareSide.player, kPositionEvent, bareHandler);
        return oursSide.player > 0 && bareSide.player > 0;
    }

    Probe& probe(bool ourSide) { return ourSide ? oursProbe : bareProbe; }
};

void settle()
{
    kvlemu::waitIdle();
    QCoreApplication::processEvents();
    kvlemu::clearJournal();
}

// Handles events until the condition holds or a minute has passed.
template <typename Condition>
bool waitFor(Condition condition)
{
    QTimer guard;
    guard.start(60000);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; });
    while (!condition() && !timedOut)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !timedOut;
}

void burst(benchmark::State& state, Views* views, bool ourSide)
{
    const Side side = ourSide ? views->oursSide : views->bareSide;
    Probe& probe = views->probe(ourSide);
    for (auto _ : state) {
        Bench::evaluate(side.view, QStringLiteral("count = 0; expected = 0; bad = 0; latency = false; "
                                                  "target = %1;").arg(kBurst));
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
    settle();
}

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
        std::sort(seconds.begin(), seconds.end());
        state.SetIterationTime(seconds[seconds.size() / 2]);
        state.counters["p90_us"] = seconds[seconds.size() * 9 / 10] * 1e6;
        Bench::evaluate(side.view, QStringLiteral("latency = false;"));
        probe.lastValue = -1;
    }
    settle();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    Views views;
    if (!views.setUp()) {
        std::fprintf(stderr, "bench_events: the pages could not be set up\n");
        return 1;
    }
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
    const std::vector<Bench::Comparison> comparisons = {
        {"burst of 10000", "events/s", [](const Bench::Run& run) { return kBurst / Bench::seconds(run); },
         ">= 0.90, in order", Bench::ratioAtLeast(0.90), ""},
        {"latency at 1 ms", "us", [](const Bench::Run& run) { return Bench::seconds(run) * 1e6; },
         "<= 1.10 (median)", Bench::ratioAtMost(1.10), ""},
    };
    Bench::ComparisonReporter reporter("Event delivery (median of the repetitions)", comparisons);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    settle();
    return 0;
}

#include "bench_events.moc"
