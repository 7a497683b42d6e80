// The WebDriver remote end listens only when the box's file asks for it, on the
// address the file names, and answers only clients that name it as Host.

#include "browser/webdriver/webdriverserver.h"
#include "common/other/boxsystem.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebView>
#include <QtTest>

#include <memory>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The status line of the answer to a raw request, or empty when nothing answers.
QByteArray statusLine(quint16 port, const QByteArray& headers)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return QByteArray();
    socket.write("GET /status HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n");
    // The remote end answers from the event loop of this thread, the GUI thread.
    QByteArray answer;
    const bool answered = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return answer.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    return answered ? answer.left(answer.indexOf("\r\n")) : QByteArray();
}

} // namespace

class WebDriverSwitchTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Common::BoxSystem::setRoot(QString()); }
    void boxFile_data();
    void boxFile();
    void clients_data();
    void clients();
};

void WebDriverSwitchTest::boxFile_data()
{
    QTest::addColumn<QByteArray>("file"); // @PORT@ is a free port; null: no file
    QTest::addColumn<bool>("listens");
    QTest::newRow("no box file") << QByteArray() << false;
    QTest::newRow("a port") << QByteArray("@PORT@\n") << true;
    QTest::newRow("loopback and a port") << QByteArray("127.0.0.1:@PORT@") << true;
    QTest::newRow("not a port") << QByteArray("port @PORT@") << false;
}

void WebDriverSwitchTest::boxFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, listens);
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("etc"))));
    const quint16 port = freePort();
    if (!file.isNull()) {
        QFile box(root.filePath(QStringLiteral("etc/stbjsapi_webdriver")));
        QVERIFY(box.open(QIODevice::WriteOnly));
        box.write(file.replace("@PORT@", QByteArray::number(port)));
    }
    Common::BoxSystem::setRoot(root.path());
    QWebView view;
    WebDriverServer::start(&view);
    const QByteArray answer = statusLine(port, "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n");
    QCOMPARE(answer, listens ? QByteArray("HTTP/1.1 200 OK") : QByteArray());
}

void WebDriverSwitchTest::clients_data()
{
    QTest::addColumn<QByteArray>("headers"); // @PORT@ is the remote end's port
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("Host of its own address and port") << QByteArray("Host: 127.0.0.1:@PORT@\r\n") << QByteArray("200");
    QTest::newRow("localhost of a loopback end") << QByteArray("Host: localhost:@PORT@\r\n") << QByteArray("200");
    QTest::newRow("a name another site controls") << QByteArray("Host: rebind.example:@PORT@\r\n") << QByteArray("403");
    QTest::newRow("another port") << QByteArray("Host: 127.0.0.1:1\r\n") << QByteArray("403");
    QTest::newRow("a page's request (Origin)")
        << QByteArray("Host: 127.0.0.1:@PORT@\r\nOrigin: http://portal.example\r\n") << QByteArray("403");
}

void WebDriverSwitchTest::clients()
{
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, status);
    const quint16 port = freePort();
    WebDriverServer::setHostSetting(QString::number(port));
    QWebView view;
    WebDriverServer::start(&view);
    WebDriverServer::setHostSetting(QString());
    const QByteArray answer = statusLine(port, headers.replace("@PORT@", QByteArray::number(port)));
    QCOMPARE(answer.mid(9, 3), status);
}

QTEST_MAIN(WebDriverSwitchTest)
#include "tst_webdriverswitch.moc"
