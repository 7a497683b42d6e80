// A key press to the page, the way the box's input reaches it: the host's code (what
// stbhost runs) with the real plug-in module, each key sent as the host sends it
// (QtTest's key events to the widget with the focus: the application's filters, the
// shortcuts, the wrapper and the plug-in's key-repeat filter all see it) to the page's
// keydown handler. The floor: a bare QWebView of the same size with the same page
// receiving the same key clicks. Alternate keys, so none is a repeat; the page sets a
// key period far below the time between keys, so the filter judges every key.
//
//   bench_keys                                     wall time per key
//   valgrind --tool=callgrind --callgrind-out-file=DIR/cg.out
//       bench_keys --callgrind DIR                 instructions per key

#include "benchsupport.h"

#include "hostoptions.h"
#include "pluginhost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const char kPage[] = "<html><head><title>keys</title></head><body><script>\n"
                     "var downs = 0, last = 0;\n"
                     "if (window.StbDisplay) StbDisplay.SetKeyEventPeriod(1);\n"
                     "document.addEventListener('keydown', function (e) { ++downs; last = e.keyCode; });\n"
                     "</script></body></html>";

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QVariant evaluate(QWebView* view, const QString& script)
{
    return view->page()->mainFrame()->evaluateJavaScript(script);
}

// Runs the loop until the condition holds; false after 30 s.
bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

struct Side
{
    QWebView* view = nullptr; // whose page counts the keys
    QWidget* target = nullptr; // what the keys are sent to
};

struct Views
{
    QTemporaryDir root;
    std::unique_ptr<PluginHost> host;
    std::unique_ptr<QWebView> bare;
    Side ours;
    Side floor;

    bool setUp()
    {
        if (!root.isValid())
            return false;
        const QString pluginDir = root.filePath(QStringLiteral("sdk/qt/STBGUI_PLUGIN/stbbrowser"));
        const QString portal = root.filePath(QStringLiteral("portal/index.html"));
        const QByteArray home = QUrl::fromLocalFile(portal).toEncoded();
        if (!QDir().mkpath(root.filePath(QStringLiteral("tmp"))) || !writeFile(portal, kPage)
            || !writeFile(pluginDir + QStringLiteral("/PluginManifest.xml"),
                          "<!DOCTYPE korvel_mb420_plugin_configuration><plugin_config>"
                          "<size type=\"resolution\" width=\"1920\" height=\"1080\"/>"
                          "<page type=\"homepage\" src=\""
                              + home + "\"/></plugin_config>"))
            return false;

        HostOptions options;
        if (options.parse({QStringLiteral("stbhost"), QStringLiteral("--root"), root.path(), QStringLiteral("--plugin"),
                           QStringLiteral(BROWSER_PLUGIN), pluginDir})
            != HostOptions::Result::Run)
            return false;
        host = std::make_unique<PluginHost>(options);
        if (host->start() != 0)
            return false;
        // The plug-in starts on its own timers; its view is the QWebView in its tree.
        const bool started = waitFor([this] {
            for (QWidget* widget : QApplication::allWidgets()) {
                if (QWebView* view = qobject_cast<QWebView*>(widget)) {
                    ours.view = view;
                    return view->url().isLocalFile()
                        && evaluate(view, QStringLiteral("typeof downs")).toString() == QLatin1String("number");
                }
            }
            return false;
        });
        if (!started) {
            std::fprintf(stderr, "bench_keys: the plug-in did not show its page\n");
            return false;
        }
        // Where the host's keys go: whatever has the focus in the plug-in's window.
        ours.target = ours.view->window()->focusWidget() ? ours.view->window()->focusWidget() : ours.view;

        bare = std::make_unique<QWebView>();
        bare->resize(ours.view->size());
        bare->show();
        bare->setFocus();
        bool loaded = false;
        QObject::connect(bare.get(), &QWebView::loadFinished, [&loaded] { loaded = true; });
        bare->load(QUrl::fromLocalFile(portal));
        if (!waitFor([&loaded] { return loaded; }))
            return false;
        floor = {bare.get(), bare.get()};
        return true;
    }

    void finish() { host.reset(); }
};

