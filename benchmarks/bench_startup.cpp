// Start-up: the host's own code (what stbhost runs) with the real plug-in module
// (bench_hostview), from the start of the process to the first finished load, and its
// peak RSS; against a bare QWebView program (bench_bareview) loading the same page. On
// a file home page, and on an HTTPS home page served over loopback by this program
// (both views trusting only the same CA bundle). Each run is a fresh process that ends
// at the load and reports the time of it.
//
//   bench_startup [Google Benchmark options]     wall time (median of 9)
//   bench_startup --callgrind DIR                instructions of each whole process,
//                                                each run under valgrind --tool=callgrind

#include "benchsupport.h"
#include "loadreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Measures fresh processes: StartUp::setUp() builds a temporary work directory, a certificate, a
// loopback server on its own thread and a StartCase for the file page and for the HTTPS page. The
// wall-time, instruction and CPU-time modes then hand the command lines of those cases to
// runChild(), which starts one process, reads its "loaded" line from a pipe and collects its
// resource usage. The server must be listening before the HTTPS case is built, since its URL and
// manifest carry the port.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The page names no other file, so loading it needs a single request. Script builds the menu at
// onload, so a start-up includes some script and layout work as well as parsing.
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

// The HTTPS home page: every request gets the portal, over TLS with the certificate
// given, then the connection ends.
class PortalServer : public QTcpServer
{
public:
    QSslCertificate certificate;
    QSslKey key;
    QByteArray page;

protected:
    // Runs on the ServerThread, where the server lives by the time its event loop delivers
    // connections, so the sockets created here belong to that thread too.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        // The request can arrive in several pieces, so it is gathered per connection until the
        // blank line that ends the headers. It lives on the heap because both handlers use it
        // after this method has returned; the disconnected handler frees it.
        auto* request = new QByteArray;
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                          + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
            // Closes only after the pending reply has been written, so the page is not cut short.
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, [socket, request] {
            delete request;
            // Deletion is deferred because this handler runs inside a signal of the same socket.
            socket->deleteLater();
        });
        // Comes last: the certificate and key must be set before the handshake, and the handlers
        // connected before data can arrive.
        socket->startServerEncryption();
    }
};

// The server on a thread of its own: the benchmark's thread waits for its children.
class ServerThread : public QThread
{
public:
    PortalServer server;
    quint16 port = 0;

    // Must be called from the thread that created this object, since a QObject can only be pushed
    // to another thread from its own. The fields are filled before the thread runs, so they need
    // no lock.
    bool start(const QSslCertificate& certificate, const QSslKey& key, const QByteArray& page)
    {
        server.certificate = certificate;
        server.key = key;
        server.page = page;
        // Listening here rather than in run() lets the caller see a failure at once and read the
        // port the system picked. Connections made before the event loop starts wait in the listen
        // queue.
        if (!server.listen(QHostAddress::LocalHost))
            return false;
        port = server.serverPort();
        server.moveToThread(this);
        QThread::start();
        return true;
    }
    ~ServerThread() override
    {
        // The thread must have ended before the members go, because run() still uses the server
        // after its event loop returns.
        quit();
        wait();
    }

protected:
    void run() override
    {
        exec();
        server.close();
        // Only the thread that owns the server may hand it on, so this happens here and not in the
        // destructor. The application object must still exist at this point.
        server.moveToThread(QCoreApplication::instance()->thread()); // deleted there
    }
};

// The figures count only when ok is true; a failed run can leave them at zero or partly filled.
struct Measured
{
    bool ok = false;
    double seconds = 0;
    double peakRssMb = 0;
    double cpuSeconds = 0; // user and system, the child's whole life
};

// KORVEL_BENCH_EMULATOR, split at blanks: what runs each child for a CPU this machine
// does not have ("qemu-mipsel -L SYSROOT").
std::vector<std::string> emulator()
{
    // With the variable unset or blank the list is empty and the child runs directly. Splitting is
    // at blanks alone, without quoting, so a path containing a blank would become two words.
    std::vector<std::string> words;
    for (const QString& word :
         qEnvironmentVariable("KORVEL_BENCH_EMULATOR").split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.push_back(word.toStdString());
    return words;
}

// Starts this program as a child and waits for it.
Measured runChild(const std::vector<std::string>& arguments)
{
    Measured m;
    int out[2];
    if (pipe(out) != 0)
        return m;
    std::vector<std::string> command = emulator();
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of command, which must stay unchanged until the spawn.
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Actions run in this order in the child: its standard output becomes the pipe's write end,
    // then it drops the read end.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    // Taken just before the spawn, so creating the process, and an emulator's or valgrind's own
    // start, count as start-up.
    const Clock::time_point start = Clock::now();
    // Looks the program up in PATH, so "valgrind" or an emulator can be given by bare name. It
    // returns an error number, with 0 for success.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read loop below would never see the end of the
    // output.
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    // Reads to the end before waiting, so a child with much output cannot block on a full pipe
    // while the parent waits for it.
    while (spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(out[0]);
    if (spawned != 0)
        return m;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage for children would mix in the
    // earlier runs.
    wait4(pid, &status, 0, &usage);
    // Searching for the word lets other output come before the report. Both numbers must parse, or
    // the run counts as failed.
    const size_t at = text.find("loaded ");
    int loadedOk = 0;
    long long ns = 0;
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "loaded %d %lld", &loadedOk, &ns) != 2)
        return m;
    m.ok = loadedOk == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The child's time must come from the same monotonic clock as start. With start at
    // 5,000,000,000 ns and a report of "loaded 1 5350000000", the result is 0.35 s.
    m.seconds =
        double(ns - std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count()) / 1e9;
    // Linux gives ru_maxrss in kilobytes: 204800 becomes 200 MB.
    m.peakRssMb = double(usage.ru_maxrss) / 1024.0;
    m.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return m;
}

