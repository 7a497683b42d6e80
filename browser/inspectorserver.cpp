#include "inspectorserver.h"

#include "common/other/boxfile.h"
#include "common/other/boxpaths.h"
#include "loopbackguard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWebPage>

#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInspector, "korvel.inspector")

// Qt's object hooks (the table debugging tools use; exported by QtCore).
extern "C" Q_CORE_EXPORT quintptr qtHookData[];

namespace {
enum HookIndex { AddQObject = 3, RemoveQObject = 4 };
using ObjectHook = void (*)(QObject*);

const char portProperty[] = "_q_webInspectorServerPort";

QString g_hostSetting;
// The engine keeps one server for the process. It never accepts itself: the gate, on
// the asked address, accepts and screens every connection.
QPointer<QTcpServer> g_server;
QPointer<QTcpServer> g_gate;
InspectorServer::Endpoint g_endpoint;

// The objects made on the GUI thread while the engine starts its server.
struct CreatedObjects
{
    QMutex mutex;
    QSet<QObject*> objects;
    ObjectHook previousAdd = nullptr;
    ObjectHook previousRemove = nullptr;
};
CreatedObjects* g_created = nullptr;

void onAdd(QObject* object)
{
    {
        QMutexLocker lock(&g_created->mutex);
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            g_created->objects.insert(object);
    }
    if (g_created->previousAdd)
        g_created->previousAdd(object);
}

void onRemove(QObject* object)
{
    {
        QMutexLocker lock(&g_created->mutex);
        g_created->objects.remove(object);
    }
    if (g_created->previousRemove)
        g_created->previousRemove(object);
}

// The engine's inspector server listens on every interface. Setting the port makes
// the engine create its QTcpServer; the one created during the call is the server,
// which is then moved to the address the box asked for.
// Setting the port makes the engine create its QTcpServer and listen on every
// interface; the one created during the call is the server. The gate listens on the
// asked address first, so that the engine's own listen fails and no connection reaches
// any other address at any moment.
QTcpServer* startEngineServer(QWebPage* page, quint16 port)
{
    CreatedObjects created;
    g_created = &created;
    created.previousAdd = reinterpret_cast<ObjectHook>(qtHookData[AddQObject]);
    created.previousRemove = reinterpret_cast<ObjectHook>(qtHookData[RemoveQObject]);
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(&onAdd);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&onRemove);
    page->setProperty(portProperty, port);
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(created.previousAdd);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(created.previousRemove);
    g_created = nullptr;

    // Collected before any of them is touched: closing a server deletes objects of its own.
    QTcpServer* server = nullptr;
    for (QObject* object : qAsConst(created.objects)) {
        if (auto* candidate = qobject_cast<QTcpServer*>(object))
            server = candidate;
    }
    return server;
}

