// Cost that stays flat as the work grows: listings of the storage, the recordings and
// the legacy texts at growing sizes, each called from a page through the real bridge,
// ours in the real view on the emulated box against the bare Qt equivalent in a bare
// view (a QDir listing turned into the same list or text; a QVariantList of the same
// maps). Prints the instructions per item at each size: flat per item means linear.
//
//   valgrind --tool=callgrind --callgrind-out-file=DIR/cg.out
//       bench_scaling --callgrind DIR

#include "bareobjects.h"
#include "bareobjects_lists.h"
#include "benchpage.h"
#include "benchsupport.h"

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "jsapi/stbapi.h"
#include "platform/stbapi/stbapi_control.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>

#ifdef KORVEL_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<int> kListingSizes = {10, 1000, 10000};
const std::vector<int> kRecordSizes = {10, 100, 1000};
// Characters of a log message: the largest just below the log's limit of 1 MiB.
const std::vector<int> kLogSizes = {10, 1000, 1000000};

// call: the page's expression for one call of size n; library: what the stand-in
// library does behind it (its journal is not the box's).
struct ScaleCase
{
    std::string name;
    const std::vector<int>* sizes;
    std::function<QString(int n)> call;
    std::function<void(KVL_ID player)> library;
};

QString dirName(int n)
{
    return QStringLiteral("n%1").arg(n, 5, 10, QLatin1Char('0'));
}

const std::vector<ScaleCase>& scaleCases()
{
    static const std::vector<ScaleCase> cases = {
        {"StbDisplay.ListFiles", &kListingSizes,
         [](int n) { return QStringLiteral("StbDisplay.ListFiles('%1')").arg(dirName(n)); }, nullptr},
        {"StbDisplay.ListDirs", &kListingSizes,
         [](int n) { return QStringLiteral("StbDisplay.ListDirs('%1')").arg(dirName(n)); }, nullptr},
        {"stb_display.ListFiles", &kListingSizes,
         [](int n) { return QStringLiteral("stb_display.ListFiles('/%1')").arg(dirName(n)); }, nullptr},
        {"stb_display.ListDirs", &kListingSizes,
         [](int n) { return QStringLiteral("stb_display.ListDirs('/%1')").arg(dirName(n)); }, nullptr},
        {"StbPVR.GetRecordsList", &kRecordSizes, [](int) { return QStringLiteral("StbPVR.GetRecordsList()"); },
         [](KVL_ID) {
             KVL_RecordInfo* records = nullptr;
             int count = 0;
             KVL_GetRecordsList(&records, &count);
             std::free(records);
         }},
        {"stb_media.GetAudioTrackList", &kRecordSizes,
         [](int) { return QStringLiteral("stb_media.GetAudioTrackList(P)"); },
         [](KVL_ID p) {
             KVL_TrackInfo* tracks = nullptr;
             int count = 0;
             KVL_GetAudioTrackList(p, &tracks, &count);
             std::free(tracks);
         }},
        // Last: a message of a million characters is slow under valgrind.
        {"StbDisplay.Log", &kLogSizes, [](int) { return QStringLiteral("StbDisplay.Log(T)"); }, nullptr},
    };
    return cases;
}

std::vector<KVL_TrackInfo> audioTracks(int n)
{
    std::vector<KVL_TrackInfo> tracks;
    for (int i = 0; i < n; ++i) {
        const QByteArray descr = "Track " + QByteArray::number(i + 1) + " - English AC3 5.1";
        tracks.push_back(kvlemu::track(100 + i, descr.constData(), i % 3 != 0));
    }
    return tracks;
}

std::vector<KVL_RecordInfo> recordings(int n)
{
    std::vector<KVL_RecordInfo> records;
    for (int i = 0; i < n; ++i) {
        KVL_RecordInfo record = {};
        record.id = i + 1;
        std::snprintf(record.addr, sizeof record.addr, "udp://239.1.%d.%d:1234", i / 250, i % 250 + 1);
        record.duration = 1800 + 60 * (i % 100);
        std::snprintf(record.file, sizeof record.file, "/mnt/stb/usb0/records/show-%04d.ts", i + 1);
        record.start = 1767225600u + 3600u * unsigned(i);
        record.state = i % 4;
        records.push_back(record);
    }
    return records;
}

