// The engine's remote inspector: off unless the box asks, on the address it names and
// no other, a real client that reads the portal's objects through it, and closed to
// foreign names and origins and to the box's own pages.

#include "browser/inspectorserver.h"
#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "httptestserver.h"
#include "messagecapture.h"
#include "tests/support/browserview.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSocket>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt's object hooks (the table debugging tools use; exported by QtCore).
extern "C" Q_CORE_EXPORT quintptr qtHookData[];

// Lets QTest carry a QHostAddress as a column of parse_data() and lets QFETCH take it out again.
Q_DECLARE_METATYPE(QHostAddress)

namespace {

// The local addresses ("127.0.0.1:9222", "0.0.0.0:9222") of this process's listening TCP
// sockets, read from the kernel so no Qt object is trusted to tell.
QStringList listeningSockets()
{
    // The kernel's tables list the sockets of other processes too, so the inodes of this process's
    // own sockets are collected first and the tables are then filtered by them.
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because a socket's entry is a link that leads to no file on disk, and
    // such links are left out without it.
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System)) {
        // symLinkTarget() makes "socket:[INODE]" a path under the directory.
        const QByteArray target = QFile::symLinkTarget(fds.filePath(fd)).toLatin1();
        // For ".../socket:[4711]" the eight characters of "socket:[" are skipped and the closing
        // bracket is cut off, which leaves the inode 4711.
        const int at = target.indexOf("socket:[");
        if (at >= 0)
            inodes << target.mid(at + 8).chopped(1);
    }
    QStringList found;
    // A socket that listens on IPv6 is found only in the second table, even if it takes IPv4
    // connections as well.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Skips the table's heading.
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            // Counted from 0, field 1 is the local address, field 3 the state, where 0A means
            // listening, and field 9 the inode.
            if (fields.size() < 10 || fields.at(3) != "0A" || !inodes.contains(fields.at(9)))
                continue;
            const QList<QByteArray> local = fields.at(1).split(':');
            const QByteArray hex = local.at(0);
            QHostAddress address;
            if (hex.size() == 8) {
                // The kernel prints the address as one number in the machine's byte order:
                // "0100007F" read as little-endian is 7F000001, that is 127.0.0.1.
                address.setAddress(qFromLittleEndian<quint32>(QByteArray::fromHex(hex).constData()));
            } else {
                QByteArray bytes = QByteArray::fromHex(hex);
                // An IPv6 address is printed as four such numbers, so the bytes are turned round
                // within each group of four and the groups keep their order.
                for (int i = 0; i < 16; i += 4)
                    std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
                address.setAddress(reinterpret_cast<const quint8*>(bytes.constData()));
            }
            // The port is hexadecimal, so "2406" becomes 9222. An IPv6 address gets no brackets:
            // every interface at that port reads ":::9222", the form
            // evaluatesThroughTheEnginesServer() looks for.
            found << address.toString() + QLatin1Char(':') + QString::number(local.at(1).toUInt(nullptr, 16));
        }
    }
    return found;
}

