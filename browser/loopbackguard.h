#ifndef LOOPBACKGUARD_H
#define LOOPBACKGUARD_H

#include <QByteArray>
#include <QHostAddress>
#include <QString>

class QUrl;

// The servers the box runs itself on an address of the machine (the remote inspector):
// whom they serve, and the box's own pages kept away from them. A page anywhere can
// make a browser send a request to such a port, under any name (DNS rebinding) and
// from any origin; only a request that names the server by its own address, and a
// WebSocket without a foreign origin, is served.
namespace LoopbackGuard {

struct Endpoint
{
    QHostAddress address;
    quint16 port = 0;
};

// "127.0.0.1:9222", "[::1]:9222".
QString authority(const Endpoint& endpoint);

// Whether a Host header names the server: its address (for a server on every
// interface, one of the machine's) and its port. A name never does: DNS gives a name
// whatever address its owner likes.
bool isOwnHost(const QByteArray& host, const Endpoint& endpoint);
// Whether an Origin header is the server's own ("http://ADDRESS:PORT").
bool isOwnOrigin(const QByteArray& origin, const Endpoint& endpoint);

// Empty when the request head (request line and header lines, the blank line
// optional) may be served by the server at endpoint, else why not: a Host that is
// not the server's own, or a WebSocket upgrade from another origin.
QString refusal(const QByteArray& head, const Endpoint& endpoint);

// The ports the box serves itself, which the box's pages never reach (their network
// access manager refuses them; WebSockets of theirs carry their own origin).
void serve(const Endpoint& endpoint);
void unserve(const Endpoint& endpoint);
bool isServedByTheBox(const QUrl& url);

// What switches a server of the box on: the host's setting when there is one, else the
// trimmed content of the box file (read through the guarded reader within limit; a file
// that cannot be used is as none, with a warning). source says which. Empty: off.
QString switchSetting(const QString& hostSetting, const QString& boxFile, qint64 limit, QString* source);

} // namespace LoopbackGuard

#endif