const char kPage[] = "<html><head><title>scaling</title><script>\nvar P = 0, T = '';\n"
                     "function loop(f, n) { var r; for (var i = 0; i < n; ++i) r = f(); return r; }\n"
                     "</script></head><body></body></html>";

struct Views
{
    QTemporaryDir root;
    KVL_ID player = 0;
    std::unique_ptr<KorvelStbBrowser> ours;
    std::unique_ptr<QWebView> bare;
    BareListing listing;
    BareLegacyListing legacyListing;
    BarePVR pvr;
    BareLegacyMedia legacyMedia;

    // Each size's directory holds that many files and as many directories.
    bool makeStorage()
    {
        const QString storage = root.filePath(QStringLiteral("mnt/stb"));
        for (const int n : kListingSizes) {
            const QString dir = storage + QLatin1Char('/') + dirName(n);
            if (!QDir().mkpath(dir))
                return false;
            for (int i = 0; i < n; ++i) {
                const QString name = QStringLiteral("%1/entry-%2").arg(dir).arg(i, 5, 10, QLatin1Char('0'));
                QFile file(name + QStringLiteral(".ts"));
                if (!file.open(QIODevice::WriteOnly) || !QDir().mkdir(name + QStringLiteral(".d")))
                    return false;
            }
        }
        listing.hostBase = storage;
        listing.log.setFileName(root.filePath(QStringLiteral("tmp/bare.log")));
        if (!listing.log.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        legacyListing.hostBase = storage;
        return true;
    }

    bool setUp()
    {
        if (!root.isValid())
            return false;
        Common::BoxSystem::setRoot(root.path());
        QDir(root.path()).mkpath(QStringLiteral("tmp"));
        if (!makeStorage())
            return false;
        kvlemu::reset();
        const QUrl base(QStringLiteral("http://portal.test/"));
        ours = std::make_unique<KorvelStbBrowser>();
        KorvelStbBrowser::debug_level = -1; // tracing off
        if (!Bench::loadPage(ours.get(), QString::fromLatin1(kPage), base))
            return false;
        bare = std::make_unique<QWebView>();
        QWebFrame* frame = bare->page()->mainFrame();
        QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, frame, [this, frame] {
            frame->addToJavaScriptWindowObject(QStringLiteral("StbDisplay"), &listing);
            frame->addToJavaScriptWindowObject(QStringLiteral("stb_display"), &legacyListing);
            frame->addToJavaScriptWindowObject(QStringLiteral("StbPVR"), &pvr);
            frame->addToJavaScriptWindowObject(QStringLiteral("stb_media"), &legacyMedia);
        });
        return Bench::loadPage(bare.get(), QString::fromLatin1(kPage), base);
    }

    // The library's and the bare objects' records for size n.
    bool setSize(int n)
    {
        kvlemu::reset();
        player = KVL_CreatePlayer();
        const std::vector<KVL_TrackInfo> tracks = audioTracks(n);
        if (!kvlemu::setPlayerTracks(player, kvlemu::TrackKind::Audio, tracks))
            return false;
        for (const KVL_RecordInfo& record : recordings(n))
            kvlemu::putRecording(record);
        legacyMedia.audioTracks = tracks;
        pvr.records = recordings(n);
        for (QWebView* view : {static_cast<QWebView*>(ours.get()), bare.get()})
            Bench::evaluate(view, QStringLiteral("P = %1; T = new Array(%2).join('x')").arg(player).arg(n + 1));
        return true;
    }
};

void settle()
{
    kvlemu::waitIdle();
    QCoreApplication::processEvents();
    kvlemu::clearJournal();
}

#ifdef KORVEL_HAVE_CALLGRIND

