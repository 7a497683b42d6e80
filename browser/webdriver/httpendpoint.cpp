/*
 * Runs a libmicrohttpd server on its own thread and lets another thread answer each request later.
 * handle() is called several times per request: first with only the headers, then with pieces of
 * the body, then with none left, when it parks the connection in waiting_ and queues requested().
 * answer() takes the exchange out by id, fills in the reply and resumes the connection, which
 * brings handle() back to send it; completed() frees the exchange. mutex_ guards waiting_ and
 * nextId_, which both threads reach.
 */
#include "httpendpoint.h"

#include <QMetaObject>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>

#include <cstring>

namespace {
// The library is loaded when the remote end is switched on, not with the plug-in: it and
// what it needs (GnuTLS and the libraries under it) would cost every start of a box that
// never uses it.
struct Library
{
    decltype(&MHD_start_daemon) start_daemon = nullptr;
    decltype(&MHD_stop_daemon) stop_daemon = nullptr;
    decltype(&MHD_lookup_connection_value) lookup_connection_value = nullptr;
    decltype(&MHD_suspend_connection) suspend_connection = nullptr;
    decltype(&MHD_resume_connection) resume_connection = nullptr;
    decltype(&MHD_create_response_from_buffer) create_response_from_buffer = nullptr;
    decltype(&MHD_add_response_header) add_response_header = nullptr;
    decltype(&MHD_queue_response) queue_response = nullptr;
    decltype(&MHD_destroy_response) destroy_response = nullptr;
    QString error; // why it could not be loaded; empty when it was
};

template <typename Function>
bool resolve(void* handle, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(dlsym(handle, name));
    return *function != nullptr;
}

// The static is filled on the first call, thread-safely, and kept for the rest of the process: a
// load that failed is not tried again, and later calls see the same error.
const Library& mhd()
{
    static const Library library = [] {
        Library l;
        const char soname[] = "libmicrohttpd.so.12";
        void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            l.error =
                QStringLiteral("%1 cannot be loaded: %2").arg(QLatin1String(soname), QString::fromLocal8Bit(dlerror()));
            return l;
        }
        // The chain stops at the first missing symbol, so dlerror() below speaks of that one.
        const bool all = resolve(handle, "MHD_start_daemon", &l.start_daemon)
            && resolve(handle, "MHD_stop_daemon", &l.stop_daemon)
            && resolve(handle, "MHD_lookup_connection_value", &l.lookup_connection_value)
            && resolve(handle, "MHD_suspend_connection", &l.suspend_connection)
            && resolve(handle, "MHD_resume_connection", &l.resume_connection)
            && resolve(handle, "MHD_create_response_from_buffer", &l.create_response_from_buffer)
            && resolve(handle, "MHD_add_response_header", &l.add_response_header)
            && resolve(handle, "MHD_queue_response", &l.queue_response)
            && resolve(handle, "MHD_destroy_response", &l.destroy_response);
        if (!all) {
            l.error =
                QStringLiteral("%1 lacks a function: %2").arg(QLatin1String(soname), QString::fromLocal8Bit(dlerror()));
            // listen() tests only this pointer, so clearing it marks the whole table as unusable
            // even when other functions were found.
            l.start_daemon = nullptr;
        }
        return l;
    }();
    return library;
}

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

// State of one request between the library's calls, reached through the context pointer. handle()
// allocates it and completed() deletes it; in between waiting_ only borrows it.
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
            mhd().resume_connection(exchange->connection);
        }
        waiting_.clear();
    }
    // Outside the lock: stopping waits for the server thread, whose completed() calls take mutex_
    // too, so holding it here would deadlock.
    mhd().stop_daemon(daemon_);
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
        // The socket structure wants network byte order: port 4444 is 0x115C and is stored as the
        // bytes 11 5C. QHostAddress gives the IPv4 address in host order, hence htonl.
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(address.toIPv4Address());
        socketAddress = reinterpret_cast<const sockaddr*>(&v4);
    }
    if (!mhd().start_daemon) {
        *error = mhd().error;
        return false;
    }
    // The socket address decides where the server binds; the port argument is not used beside it.
    // The limit is read as an unsigned int from the variable arguments, so 16u must keep its type.
    daemon_ = mhd().start_daemon(flags, port, nullptr, nullptr, &onRequest, this, MHD_OPTION_SOCK_ADDR, socketAddress,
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
    // take() both finds and removes, so a second answer, or one for a connection already
    // completed, gets null and is dropped.
    Exchange* exchange = waiting_.take(id);
    if (!exchange)
        return;
    exchange->answered = true;
    exchange->status = status;
    exchange->reply = body;
    exchange->contentType = contentType;
    mhd().resume_connection(exchange->connection);
}

bool HttpEndpoint::handle(MHD_Connection* connection, const char* url, const char* method, const char* data,
                          size_t* size, void** context)
{
    HttpEndpoint* self = this;
    auto* exchange = static_cast<Exchange*>(*context);
    // First call for the request: only the headers are there. Storing the exchange in *context
    // makes the later calls find it.
    if (!exchange) {
        exchange = new Exchange;
        exchange->connection = connection;
        *context = exchange;
        return true;
    }
    // Zeroing *size tells the library that the piece was consumed. A piece that would push the
    // body past the limit is dropped and remembered, and the refusal waits until the upload is
    // over.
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
        if (const char* host = mhd().lookup_connection_value(connection, MHD_HEADER_KIND, "Host"))
            request.host = host;
        request.hasOrigin = mhd().lookup_connection_value(connection, MHD_HEADER_KIND, "Origin") != nullptr;
        quint64 id = 0;
        {
            // Inserting and suspending under one lock keeps waiting_ to suspended connections, so
            // the destructor, which resumes all of them, never meets one in between.
            QMutexLocker lock(&self->mutex_);
            id = exchange->id = self->nextId_++;
            self->waiting_.insert(id, exchange);
            mhd().suspend_connection(connection);
        }
        QMetaObject::invokeMethod(
            self, [self, id, request] { emit self->requested(id, request); }, Qt::QueuedConnection);
        return true;
    }
    if (!exchange->answered)
        return false;
    MHD_Response* response = mhd().create_response_from_buffer(size_t(exchange->reply.size()), exchange->reply.data(),
                                                               MHD_RESPMEM_MUST_COPY);
    if (!response)
        return false;
    mhd().add_response_header(response, "Content-Type", exchange->contentType.constData());
    mhd().add_response_header(response, "Cache-Control", "no-cache");
    const MHD_Result queued = mhd().queue_response(connection, unsigned(exchange->status), response);
    mhd().destroy_response(response);
    return queued == MHD_YES;
}

void HttpEndpoint::completed(void** context)
{
    HttpEndpoint* self = this;
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange)
        return;
    {
        // A connection that ended unanswered may still be in waiting_; removing it makes a late
        // answer() find nothing. For a request that was not handed over the id is 0, which is
        // never a key, as ids begin at 1.
        QMutexLocker lock(&self->mutex_);
        self->waiting_.remove(exchange->id);
    }
    delete exchange;
    *context = nullptr;
}
