#ifndef HTTPTESTSERVER_H
#define HTTPTESTSERVER_H

#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// An HTTP server on loopback that tests tell, page by page, to answer, fail, stall
// or answer slowly. It serves connections concurrently from the test's event loop. A
// WebSocket upgrade is accepted on any path (and the socket then left open).
class HttpTestServer : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Serve, // 200 with the body at once
        Fail, // the connection ends in the middle of the answer
        Stall, // the request is never answered
        Slow, // the body in ten pieces, one every delayMs
    };

    explicit HttpTestServer(QObject* parent = nullptr);

    bool listen();
    // HTTPS with this certificate and key; the protocols QSslSocket offers by default,
    // or those of the configuration given to setServerConfiguration.
    bool listenTls(const QSslCertificate& certificate, const QSslKey& key);
    void setServerConfiguration(const QSslConfiguration& configuration);
    // Connections whose TLS handshake completed.
    int encryptedConnections() const { return encrypted_; }
    QUrl url(const QString& path) const;
    // The value of a request header of the last request for the path.
    QByteArray lastHeader(const QString& path, const QByteArray& name) const
    {
        return headers_.value(path).value(name.toLower());
    }

    void setPage(const QString& path, const QByteArray& body, Mode mode = Mode::Serve, int delayMs = 0);
    void setMode(const QString& path, Mode mode);
    int requestCount(const QString& path) const { return counts_.value(path); }
    int totalRequests() const;

signals:
    void requested(const QString& path);

private:
    struct Page
    {
        QByteArray body;
        Mode mode = Mode::Serve;
        int delayMs = 0;
    };

    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& path);

    class Listener;
    void accept(QTcpSocket* socket);

    Listener* server_;
    QHash<QString, Page> pages_;
    QHash<QString, int> counts_;
    QHash<QString, QHash<QByteArray, QByteArray>> headers_;
    int encrypted_ = 0;
};

#endif
