// What the engine itself does with a page that asks too much of it, before any code of
// ours runs: each row runs the real plug-in under stbhost in a child process with a
// bounded data size, and documents how the child ends. The portal is trusted operator
// content; these are the limits of that trust, not behaviour to rely on.

#include "testdata.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace {

const char kPluginDir[] = "sdk/qt/STBGUI_PLUGIN/stbbrowser";

// stbhost in a process group of its own, with its data size bounded and no core file.
class BoundedHost : public QProcess
{
public:
    explicit BoundedHost(rlim_t dataLimit)
        : dataLimit_(dataLimit)
    {}

protected:
    void setupChildProcess() override
    {
        ::setpgid(0, 0);
        const rlimit data{dataLimit_, dataLimit_};
        ::setrlimit(RLIMIT_DATA, &data);
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
    }

private:
    rlim_t dataLimit_;
};

// Answers every request with a document that never ends, a piece every few milliseconds,
// and counts the requests of each path.
class EndlessServer : public QTcpServer
{
public:
    qint64 sent = 0;
    QHash<QByteArray, int> requests;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray head = socket->readAll();
            const QByteArray path = head.split(' ').value(1);
            ++requests[path];
            if (path != "/endless") {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 45\r\n\r\n"
                              "<html><head><title>error</title></head></html>");
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n"
                          "<html><head><title>endless</title></head><body>");
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [this, socket] {
                // Only as fast as the engine takes it.
                if (socket->bytesToWrite() > 1024 * 1024)
                    return;
                const QByteArray piece = "<p>" + QByteArray(16 * 1024, 'x') + "</p>\n";
                socket->write(piece);
                sent += piece.size();
            });
            timer->start(5);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

// VmRSS of a process in KiB, or -1.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class EngineLimitsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void argumentConversion_data();
    void argumentConversion();
    void endlessDocumentKeepsTheWatchdogQuiet();

private:
    void writeManifest(const QString& home, const QString& error = QString());
    void start(BoundedHost* host);

    QScopedPointer<QTemporaryDir> dir_;
};

void EngineLimitsTest::init()
{
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkpath(QString("root/") + kPluginDir));
    QVERIFY(QDir(dir_->path()).mkpath("root/tmp"));
}

void EngineLimitsTest::cleanup()
{
    dir_.reset();
}

void EngineLimitsTest::writeManifest(const QString& home, const QString& error)
{
    QFile manifest(dir_->filePath(QString("root/") + kPluginDir + "/PluginManifest.xml"));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(error.isEmpty()
                       ? TestData::read(QStringLiteral("manifests/homepage-1280x720.xml"), {{"HOME", home.toUtf8()}})
                       : TestData::read(QStringLiteral("manifests/homepage-errorpage-1280x720.xml"),
                                        {{"HOME", home.toUtf8()}, {"ERROR", error.toUtf8()}}));
}

void EngineLimitsTest::start(BoundedHost* host)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host->setProcessEnvironment(env);
    host->start(STBHOST,
                {"--root", dir_->filePath("root"), "--journal", dir_->filePath("journal"), "--quit-after", "120000",
                 dir_->filePath(QString("root/") + kPluginDir)});
    QVERIFY(host->waitForStarted());
}

void EngineLimitsTest::argumentConversion_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("dataLimitMiB");
    QTest::addColumn<int>("signal"); // the child ends by this signal
    QTest::addColumn<QByteArray>("nativeCall"); // which must never be made

    // Every element of the list is converted, to the end of memory: std::bad_alloc.
    QTest::newRow("sparse array of length 2^32-1 to a list parameter")
        << QByteArray("var a = []; a.length = 4294967295; StbDisplay.SetOrder(a);") << 256 << SIGABRT
        << QByteArray("KVL_SetOrder(");
    // A text of 2^30 characters is built as a rope for nothing; its conversion flattens it
    // (1 GiB) and then asks for a QString beyond what one can hold.
    QTest::newRow("string of a gigabyte to a text parameter")
        << QByteArray("var s = 'x'; while (s.length < (1 << 30)) s += s; StbMedia.PlayStream(1, s);") << 1536 << SIGSEGV
        << QByteArray("KVL_PlayStream(");
}

void EngineLimitsTest::argumentConversion()
{
    QFETCH(QByteArray, script);
    QFETCH(int, dataLimitMiB);
    QFETCH(int, signal);
    QFETCH(QByteArray, nativeCall);

    QFile page(dir_->filePath("page.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>limits</title></head><body><script>setTimeout(function () { try { " + script
               + " StbDisplay.Debug('returned'); } catch (e) { StbDisplay.Debug('thrown ' + e); } }, 100);"
                 "</script></body></html>");
    page.close();
    writeManifest(QUrl::fromLocalFile(page.fileName()).toString());

    BoundedHost host(rlim_t(dataLimitMiB) * 1024 * 1024);
    start(&host);
    QVERIFY2(host.waitForFinished(100000), "the child neither ended nor was ended");
    const QByteArray out = host.readAllStandardOutput();
    QCOMPARE(host.exitStatus(), QProcess::CrashExit);
    QCOMPARE(host.exitCode(), signal);
    QVERIFY2(!out.contains("returned") && !out.contains("thrown"), out.right(500).constData());
    QFile journal(dir_->filePath("journal"));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    QVERIFY(!journal.readAll().contains(nativeCall));
}

// A document that keeps arriving is progress: the watchdog that ends a stalled load
// never fires, no error page is loaded, and the memory of the process keeps growing.
void EngineLimitsTest::endlessDocumentKeepsTheWatchdogQuiet()
{
    EndlessServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    writeManifest(base + "/endless", base + "/error");

    BoundedHost host(1024 * 1024 * 1024);
    start(&host);
    QTRY_VERIFY_WITH_TIMEOUT(server.sent > 0, 30000);
    const qint64 firstRss = residentKiB(host.processId());
    QVERIFY(firstRss > 0);
    // Longer than the watchdog's five seconds, and enough for the growth to show.
    QElapsedTimer streaming;
    streaming.start();
    QTRY_VERIFY_WITH_TIMEOUT(streaming.elapsed() > 8000 && server.sent > 32 * 1024 * 1024, 60000);
    QCOMPARE(host.state(), QProcess::Running);
    QCOMPARE(server.requests.value("/error"), 0);
    QCOMPARE(server.requests.value("/endless"), 1);
    const qint64 lastRss = residentKiB(host.processId());
    QVERIFY2(lastRss - firstRss > 16 * 1024, qPrintable(QString("RSS %1 KiB, then %2 KiB").arg(firstRss).arg(lastRss)));

    ::kill(-qint64(host.processId()), SIGKILL);
    QVERIFY(host.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(EngineLimitsTest)
#include "tst_enginelimits.moc"
