// The engine's remote inspector: off unless the box asks, on the address it names,
// and a real client that reads the portal's objects through it.

#include "browser/inspectorserver.h"
#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"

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

#include <sys/stat.h>
#include <unistd.h>

// Lets an address be a column in parse_data() and be fetched from it in parse().
Q_DECLARE_METATYPE(QHostAddress)

namespace {

// The local addresses ("127.0.0.1:9222", "0.0.0.0:9222") of this process's listening TCP
// sockets, read from the kernel so no Qt object is trusted to tell.
QStringList listeningSockets()
{
    // The kernel's tables also list sockets of other processes. The inode numbers behind this
    // process's descriptors pick out its own.
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // The System flag is needed because a socket's link points to no existing path, and QDir
    // leaves such links out without it.
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System)) {
        // symLinkTarget() makes "socket:[INODE]" a path under the directory.
        const QByteArray target = QFile::symLinkTarget(fds.filePath(fd)).toLatin1();
        const int at = target.indexOf("socket:[");
        // Skips the eight characters of "socket:[" and drops the closing bracket, so
        // "socket:[12345]" gives 12345.
        if (at >= 0)
            inodes << target.mid(at + 8).chopped(1);
    }
    QStringList found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        // A kernel without IPv6 has no second table; that is not an error.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first line holds the column titles.
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            // Field 3 is the state, where 0A means listening, and field 9 is the inode. Shorter
            // lines are skipped before those fields are touched.
            if (fields.size() < 10 || fields.at(3) != "0A" || !inodes.contains(fields.at(9)))
                continue;
            const QList<QByteArray> local = fields.at(1).split(':');
            const QByteArray hex = local.at(0);
            QHostAddress address;
            if (hex.size() == 8) {
                // The kernel prints the address as one 32-bit word, which reverses the bytes on a
                // little-endian machine: 0100007F is 127.0.0.1.
                address.setAddress(qFromLittleEndian<quint32>(QByteArray::fromHex(hex).constData()));
            } else {
                // An IPv6 address comes as four such words, so the bytes are turned round within
                // each group of four and the groups keep their order.
                QByteArray bytes = QByteArray::fromHex(hex);
                for (int i = 0; i < 16; i += 4)
                    std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
                address.setAddress(reinterpret_cast<const quint8*>(bytes.constData()));
            }
            // The port is plain hexadecimal: 2406 is 9222. IPv6 addresses get no brackets here, so
            // the wildcard address shows as ":::9222", the form the test below looks for.
            found << address.toString() + QLatin1Char(':') + QString::number(local.at(1).toUInt(nullptr, 16));
        }
    }
    return found;
}

// Asks the system for an unused port by listening on port 0. The probe closes on return, which
// leaves the number for the engine's server. 0 means that no port was found, and the caller checks
// for it.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QByteArray get(const QUrl& url)
{
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    // Set up before the event loop runs, so the end of the request cannot be missed. After a
    // timeout the body is whatever has arrived, possibly nothing.
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(10000);
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

} // namespace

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

private:
    void writeSetting(const QByteArray& content);
    bool load(KorvelStbBrowser* browser, const QByteArray& html);
    void stopEngineServer();

    QScopedPointer<QTemporaryDir> root_;
};

void InspectorTest::init()
{
    root_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid());
    QVERIFY(QDir(root_->path()).mkpath("etc"));
    Common::BoxSystem::setRoot(root_->path());
    // The setting belongs to the class, not to a view, so it is cleared here and after the test.
    // Otherwise a port set by one test would reach the next.
    InspectorServer::setHostSetting(QString());
}

void InspectorTest::cleanup()
{
    // Done while the row's root still applies, before the shared settings are put back.
    stopEngineServer();
    InspectorServer::setHostSetting(QString());
    Common::BoxSystem::setRoot(QString());
}

