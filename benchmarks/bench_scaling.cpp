// Cost that stays flat as the work grows: listings of the storage, the recordings and
// the legacy texts at growing sizes, each called from a page through the real bridge,
// ours in the real view on the emulated box against the bare Qt equivalent in a bare
// view (a QDirIterator listing, sorted, turned into the same list or text; a
// QVariantList of the same maps). Prints the instructions per item at each size: flat
// per item means linear.
// The log's row writes messages near its limit of 1 MiB, each call past it, against a
// QFile append of the same line.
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Views;

// call: the page's expression for one call of size n; prepare: the box and the pages
// for size n, only what the call reads; library: what the stand-in library does behind
// the call (its journal is not the box's). A run makes calls(n) calls and three times
// as many.
struct ScaleCase
{
    std::string name;
    std::string unit; // what n counts
    std::vector<int> sizes;
    std::function<QString(int n)> call;
    std::function<bool(Views& views, int n)> prepare;
    std::function<void(KVL_ID player)> library;
    std::function<int(int n)> calls = [](int n) { return std::max(1, 1000 / n); };
};

QString dirName(int n)
{
    return QStringLiteral("n%1").arg(n, 5, 10, QLatin1Char('0'));
}

const std::vector<int> kListingSizes = {10, 1000, 10000};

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
        ours = std::make_unique<BrowserView>();
        KorvelStbBrowser::setDebugLevel(-1); // tracing off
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

    void setPageVariable(const QString& script)
    {
        for (QWebView* view : {static_cast<QWebView*>(ours.get()), bare.get()})
            Bench::evaluate(view, script);
    }

    bool setTracks(int n)
    {
        kvlemu::reset();
        player = KVL_CreatePlayer();
        const std::vector<KVL_TrackInfo> tracks = audioTracks(n);
        if (!kvlemu::setPlayerTracks(player, kvlemu::TrackKind::Audio, tracks))
            return false;
        legacyMedia.audioTracks = tracks;
        setPageVariable(QStringLiteral("P = %1").arg(player));
        return true;
    }

    bool setRecordings(int n)
    {
        kvlemu::reset();
        pvr.records = recordings(n);
        for (const KVL_RecordInfo& record : pvr.records)
            kvlemu::putRecording(record);
        return true;
    }

    // A message of n characters.
    bool setMessage(int n)
    {
        setPageVariable(QStringLiteral("T = new Array(%1).join('x')").arg(n + 1));
        return true;
    }
};

const std::vector<ScaleCase>& scaleCases()
{
    const auto none = [](Views&, int) { return true; };
    static const std::vector<ScaleCase> cases = {
        {"StbDisplay.ListFiles", "item", kListingSizes,
         [](int n) { return QStringLiteral("StbDisplay.ListFiles('%1')").arg(dirName(n)); }, none, nullptr},
        {"StbDisplay.ListDirs", "item", kListingSizes,
         [](int n) { return QStringLiteral("StbDisplay.ListDirs('%1')").arg(dirName(n)); }, none, nullptr},
        {"stb_display.ListFiles", "item", kListingSizes,
         [](int n) { return QStringLiteral("stb_display.ListFiles('/%1')").arg(dirName(n)); }, none, nullptr},
        {"stb_display.ListDirs", "item", kListingSizes,
         [](int n) { return QStringLiteral("stb_display.ListDirs('/%1')").arg(dirName(n)); }, none, nullptr},
        {"StbPVR.GetRecordsList",
         "item",
         {10, 100, 1000},
         [](int) { return QStringLiteral("StbPVR.GetRecordsList()"); },
         [](Views& views, int n) { return views.setRecordings(n); },
         [](KVL_ID) {
             KVL_RecordInfo* records = nullptr;
             int count = 0;
             KVL_GetRecordsList(&records, &count);
             std::free(records);
         }},
        {"stb_media.GetAudioTrackList",
         "item",
         {10, 100, 1000},
         [](int) { return QStringLiteral("stb_media.GetAudioTrackList(P)"); },
         [](Views& views, int n) { return views.setTracks(n); },
         [](KVL_ID p) {
             KVL_TrackInfo* tracks = nullptr;
             int count = 0;
             KVL_GetAudioTrackList(p, &tracks, &count);
             std::free(tracks);
         }},
        // The largest just below the limit of 1 MiB: from the second call on, each line
        // would take the file past it, so each call empties the file and writes. A fixed
        // number of calls keeps the row short under valgrind.
        {"StbDisplay.Log",
         "char",
         {10, 1000, 1000000},
         [](int) { return QStringLiteral("StbDisplay.Log(T)"); },
         [](Views& views, int n) { return views.setMessage(n); },
         nullptr,
         [](int n) { return n >= 1000000 ? 2 : std::max(1, 1000 / n); }},
    };
    return cases;
}

