/*
 * A small HTTP, HTTPS and WebSocket-handshake server on the loopback address, run by the Qt event
 * loop. The listener wraps each incoming connection in a plain or TLS socket and passes it to
 * accept(), which wires its signals. onReadyRead() collects a request head, records headers and
 * count under the path, announces the request, and answer() then replies as the page's mode says.
 * The certificate decides both the kind of socket and the scheme in url().
 */
#include "httptestserver.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

// Hands every connection to the server at once, encrypted when it has a certificate.
class HttpTestServer::Listener : public QTcpServer
{
public:
    explicit Listener(HttpTestServer* owner)
        : QTcpServer(owner)
        , owner_(owner)
    {}

    QSslCertificate certificate;
    QSslKey key;
    QSslConfiguration configuration;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (certificate.isNull()) {
            auto* socket = new QTcpSocket(owner_);
            socket->setSocketDescriptor(descriptor);
            owner_->accept(socket);
            return;
        }
        auto* socket = new QSslSocket(owner_);
        // Goes before the certificate and key, since setting a configuration replaces both.
        if (!configuration.isNull())
            socket->setSslConfiguration(configuration);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        // A handshake the client refuses must not leave the connection hanging.
        connect(socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), socket, &QSslSocket::abort);
        // Counts completed handshakes; one the client refuses does not get here.
        connect(socket, &QSslSocket::encrypted, owner_, [this] { ++owner_->encrypted_; });
        owner_->accept(socket);
        socket->startServerEncryption();
    }

private:
    HttpTestServer* owner_;
};

HttpTestServer::HttpTestServer(QObject* parent)
    : QObject(parent)
    , server_(new Listener(this))
{}

void HttpTestServer::accept(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

bool HttpTestServer::listen()
{
    // No port is given, so the system picks a free one; url() has the right port only after
    // listening has begun.
    return server_->listen(QHostAddress::LocalHost);
}

bool HttpTestServer::listenTls(const QSslCertificate& certificate, const QSslKey& key)
{
    server_->certificate = certificate;
    server_->key = key;
    return server_->listen(QHostAddress::LocalHost);
}

void HttpTestServer::setServerConfiguration(const QSslConfiguration& configuration)
{
    server_->configuration = configuration;
}

QUrl HttpTestServer::url(const QString& path) const
{
    // The path is inserted last and not scanned again, so an escape such as %20 in it survives.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(server_->certificate.isNull() ? "http" : "https")
                    .arg(server_->serverPort())
                    .arg(path));
}

void HttpTestServer::setPage(const QString& path, const QByteArray& body, Mode mode, int delayMs)
{
    pages_[path] = Page{body, mode, delayMs};
}

void HttpTestServer::setMode(const QString& path, Mode mode)
{
    // An unknown path gets an entry with an empty body here, and so no longer answers 404.
    pages_[path].mode = mode;
}

int HttpTestServer::totalRequests() const
{
    int total = 0;
    for (int n : counts_)
        total += n;
    return total;
}

void HttpTestServer::onReadyRead(QTcpSocket* socket)
{
    // One request per connection read: enough for a browser's GETs.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    // A head may arrive in pieces; what has come so far is kept on the socket until the blank line
    // is there.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", buffer.mid(end + 4));
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    // The query stays part of the key: "GET /a?x=1 HTTP/1.1" is stored under "/a?x=1", apart from
    // "/a".
    const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
    QHash<QByteArray, QByteArray>& headers = headers_[path];
    headers.clear();
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    // Counted before the signal, so a directly connected slot sees this request included, and can
    // still change the page that answers it. Requests that end in 404 count too.
    ++counts_[path];
    emit requested(path);
    answer(socket, path);
}

void HttpTestServer::answer(QTcpSocket* socket, const QString& path)
{
    const QHash<QByteArray, QByteArray>& headers = headers_.value(path);
    // Checked before the page lookup, so a WebSocket handshake succeeds on any path.
    if (headers.value("upgrade").toLower() == "websocket") {
        const QByteArray accept =
            QCryptographicHash::hash(headers.value("sec-websocket-key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                     QCryptographicHash::Sha1)
                .toBase64();
        socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Accept: "
                      + accept + "\r\n\r\n");
        return;
    }
    const auto it = pages_.constFind(path);
    if (it == pages_.constEnd()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nContent-Type: text/plain\r\n\r\nnot found");
        return;
    }
    const Page page = *it;
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(page.body.size()) + "\r\nCache-Control: no-store\r\n\r\n";
    switch (page.mode) {
    case Mode::Serve:
        socket->write(head + page.body);
        break;
    case Mode::Fail:
        // Cut off after the head: a reset before any answer would make the
        // client resend the request on its own, which hides how often a page asked.
        socket->write(head.replace("Content-Length: " + QByteArray::number(page.body.size()), "Content-Length: 100000")
                      + page.body.left(10));
        // Closes after the pending bytes are sent, so the client gets the head and at most 10
        // bytes of body.
        socket->disconnectFromHost();
        break;
    case Mode::Stall:
        break;
    case Mode::Slow: {
        socket->write(head);
        const int pieces = 10;
        // Rounded up so that ten pieces cover the body: 95 bytes give nine pieces of 10 and one of
        // 5. With 5 bytes the step is 1 and the last five pieces are empty.
        const int step = (page.body.size() + pieces - 1) / pieces;
        // The client may leave before the timers fire, and the socket is deleted on disconnection.
        QPointer<QTcpSocket> guard(socket);
        for (int i = 0; i < pieces; ++i) {
            QTimer::singleShot(page.delayMs * (i + 1), this, [guard, body = page.body, i, step] {
                if (guard)
                    guard->write(body.mid(i * step, step));
            });
        }
        break;
    }
    }
}
