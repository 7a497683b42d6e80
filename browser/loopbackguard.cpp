/*
 * Decides whether a server the box runs may answer a request head, and whether a URL leads to such
 * a server. refusal() splits the head with headerLines() and checks Host and Origin through
 * isOwnHost(), which takes numeric addresses only. serve() and unserve() keep the list that
 * isServedByTheBox() searches when StbWebNam creates a request. The list has no lock, so these
 * three calls belong on one thread. switchSetting() stands apart and picks the text that turns a
 * server on.
 */
#include "loopbackguard.h"

#include "common/other/boxfile.h"
#include "common/other/boxsystem.h"

#include <QDebug>

#include <QList>
#include <QNetworkInterface>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace {

QList<LoopbackGuard::Endpoint> g_served;

bool isAnyAddress(const QHostAddress& address)
{
    return address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6)
        || address == QHostAddress(QHostAddress::Any);
}

bool same(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// An address the server at endpoint answers on.
bool isServerAddress(const QHostAddress& address, const LoopbackGuard::Endpoint& endpoint)
{
    if (same(address, endpoint.address))
        return true;
    if (!isAnyAddress(endpoint.address))
        return false;
    for (const QHostAddress& local : QNetworkInterface::allAddresses()) {
        if (same(address, local))
            return true;
    }
    return false;
}

// "ADDRESS[:PORT]" or "[IPV6][:PORT]" of a Host header; false for a name.
bool parseAuthority(const QByteArray& text, int defaultPort, QHostAddress* address, int* port)
{
    QByteArray host = text;
    QByteArray portText;
    if (text.startsWith('[')) {
        const int close = text.indexOf(']');
        if (close < 0)
            return false;
        // For "[::1]:9222", close is 4, host becomes "::1" and rest ":9222".
        host = text.mid(1, close - 1);
        const QByteArray rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return false;
            portText = rest.mid(1);
        }
    } else if (const int colon = text.lastIndexOf(':'); colon >= 0) {
        host = text.left(colon);
        portText = text.mid(colon + 1);
        // More than one colon without brackets is ambiguous: "::1:9222" would leave "::1" as the
        // host, and is refused.
        if (host.contains(':'))
            return false;
    }
    *port = defaultPort;
    if (!portText.isNull()) {
        bool ok = false;
        *port = portText.toInt(&ok);
        // toInt() alone would let a sign through, as in "+9222".
        if (!ok || portText.isEmpty() || !std::all_of(portText.begin(), portText.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return false;
    }
    // Addresses only (QHostAddress also reads "127.1"); a name is never the server's.
    return !host.isEmpty() && address->setAddress(QString::fromLatin1(host));
}

// The header lines of a request head, names in lower case.
QList<QPair<QByteArray, QByteArray>> headerLines(const QByteArray& head)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    const QList<QByteArray> lines = head.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        // The blank line ends the head, so body text after it cannot pass for a header.
        if (line.isEmpty())
            break;
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // Repeated names stay separate entries, because refusal() counts them.
        headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

} // namespace

namespace LoopbackGuard {

QString authority(const Endpoint& endpoint)
{
    const QString address = endpoint.address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + endpoint.address.toString() + QLatin1Char(']')
        : endpoint.address.toString();
    return address + QLatin1Char(':') + QString::number(endpoint.port);
}

bool isOwnHost(const QByteArray& host, const Endpoint& endpoint)
{
    QHostAddress address;
    int port = 0;
    // Without a port the header means 80, so a bare address matches only a server on 80. The
    // parsed port stays an int: 74758 is compared as it is and does not wrap to 9222.
    return parseAuthority(host, 80, &address, &port) && port == endpoint.port && isServerAddress(address, endpoint);
}

bool isOwnOrigin(const QByteArray& origin, const Endpoint& endpoint)
{
    const QByteArray prefix = QByteArrayLiteral("http://");
    return origin.startsWith(prefix) && isOwnHost(origin.mid(prefix.size()), endpoint);
}

QString refusal(const QByteArray& head, const Endpoint& endpoint)
{
    QList<QByteArray> hosts;
    QList<QByteArray> origins;
    bool upgrade = false;
    for (const auto& header : headerLines(head)) {
        if (header.first == "host")
            hosts << header.second;
        else if (header.first == "origin")
            origins << header.second;
        else if (header.first == "upgrade")
            upgrade = header.second.toLower() == "websocket";
    }
    const QString own = authority(endpoint);
    // A missing Host and a repeated one are both refused, so it is never in question which value
    // counts.
    if (hosts.size() != 1 || !isOwnHost(hosts.first(), endpoint))
        return QStringLiteral("the Host header is not %1").arg(own);
    // Browsers send Origin with a WebSocket handshake, so a request without one comes from another
    // kind of client and passes this check.
    if (upgrade && (origins.size() > 1 || (origins.size() == 1 && !isOwnOrigin(origins.first(), endpoint))))
        return QStringLiteral("a WebSocket from another origin than http://%1").arg(own);
    return QString();
}

void serve(const Endpoint& endpoint)
{
    g_served.append(endpoint);
}

void unserve(const Endpoint& endpoint)
{
    for (int i = 0; i < g_served.size(); ++i) {
        // Removes one entry only: an endpoint served twice needs two calls. One that is not listed
        // changes nothing.
        if (same(g_served.at(i).address, endpoint.address) && g_served.at(i).port == endpoint.port) {
            g_served.removeAt(i);
            return;
        }
    }
}

bool isServedByTheBox(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https") || scheme == QLatin1String("wss");
    const int port = url.port(secure ? 443 : 80);
    const QString host = url.host().toLower();
    QHostAddress address;
    const bool isAddress = address.setAddress(host);
    for (const Endpoint& endpoint : qAsConst(g_served)) {
        if (endpoint.port != port)
            continue;
        if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
            return true;
        if (isAddress && (address.isLoopback() || isAnyAddress(address) || isServerAddress(address, endpoint)))
            return true;
    }
    return false;
}

QString switchSetting(const QString& hostSetting, const QString& boxFile, qint64 limit, QString* source)
{
    if (!hostSetting.isEmpty()) {
        *source = QStringLiteral("the host");
        return hostSetting;
    }
    *source = boxFile;
    QByteArray content;
    const Common::BoxFile::Result read =
        Common::BoxFile::read(Common::BoxSystem::hostPath(boxFile), limit, Common::BoxFile::Links::Follow, &content);
    // A missing file is the ordinary off state and stays silent; other failures are logged, and
    // both give an empty result.
    if (!read.ok()) {
        if (!read.absent())
            qWarning().noquote() << boxFile << "cannot be read:" << read.error;
        return QString();
    }
    return QString::fromLatin1(content).trimmed();
}

} // namespace LoopbackGuard