int runCallgrind(Views& views, const Bench::Instructions& counter)
{
    // Instructions per call: the difference of runs of calls(n) calls and three times
    // as many.
    const auto perCall = [&counter](int calls, const std::function<void(int)>& run) {
        return counter.perUnit(
            calls, 3 * calls,
            [&](int k) {
                run(k);
                kvlemu::waitIdle();
            },
            [](int) {
                Bench::settle();
                QWebSettings::clearMemoryCaches();
            });
    };
    std::vector<Bench::Row> rows;
    for (const ScaleCase& c : scaleCases()) {
        double previous = 0;
        for (const int n : c.sizes) {
            if (!c.prepare(views, n))
                return 1;
            const QString call = c.call(n);
            const QString once = QStringLiteral("JSON.stringify(%1)").arg(call);
            const QString fromOurs = Bench::evaluate(views.ours.get(), once).toString();
            if (fromOurs.isEmpty() || fromOurs != Bench::evaluate(views.bare.get(), once).toString()) {
                std::fprintf(stderr, "%s of %d answers differently\n", c.name.c_str(), n);
                return 1;
            }
            const int calls = c.calls(n);
            const auto loop = [&call](QWebView* view) {
                return [view, &call](int k) {
                    Bench::evaluate(view, QStringLiteral("loop(function() { return %1; }, %2)").arg(call).arg(k));
                };
            };
            const double ours = perCall(calls, loop(views.ours.get()));
            const double bare = perCall(calls, loop(views.bare.get()));
            double library = 0;
            if (c.library) {
                library = perCall(calls, [&](int k) {
                    for (int i = 0; i < k; ++i)
                        c.library(views.player);
                });
            }
            const double perItem = (ours - library) / n;
            const bool largest = n == c.sizes.back();
            // Linear: the cost per item of the largest size at most a quarter above the
            // one before it (what a call costs once only shrinks per item as n grows).
            const double growth = previous > 0 ? perItem / previous : 0;
            char extra[160];
            std::snprintf(extra, sizeof extra,
                          "per %s x%.2f of the size before; per call ours %.0f (raw %.0f), bare %.0f", c.unit.c_str(),
                          growth, ours - library, ours, bare);
            Bench::Row row{
                c.name + " " + std::to_string(n),         "Ir/" + c.unit, bare / n, perItem,
                largest ? "<= 1.10, growth <= 1.25" : "", nullptr,        {},       previous > 0 ? extra : ""};
            if (largest)
                row.met = [growth](double o, double b) { return b > 0 && o / b <= 1.10 && growth <= 1.25; };
            rows.push_back(row);
            previous = perItem;
            std::fprintf(stderr, "%s %d: bare %.0f, ours %.0f, library %.0f\n", c.name.c_str(), n, bare, ours, library);
        }
    }
    Bench::printTable("Cost per item as the lists grow, instructions (callgrind): ours less the stand-in library "
                      "against the bare Qt equivalent",
                      rows);
    return 0;
}

class Scaling : public Bench::Program
{
public:
    bool setUp() override { return views_.setUp(); }
    int instructions(const Bench::Instructions& counter) override { return runCallgrind(views_, counter); }
    void finish() override { Bench::settle(); }

private:
    Views views_;
};

} // namespace

int main(int argc, char** argv)
{
    return Bench::main<QApplication, Scaling>(argc, argv, "bench_scaling");
}
