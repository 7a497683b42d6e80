#include "httptestserver.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

HttpTestServer::HttpTestServer(QObject* parent)
    : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool HttpTestServer::listen()
{
    return server_.listen(QHostAddress::LocalHost);
}

QUrl HttpTestServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void HttpTestServer::setPage(const QString& path, const QByteArray& body, Mode mode, int delayMs)
{
    pages_[path] = Page{body, mode, delayMs};
}

void HttpTestServer::setMode(const QString& path, Mode mode)
{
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
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", buffer.mid(end + 4));
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
    ++counts_[path];
    emit requested(path);
    answer(socket, path);
}

void HttpTestServer::answer(QTcpSocket* socket, const QString& path)
{
    const auto it = pages_.constFind(path);
    if (it == pages_.constEnd()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nContent-Type: text/plain\r\n\r\nnot found");
        return;
    }
    const Page page = *it;
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(page.body.size()) + "\r\nCache-Control: no-store\r\n\r\n";
    switch (page.mode) {
    case Mode::Serve:
        socket->write(head + page.body);
        break;
    case Mode::Fail:
        socket->abort();
        socket->deleteLater();
        break;
    case Mode::Stall:
        break;
    case Mode::Slow: {
        socket->write(head);
        const int pieces = 10;
        const int step = (page.body.size() + pieces - 1) / pieces;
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
