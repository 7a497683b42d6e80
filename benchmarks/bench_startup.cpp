// Start-up: the host's own code (what stbhost runs) with the real plug-in module on a
// small local portal, from the start of the process to the first finished load, and
// its peak RSS; against a bare QWebView program (bench_bareview) loading the same page.
// Each run is a fresh process (this program with --child-host, or bench_bareview) that
// ends at the load and reports the time of it.

#include "benchsupport.h"
#include "loadreport.h"

#include "hostoptions.h"
#include "pluginhost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char kPortal[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Portal</title>
<style>
body { margin: 0; background: #102040; color: #fff; font: 28px sans-serif; }
#menu { position: absolute; left: 120px; top: 160px; width: 600px; }
.item { padding: 16px 24px; margin-bottom: 8px; background: #203060; border-radius: 8px; }
.item.focus { background: #4060c0; }
#clock { position: absolute; right: 120px; top: 60px; }
</style>
<script>
var items = ['TV channels', 'Films', 'Recordings', 'Radio', 'Settings'];
function build() {
    var menu = document.getElementById('menu');
    for (var i = 0; i < items.length; ++i) {
        var div = document.createElement('div');
        div.className = 'item' + (i === 0 ? ' focus' : '');
        div.textContent = items[i];
        menu.appendChild(div);
    }
    document.getElementById('clock').textContent = new Date().toTimeString().substr(0, 5);
}
</script></head>
<body onload="build()"><div id="clock"></div><div id="menu"></div></body></html>
)html";


class LoadProbe : public QObject
{
    Q_OBJECT
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object->isWidgetType() && object->inherits("QWebView")) {
            connect(object, SIGNAL(loadFinished(bool)), this, SLOT(loaded(bool)));
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return QObject::eventFilter(object, event);
    }

public slots:
    void loaded(bool ok) { reportLoaded(ok); }
};

int childHost(int argc, char** argv, const char* root, const char* pluginDir)
{
    HostOptions options;
    if (options.parse({QStringLiteral("stbhost"), QStringLiteral("--root"), QString::fromLocal8Bit(root),
                       QStringLiteral("--plugin"), QStringLiteral(BROWSER_PLUGIN),
                       QString::fromLocal8Bit(pluginDir)})
        != HostOptions::Result::Run)
        return 2;
    PluginHost::choosePlatform();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    PluginHost host(options);
    if (host.start() != 0)
        return 3;
    // This program holds no QtWebKit of its own, as stbhost holds none: the view is
    // known by its class name, at the first event it gets (its load has not ended then).
    LoadProbe probe;
    app.installEventFilter(&probe);
    return app.exec();
}

struct Measured
{
    bool ok = false;
    double seconds = 0;
    double peakRssMb = 0;
};

// Starts this program as a child and waits for it.
Measured runChild(const std::vector<std::string>& arguments)
{
    Measured m;
    int out[2];
    if (pipe(out) != 0)
        return m;
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while (spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(out[0]);
    if (spawned != 0)
        return m;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const size_t at = text.find("loaded ");
    int loadedOk = 0;
    long long ns = 0;
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "loaded %d %lld", &loadedOk, &ns) != 2)
        return m;
    m.ok = loadedOk == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    m.seconds = double(ns - std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count()) / 1e9;
    m.peakRssMb = double(usage.ru_maxrss) / 1024.0;
    return m;
}

void startUp(benchmark::State& state, const std::vector<std::string>& arguments)
{
    for (auto _ : state) {
        const Measured m = runChild(arguments);
        if (!m.ok) {
            state.SkipWithError("the child did not load the portal");
            break;
        }
        state.SetIterationTime(m.seconds);
        state.counters["peak_rss_MB"] = m.peakRssMb;
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && std::strcmp(argv[1], "--child-host") == 0)
        return childHost(1, argv, argv[2], argv[3]);

    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString portal = work.filePath(QStringLiteral("portal/index.html"));
    const QString root = work.filePath(QStringLiteral("root"));
    const QString pluginDir = root + QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser");
    QDir().mkpath(QFileInfo(portal).path());
    QDir().mkpath(pluginDir);
    QDir().mkpath(root + QStringLiteral("/tmp"));
    QFile page(portal);
    QFile manifest(pluginDir + QStringLiteral("/PluginManifest.xml"));
    if (!page.open(QIODevice::WriteOnly) || !manifest.open(QIODevice::WriteOnly))
        return 1;
    page.write(kPortal);
    page.close();
    const QByteArray url = QUrl::fromLocalFile(portal).toEncoded();
    manifest.write("<!DOCTYPE korvel_mb420_plugin_configuration><plugin_config>"
                   "<size type=\"resolution\" width=\"1920\" height=\"1080\"/>"
                   "<page type=\"homepage\" src=\"" + url + "\"/></plugin_config>");
    manifest.close();

    const std::string self = argv[0];
    const std::vector<std::string> host = {self, "--child-host", root.toStdString(), pluginDir.toStdString()};
    const std::vector<std::string> bare = {BARE_VIEW, url.toStdString()};
    for (const auto& [name, arguments] : {std::pair{"start-up/ours", host}, std::pair{"start-up/bare", bare}}) {
        benchmark::RegisterBenchmark(name, [arguments = arguments](benchmark::State& s) { startUp(s, arguments); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    }
    const std::vector<Bench::Comparison> comparisons = {
        {"start-up", "ms", [](const Bench::Run& run) { return Bench::seconds(run) * 1e3; },
         "<= bare + 10 ms + 20 %", [](double ours, double bare) { return ours <= bare * 1.2 + 10; }, ""},
        {"start-up peak RSS", "MB",
         [](const Bench::Run& run) {
             const auto it = run.counters.find("peak_rss_MB");
             return it == run.counters.end() ? 0.0 : double(it->second);
         },
         "<= bare + 10 MB", [](double ours, double bare) { return ours <= bare + 10; }, "start-up"},
    };
    Bench::ComparisonReporter reporter("Start-up to the first finished load (median of 9)", comparisons);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

#include "bench_startup.moc"
