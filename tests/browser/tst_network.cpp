// The box's network identity against real servers on loopback: the user agent,
// TLS with the CA bundle under the box root, certificate errors, and history keys.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "httptestserver.h"
#include "messagecapture.h"
#include "tests/support/browserview.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebHistory>

#include <memory>

using Mode = HttpTestServer::Mode;

namespace {

// Title and body carry the same text, so a test can tell from title() alone which page is showing.
QByteArray page(const QByteArray& title)
{
    return "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
}

} // namespace

// Certificates are made once for the whole run, while the box root, the message capture and the
// view are new for each test. A test writes its CA bundle if it needs one, starts its loopback
// servers, and only then calls makeView(). Results are read from the page title, the captured
// messages and what the servers recorded.
class NetworkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void httpsWithTheBoxsAuthorities_data();
    void httpsWithTheBoxsAuthorities();
    void selfSignedServerFailsThroughRetries();
    void oldTlsIsRefused();
    void userAgentNamesTheBox();
    void historyKeysStayOnThePage_data();
    void historyKeysStayOnThePage();
    void pageScriptStillGoesBack();

private:
    // Runs the command line tool inside certs_, so plain file names in the arguments resolve
    // there. A tool that cannot start, takes over 30 seconds or exits with another code than 0
    // gives false.
    bool openssl(const QStringList& arguments);
    void writeBundle(const QByteArray& content);
    QString title() const { return view_->page()->mainFrame()->title(); }
    void makeView();

    QTemporaryDir certs_;
    QScopedPointer<QTemporaryDir> root_;
    QSslCertificate serverCert_, selfSignedCert_;
    QSslKey serverKey_, selfSignedKey_;
    QByteArray caPem_;
    KorvelStbBrowser* view_ = nullptr;
    QStringList messages() const { return messages_->texts(); }

    // Exists only between init() and cleanup(); messages() dereferences it without a check.
    std::unique_ptr<MessageCapture> messages_;
};