// The engine keeps one server per process: a row leaves it closed for the next.
void InspectorTest::stopEngineServer()
{
    // The server is shared by the process, so a throwaway page is enough to reach it; the empty
    // value stands for "no port".
    QWebPage page;
    page.setProperty("_q_webInspectorServerPort", QVariant());
}

// False when the page could not be written in full, when loading took longer than ten seconds, or
// when the engine reported a failed load.
bool InspectorTest::load(KorvelStbBrowser* browser, const QByteArray& html)
{
    QFile page(root_->filePath("portal.html"));
    if (!page.open(QIODevice::WriteOnly) || page.write(html) != html.size())
        return false;
    // Closing flushes the text to disk before the browser opens the same file.
    page.close();
    QSignalSpy loaded(browser, &QWebView::loadFinished);
    browser->loadPage(QUrl::fromLocalFile(page.fileName()));
    return loaded.wait(10000) && loaded.first().first().toBool();
}

// To be called before the browser is built, as the tests here do. The text reaches the disk when
// the file object is destroyed on return.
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

    const QHostAddress loopback(QHostAddress::LocalHost);
    QTest::newRow("port alone is loopback") << "9222" << true << loopback << 9222;
    QTest::newRow("blanks and a line end") << "  9222\n" << true << loopback << 9222;
    QTest::newRow("IPv4 address") << "192.168.1.20:9000" << true << QHostAddress("192.168.1.20") << 9000;
    QTest::newRow("every interface") << "0.0.0.0:9222" << true << QHostAddress(QHostAddress::AnyIPv4) << 9222;
    QTest::newRow("IPv6 in brackets") << "[::1]:9222" << true << QHostAddress(QHostAddress::LocalHostIPv6) << 9222;
    QTest::newRow("highest port") << "65535" << true << loopback << 65535;
    QTest::newRow("empty") << "" << false << QHostAddress() << 0;
    QTest::newRow("port 0") << "0" << false << QHostAddress() << 0;
    // One more than a 16-bit port can hold; a parser that narrowed the number would arrive at port
    // 0.
    QTest::newRow("port too large") << "65536" << false << QHostAddress() << 0;
    QTest::newRow("negative") << "-1" << false << QHostAddress() << 0;
    QTest::newRow("plus sign") << "+9222" << false << QHostAddress() << 0;
    QTest::newRow("words") << "on" << false << QHostAddress() << 0;
    QTest::newRow("host name") << "box.local:9222" << false << QHostAddress() << 0;
    QTest::newRow("no port") << "127.0.0.1:" << false << QHostAddress() << 0;
    // Ambiguous without brackets: the whole text is also a valid IPv6 address with no port.
    QTest::newRow("IPv6 without brackets") << "::1:9222" << false << QHostAddress() << 0;
    // A line end after the number is accepted, a second line is not.
    QTest::newRow("two lines") << "9222\n9223" << false << QHostAddress() << 0;
}

void InspectorTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    InspectorServer::Endpoint endpoint;
    QCOMPARE(InspectorServer::parse(text, &endpoint), valid);
    // What the endpoint holds after a failed parse is not laid down, so it is compared for valid
    // rows alone.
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
    QTest::newRow("empty file") << QByteArray() << false << QString();
    // The warning names the file by its box path, without the test's root in front, and quotes the
    // text it found.
    QTest::newRow("malformed") << QByteArray("port 9222") << false
        << "Inspector: /etc/stbjsapi_inspector gives \"port 9222\", not PORT or ADDRESS:PORT; the inspector stays off";
    QTest::newRow("a FIFO is not read") << QByteArray("-") << true << QString();
}

void InspectorTest::offWithoutTheBoxFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, fifo);
    QFETCH(QString, warning);
    // Opening a pipe for reading blocks while nobody writes to it, so a browser that tried would
    // hang in this row.
    if (fifo)
        QCOMPARE(mkfifo(QFile::encodeName(root_->filePath("etc/stbjsapi_inspector")).constData(), 0600), 0);
    else if (content != "-")
        writeSetting(content);
    // Announced before the browser exists, since the warning is due during its construction. Qt
    // Test also fails the row if the message never comes.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));

    // Compared before and after instead of with an empty list, so a listening socket the process
    // already has does not matter.
    const QStringList before = listeningSockets();
    KorvelStbBrowser browser;
    browser.setHtml(QStringLiteral("<p>portal</p>"));
    QCOMPARE(listeningSockets(), before);
}