// Instructions per call: the difference of two runs of different lengths.
double instructionsPerCall(const QString& dir, int calls, const std::function<void(int)>& run)
{
    run(calls); // warm-up
    long long totals[2] = {};
    int index = 0;
    for (const int n : {calls, 3 * calls}) {
        settle();
        QWebSettings::clearMemoryCaches();
        CALLGRIND_ZERO_STATS;
        run(n);
        kvlemu::waitIdle();
        CALLGRIND_DUMP_STATS_AT("measured");
        totals[index++] = Bench::lastDumpTotal(dir);
    }
    if (totals[0] < 0 || totals[1] < 0)
        return -1;
    return double(totals[1] - totals[0]) / (2 * calls);
}

int runCallgrind(Views& views, const QString& dir)
{
    if (!RUNNING_ON_VALGRIND) {
        std::fprintf(stderr, "--callgrind: run this under valgrind --tool=callgrind "
                             "--callgrind-out-file=DIR/cg.out\n");
        return 2;
    }
    std::vector<Bench::Row> rows;
    for (const ScaleCase& c : scaleCases()) {
        double previous = 0;
        for (const int n : *c.sizes) {
            if (!views.setSize(n))
                return 1;
            const QString call = c.call(n);
            const QString once = QStringLiteral("JSON.stringify(%1)").arg(call);
            const QString fromOurs = Bench::evaluate(views.ours.get(), once).toString();
            if (fromOurs.isEmpty() || fromOurs != Bench::evaluate(views.bare.get(), once).toString()) {
                std::fprintf(stderr, "%s of %d answers differently\n", c.name.c_str(), n);
                return 1;
            }
            const int calls = std::max(1, 1000 / n);
            const auto loop = [&call](QWebView* view) {
                return [view, &call](int k) {
                    Bench::evaluate(view, QStringLiteral("loop(function() { return %1; }, %2)").arg(call).arg(k));
                };
            };
            const double ours = instructionsPerCall(dir, calls, loop(views.ours.get()));
            const double bare = instructionsPerCall(dir, calls, loop(views.bare.get()));
            double library = 0;
            if (c.library) {
                library = instructionsPerCall(dir, calls, [&](int k) {
                    for (int i = 0; i < k; ++i)
                        c.library(views.player);
                });
            }
            const double perItem = (ours - library) / n;
            const bool largest = n == c.sizes->back();
            // Linear: the cost per item of the largest size at most a quarter above the
            // one before it (what a call costs once only shrinks per item as n grows).
            const double growth = previous > 0 ? perItem / previous : 0;
            char extra[128];
            std::snprintf(extra, sizeof extra, "per item x%.2f of the size before; raw ours %.0f/item, library %.0f/item",
                          growth, ours / n, library / n);
            Bench::Row row{c.name + " " + std::to_string(n), "Ir/item", bare / n, perItem,
                           largest ? "<= 1.10, growth <= 1.25" : "", nullptr, {}, previous > 0 ? extra : ""};
            if (largest)
                row.met = [growth](double o, double b) { return b > 0 && o / b <= 1.10 && growth <= 1.25; };
            rows.push_back(row);
            previous = perItem;
            std::fprintf(stderr, "%s %d: bare %.0f, ours %.0f, library %.0f\n", c.name.c_str(), n, bare, ours,
                         library);
        }
    }
    const bool met = Bench::printTable("Cost per item as the lists grow, instructions (callgrind): ours less the "
                                       "stand-in library against the bare Qt equivalent",
                                       rows);
    std::printf("%s\n", met ? "All targets met." : "Some targets NOT met.");
    return 0;
}

#endif

} // namespace

int main(int argc, char** argv)
{
    const QString callgrindDir = Bench::takeCallgrindDir(&argc, argv);
    Bench::offscreenUnlessSet();
    QApplication app(argc, argv);
    if (callgrindDir.isEmpty()) {
        std::fprintf(stderr, "bench_scaling counts instructions: run it under valgrind with --callgrind DIR\n");
        return 2;
    }
    Views views;
    if (!views.setUp()) {
        std::fprintf(stderr, "bench_scaling: the pages could not be set up\n");
        return 1;
    }
#ifdef KORVEL_HAVE_CALLGRIND
    const int status = runCallgrind(views, callgrindDir);
#else
    const int status = 2;
    std::fprintf(stderr, "bench_scaling: built without valgrind/callgrind.h\n");
#endif
    settle();
    return status;
}
