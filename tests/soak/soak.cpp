// The soak run: the real plug-in on the emulated box through many page loads and
// player create/play/close cycles with events flowing, as a box runs for months.
//
//   soak [--page-loads N] [--player-cycles N] [--warm-up-loads N] [--warm-up-cycles N]
//        [--rss-growth-kb N] [--bare]
//
// Prints the resident set size and the open file descriptors at the start, after the
// warm-up and at every tenth of the run. Fails (exit status 1) when the resident set
// grew by more than --rss-growth-kb (2048) or a descriptor stayed open, measured from
// the end of the warm-up to the end of the run. --bare runs the same work in the bare
// engine (baretwin.h) instead: the floor of the resident set at each step.

#include "baretwin.h"
#include "hostedplugin.h"
#include "stbapi_control.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>

#include <cstdio>
#include <functional>
#include <memory>

#include <malloc.h>

namespace {

// Each page sets its event handler, counts what reaches it and uses both media objects.
const QByteArray kPage = R"(<div id="log"></div><script>
var events = 0;
StbMedia.SetEventCallback(function (v, t) { ++events; });
var id = StbMedia.CreatePlayer(); StbMedia.PlayStream(id, 'udp://239.1.1.1:1234');
document.getElementById('log').textContent = StbMedia.GetAudioTrackList(id).length + ' ' +
    stb_media.GetAudioTrackList(id) + ' ' + JSON.stringify(StbDisplay.GetGraphicsViewport());
StbMedia.ClosePlayer(id);
</script>)";

// Cycles through both media objects: create, play, read, close.
const char kCycles[] = R"(
var done = 0;
for (var i = 0; i < %1; ++i) {
    var media = i % 2 ? stb_media : StbMedia;
    var id = media.CreatePlayer();
    if (i % 3 == 0) media.PlayStream(id, 'udp://239.0.0.1:' + (1000 + i));
    else media.PlayFile(id, '/usb0/film' + i + '.mkv', 0, 100, 25, '');
    media.SetVolume(id, i % 100); media.GetPosition(id); media.GetAudioTrackList(id);
    media.Pause(id); media.Continue(id); media.Stop(id);
    if (media.ClosePlayer(id) == 0) ++done;
}
return done;
)";

long residentKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression rss("^VmRSS:\\s+(\\d+) kB", QRegularExpression::MultilineOption);
    return rss.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
}

