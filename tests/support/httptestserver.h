#ifndef HTTPTESTSERVER_H
#define HTTPTESTSERVER_H

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// An HTTP server on loopback that tests tell, page by page, to answer, fail, stall
// or answer slowly. It serves connections concurrently from the test's event loop.
class HttpTestServer : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Serve, // 200 with the body at once
        Fail,  // the connection is reset without an answer
        Stall, // the request is never answered
        Slow,  // the body in ten pieces, one every delayMs
    };

    explicit HttpTestServer(QObject* parent = nullptr);

    bool listen();
    QUrl url(const QString& path) const;

    void setPage(const QString& path, const QByteArray& body, Mode mode = Mode::Serve,
                 int delayMs = 0);
    void setMode(const QString& path, Mode mode);
    int requestCount(const QString& path) const { return counts_.value(path); }
    int totalRequests() const;

signals:
    void requested(const QString& path);

private:
    struct Page {
        QByteArray body;
        Mode mode = Mode::Serve;
        int delayMs = 0;
    };

    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& path);

    QTcpServer server_;
    QHash<QString, Page> pages_;
    QHash<QString, int> counts_;
};

#endif
