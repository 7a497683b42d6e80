// A key press to the page: key events posted to the view, through our key-repeat
// filter (a delay set, so that it judges every key), to the page's keydown handler;
// against a bare QWebView with the same page. Alternate keys, so none is a repeat.
//
//   bench_keys                                     wall time per key
//   valgrind --tool=callgrind --callgrind-out-file=DIR/cg.out
//       bench_keys --callgrind DIR                 instructions per key

#include "benchpage.h"
#include "benchsupport.h"

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWebSettings>
#include <QWebView>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

const char kPage[] = "<html><head><title>keys</title></head><body><script>\n"
                     "var downs = 0, last = 0;\n"
                     "document.addEventListener('keydown', function (e) { ++downs; last = e.keyCode; });\n"
                     "</script></body></html>";

struct Views
{
    QTemporaryDir root;
    std::unique_ptr<KorvelStbBrowser> ours;
    std::unique_ptr<QWebView> bare;

    bool setUp()
    {
        if (!root.isValid())
            return false;
        Common::BoxSystem::setRoot(root.path());
        QDir(root.path()).mkpath(QStringLiteral("tmp"));
        const QUrl base(QStringLiteral("http://portal.test/"));
        ours = std::make_unique<KorvelStbBrowser>();
        KorvelStbBrowser::debug_level = -1;
        // Far below the time between the keys of a run: every key passes, every key
        // is judged.
        ours->changeKeyDelay(1);
        bare = std::make_unique<QWebView>();
        for (QWebView* view : {static_cast<QWebView*>(ours.get()), bare.get()}) {
            view->resize(640, 480);
            view->show();
            view->setFocus();
            if (!Bench::loadPage(view, QString::fromLatin1(kPage), base))
                return false;
        }
        return true;
    }
};

int downs(QWebView* view)
{
    return Bench::evaluate(view, QStringLiteral("downs")).toInt();
}

// Posts n presses and releases of alternating keys and runs the loop until the page
// has seen them all; false if it did not.
bool pressKeys(QWebView* view, int n)
{
    const int before = downs(view);
    for (int i = 0; i < n; ++i) {
        const int key = i % 2 ? Qt::Key_Left : Qt::Key_Right;
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return downs(view) - before == n;
}

int runWallTime(Views& views)
{
    constexpr int keys = 2000;
    std::vector<Bench::Row> rows;
    double perKey[2] = {};
    for (const bool ourSide : {true, false}) {
        QWebView* view = ourSide ? static_cast<QWebView*>(views.ours.get()) : views.bare.get();
        pressKeys(view, 200); // warm-up
        QElapsedTimer timer;
        timer.start();
        if (!pressKeys(view, keys)) {
            std::fprintf(stderr, "bench_keys: keys were lost\n");
            return 1;
        }
        perKey[ourSide ? 0 : 1] = double(timer.nsecsElapsed()) / 1e3 / keys;
    }
    rows.push_back({"key press to keydown", "us/key", perKey[1], perKey[0], "(instructions: --callgrind)", nullptr,
                    {}, {}});
    Bench::printTable("A key press to the page's keydown handler, wall time", rows);
    return 0;
}

// Instructions per key: the difference of runs of 100 and 500 keys.
int runCallgrind(Views& views, const Bench::Instructions& counter)
{
    double perKey[2] = {};
    bool all = true;
    for (const bool ourSide : {true, false}) {
        QWebView* view = ourSide ? static_cast<QWebView*>(views.ours.get()) : views.bare.get();
        perKey[ourSide ? 0 : 1] = counter.perUnit(
            100, 500, [&](int n) { all = pressKeys(view, n) && all; },
            [](int) {
                QCoreApplication::processEvents();
                QWebSettings::clearMemoryCaches();
            });
    }
    if (!all) {
        std::fprintf(stderr, "bench_keys: keys were lost\n");
        return 1;
    }
    Bench::printTable("A key press to the page's keydown handler, instructions per key (callgrind)",
                      {{"key press to keydown", "Ir/key", perKey[1], perKey[0], "<= 1.10", Bench::ratioAtMost(1.10),
                        {}, {}}});
    return 0;
}

class KeyPresses : public Bench::Program
{
public:
    bool setUp() override { return views_.setUp(); }
    int wallTime() override { return runWallTime(views_); }
    int instructions(const Bench::Instructions& counter) override { return runCallgrind(views_, counter); }

private:
    Views views_;
};

} // namespace

int main(int argc, char** argv)
{
    return Bench::main<QApplication, KeyPresses>(argc, argv, "bench_keys");
}
