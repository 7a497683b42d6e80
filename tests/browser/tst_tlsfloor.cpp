// The TLS floor of every connection the browser makes, documents and WebSockets alike,
// with an OpenSSL configuration that allows everything: TLS 1.0, SHA-1 signatures and
// 1024-bit keys must still be refused, while a sound server still connects. A WebSocket
// of a file page is the page's first connection: nothing went through the network
// access manager before it.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "httptestserver.h"
#include "tests/support/browserview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>

namespace {

// What a box whose OpenSSL configuration was left permissive allows by default.
const QByteArray kPermissiveConf = "openssl_conf = openssl_init\n"
                                   "[openssl_init]\nssl_conf = ssl_sect\n"
                                   "[ssl_sect]\nsystem_default = system_default_sect\n"
                                   "[system_default_sect]\nMinProtocol = TLSv1\n"
                                   "CipherString = DEFAULT:@SECLEVEL=0\n";

QByteArray titled(const QByteArray& title, const QByteArray& script = QByteArray())
{
    return "<html><head><title>" + title + "</title></head><body>" + title + "<script>" + script
        + "</script></body></html>";
}

} // namespace

class TlsFloorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void weakServersConnectWithoutTheFloor_data();
    void weakServersConnectWithoutTheFloor();
    void floorOnEveryConnection_data();
    void floorOnEveryConnection();

private:
    bool openssl(const QStringList& arguments);
    QByteArray read(const QString& name) const;
    // A server that offers whatever the row asks, with one of the certificates.
    void startServer(HttpTestServer* server, const QString& protocol, const QString& certificate);
    void makeView();

    QTemporaryDir certs_;
    QScopedPointer<QTemporaryDir> root_;
    QList<QSslCertificate> authority_;
    // The process's own default, which every view starts from, as on a fresh start.
    QSslConfiguration startDefault_;
    KorvelStbBrowser* view_ = nullptr;
};