quint16 freePort()
{
    // Port 0 lets the kernel choose. The probe closes on return, so the port was free a moment ago
    // but is not held for the caller. 0 means that none was found, and the callers check for it.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QByteArray get(const QUrl& url)
{
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    QSignalSpy done(reply, &QNetworkReply::finished);
    // wait() runs the event loop. It has to, because the inspector under test answers from this
    // same thread and a blocking read would never get its reply. After a timeout or an error the
    // body is simply what has arrived, possibly nothing.
    done.wait(10000);
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// The page number of the portal in the inspector's page list.
int inspectedPage(const QString& endpoint)
{
    const QByteArray list = get(QUrl(QStringLiteral("http://%1/").arg(endpoint)));
    // The highest number in the list wins, and 0 means that the list names no page. The callers
    // check for that before they use it.
    int page = 0;
    QRegularExpressionMatchIterator pages =
        QRegularExpression(QStringLiteral("page=(\\d+)")).globalMatch(QString::fromLatin1(list));
    while (pages.hasNext())
        page = qMax(page, pages.next().captured(1).toInt());
    return page;
}

// A blocking connect, as a client anywhere on the machine makes it; no Qt object.
bool connects(const char* address, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &target.sin_addr);
    // The connect succeeds once the kernel has completed the handshake, before the server calls
    // accept(). A socket that listens for only a moment is therefore noticed too. A failed
    // socket() also ends as false here.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
    ::close(fd);
    return connected;
}

// Start-up probed at every object the GUI thread creates meanwhile (the engine's
// server, its socket engine, its notifier), so that a moment of listening elsewhere
// cannot slip between two tries.
struct StartUpProbe
{
    // Doubles as the switch: while it is 0 the hook only passes objects on.
    static inline quint16 port = 0;
    // Qt calls the hook in whichever thread makes an object. Counting in this thread alone means
    // that the plain counters below need no lock.
    static inline std::thread::id gui;
    static inline int probes = 0;
    static inline int accepted = 0;
    // The hook that was installed before, if any. It is still called for each object and is put
    // back after the probe.
    static inline void (*previous)(QObject*) = nullptr;

    static void onAdd(QObject* object)
    {
        if (port && std::this_thread::get_id() == gui) {
            ++probes;
            accepted += connects("127.0.0.2", port);
        }
        if (previous)
            previous(object);
    }
};

} // namespace

// The box's root, the host's setting, the engine's server and the served ports all belong to the
// process and outlive a row, so each one is put back after use. A test that wants the inspector
// writes the setting before it makes the view and then talks to the port as a client would.
class InspectorTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void parse_data();
    void parse();
    void offWithoutTheBoxFile_data();
    void offWithoutTheBoxFile();
    void evaluatesThroughTheEnginesServer();
    void aPortInUseLeavesThePortalRunning();
    void screensEveryRequest_data();
    void screensEveryRequest();
    void framesOfThePortalCannotReachIt();
    void acceptsNothingElsewhereDuringStartUp();
    void portsTheBoxServes_data();
    void portsTheBoxServes();

private:
    void writeSetting(const QByteArray& content);
    bool load(KorvelStbBrowser* browser, const QByteArray& html);
    void stopEngineServer();

    QScopedPointer<QTemporaryDir> root_;
};

// The box starts with an empty etc directory and so without the file that turns the inspector on;
// a test that needs the file writes it.
void InspectorTest::init()
{
    root_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid());
    QVERIFY(QDir(root_->path()).mkpath("etc"));
    Common::BoxSystem::setRoot(root_->path());
    InspectorServer::setHostSetting(QString());
}

void InspectorTest::cleanup()
{
    // Comes first, so that the port is closed before the settings it was opened under are
    // withdrawn.
    stopEngineServer();
    InspectorServer::setHostSetting(QString());
    Common::BoxSystem::setRoot(QString());
}

// The engine keeps one server per process: a row leaves it closed for the next.
void InspectorTest::stopEngineServer()
{
    // Any page will do, since the server belongs to the process and not to the page it was started
    // for. Setting a dynamic property to an invalid QVariant removes it, and the engine then has
    // no port to listen on.
    QWebPage page;
    page.setProperty("_q_webInspectorServerPort", QVariant());
}

// Writes the portal under the box's root and loads it as a file: page. It returns false if the
// file could not be written or the load failed or took more than ten seconds, so that the caller's
// QVERIFY ends the test.
bool InspectorTest::load(KorvelStbBrowser* browser, const QByteArray& html)
{
    QFile page(root_->filePath("portal.html"));
    if (!page.open(QIODevice::WriteOnly) || page.write(html) != html.size())
        return false;
    // Closing flushes the content to disk before the engine reads it.
    page.close();
    // The spy is in place before the load starts, so the signal cannot be missed.
    QSignalSpy loaded(browser, &QWebView::loadFinished);
    browser->loadPage(QUrl::fromLocalFile(page.fileName()));
    return loaded.wait(10000) && loaded.first().first().toBool();
}

