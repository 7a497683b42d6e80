// Slot calls from a page through the real bridge: our objects in the real view on the
// emulated box against bare objects of the same signatures and results in a bare view.
// Each measurement is one evaluateJavaScript running a loop of calls inside the page,
// so that the cost per call is the bridge's and the slot's.
//
//   bench_slotcalls [Google Benchmark options]      wall time per call
//   valgrind --tool=callgrind --callgrind-out-file=DIR/cg.out
//       bench_slotcalls --callgrind DIR             instructions per call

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
#include <QFile>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int kTracks = 20;
constexpr int kRecordings = 20;
constexpr int kCallsPerRun = 500;
const char kStreamUrl[] = "http://portal.test/live/channel-1.ts";

struct SlotCase
{
    const char* name;
    const char* object;
    const char* call; // on o
    // What the library does behind the call, for the share of the stand-in library.
    std::function<void(KVL_ID player)> library;
};

const std::vector<SlotCase>& slotCases()
{
    static const std::vector<SlotCase> cases = {
        {"StbMedia.GetVolume", "StbMedia", "o.GetVolume(P)", [](KVL_ID p) { KVL_GetVolume(p); }},
        {"StbMedia.PlayStream", "StbMedia", "o.PlayStream(P, U)",
         [](KVL_ID p) { KVL_PlayStream(p, kStreamUrl, -1, -1, -1); }},
        {"StbMedia.GetPlayerViewPort", "StbMedia", "o.GetPlayerViewPort(P)",
         [](KVL_ID p) {
             KVL_Rect rect;
             KVL_GetPlayerViewPort(p, &rect);
         }},
        {"StbMedia.GetAudioTrackList", "StbMedia", "o.GetAudioTrackList(P)",
         [](KVL_ID p) {
             KVL_TrackInfo* tracks = nullptr;
             int count = 0;
             KVL_GetAudioTrackList(p, &tracks, &count);
             std::free(tracks);
         }},
        {"StbPVR.GetRecordsList", "StbPVR", "o.GetRecordsList()",
         [](KVL_ID) {
             KVL_RecordInfo* records = nullptr;
             int count = 0;
             KVL_GetRecordsList(&records, &count);
             std::free(records);
         }},
        {"StbDisplay.APIVersion", "StbDisplay", "o.APIVersion", [](KVL_ID) {}},
        {"stb_media.GetAudioTrackList", "stb_media", "o.GetAudioTrackList(P)",
         [](KVL_ID p) {
             KVL_TrackInfo* tracks = nullptr;
             int count = 0;
             KVL_GetAudioTrackList(p, &tracks, &count);
             std::free(tracks);
         }},
    };
    return cases;
}

std::vector<KVL_TrackInfo> audioTracks()
{
    std::vector<KVL_TrackInfo> tracks;
    for (int i = 0; i < kTracks; ++i) {
        const QByteArray descr = "Track " + QByteArray::number(i + 1) + " - English AC3 5.1";
        tracks.push_back(kvlemu::track(100 + i, descr.constData(), i % 3 != 0));
    }
    return tracks;
}

std::vector<KVL_RecordInfo> recordings()
{
    std::vector<KVL_RecordInfo> records;
    for (int i = 0; i < kRecordings; ++i) {
        KVL_RecordInfo record = {};
        record.id = i + 1;
        std::snprintf(record.addr, sizeof record.addr, "udp://239.1.1.%d:1234", i + 1);
        record.duration = 1800 + 60 * i;
        std::snprintf(record.file, sizeof record.file, "/mnt/stb/usb0/records/show-%02d.ts", i + 1);
        record.start = 1767225600u + 3600u * unsigned(i);
        record.state = i % 4;
        records.push_back(record);
    }
    return records;
}

// The same page in both views: run[i](n) makes n calls of case i, once[i]() gives the
// result of one as JSON text.
QString pageHtml(KVL_ID player)
{
    QString run;
    QString once;
    for (const SlotCase& c : slotCases()) {
        run += QStringLiteral("function(n) { var o = %1, r; for (var i = 0; i < n; ++i) r = %2; },\n")
                   .arg(QLatin1String(c.object), QLatin1String(c.call));
        once += QStringLiteral("function() { var o = %1; return JSON.stringify(%2); },\n")
                    .arg(QLatin1String(c.object), QLatin1String(c.call));
    }
    return QStringLiteral("<html><head><title>slot calls</title><script>\nvar P = %1, U = '%2';\n"
                          "var run = [\n%3];\nvar once = [\n%4];\n</script></head><body></body></html>")
        .arg(player)
        .arg(QLatin1String(kStreamUrl), run, once);
}

