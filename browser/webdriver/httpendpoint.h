#ifndef HTTPENDPOINT_H
#define HTTPENDPOINT_H

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QObject>

struct MHD_Daemon;
struct MHD_Connection;

// An HTTP server on libmicrohttpd's own thread. Each complete request is handed to the
// GUI thread (requested(), queued); its connection waits, suspended, until answer()
// gives the reply, so a command may take its time without holding the GUI thread.
class HttpEndpoint : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        QByteArray host;
        bool hasOrigin = false;
    };

    explicit HttpEndpoint(QObject* parent = nullptr);
    ~HttpEndpoint() override;

    bool listen(const QHostAddress& address, quint16 port, QString* error);
    // From the GUI thread; a request is answered once, later answers are dropped.
    void answer(quint64 id, int status, const QByteArray& body, const QByteArray& contentType);

signals:
    void requested(quint64 id, const HttpEndpoint::Request& request);

private:
    Q_DISABLE_COPY(HttpEndpoint)
    struct Exchange;

public:
    // libmicrohttpd's callbacks, on its thread.
    bool handle(MHD_Connection* connection, const char* url, const char* method, const char* data, size_t* size,
                void** context);
    void completed(void** context);

private:
    MHD_Daemon* daemon_ = nullptr;
    QMutex mutex_;
    quint64 nextId_ = 1;
    QHash<quint64, Exchange*> waiting_; // suspended, by id; guarded by mutex_
};

Q_DECLARE_METATYPE(HttpEndpoint::Request)

#endif