// Writes the box's /etc/stbjsapi_inspector. The tests call it before they make the view, because
// the inspector starts while the view is being constructed.
void InspectorTest::writeSetting(const QByteArray& content)
{
    QFile file(root_->filePath("etc/stbjsapi_inspector"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void InspectorTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QHostAddress>("address");
    QTest::addColumn<int>("port");

    // The address expected when the setting is a port alone.
    const QHostAddress loopback(QHostAddress::LocalHost);
    QTest::newRow("port alone is loopback") << "9222" << true << loopback << 9222;
    QTest::newRow("blanks and a line end") << "  9222\n" << true << loopback << 9222;
    QTest::newRow("IPv4 address") << "192.168.1.20:9000" << true << QHostAddress("192.168.1.20") << 9000;
    QTest::newRow("every interface") << "0.0.0.0:9222" << true << QHostAddress(QHostAddress::AnyIPv4) << 9222;
    QTest::newRow("IPv6 in brackets") << "[::1]:9222" << true << QHostAddress(QHostAddress::LocalHostIPv6) << 9222;
    // 65535 is the largest value of a 16-bit port; 65536, further down, must be refused and not
    // wrap round to 0.
    QTest::newRow("highest port") << "65535" << true << loopback << 65535;
    // From here on the text is invalid. Address and port are only fillers, because parse() fetches
    // them for valid rows alone.
    QTest::newRow("empty") << "" << false << QHostAddress() << 0;
    QTest::newRow("port 0") << "0" << false << QHostAddress() << 0;
    QTest::newRow("port too large") << "65536" << false << QHostAddress() << 0;
    QTest::newRow("negative") << "-1" << false << QHostAddress() << 0;
    // Qt's own number conversion accepts a leading plus sign, so the digits have to be checked
    // separately.
    QTest::newRow("plus sign") << "+9222" << false << QHostAddress() << 0;
    QTest::newRow("words") << "on" << false << QHostAddress() << 0;
    // Names are not resolved: only a literal address says for certain where the inspector will
    // listen.
    QTest::newRow("host name") << "box.local:9222" << false << QHostAddress() << 0;
    QTest::newRow("no port") << "127.0.0.1:" << false << QHostAddress() << 0;
    // Without brackets the whole text is itself a valid IPv6 address, and nothing tells where the
    // port would begin.
    QTest::newRow("IPv6 without brackets") << "::1:9222" << false << QHostAddress() << 0;
    // A line end is trimmed at the edges only; a second line makes the setting invalid and is not
    // ignored.
    QTest::newRow("two lines") << "9222\n9223" << false << QHostAddress() << 0;
}

void InspectorTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    InspectorServer::Endpoint endpoint;
    QCOMPARE(InspectorServer::parse(text, &endpoint), valid);
    if (valid) {
        QFETCH(QHostAddress, address);
        QFETCH(int, port);
        QCOMPARE(endpoint.address, address);
        QCOMPARE(int(endpoint.port), port);
    }
}

void InspectorTest::offWithoutTheBoxFile_data()
{
    QTest::addColumn<QByteArray>("content"); // "-": no file
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<QString>("warning");

    QTest::newRow("no file") << QByteArray("-") << false << QString();
    // An empty file counts as no setting and gives no warning, unlike the malformed one below.
    QTest::newRow("empty file") << QByteArray() << false << QString();
    QTest::newRow("malformed")
        << QByteArray("port 9222") << false
        << "Inspector: /etc/stbjsapi_inspector gives \"port 9222\", not PORT or ADDRESS:PORT; the inspector stays off";
    // Opening a FIFO for reading blocks until someone writes to it, so a box that tried would hang
    // in its start-up and this row would never end.
    QTest::newRow("a FIFO is not read") << QByteArray("-") << true << QString();
}

void InspectorTest::offWithoutTheBoxFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, fifo);
    QFETCH(QString, warning);
    if (fifo)
        QCOMPARE(mkfifo(QFile::encodeName(root_->filePath("etc/stbjsapi_inspector")).constData(), 0600), 0);
    else if (content != "-")
        writeSetting(content);
    // This does more than silence the message: Qt Test fails the row if the announced warning does
    // not appear.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

    // Compared before and after, so sockets that this process already had open do not count
    // against the inspector.
    const QStringList before = listeningSockets();
    BrowserView browser;
    browser.setHtml(QStringLiteral("<p>portal</p>"));
    QCOMPARE(listeningSockets(), before);
}