// Feeds the time from runChild() to the library as manual time, so that reading the pipe to its
// end and reaping the child stay out of the figure.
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

// Runs in dir so that relative output names land there. A missing openssl, a crash, a non-zero
// exit and a run over 60 seconds all give false.
bool runOpenssl(const QString& dir, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// An unreadable file and an empty one both give an empty array.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent directories first; if that fails, opening the file fails too and gives
// false. A short write is also a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A box root with the plug-in's manifest naming the home page, and the CA bundle.
bool makeRoot(const QString& root, const QByteArray& homePage, const QString& bundle)
{
    const QString pluginDir = root + QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser");
    return QDir().mkpath(root + QStringLiteral("/tmp"))
        && writeFile(pluginDir + QStringLiteral("/PluginManifest.xml"),
                     "<!DOCTYPE korvel_mb420_plugin_configuration><plugin_config>"
                     "<size type=\"resolution\" width=\"1920\" height=\"1080\"/>"
                     "<page type=\"homepage\" src=\""
                         + homePage + "\"/></plugin_config>")
        && writeFile(root + QStringLiteral("/etc/ssl/certs/ca-bundle.crt"), readAll(bundle));
}

// Both argument lists are whole command lines with the program first, so a wrapper such as
// valgrind can simply be put in front.
struct StartCase
{
    std::string name; // "file page", "HTTPS page"
    std::string runs; // "start-up/file", ...
    std::vector<std::string> ours;
    std::vector<std::string> bare;
};

int runCallgrind(const std::vector<StartCase>& cases, const QString& dir)
{
    std::vector<Bench::Row> rows;
    for (const StartCase& c : cases) {
        // Index 0 is ours and 1 is bare; -1 means no successful run yet, which keeps the attempts
        // going and later marks the row.
        double totals[2] = {-1, -1};
        for (const bool ourSide : {true, false}) {
            // The last part of runs names the dump: "start-up/file" gives startup-file-ours.cg and
            // startup-file-bare.cg.
            const QString out = QDir(dir).filePath(
                QStringLiteral("startup-%1-%2.cg")
                    .arg(QString::fromStdString(c.runs).section('/', -1), ourSide ? "ours" : "bare"));
            std::vector<std::string> arguments = {"valgrind", "--tool=callgrind", "--log-file=/dev/null",
                                                  "--callgrind-out-file=" + out.toStdString()};
            for (const std::string& a : ourSide ? c.ours : c.bare)
                arguments.push_back(a);
            // Under valgrind on a busy machine a start-up can outlast the page's 5-second
            // load watchdog and end on the error page; such a run counts nothing.
            for (int attempt = 0; attempt < 3 && totals[ourSide ? 0 : 1] < 0; ++attempt) {
                if (runChild(arguments).ok)
                    totals[ourSide ? 0 : 1] = double(Bench::callgrindTotal(out));
            }
            if (qEnvironmentVariableIsEmpty("KORVEL_BENCH_KEEP_DUMPS"))
                QFile::remove(out);
        }
        Bench::Row row{"start-up, " + c.name, "Ir", totals[1], totals[0], "<= 1.10", Bench::ratioAtMost(1.10), {}, {}};
        if (totals[0] < 0 || totals[1] < 0)
            row.note = "not run";
        rows.push_back(row);
    }
    Bench::printTable("Start-up to the first finished load, instructions of the whole process (callgrind)", rows);
    return 0;
}

int runWallTime(const std::vector<StartCase>& cases)
{
    std::vector<Bench::Comparison> comparisons;
    for (const StartCase& c : cases) {
        for (const auto& [side, arguments] : {std::pair{"/ours", c.ours}, std::pair{"/bare", c.bare}}) {
            // Only registers; the runs happen in runRegistered() below, after the loop's pairs are
            // gone, so the lambda owns a copy of the arguments. One iteration in each of nine
            // repetitions makes every sample a fresh process.
            benchmark::RegisterBenchmark((c.runs + side).c_str(),
                                         [arguments = arguments](benchmark::State& s) { startUp(s, arguments); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(9)
                ->ReportAggregatesOnly(true);
        }
        // The limit for a bare time of 300 ms is 300 * 1.2 + 10 = 370 ms.
        comparisons.push_back(
            {"start-up, " + c.name, "ms", [](const Bench::Run& run) { return Bench::seconds(run) * 1e3; },
             "<= bare + 10 ms + 20 %", [](double ours, double bare) { return ours <= bare * 1.2 + 10; }, c.runs});
        comparisons.push_back({"peak RSS, " + c.name, "MB",
                               [](const Bench::Run& run) {
                                   const auto it = run.counters.find("peak_rss_MB");
                                   return it == run.counters.end() ? 0.0 : double(it->second);
                               },
                               "<= bare + 10 MB", [](double ours, double bare) { return ours <= bare + 10; }, c.runs});
    }
    Bench::runRegistered("Start-up to the first finished load, wall time (median of 9; instructions: --callgrind)",
                         comparisons);
    return 0;
}

int runCpuPairs(const std::vector<StartCase>& cases, int pairs)
{
    for (const StartCase& c : cases) {
        Bench::printCpuPairs("Start-up to the first finished load, " + c.name, "start-up, " + c.name, pairs, "<= 1.10",
                             Bench::ratioAtMost(1.10), [&c](bool ourSide) {
                                 const Measured m = runChild(ourSide ? c.ours : c.bare);
                                 // A negative value marks a failed run, since real CPU time cannot
                                 // be below zero.
                                 return m.ok ? m.cpuSeconds : -1.0;
                             });
    }
    return 0;
}

// Each start-up is a process of its own, run under valgrind by this program.
class StartUp : public Bench::Program
{
public:
    bool setUp() override
    {
        if (!work_.isValid())
            return false;
        const QString portal = work_.filePath(QStringLiteral("portal/index.html"));
        if (!writeFile(portal, kPortal))
            return false;

        // One self-signed certificate for 127.0.0.1: the server's and the whole CA bundle.
        const QString certs = work_.filePath(QStringLiteral("certs"));
        QDir().mkpath(certs);
        // -nodes leaves the key without a passphrase, so it can be loaded unattended. The IP entry
        // in subjectAltName matches the address used as host in the URL.
        if (!runOpenssl(certs,
                        {"req", "-x509", "-newkey", "rsa:2048", "-sha256", "-nodes", "-keyout", "server.key", "-out",
                         "server.crt", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                         "subjectAltName=IP:127.0.0.1"})) {
            std::fprintf(stderr, "bench_startup: openssl could not make the certificate\n");
            return false;
        }
        const QString bundle = certs + QStringLiteral("/server.crt");
        if (!server_.start(QSslCertificate(readAll(bundle)), QSslKey(readAll(certs + "/server.key"), QSsl::Rsa),
                           kPortal)) {
            std::fprintf(stderr, "bench_startup: no loopback server\n");
            return false;
        }
        const QByteArray fileUrl = QUrl::fromLocalFile(portal).toEncoded();
        const QByteArray httpsUrl = "https://127.0.0.1:" + QByteArray::number(server_.port) + "/index.html";

        for (const auto& [name, url] : {std::pair{"file", fileUrl}, std::pair{"https", httpsUrl}}) {
            const QString root = work_.filePath(QStringLiteral("root-") + QLatin1String(name));
            if (!makeRoot(root, url, bundle))
                return false;
            const bool https = std::strcmp(name, "https") == 0;
            // Our side finds its page through the manifest and its CA bundle inside the root, so
            // it gets only directories; the bare view takes the URL, and the bundle when it needs
            // one, as arguments.
            StartCase c{https ? "HTTPS page" : "file page",
                        std::string("start-up/") + name,
                        {BENCH_HOSTVIEW, root.toStdString(), root.toStdString() + "/sdk/qt/STBGUI_PLUGIN/stbbrowser"},
                        {BARE_VIEW, url.toStdString()}};
            if (https)
                c.bare.push_back(bundle.toStdString());
            cases_.push_back(c);
        }
        return true;
    }
    int wallTime() override { return runWallTime(cases_); }
    int instructions(const Bench::Instructions& counter) override { return runCallgrind(cases_, counter.dir()); }
    int cpuTime(int pairs) override { return runCpuPairs(cases_, pairs); }
    // instructions() puts valgrind in front of each child itself; counting this process would
    // measure the server and the waiting instead.
    bool runsUnderValgrind() const override { return false; }

private:
    // Declared first and so destroyed last: the directory is removed after the server thread has
    // stopped.
    QTemporaryDir work_;
    ServerThread server_;
    std::vector<StartCase> cases_;
};

} // namespace

int main(int argc, char** argv)
{
    return Bench::main<QCoreApplication, StartUp>(argc, argv, "bench_startup");
}
