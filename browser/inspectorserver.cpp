#include "inspectorserver.h"

#include "common/other/boxfile.h"
#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QThread>
#include <QWebPage>

Q_LOGGING_CATEGORY(lcInspector, "korvel.inspector")

// Qt's object hooks (the table debugging tools use; exported by QtCore).
extern "C" Q_CORE_EXPORT quintptr qtHookData[];

namespace {
enum HookIndex { AddQObject = 3, RemoveQObject = 4 };
using ObjectHook = void (*)(QObject*);

const char portProperty[] = "_q_webInspectorServerPort";

QString g_hostSetting;
// The engine keeps one server for the process.
QPointer<QTcpServer> g_server;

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

QString text(const InspectorServer::Endpoint& endpoint)
{
    const QString address = endpoint.address.protocol() == QAbstractSocket::IPv6Protocol
                                ? QLatin1Char('[') + endpoint.address.toString() + QLatin1Char(']')
                                : endpoint.address.toString();
    return address + QLatin1Char(':') + QString::number(endpoint.port);
}

// The setting and where it came from; empty when the inspector stays off.
QString setting(QString* source)
{
    if (!g_hostSetting.isEmpty()) {
        *source = QStringLiteral("the host");
        return g_hostSetting;
    }
    *source = Common::BoxPaths::inspectorFile;
    // "[ffff:...:ffff]:65535" and a line end fit its bound many times over.
    QByteArray content;
    const Common::BoxFile::Result read =
        Common::BoxFile::read(Common::BoxSystem::hostPath(*source), Common::BoxFile::Limit::inspectorFile,
                              Common::BoxFile::Links::Follow, &content);
    if (!read.ok()) {
        if (!read.absent())
            qWarning().noquote() << *source << "cannot be read:" << read.error;
        return QString();
    }
    return QString::fromLatin1(content).trimmed();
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

    QTcpServer* server = g_server;
    if (!server) {
        server = startEngineServer(page, endpoint.port);
        g_server = server;
    } else {
        page->setProperty(portProperty, endpoint.port);
    }
    if (!server) {
        // Never leave it open on every interface when it cannot be confined.
        page->setProperty(portProperty, QVariant());
        qCWarning(lcInspector).noquote()
            << QStringLiteral("Inspector: the engine's server cannot be bound to %1; the inspector stays off")
                   .arg(text(endpoint));
        return;
    }
    if (server->isListening() && server->serverAddress() == endpoint.address
        && server->serverPort() == endpoint.port)
        return;
    server->close();
    if (!server->listen(endpoint.address, endpoint.port)) {
        qCWarning(lcInspector).noquote()
            << QStringLiteral("Inspector: cannot listen on %1 (%2): %3; the inspector stays off")
                   .arg(text(endpoint), source, server->errorString());
        return;
    }
    qCInfo(lcInspector).noquote()
        << QStringLiteral("Inspector: listening on %1 (%2); open http://%1/ in a desktop browser")
               .arg(text(endpoint), source);
}