bool TlsFloorTest::openssl(const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(certs_.path());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

QByteArray TlsFloorTest::read(const QString& name) const
{
    QFile file(certs_.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TlsFloorTest::initTestCase()
{
    QVERIFY(certs_.isValid());
    QFile ext(certs_.filePath("ext"));
    QVERIFY(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    ext.close();
    QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-sha256", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
                     "-days", "2", "-subj", "/CN=Box Test CA"}));
    // name, key size, digest the authority signs with
    const QList<QStringList> servers = {
        {"sound", "2048", "-sha256"}, {"sha1", "2048", "-sha1"}, {"rsa1024", "1024", "-sha256"}};
    for (const QStringList& s : servers) {
        QVERIFY(openssl({"req", "-newkey", "rsa:" + s[1], "-nodes", "-keyout", s[0] + ".key", "-out", s[0] + ".csr",
                         "-subj", "/CN=127.0.0.1"}));
        QVERIFY(openssl({"x509", "-req", "-in", s[0] + ".csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                         s[2], "-out", s[0] + ".crt", "-days", "2", "-extfile", "ext"}));
    }
    authority_ = QSslCertificate::fromData(read("ca.crt"));
    QCOMPARE(authority_.size(), 1);
    startDefault_ = QSslConfiguration::defaultConfiguration();
}

void TlsFloorTest::init()
{
    root_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid());
    Common::BoxSystem::setRoot(root_->path());
    const QString bundle = Common::BoxSystem::hostPath(Common::BoxPaths::caBundle);
    QVERIFY(QDir().mkpath(QFileInfo(bundle).path()));
    QVERIFY(QFile::copy(certs_.filePath("ca.crt"), bundle));
    // Not what the view of the row before made the default.
    QSslConfiguration::setDefaultConfiguration(startDefault_);
}

void TlsFloorTest::cleanup()
{
    delete view_;
    view_ = nullptr;
    Common::BoxSystem::setRoot(QString());
}

void TlsFloorTest::makeView()
{
    view_ = new BrowserView;
    view_->resize(640, 480);
    view_->show();
}

void TlsFloorTest::startServer(HttpTestServer* server, const QString& protocol, const QString& certificate)
{
    // Built from nothing, so that the process's default configuration (which the view
    // sets) does not reach the server.
    QSslConfiguration config;
    config.setProtocol(protocol == QLatin1String("TLS 1.0") ? QSsl::TlsV1_0 : QSsl::TlsV1_2OrLater);
    config.setBackendConfigurationOption("MinProtocol", QByteArray("TLSv1"));
    config.setBackendConfigurationOption("CipherString", QByteArray("DEFAULT:@SECLEVEL=0"));
    server->setServerConfiguration(config);
    QVERIFY(
        server->listenTls(QSslCertificate(read(certificate + ".crt")), QSslKey(read(certificate + ".key"), QSsl::Rsa)));
}

void TlsFloorTest::weakServersConnectWithoutTheFloor_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("certificate");
    QTest::newRow("TLS 1.0") << "TLS 1.0"
                             << "sound";
    QTest::newRow("SHA-1-signed certificate") << "TLS 1.2"
                                              << "sha1";
    QTest::newRow("RSA-1024 certificate") << "TLS 1.2"
                                          << "rsa1024";
}

// Without this the rows below would show nothing: the configuration this test runs
// under lets a socket of its own reach every weak server.
void TlsFloorTest::weakServersConnectWithoutTheFloor()
{
    QFETCH(QString, protocol);
    QFETCH(QString, certificate);
    HttpTestServer server;
    startServer(&server, protocol, certificate);

    QSslConfiguration plain;
    plain.setProtocol(QSsl::AnyProtocol);
    plain.setCaCertificates(authority_);
    QSslSocket socket;
    socket.setSslConfiguration(plain);
    // The server answers from this thread's event loop: wait in it.
    QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
    socket.connectToHostEncrypted("127.0.0.1", server.url("/").port());
    QVERIFY2(encrypted.wait(10000), qPrintable(socket.errorString()));
}

void TlsFloorTest::floorOnEveryConnection_data()
{
    QTest::addColumn<QString>("through"); // document, WebSocket (of an HTTP page), file page's WebSocket
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<bool>("connects");
    for (const char* through : {"document", "WebSocket", "file page's WebSocket"}) {
        QTest::addRow("%s: TLS 1.2, SHA-256, RSA-2048", through) << through << "TLS 1.2"
                                                                 << "sound" << true;
        QTest::addRow("%s: TLS 1.0", through) << through << "TLS 1.0"
                                              << "sound" << false;
        QTest::addRow("%s: SHA-1-signed certificate", through) << through << "TLS 1.2"
                                                               << "sha1" << false;
        QTest::addRow("%s: RSA-1024 certificate", through) << through << "TLS 1.2"
                                                           << "rsa1024" << false;
    }
}

void TlsFloorTest::floorOnEveryConnection()
{
    QFETCH(QString, through);
    QFETCH(QString, protocol);
    QFETCH(QString, certificate);
    QFETCH(bool, connects);

    HttpTestServer secure;
    startServer(&secure, protocol, certificate);
    secure.setPage("/portal", titled("secure portal"));
    makeView();
    QSignalSpy finished(view_, &QWebView::loadFinished);

    if (through == QLatin1String("document")) {
        view_->loadPage(secure.url("/portal"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), connects);
        QCOMPARE(view_->page()->mainFrame()->title() == QLatin1String("secure portal"), connects);
    } else {
        HttpTestServer plain;
        QVERIFY(plain.listen());
        QUrl socketUrl = secure.url("/socket");
        socketUrl.setScheme("wss");
        const QByteArray portal = titled("waiting",
                                         "var ws = new WebSocket('" + socketUrl.toEncoded()
                                             + "');"
                                               "ws.onopen = function () { document.title = 'open'; };"
                                               "ws.onclose = function () { document.title = 'closed'; };");
        if (through == QLatin1String("WebSocket")) {
            plain.setPage("/portal", portal);
            view_->loadPage(plain.url("/portal"));
        } else {
            QFile file(root_->filePath("portal.html"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(portal);
            file.close();
            view_->loadPage(QUrl::fromLocalFile(file.fileName()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(view_->page()->mainFrame()->title() != QLatin1String("waiting")
                                     && !view_->page()->mainFrame()->title().isEmpty(),
                                 15000);
        QCOMPARE(view_->page()->mainFrame()->title(), connects ? QStringLiteral("open") : QStringLiteral("closed"));
    }
    QCOMPARE(secure.encryptedConnections() > 0, connects);
}

int main(int argc, char** argv)
{
    // Read by OpenSSL when Qt first loads it, so it is set before anything else runs.
    QTemporaryDir conf;
    QFile file(conf.filePath("openssl.cnf"));
    if (!conf.isValid() || !file.open(QIODevice::WriteOnly) || file.write(kPermissiveConf) < 0)
        return 1;
    file.close();
    qputenv("OPENSSL_CONF", QFile::encodeName(file.fileName()));
    QApplication app(argc, argv);
    TlsFloorTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tlsfloor.moc"