bool NetworkTest::openssl(const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(certs_.path());
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

void NetworkTest::initTestCase()
{
    QVERIFY(certs_.isValid());
    const QString subjectAlt = certs_.filePath("ext");
    QFile ext(subjectAlt);
    QVERIFY(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    ext.close();
    QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days",
                     "2", "-subj", "/CN=Box Test CA"}));
    QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                     "/CN=127.0.0.1"}));
    QVERIFY(openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", "server.crt", "-days", "2", "-extfile", "ext"}));
    QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "self.key", "-out", "self.crt",
                     "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}));
    auto read = [this](const char* name) {
        QFile file(certs_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    caPem_ = read("ca.crt");
    serverCert_ = QSslCertificate(read("server.crt"));
    serverKey_ = QSslKey(read("server.key"), QSsl::Rsa);
    selfSignedCert_ = QSslCertificate(read("self.crt"));
    selfSignedKey_ = QSslKey(read("self.key"), QSsl::Rsa);
    QVERIFY(!caPem_.isEmpty() && !serverCert_.isNull() && !serverKey_.isNull());
    QVERIFY(!selfSignedCert_.isNull() && !selfSignedKey_.isNull());
}

void NetworkTest::init()
{
    root_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid());
    Common::BoxSystem::setRoot(root_->path());
    // No view is made here, because a test must first be able to put its bundle under the root.
    messages_ = std::make_unique<MessageCapture>();
}

void NetworkTest::cleanup()
{
    // The capture ends first, so messages logged while the view is torn down are not recorded. A
    // test that stopped before makeView() leaves view_ null, and deleting that does nothing.
    messages_.reset();
    delete view_;
    view_ = nullptr;
    Common::BoxSystem::setRoot(QString());
}

void NetworkTest::makeView()
{
    view_ = new BrowserView;
    view_->resize(640, 480);
    view_->show();
}

void NetworkTest::writeBundle(const QByteArray& content)
{
    const QString bundle = Common::BoxSystem::hostPath(Common::BoxPaths::caBundle);
    QVERIFY(QDir().mkpath(QFileInfo(bundle).path()));
    QFile file(bundle);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void NetworkTest::httpsWithTheBoxsAuthorities_data()
{
    QTest::addColumn<QByteArray>("bundle"); // "-": no bundle file at all
    QTest::addColumn<bool>("loads");
    QTest::newRow("test CA in the bundle") << QByteArray("ca") << true;
    // Junk before and after a good certificate must not cost the box that certificate.
    QTest::newRow("garbage around the test CA") << QByteArray("garbage ca") << true;
    QTest::newRow("no bundle") << QByteArray("-") << false;
    // Differs from "-": here the file exists with no content, and in the row above there is no
    // file.
    QTest::newRow("empty bundle") << QByteArray() << false;
    QTest::newRow("garbage only") << QByteArray("garbage") << false;
}

void NetworkTest::httpsWithTheBoxsAuthorities()
{
    QFETCH(QByteArray, bundle);
    QFETCH(bool, loads);
    if (bundle == "ca")
        writeBundle(caPem_);
    else if (bundle == "garbage ca")
        writeBundle("\x01\x02 not a certificate\n" + caPem_ + "\nmore junk\xff\n");
    else if (bundle == "garbage")
        writeBundle("-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n\xff\xfe");
    else if (bundle != "-")
        writeBundle(bundle);

    HttpTestServer secure;
    QVERIFY(secure.listenTls(serverCert_, serverKey_));
    secure.setPage("/portal", page("secure portal"));
    HttpTestServer plain;
    QVERIFY(plain.listen());
    plain.setPage("/plain", page("plain portal"));

    makeView();
    // Connected before the load starts, so the first loadFinished cannot be missed. A refused
    // connection emits it too, with false, so the wait ends in either case.
    QSignalSpy finished(view_, &QWebView::loadFinished);
    view_->loadPage(secure.url("/portal"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), loads);
    // The title must agree with the signal: it is the portal's exactly when the load is expected
    // to succeed.
    QCOMPARE(title() == QStringLiteral("secure portal"), loads);
    QVERIFY(messages().contains("Create request"));
    if (!loads)
        QVERIFY(messages().contains("--->sslErrorHandler: "));

    // Plain HTTP never depends on the bundle.
    finished.clear();
    view_->setUrl(plain.url("/plain"));
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("plain portal"), 10000);
}

void NetworkTest::selfSignedServerFailsThroughRetries()
{
    // The bundle is valid but did not issue this server's certificate, so having some trusted
    // authority is not enough.
    writeBundle(caPem_);
    HttpTestServer secure;
    QVERIFY(secure.listenTls(selfSignedCert_, selfSignedKey_));
    secure.setPage("/portal", page("secure portal"));
    HttpTestServer plain;
    QVERIFY(plain.listen());
    plain.setPage("/error", page("error"));

    makeView();
    view_->setErrorPageUrl(plain.url("/error"));
    view_->loadPage(secure.url("/portal"));
    // The error page appears only after the retries are used up, so its title also marks the point
    // from which the counts below are final.
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("error"), 20000);
    QCOMPARE(secure.requestCount("/portal"), 0); // no request ever got through

    const int handlers = messages().count("--->sslErrorHandler: ");
    QCOMPARE(handlers, 6); // the first load and five retries
    QStringList errors = messages().filter(QRegularExpression("^ssl error:  "));
    // Each handler call must log at least one error line, so six calls need six or more lines.
    QVERIFY2(errors.size() >= handlers, qPrintable(messages().join('\n')));
    QVERIFY2(errors.first().contains("self-signed", Qt::CaseInsensitive), qPrintable(errors.join('\n')));
}

void NetworkTest::oldTlsIsRefused()
{
    writeBundle(caPem_);
    QTcpServer probe; // a free port for the old server
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    QProcess server;
    server.setWorkingDirectory(certs_.path());
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start("openssl",
                 {"s_server", "-tls1", "-cipher", "DEFAULT:@SECLEVEL=0", "-accept", QString("127.0.0.1:%1").arg(port),
                  "-cert", "server.crt", "-key", "server.key", "-www", "-quiet"});
    QVERIFY(server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        [port] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        }(),
        10000);

    makeView();
    QSignalSpy finished(view_, &QWebView::loadFinished);
    view_->loadPage(QUrl(QString("https://127.0.0.1:%1/").arg(port)));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY2(!messages().filter("ssl handshake failed").isEmpty(), qPrintable(messages().join('\n')));
    server.kill();
    server.waitForFinished();
}

