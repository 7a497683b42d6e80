#include "httpendpoint.h"

#include <QMetaObject>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace {
// Far beyond any command's body (a script, keys to type); a client sending more is cut off.
constexpr qsizetype kBodyLimit = 16 * 1024 * 1024;
MHD_Result onRequest(void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char* data, size_t* size, void** context)
{
    return static_cast<HttpEndpoint*>(self)->handle(connection, url, method, data, size, context) ? MHD_YES : MHD_NO;
}

void onCompleted(void* self, MHD_Connection*, void** context, MHD_RequestTerminationCode)
{
    static_cast<HttpEndpoint*>(self)->completed(context);
}
} // namespace

struct HttpEndpoint::Exchange
{
    MHD_Connection* connection = nullptr;
    QByteArray body;
    bool tooLarge = false;
    bool handed = false;
    bool answered = false;
    int status = 500;
    QByteArray reply;
    QByteArray contentType;
    quint64 id = 0;
};

HttpEndpoint::HttpEndpoint(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<HttpEndpoint::Request>();
}

HttpEndpoint::~HttpEndpoint()
{
    if (!daemon_)
        return;
    {
        // Suspended connections are given an answer before the server stops.
        QMutexLocker lock(&mutex_);
        for (Exchange* exchange : qAsConst(waiting_)) {
            exchange->answered = true;
            exchange->status = 503;
            exchange->contentType = "text/plain";
            exchange->reply = "ending";
            MHD_resume_connection(exchange->connection);
        }
        waiting_.clear();
    }
    MHD_stop_daemon(daemon_);
}

bool HttpEndpoint::listen(const QHostAddress& address, quint16 port, QString* error)
{
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* socketAddress = nullptr;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&v6.sin6_addr, &bytes, sizeof bytes);
        socketAddress = reinterpret_cast<const sockaddr*>(&v6);
        flags |= MHD_USE_IPv6;
    } else {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(address.toIPv4Address());
        socketAddress = reinterpret_cast<const sockaddr*>(&v4);
    }
    daemon_ = MHD_start_daemon(flags, port, nullptr, nullptr, &onRequest, this, MHD_OPTION_SOCK_ADDR, socketAddress,
                               MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, this, MHD_OPTION_CONNECTION_LIMIT, 16u,
                               MHD_OPTION_END);
    if (!daemon_) {
        *error = qt_error_string(errno);
        return false;
    }
    return true;
}

void HttpEndpoint::answer(quint64 id, int status, const QByteArray& body, const QByteArray& contentType)
{
    QMutexLocker lock(&mutex_);
    Exchange* exchange = waiting_.take(id);
    if (!exchange)
        return;
    exchange->answered = true;
    exchange->status = status;
    exchange->reply = body;
    exchange->contentType = contentType;
    MHD_resume_connection(exchange->connection);
}

bool HttpEndpoint::handle(MHD_Connection* connection, const char* url, const char* method, const char* data,
                          size_t* size, void** context)
{
    HttpEndpoint* self = this;
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange) {
        exchange = new Exchange;
        exchange->connection = connection;
        *context = exchange;
        return true;
    }
    if (*size) {
        if (exchange->body.size() + qsizetype(*size) > kBodyLimit)
            exchange->tooLarge = true;
        else
            exchange->body.append(data, int(*size));
        *size = 0;
        return true;
    }
    if (exchange->tooLarge)
        return false;
    if (!exchange->handed) {
        exchange->handed = true;
        Request request;
        request.method = method;
        request.path = url;
        request.body = exchange->body;
        if (const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Host"))
            request.host = host;
        request.hasOrigin = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Origin") != nullptr;
        quint64 id = 0;
        {
            QMutexLocker lock(&self->mutex_);
            id = exchange->id = self->nextId_++;
            self->waiting_.insert(id, exchange);
            MHD_suspend_connection(connection);
        }
        QMetaObject::invokeMethod(
            self, [self, id, request] { emit self->requested(id, request); }, Qt::QueuedConnection);
        return true;
    }
    if (!exchange->answered)
        return false;
    MHD_Response* response =
        MHD_create_response_from_buffer(size_t(exchange->reply.size()), exchange->reply.data(), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return false;
    MHD_add_response_header(response, "Content-Type", exchange->contentType.constData());
    MHD_add_response_header(response, "Cache-Control", "no-cache");
    const MHD_Result queued = MHD_queue_response(connection, unsigned(exchange->status), response);
    MHD_destroy_response(response);
    return queued == MHD_YES;
}

void HttpEndpoint::completed(void** context)
{
    HttpEndpoint* self = this;
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange)
        return;
    {
        QMutexLocker lock(&self->mutex_);
        self->waiting_.remove(exchange->id);
    }
    delete exchange;
    *context = nullptr;
}