void InspectorTest::evaluatesThroughTheEnginesServer()
{
    const quint16 port = freePort();
    QVERIFY(port);
    // With a line end, as a shell's echo writes the file.
    writeSetting(QByteArray::number(port) + '\n');

    BrowserView browser;
    QVERIFY(load(&browser, "<title>inspected portal</title><p>portal</p>"));

    // Bound to loopback only, though the engine listens on every interface.
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(port);
    // Read from the kernel's tables: the loopback socket must be there, and the two checks below
    // rule out the same port on every IPv4 or IPv6 interface.
    QVERIFY2(listeningSockets().contains(endpoint), qPrintable(listeningSockets().join(' ')));
    QVERIFY(!listeningSockets().contains(QStringLiteral("0.0.0.0:%1").arg(port)));
    QVERIFY(!listeningSockets().contains(QStringLiteral(":::%1").arg(port)));

    // The page list the engine serves to a desktop browser.
    const QByteArray list = get(QUrl(QStringLiteral("http://%1/").arg(endpoint)));
    QVERIFY2(list.contains("/webkit/inspector/UserInterface/Main.html?page="), list.constData());
    const int page = inspectedPage(endpoint);
    QVERIFY(page > 0);

    QWebSocket socket;
    // Both spies exist before the socket is opened, so neither the connection nor an early message
    // is lost.
    QSignalSpy connected(&socket, &QWebSocket::connected);
    QSignalSpy received(&socket, &QWebSocket::textMessageReceived);
    socket.open(QUrl(QStringLiteral("ws://%1/devtools/page/%2").arg(endpoint).arg(page)));
    QVERIFY(connected.wait(10000));
    // The id is free to choose and comes back in the answer. The expression shows in one string
    // that the portal's objects are there and that this is the page loaded above.
    const QJsonObject call{
        {"id", 7},
        {"method", "Runtime.evaluate"},
        {"params",
         QJsonObject{{"expression", "typeof StbMedia.CreatePlayer + ' ' + document.title"}, {"returnByValue", true}}}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
    QJsonObject answer;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Goes through all messages from the start on each try, because the engine may send
            // notices of its own before or after the answer with id 7.
            for (const QList<QVariant>& message : qAsConst(received)) {
                const QJsonObject object = QJsonDocument::fromJson(message.at(0).toString().toUtf8()).object();
                if (object.value("id").toInt() == 7) {
                    answer = object;
                    return true;
                }
            }
            return false;
        }(),
        10000);
    // The outer "result" belongs to the protocol's reply, the inner one describes the value.
    // returnByValue puts the string itself into its "value".
    const QJsonObject result = answer.value("result").toObject().value("result").toObject();
    QCOMPARE(result.value("value").toString(), QStringLiteral("function inspected portal"));
    QCOMPARE(answer.value("result").toObject().value("wasThrown").toBool(), false);
    socket.close();
}

void InspectorTest::aPortInUseLeavesThePortalRunning()
{
    // Holds the port until the test ends, so the inspector cannot get it.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    // The setting comes from the host here and not from a file of the box, and the warning names
    // that source.
    InspectorServer::setHostSetting(QString::number(taken.serverPort()));
    // The system's reason for the failure varies, so the pattern leaves it open. The rest of the
    // text is fixed.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(
            QStringLiteral(
                "^Inspector: cannot listen on 127\\.0\\.0\\.1:%1 \\(the host\\): .*; the inspector stays off$")
                .arg(taken.serverPort())));

    BrowserView browser;
    // A failed listen must cost only the inspector: the page still loads and has its objects.
    QVERIFY(load(&browser, "<p>portal</p>"));
    QCOMPARE(browser.page()->mainFrame()->evaluateJavaScript("typeof StbMedia.CreatePlayer").toString(),
             QStringLiteral("function"));
}