// Both views with their page loaded, and the emulated box behind ours.
struct Views
{
    QTemporaryDir root;
    KVL_ID player = 0;
    std::unique_ptr<KorvelStbBrowser> ours;
    std::unique_ptr<QWebView> bare;
    std::unique_ptr<QWebView> bareInterface; // the whole interfaces of StbMedia, stb_media, StbPVR
    BareMedia media;
    BareMediaInterface mediaInterface;
    BareLegacyMediaInterface legacyInterface;
    BarePVR pvr;
    BarePVRInterface pvrInterface;
    BareDisplay display;
    BareLegacyMedia legacy;

    bool setUp()
    {
        if (!root.isValid())
            return false;
        Common::BoxSystem::setRoot(root.path());
        QDir(root.path()).mkpath(QStringLiteral("tmp"));
        kvlemu::reset();
        player = KVL_CreatePlayer();
        const std::vector<KVL_TrackInfo> tracks = audioTracks();
        kvlemu::setPlayerTracks(player, kvlemu::TrackKind::Audio, tracks);
        for (const KVL_RecordInfo& record : recordings())
            kvlemu::putRecording(record);
        media.audioTracks = tracks;
        mediaInterface.media.audioTracks = tracks;
        legacyInterface.media.audioTracks = tracks;
        legacy.audioTracks = tracks;
        pvr.records = recordings();
        pvrInterface.pvr.records = recordings();

        const QString html = pageHtml(player);
        const QUrl base(QStringLiteral("http://portal.test/"));
        ours = std::make_unique<BrowserView>();
        KorvelStbBrowser::setDebugLevel(-1); // tracing off
        if (!Bench::loadPage(ours.get(), html, base))
            return false;

        bare = std::make_unique<QWebView>();
        bareInterface = std::make_unique<QWebView>();
        for (QWebView* view : {bare.get(), bareInterface.get()}) {
            const bool whole = view == bareInterface.get();
            QObject* stbMedia = whole ? static_cast<QObject*>(&mediaInterface) : &media;
            QObject* stbLegacyMedia = whole ? static_cast<QObject*>(&legacyInterface) : &legacy;
            QObject* stbPvr = whole ? static_cast<QObject*>(&pvrInterface) : &pvr;
            QWebFrame* frame = view->page()->mainFrame();
            QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, frame,
                             [this, frame, stbMedia, stbLegacyMedia, stbPvr] {
                                 frame->addToJavaScriptWindowObject(QStringLiteral("StbMedia"), stbMedia);
                                 frame->addToJavaScriptWindowObject(QStringLiteral("StbPVR"), stbPvr);
                                 frame->addToJavaScriptWindowObject(QStringLiteral("StbDisplay"), &display);
                                 frame->addToJavaScriptWindowObject(QStringLiteral("stb_media"), stbLegacyMedia);
                             });
            if (!Bench::loadPage(view, html, base))
                return false;
        }
        return sameResults();
    }

    // The bare objects must answer exactly as ours.
    bool sameResults()
    {
        bool same = true;
        for (size_t i = 0; i < slotCases().size(); ++i) {
            const QString script = QStringLiteral("once[%1]()").arg(i);
            const QString fromOurs = Bench::evaluate(ours.get(), script).toString();
            const QString fromBare = Bench::evaluate(bare.get(), script).toString();
            const QString fromInterface = Bench::evaluate(bareInterface.get(), script).toString();
            if (fromOurs.isEmpty() || fromOurs != fromBare || fromBare != fromInterface) {
                std::fprintf(stderr, "%s answers differently:\n  ours: %s\n  bare: %s\n", slotCases()[i].name,
                             qPrintable(fromOurs), qPrintable(fromBare));
                same = false;
            }
        }
        return same;
    }

    QWebView* view(bool ourSide) const { return ourSide ? static_cast<QWebView*>(ours.get()) : bare.get(); }
};