int downs(QWebView* view)
{
    return evaluate(view, QStringLiteral("downs")).toInt();
}

// Sends n presses and releases of alternating keys as the host sends them; false if the
// page did not see them all.
bool pressKeys(const Side& side, int n)
{
    const int before = downs(side.view);
    for (int i = 0; i < n; ++i) {
        const Qt::Key key = i % 2 ? Qt::Key_Left : Qt::Key_Right;
        QTest::sendKeyEvent(QTest::Press, side.target, key, QString(), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, side.target, key, QString(), Qt::NoModifier);
    }
    QCoreApplication::processEvents();
    return downs(side.view) - before == n;
}

int runWallTime(Views& views)
{
    constexpr int keys = 2000;
    double perKey[2] = {};
    for (const bool ourSide : {true, false}) {
        const Side& side = ourSide ? views.ours : views.floor;
        pressKeys(side, 200); // warm-up
        QElapsedTimer timer;
        timer.start();
        if (!pressKeys(side, keys)) {
            std::fprintf(stderr, "bench_keys: keys were lost\n");
            return 1;
        }
        perKey[ourSide ? 0 : 1] = double(timer.nsecsElapsed()) / 1e3 / keys;
    }
    Bench::printTable(
        "A key press to the page's keydown handler through the host, wall time",
        {{"key press to keydown", "us/key", perKey[1], perKey[0], "(instructions: --callgrind)", nullptr, {}, {}}});
    return 0;
}

// Instructions per key: the difference of runs of 100 and 500 keys, the median of three
// such measurements of each side taken in turn (the plug-in's and the engine's timers
// fall into some runs and not others).
int runCallgrind(Views& views, const Bench::Instructions& counter)
{
    std::vector<double> perKey[2];
    bool all = true;
    for (int round = 0; round < 3; ++round) {
        for (const bool ourSide : {true, false}) {
            const Side& side = ourSide ? views.ours : views.floor;
            perKey[ourSide ? 0 : 1].push_back(counter.perUnit(
                100, 500, [&](int n) { all = pressKeys(side, n) && all; },
                [](int) {
                    QCoreApplication::processEvents();
                    QWebSettings::clearMemoryCaches();
                }));
        }
    }
    if (!all) {
        std::fprintf(stderr, "bench_keys: keys were lost\n");
        return 1;
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    char extra[120];
    std::snprintf(extra, sizeof extra, "ours %.0f %.0f %.0f, bare %.0f %.0f %.0f", perKey[0][0], perKey[0][1],
                  perKey[0][2], perKey[1][0], perKey[1][1], perKey[1][2]);
    Bench::printTable("A key press to the page's keydown handler through the host, instructions per key "
                      "(callgrind, median of three)",
                      {{"key press to keydown",
                        "Ir/key",
                        median(perKey[1]),
                        median(perKey[0]),
                        "<= 1.05",
                        Bench::ratioAtMost(1.05),
                        {},
                        extra}});
    return 0;
}

// CPU time of 500 keys.
int runCpuPairs(Views& views, int pairs)
{
    Bench::printCpuPairs("A key press to the page's keydown handler through the host, 500 keys", "500 keys", pairs,
                         "<= 1.05", Bench::ratioAtMost(1.05), [&views](bool ourSide) {
                             const Side& side = ourSide ? views.ours : views.floor;
                             QCoreApplication::processEvents();
                             const double start = Bench::processCpuSeconds();
                             if (!pressKeys(side, 500))
                                 return -1.0;
                             return Bench::processCpuSeconds() - start;
                         });
    return 0;
}

class KeyPresses : public Bench::Program
{
public:
    bool setUp() override { return views_.setUp(); }
    int wallTime() override { return runWallTime(views_); }
    int cpuTime(int pairs) override { return runCpuPairs(views_, pairs); }
    int instructions(const Bench::Instructions& counter) override { return runCallgrind(views_, counter); }
    void finish() override { views_.finish(); }

private:
    Views views_;
};

} // namespace

int main(int argc, char** argv)
{
    return Bench::main<QApplication, KeyPresses>(argc, argv, "bench_keys");
}