// Raw requests, as any client (or a page of any browser, under a name of its choice)
// can send them: only the inspector's own address and port, and a WebSocket of no
// other origin, are served.
void InspectorTest::screensEveryRequest_data()
{
    QTest::addColumn<QByteArray>("head"); // %1: the inspector's ADDRESS:PORT, %2: its port, %3: the page
    QTest::addColumn<QByteArray>("status");

    // The key is a fixed sample, since the server only needs one in valid form. The head is left
    // open so that each row can add its own Host and Origin.
    const QByteArray upgrade = "GET /devtools/page/%3 HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    QTest::newRow("the page list, by address") << QByteArray("GET / HTTP/1.1\r\nHost: %1\r\n\r\n") << QByteArray("200");
    // The port is right and the connection does reach the inspector; only the name is foreign.
    // This is what a browser sends when a site's name has been pointed at the loopback address.
    QTest::newRow("a rebound name") << QByteArray("GET / HTTP/1.1\r\nHost: rebind.example:%2\r\n\r\n")
                                    << QByteArray("403");
    QTest::newRow("localhost by name") << QByteArray("GET / HTTP/1.1\r\nHost: localhost:%2\r\n\r\n")
                                       << QByteArray("403");
    QTest::newRow("another port") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n") << QByteArray("403");
    QTest::newRow("no Host") << QByteArray("GET / HTTP/1.0\r\n\r\n") << QByteArray("403");
    // The first Host is the right one, so looking only at that one would let the request through.
    QTest::newRow("two Hosts") << QByteArray("GET / HTTP/1.1\r\nHost: %1\r\nHost: rebind.example\r\n\r\n")
                               << QByteArray("403");
    // 20000 bytes and no empty line to end the head: the inspector has to answer at some length
    // and not collect input for ever.
    QTest::newRow("a head without end") << QByteArray("GET / HTTP/1.1\r\nHost: %1\r\nX-Long: ") + QByteArray(20000, 'x')
                                        << QByteArray("403");
    // Browsers send an Origin with every WebSocket, so a request without one comes from a tool and
    // is let in with 101, the switch to the WebSocket protocol.
    QTest::newRow("a WebSocket of a tool, without Origin") << upgrade + "Host: %1\r\n\r\n" << QByteArray("101");
    QTest::newRow("a WebSocket of the inspector's own page") << upgrade + "Host: %1\r\nOrigin: http://%1\r\n\r\n"
                                                             << QByteArray("101");
    QTest::newRow("a WebSocket from another origin") << upgrade + "Host: %1\r\nOrigin: http://portal.example\r\n\r\n"
                                                     << QByteArray("403");
    // The address matches but the port does not: an origin without a port means port 80, which is
    // another server on the same machine.
    QTest::newRow("a WebSocket from a page of the box's own address") << upgrade
            + "Host: %1\r\nOrigin: http://127.0.0.1\r\n\r\n" << QByteArray("403");
    QTest::newRow("a WebSocket from a file page") << upgrade + "Host: %1\r\nOrigin: null\r\n\r\n" << QByteArray("403");
    // Host and Origin agree with each other here, so comparing just the two would accept it. Both
    // have to match the inspector's own address.
    QTest::newRow("a WebSocket to a rebound name")
        << upgrade + "Host: rebind.example:%2\r\nOrigin: http://rebind.example:%2\r\n\r\n"
        << QByteArray("403");
}

void InspectorTest::screensEveryRequest()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, status);
    const quint16 port = freePort();
    QVERIFY(port);
    writeSetting(QByteArray::number(port));
    BrowserView browser;
    QVERIFY(load(&browser, "<p>portal</p>"));
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(port);
    const int page = inspectedPage(endpoint);
    QVERIFY(page > 0);

    // A bare socket sends the head exactly as the row gives it; an HTTP client would add or
    // correct the Host itself.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(10000));
    // The page number is known only now, after the portal has been loaded and listed, which is why
    // the rows carry placeholders.
    socket.write(head.replace("%1", endpoint.toLatin1())
                     .replace("%2", QByteArray::number(port))
                     .replace("%3", QByteArray::number(page)));
    QByteArray answer;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     // Stops at the first complete line, because an accepted WebSocket stays open
                     // and waiting for its end would take the full ten seconds. A closed
                     // connection ends the wait as well.
                     answer += socket.readAll();
                     return answer.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
                 },
                 10000),
             answer.constData());
    const QByteArray statusLine = answer.left(answer.indexOf("\r\n"));
    // In "HTTP/1.1 403 ..." the version and a blank take nine characters, so the three from index
    // 9 are the status.
    QVERIFY2(statusLine.startsWith("HTTP/1.") && statusLine.mid(9, 3) == status, answer.left(300).constData());
}