// Hands the engine's server the gate's listening socket, so that it counts as
// listening, with accepting paused: every connection comes through the gate.
bool shareSocket(QTcpServer* engine, const QTcpServer& gate)
{
    engine->close();
    const int fd = ::fcntl(int(gate.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (!engine->setSocketDescriptor(fd)) {
        ::close(fd);
        return false;
    }
    engine->pauseAccepting();
    return true;
}

QString text(const InspectorServer::Endpoint& endpoint)
{
    return LoopbackGuard::authority(endpoint);
}

// The setting and where it came from; empty when the inspector stays off.
// "[ffff:...:ffff]:65535" and a line end fit the file's bound many times over.
QString setting(QString* source)
{
    return LoopbackGuard::switchSetting(g_hostSetting, Common::BoxPaths::inspectorFile,
                                        Common::BoxFile::Limit::inspectorFile, source);
}

// A desktop browser's request head is a few hundred bytes.
constexpr int kHeadLimit = 16 * 1024;

// Qt's own way to queue a socket on a server, which is protected.
struct ServerAccess : QTcpServer
{
    using QTcpServer::addPendingConnection;
};

void refuse(QTcpSocket* socket, const QString& why)
{
    qCInfo(lcInspector).noquote()
        << QStringLiteral("Inspector: refused a request from %1: %2").arg(socket->peerAddress().toString(), why);
    const QByteArray body = "Refused: " + why.toUtf8() + '\n';
    socket->write("HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
}

// Reads a connection's request head without taking it from the socket; a request the
// inspector may serve goes to the engine's server as though it had accepted it.
void screen(QTcpSocket* socket)
{
    const QByteArray head = socket->peek(kHeadLimit + 1);
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0 && head.size() <= kHeadLimit)
        return;
    QObject::disconnect(socket, &QTcpSocket::readyRead, g_gate, nullptr);
    const QString why = end < 0 ? QStringLiteral("the request head is longer than %1 bytes").arg(kHeadLimit)
                                : LoopbackGuard::refusal(head.left(end + 2), g_endpoint);
    QTcpServer* engine = g_server;
    if (!why.isEmpty() || !engine) {
        refuse(socket, why.isEmpty() ? QStringLiteral("the inspector is off") : why);
        return;
    }
    QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->setParent(engine);
    (engine->*&ServerAccess::addPendingConnection)(socket);
    emit engine->newConnection();
    // Taking the connection resumed the engine's own accepting.
    engine->pauseAccepting();
    // The engine reads on readyRead; the head is already waiting.
    emit socket->readyRead();
}

void closeGate()
{
    if (!g_gate)
        return;
    LoopbackGuard::unserve(g_endpoint);
    g_gate->close();
    g_gate->deleteLater();
    g_gate = nullptr;
}
} // namespace

bool InspectorServer::parse(const QString& text, Endpoint* endpoint)
{
    const QString value = text.trimmed();
    QString address;
    QString port = value;
    if (value.startsWith(QLatin1Char('['))) {
        const int close = value.indexOf(QLatin1String("]:"));
        if (close < 0)
            return false;
        address = value.mid(1, close - 1);
        port = value.mid(close + 2);
    } else if (value.contains(QLatin1Char(':'))) {
        const int colon = value.lastIndexOf(QLatin1Char(':'));
        address = value.left(colon);
        port = value.mid(colon + 1);
        if (address.contains(QLatin1Char(':')))
            return false; // an IPv6 address needs its brackets
    }
    bool ok = false;
    const uint number = port.toUInt(&ok, 10);
    if (!ok || number == 0 || number > 65535 || port.startsWith(QLatin1Char('+')))
        return false;
    QHostAddress host(QHostAddress::LocalHost);
    if (!address.isNull() && !host.setAddress(address))
        return false;
    endpoint->address = host;
    endpoint->port = quint16(number);
    return true;
}

void InspectorServer::setHostSetting(const QString& text)
{
    g_hostSetting = text.trimmed();
}

void InspectorServer::start(QWebPage* page)
{
    QString source;
    const QString value = setting(&source);
    if (value.isEmpty())
        return;
    Endpoint endpoint;
    if (!parse(value, &endpoint)) {
        qCWarning(lcInspector).noquote()
            << QStringLiteral("Inspector: %1 gives \"%2\", not PORT or ADDRESS:PORT; the inspector stays off")
                   .arg(source, value);
        return;
    }
    if (g_server && g_gate && g_gate->isListening() && g_gate->serverAddress() == endpoint.address
        && g_gate->serverPort() == endpoint.port)
        return;
    closeGate();

    auto* gate = new QTcpServer;
    if (!gate->listen(endpoint.address, endpoint.port)) {
        qCWarning(lcInspector).noquote() << QStringLiteral(
                                                "Inspector: cannot listen on %1 (%2): %3; the inspector stays off")
                                                .arg(text(endpoint), source, gate->errorString());
        delete gate;
        return;
    }
    if (!g_server)
        g_server = startEngineServer(page, endpoint.port);
    if (!g_server || !shareSocket(g_server, *gate)) {
        // Never leave it open on every interface when it cannot be confined.
        if (g_server)
            g_server->close();
        page->setProperty(portProperty, QVariant());
        delete gate;
        qCWarning(lcInspector).noquote()
            << QStringLiteral("Inspector: the engine's server cannot be bound to %1; the inspector stays off")
                   .arg(text(endpoint));
        return;
    }
    g_gate = gate;
    g_endpoint = endpoint;
    LoopbackGuard::serve(endpoint);
    QObject::connect(gate, &QTcpServer::newConnection, gate, [gate] {
        while (QTcpSocket* socket = gate->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, gate, [socket] { screen(socket); });
        }
    });
    // The engine drops its server when the last page asks for no inspector.
    QObject::connect(g_server, &QObject::destroyed, gate, [] { closeGate(); });
    qCInfo(lcInspector).noquote() << QStringLiteral(
                                         "Inspector: listening on %1 (%2); open http://%1/ in a desktop browser")
                                         .arg(text(endpoint), source);
}