void InspectorTest::evaluatesThroughTheEnginesServer()
{
    const quint16 port = freePort();
    QVERIFY(port);
    // The setting has to be on disk before the browser is constructed.
    writeSetting(QByteArray::number(port) + '\n');

    KorvelStbBrowser browser;
    QVERIFY(load(&browser, "<title>inspected portal</title><p>portal</p>"));

    // Bound to loopback only, though the engine listens on every interface.
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(port);
    QVERIFY2(listeningSockets().contains(endpoint), qPrintable(listeningSockets().join(' ')));
    // Both wildcard forms are ruled out, IPv4 and IPv6, because a socket on either would be
    // reachable from other machines.
    QVERIFY(!listeningSockets().contains(QStringLiteral("0.0.0.0:%1").arg(port)));
    QVERIFY(!listeningSockets().contains(QStringLiteral(":::%1").arg(port)));

    // The page list the engine serves to a desktop browser.
    const QByteArray list = get(QUrl(QStringLiteral("http://%1/").arg(endpoint)));
    QVERIFY2(list.contains("/webkit/inspector/UserInterface/Main.html?page="), list.constData());
    // The list may name more than one page and the highest number is taken. The title in the
    // answer below confirms that it is the right one.
    int page = 0;
    QRegularExpressionMatchIterator pages =
        QRegularExpression(QStringLiteral("page=(\\d+)")).globalMatch(QString::fromLatin1(list));
    while (pages.hasNext())
        page = qMax(page, pages.next().captured(1).toInt());
    QVERIFY(page > 0);

    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    QSignalSpy received(&socket, &QWebSocket::textMessageReceived);
    socket.open(QUrl(QStringLiteral("ws://%1/devtools/page/%2").arg(endpoint).arg(page)));
    QVERIFY(connected.wait(10000));
    // The id is an arbitrary number that comes back in the answer. The expression joins two facts
    // in one string: that the portal's object has the method, and which page was asked.
    const QJsonObject call{
        {"id", 7},
        {"method", "Runtime.evaluate"},
        {"params", QJsonObject{{"expression", "typeof StbMedia.CreatePlayer + ' ' + document.title"},
                               {"returnByValue", true}}}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
    QJsonObject answer;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The engine may send other messages on the same socket. One without an id reads as 0
            // and is passed over.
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
    // The outer result belongs to the protocol's answer, the inner one describes the value of the
    // expression.
    const QJsonObject result = answer.value("result").toObject().value("result").toObject();
    QCOMPARE(result.value("value").toString(), QStringLiteral("function inspected portal"));
    QCOMPARE(answer.value("result").toObject().value("wasThrown").toBool(), false);
    socket.close();
}

void InspectorTest::aPortInUseLeavesThePortalRunning()
{
    // Stays open to the end of the test, so the engine cannot get the port.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    InspectorServer::setHostSetting(QString::number(taken.serverPort()));
    // A pattern, because the reason in the middle is the system's own text. "(the host)" tells
    // that the setting came from setHostSetting() and not from the box's file.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Inspector: cannot listen on 127\\.0\\.0\\.1:%1 \\(the host\\): .*; the inspector stays off$")
                                                .arg(taken.serverPort())));

    KorvelStbBrowser browser;
    QVERIFY(load(&browser, "<p>portal</p>"));
    // The portal's script object must be there even though the inspector could not start.
    QCOMPARE(browser.page()->mainFrame()->evaluateJavaScript("typeof StbMedia.CreatePlayer").toString(),
             QStringLiteral("function"));
}

QTEST_MAIN(InspectorTest)
#include "tst_inspector.moc"