// A cross-origin frame of the portal (an advertisement, say) opens the inspector's
// WebSocket from inside the box and asks it to run script in the portal, and reads the
// page list; neither reaches it.
void InspectorTest::framesOfThePortalCannotReachIt()
{
    const quint16 port = freePort();
    QVERIFY(port);
    writeSetting(QByteArray::number(port));
    BrowserView browser;
    QVERIFY(load(&browser, "<p>portal</p>"));
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(port);
    const int page = inspectedPage(endpoint);
    QVERIFY(page > 0);

    // The frame comes over HTTP from a port of its own, while the portal is a file: page, so the
    // two have different origins.
    HttpTestServer frames;
    QVERIFY(frames.listen());
    // %1 stands twice and arg() fills both with the inspector's address. Each step reports through
    // console.log, which the test reads among the captured messages.
    const QString script =
        QStringLiteral("var ws = new WebSocket('ws://%1/devtools/page/%2');"
                       "ws.onopen = function () { console.log('inspector open');"
                       " ws.send(JSON.stringify({id: 1, method: 'Runtime.evaluate',"
                       " params: {expression: 'window.owned = typeof StbMedia'}})); };"
                       "ws.onmessage = function (e) { console.log('inspector answers ' + e.data); };"
                       "ws.onclose = function () { console.log('inspector closed'); };"
                       "var list = new XMLHttpRequest(); list.open('GET', 'http://%1/');"
                       "list.onloadend = function () { console.log('page list ' + list.status); }; list.send();")
            .arg(endpoint)
            .arg(page);
    frames.setPage("/frame.html", "<script>" + script.toUtf8() + "</script>");

    // Made before the frame is added, so none of the frame's messages can be missed.
    const MessageCapture log;
    browser.page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("var f = document.createElement('iframe'); f.src = '%1'; document.body.appendChild(f);")
            .arg(frames.url("/frame.html").toString()));
    const auto said = [&](const QString& text) { return !log.texts().filter(text).isEmpty(); };
    // Waits until both attempts are over. "inspector answers" also ends the wait, so a connection
    // that did get through fails in the checks below and not by a timeout.
    QVERIFY2(QTest::qWaitFor(
                 [&] { return (said("inspector closed") || said("inspector answers")) && said("page list "); }, 10000),
             qPrintable(log.texts().join('\n')));
    // Gives a script that was sent after all some time to run in the portal before the test looks
    // for its trace.
    QTest::qWait(200);
    QCOMPARE(browser.page()->mainFrame()->evaluateJavaScript("typeof window.owned").toString(),
             QStringLiteral("undefined"));
    QVERIFY2(!said("inspector open"), qPrintable(log.texts().join('\n')));
    // Status 0 is what a script sees when a request ended without an answer it may read; the page
    // list itself would give 200.
    QVERIFY2(said("page list 0"), qPrintable(log.texts().join('\n')));
}