int openDescriptors()
{
    return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

struct Sample
{
    long rssKb = 0;
    int fds = 0;
};

// What is still held: the engine collects its garbage and empties its caches, and
// freed heap goes back to the system first. Otherwise the figure follows the engine's
// collection schedule (tens of MB up and down) rather than what is kept.
Sample sample()
{
    QCoreApplication::processEvents();
    QWebSettings::clearMemoryCaches();
    ::malloc_trim(0);
    return {residentKb(), openDescriptors()};
}

void report(const char* when, int loads, int cycles, const Sample& s)
{
    std::printf("%-10s loads %5d  cycles %6d  rss %7ld kB  fds %4d\n", when, loads, cycles, s.rssKb, s.fds);
    std::fflush(stdout);
}

// What the run drives: the real plug-in or its bare twin.
struct Target
{
    std::function<QVariant(const QString& body)> js;
    std::function<QWebView*()> view;
    std::function<bool()> waitForLoad;
};

class Soak
{
public:
    explicit Soak(Target plugin)
        : plugin_(std::move(plugin))
    {}

    // Loads the next page in place of the current one (no history entry) and waits for it.
    bool loadPage()
    {
        const QString next = (loads_ % 2) ? pageA_ : pageB_;
        plugin_.js(QString("location.replace('%1'); return 0;").arg(next));
        if (!QTest::qWaitFor([&] { return plugin_.view()->url().toString() == next; }, 10000) || !plugin_.waitForLoad())
            return false;
        ++loads_;
        return true;
    }

    // Player cycles, then native events from the library's thread that the page must get.
    bool runCycles(int count)
    {
        if (plugin_.js(QString::fromLatin1(kCycles).arg(count)).toInt() != count) {
            std::fprintf(stderr, "soak: a player cycle failed\n");
            return false;
        }
        cycles_ += count;
        const int before = plugin_.js("return events;").toInt();
        for (int i = 0; i < 20; ++i)
            kvlemu::fireEvent(-128, 144, i);
        kvlemu::waitIdle();
        const bool delivered =
            QTest::qWaitFor([&] { return plugin_.js("return events;").toInt() >= before + 20; }, 10000);
        // The emulated box keeps every call in memory; the plug-in does not.
        kvlemu::clearJournal();
        if (!delivered)
            std::fprintf(stderr, "soak: the events did not reach the page\n");
        return delivered;
    }

    // loads page loads and cycles player cycles, interleaved in steps.
    bool run(int loads, int cycles, int steps, const char* label)
    {
        for (int step = 1; step <= steps; ++step) {
            const int stepLoads = loads * step / steps - loads * (step - 1) / steps;
            const int stepCycles = cycles * step / steps - cycles * (step - 1) / steps;
            for (int i = 0; i < stepLoads; ++i) {
                if (!loadPage()) {
                    std::fprintf(stderr, "soak: page load %d did not finish\n", loads_ + 1);
                    return false;
                }
                // Cycles spread over the loads of the step.
                const int share = stepCycles * (i + 1) / stepLoads - stepCycles * i / stepLoads;
                if (share && !runCycles(share))
                    return false;
            }
            if (!stepLoads && stepCycles && !runCycles(stepCycles))
                return false;
            if (label)
                report(qPrintable(QString("%1 %2%").arg(label).arg(step * 100 / steps)), loads_, cycles_, sample());
        }
        return true;
    }

    int loads() const { return loads_; }
    int cycles() const { return cycles_; }

    QString pageA_;
    QString pageB_;

private:
    Target plugin_;
    int loads_ = 0;
    int cycles_ = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The plug-in's debug lines (one per request) would bury the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption loadsOption("page-loads", "Page loads of the run.", "N", "1000");
    const QCommandLineOption cyclesOption("player-cycles", "Player cycles of the run.", "N", "10000");
    const QCommandLineOption warmLoadsOption("warm-up-loads", "Page loads before the measure.", "N", "100");
    const QCommandLineOption warmCyclesOption("warm-up-cycles", "Player cycles before the measure.", "N", "1000");
    const QCommandLineOption growthOption("rss-growth-kb", "Largest growth allowed.", "N", "2048");
    const QCommandLineOption bareOption("bare", "The same work in the bare engine, for the floor.");
    parser.addOptions({loadsOption, cyclesOption, warmLoadsOption, warmCyclesOption, growthOption, bareOption});
    parser.process(app);
    const int loads = parser.value(loadsOption).toInt();
    const int cycles = parser.value(cyclesOption).toInt();
    const long allowedKb = parser.value(growthOption).toLong();

    const bool bare = parser.isSet(bareOption);
    std::unique_ptr<HostedPlugin> plugin;
    std::unique_ptr<BareTwin> twin;
    Target target;
    if (bare) {
        kvlemu::reset();
        twin = std::make_unique<BareTwin>();
        target = {[&twin](const QString& body) { return twin->js(body); }, [&twin] { return twin->view(); },
                  [&twin] {
                      return QTest::qWaitFor(
                          [&twin] {
                              QWebFrame* frame = twin->view()->page()->mainFrame();
                              return !frame->title().isEmpty()
                                  && frame->evaluateJavaScript("document.readyState").toString()
                                  == QLatin1String("complete");
                          },
                          10000);
                  }};
    } else {
        plugin = std::make_unique<HostedPlugin>(BROWSER_PLUGIN, kPage);
        target = {[&plugin](const QString& body) { return plugin->js(body); }, [&plugin] { return plugin->view(); },
                  [&plugin] { return plugin->waitForLoad(); }};
    }
    Soak soak(target);
    const auto writePage = [&](const QString& name) {
        return bare ? twin->writePage(name, kPage) : plugin->writePage(name, kPage);
    };
    soak.pageA_ = writePage("a.html");
    soak.pageB_ = writePage("b.html");
    if (bare ? !twin->start(writePage("home.html")) : !plugin->start()) {
        std::fprintf(stderr, "soak: the %s did not start\n", bare ? "bare twin" : "plug-in");
        return 1;
    }
    report("start", 0, 0, sample());
    if (!soak.run(parser.value(warmLoadsOption).toInt(), parser.value(warmCyclesOption).toInt(), 1, nullptr))
        return 1;
    const Sample warm = sample();
    report("warmed up", soak.loads(), soak.cycles(), warm);

    if (!soak.run(loads, cycles, 10, "run"))
        return 1;
    const Sample end = sample();
    if (plugin && !plugin->endThroughF1()) {
        std::fprintf(stderr, "soak: the plug-in did not end\n");
        return 1;
    }

    bool ok = true;
    const long growth = end.rssKb - warm.rssKb;
    std::printf("rss growth after warm-up: %ld kB (allowed %ld kB); fds %d -> %d\n", growth, allowedKb, warm.fds,
                end.fds);
    if (growth > allowedKb) {
        std::fprintf(stderr, "soak: the resident set grew by %ld kB\n", growth);
        ok = false;
    }
    if (end.fds > warm.fds) {
        std::fprintf(stderr, "soak: %d file descriptors more than after the warm-up\n", end.fds - warm.fds);
        ok = false;
    }
    return ok ? 0 : 1;
}