void NetworkTest::userAgentNamesTheBox()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    server.setPage("/data", "{}");
    // The request is synchronous, so the script does not go on until /data has been answered.
    server.setPage("/portal",
                   "<html><head><title>ua</title></head><body><script>"
                   "var x = new XMLHttpRequest(); x.open('GET', '/data', false); x.send();"
                   "</script></body></html>");
    makeView();
    view_->loadPage(server.url("/portal"));
    QTRY_COMPARE(title(), QStringLiteral("ua"));

    const QByteArray document = server.lastHeader("/portal", "User-Agent");
    QVERIFY2(document.endsWith(") Korvel MB420") || document.endsWith(" Korvel MB420"), document);
    // The suffix is 13 characters long, so the whole string must exceed 23: the box name has to
    // follow a real browser string, not stand alone.
    QVERIFY(document.size() > int(strlen(" Korvel MB420")) + 10);
    QTRY_COMPARE(server.requestCount("/data"), 1);
    // The page load, the script's request and navigator.userAgent must all give the same string.
    QCOMPARE(server.lastHeader("/data", "User-Agent"), document);
    QCOMPARE(view_->page()->mainFrame()->evaluateJavaScript("navigator.userAgent").toString(),
             QString::fromLatin1(document));
}

void NetworkTest::historyKeysStayOnThePage_data()
{
    // A row fills in either the action or the key with its modifiers; the fields it does not use
    // are 0.
    QTest::addColumn<int>("how"); // 0: web action, 1: key
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Back action") << 0 << int(QWebPage::Back) << 0 << 0;
    QTest::newRow("Forward action") << 0 << int(QWebPage::Forward) << 0 << 0;
    QTest::newRow("Alt+Left") << 1 << 0 << int(Qt::Key_Left) << int(Qt::AltModifier);
    QTest::newRow("remote Back key") << 1 << 0 << int(Qt::Key_Back) << 0;
}

void NetworkTest::historyKeysStayOnThePage()
{
    QFETCH(int, how);
    QFETCH(int, action);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    HttpTestServer server;
    QVERIFY(server.listen());
    server.setPage("/a", page("a"));
    server.setPage("/b", page("b"));
    makeView();
    view_->loadPage(server.url("/a"));
    QTRY_COMPARE(title(), QStringLiteral("a"));
    // The second page gives the history an entry to go back to. Without it, a Back that got
    // through would change nothing and the test would pass for no reason.
    view_->setUrl(server.url("/b"));
    QTRY_COMPARE(title(), QStringLiteral("b"));
    if (action == QWebPage::Forward) {
        // Going through the history object works even though the Back action is ignored. It moves
        // from b to a and leaves b as the forward entry.
        view_->page()->history()->back(); // so that there is somewhere to go forward to
        QTRY_COMPARE(title(), QStringLiteral("a"));
    }
    const QString before = title();

    // Cleared so that the message checked below can come only from the action that follows.
    messages_->clear();
    if (how == 0)
        view_->page()->triggerAction(QWebPage::WebAction(action));
    else
        QTest::keyClick(view_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // No signal tells that nothing happened, so half a second is left for an unwanted navigation
    // to show in the title.
    QTest::qWait(500);
    QCOMPARE(title(), before);
    if (how == 0)
        QVERIFY2(messages().contains("Ignore back/fwd action"), qPrintable(messages().join('\n')));
}

// The counterpart of the test above: only the user's way back is blocked, and history.back()
// called by the page still moves from b to a.
void NetworkTest::pageScriptStillGoesBack()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    server.setPage("/a", page("a"));
    server.setPage("/b", page("b"));
    makeView();
    view_->loadPage(server.url("/a"));
    QTRY_COMPARE(title(), QStringLiteral("a"));
    view_->setUrl(server.url("/b"));
    QTRY_COMPARE(title(), QStringLiteral("b"));
    view_->page()->mainFrame()->evaluateJavaScript("history.back()");
    QTRY_COMPARE(title(), QStringLiteral("a"));
}

QTEST_MAIN(NetworkTest)
#include "tst_network.moc"