void runCalls(QWebView* view, size_t index, int calls)
{
    Bench::evaluate(view, QStringLiteral("run[%1](%2)").arg(index).arg(calls));
}

int runWallTime(Views& views)
{
    std::vector<Bench::Comparison> comparisons;
    for (size_t i = 0; i < slotCases().size(); ++i) {
        const std::string name = slotCases()[i].name;
        for (const bool ourSide : {true, false}) {
            QWebView* view = views.view(ourSide);
            benchmark::RegisterBenchmark((name + (ourSide ? "/ours" : "/bare")).c_str(),
                                         [view, i](benchmark::State& state) {
                                             runCalls(view, i, kCallsPerRun); // warm-up
                                             for (auto _ : state)
                                                 runCalls(view, i, kCallsPerRun);
                                             state.SetItemsProcessed(state.iterations() * kCallsPerRun);
                                             Bench::settle();
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
        comparisons.push_back({name, "us/call",
                               [](const Bench::Run& run) { return Bench::seconds(run) * 1e6 / kCallsPerRun; },
                               "(instructions: --callgrind)", nullptr, ""});
    }
    Bench::runRegistered("Slot calls, wall time per call (median of 5)", comparisons);
    return 0;
}

// Instructions per call: the difference of runs of 100 and 500 calls, so that what a
// run costs once (the script, the switch into the page) drops out.
double instructionsPerCall(const Bench::Instructions& counter, const std::function<void(int)>& run)
{
    return counter.perUnit(
        100, 500,
        [&](int calls) {
            run(calls);
            kvlemu::waitIdle(); // what the call set off on the library's thread counts too
        },
        [](int) {
            Bench::settle();
            QWebSettings::clearMemoryCaches(); // collects the page's garbage
        });
}

int runCallgrind(Views& views, const Bench::Instructions& counter)
{
    // The verdict: ours without the stand-in library's own instructions (the box's
    // library keeps no journal and runs no timers of its own) against the bare object
    // with the same interface (the engine looks a name up among all of an object's
    // methods at every call). The raw figures stand beside it.
    std::vector<Bench::Row> rows;
    for (size_t i = 0; i < slotCases().size(); ++i) {
        const SlotCase& c = slotCases()[i];
        const double ours = instructionsPerCall(counter, [&](int n) { runCalls(views.view(true), i, n); });
        const double minimal = instructionsPerCall(counter, [&](int n) { runCalls(views.view(false), i, n); });
        const double library = instructionsPerCall(counter, [&](int n) {
            for (int k = 0; k < n; ++k)
                c.library(views.player);
        });
        // StbDisplay's bare object carries only the property read.
        const bool whole = std::strcmp(c.object, "StbDisplay") != 0;
        const double floor =
            whole ? instructionsPerCall(counter, [&](int n) { runCalls(views.bareInterface.get(), i, n); }) : minimal;
        char extra[160];
        std::snprintf(extra, sizeof extra, "raw ours %.0f, library %.0f, minimal bare %.0f (raw/minimal %.3f)%s", ours,
                      library, minimal, minimal > 0 ? ours / minimal : 0.0,
                      whole ? "" : "; floor: the minimal bare object");
        rows.push_back({c.name, "Ir/call", floor, ours - library, "<= 1.10", Bench::ratioAtMost(1.10), {}, extra});
        std::fprintf(stderr, "%s: floor %.0f, minimal %.0f, ours %.0f, library %.0f\n", c.name, floor, minimal, ours,
                     library);
    }
    Bench::printTable("Slot calls, instructions per call (callgrind): ours less the stand-in library against the bare "
                      "object with the same interface",
                      rows);
    return 0;
}

class SlotCalls : public Bench::Program
{
public:
    bool setUp() override { return views_.setUp(); }
    int wallTime() override { return runWallTime(views_); }
    int instructions(const Bench::Instructions& counter) override { return runCallgrind(views_, counter); }
    void finish() override { Bench::settle(); }

private:
    Views views_;
};

} // namespace

int main(int argc, char** argv)
{
    return Bench::main<QApplication, SlotCalls>(argc, argv, "bench_slotcalls");
}