// The engine's server listens on every interface when it is made: connects to another
// loopback address while the inspector starts, at every object made meanwhile and from
// a thread of their own, all fail.
void InspectorTest::acceptsNothingElsewhereDuringStartUp()
{
    const quint16 port = freePort();
    QVERIFY(port);
    writeSetting(QByteArray::number(port));
    // The check needs a port that is closed at the start, or a foreign server would be taken for
    // the inspector.
    QVERIFY2(!connects("127.0.0.2", port), "the port is taken elsewhere");

    std::atomic<bool> starting{true};
    std::atomic<int> acceptedByLoop{0};
    // Covers the moments in which the GUI thread makes no object, while the hook covers those that
    // fall between two tries of this loop.
    std::thread loop([&] {
        while (starting)
            acceptedByLoop += connects("127.0.0.2", port);
    });
    StartUpProbe::gui = std::this_thread::get_id();
    StartUpProbe::probes = 0;
    StartUpProbe::accepted = 0;
    StartUpProbe::previous = reinterpret_cast<void (*)(QObject*)>(qtHookData[3]);
    qtHookData[3] = reinterpret_cast<quintptr>(&StartUpProbe::onAdd);
    // Set last: the hook is installed and the counters are cleared before the first probe can run.
    StartUpProbe::port = port;
    {
        BrowserView browser;
        // The probe is switched off as soon as the constructor returns. No QVERIFY stands between
        // the start of the thread and its join, because a failing one would leave the function
        // with the thread still running.
        StartUpProbe::port = 0;
        qtHookData[3] = reinterpret_cast<quintptr>(StartUpProbe::previous);
        starting = false;
        loop.join();
        QVERIFY(load(&browser, "<p>portal</p>"));
        // Shows that the inspector really is running; if it had never started, the zeros below
        // would prove nothing.
        QVERIFY(connects("127.0.0.1", port));
    }
    // If the engine's build did not call the hook, no probe would have run and an accepted count
    // of 0 would mean nothing.
    QVERIFY(StartUpProbe::probes > 0);
    QCOMPARE(StartUpProbe::accepted, 0);
    QCOMPARE(acceptedByLoop.load(), 0);
    QVERIFY(!connects("127.0.0.2", port));
}

// What the box's pages may not ask for while the box serves 127.0.0.1:9222 and every
// interface's port 80: every way to name the machine, at a served port.
void InspectorTest::portsTheBoxServes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("refused");

    QTest::newRow("the address") << "http://127.0.0.1:9222/" << true;
    QTest::newRow("a WebSocket") << "ws://127.0.0.1:9222/devtools/page/1" << true;
    QTest::newRow("localhost") << "http://localhost:9222/" << true;
    QTest::newRow("a name under localhost") << "http://x.localhost:9222/" << true;
    QTest::newRow("another loopback address") << "http://127.0.0.2:9222/" << true;
    QTest::newRow("the short form") << "http://127.1:9222/" << true;
    QTest::newRow("IPv6 loopback") << "http://[::1]:9222/" << true;
    QTest::newRow("every interface") << "http://0.0.0.0:9222/" << true;
    // The URL names no port, so the scheme's default of 80 has to be filled in before it is
    // compared with the served ports.
    QTest::newRow("the default port of a server on every interface") << "http://127.0.0.1/" << true;
    QTest::newRow("another port") << "http://127.0.0.1:9223/" << false;
    // The default port is 443 here, which the box does not serve.
    QTest::newRow("https on its default port") << "https://127.0.0.1/" << false;
    QTest::newRow("a server elsewhere") << "http://192.0.2.1:9222/" << false;
    // A name's address is the name owner's choice; the server refuses a foreign Host.
    QTest::newRow("a name") << "http://portal.example:9222/" << false;
}

void InspectorTest::portsTheBoxServes()
{
    QFETCH(QString, url);
    QFETCH(bool, refused);
    const LoopbackGuard::Endpoint inspector{QHostAddress(QHostAddress::LocalHost), 9222};
    const LoopbackGuard::Endpoint everywhere{QHostAddress(QHostAddress::AnyIPv4), 80};
    LoopbackGuard::serve(inspector);
    LoopbackGuard::serve(everywhere);
    const bool served = LoopbackGuard::isServedByTheBox(QUrl(url));
    // Taken back before the comparison, because a failing QCOMPARE returns at once and the ports
    // would stay registered for the rows that follow.
    LoopbackGuard::unserve(inspector);
    LoopbackGuard::unserve(everywhere);
    QCOMPARE(served, refused);
    // With both servers withdrawn the same URL is free again, so the refusal depended on them and
    // not on the address alone.
    QVERIFY(!LoopbackGuard::isServedByTheBox(QUrl(url)));
}

QTEST_MAIN(InspectorTest)
#include "tst_inspector.moc"
