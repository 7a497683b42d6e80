/*
 * Decides from a request's Host and Origin headers whether it may be served, comparing Host with
 * the endpoint that setListening() stored in two file-wide variables beforehand.
 */
#include "webdriverguard.h"

#include <QNetworkInterface>
#include <QUrl>

namespace {
QHostAddress g_address;
quint16 g_port = 0;

bool isOwnAddress(const QHostAddress& address)
{
    if (address.isLoopback())
        return true;
    // Bound to a wildcard address, the port is reachable under each of the machine's interface
    // addresses, so they all count as own.
    if (g_address == QHostAddress::AnyIPv4 || g_address == QHostAddress::AnyIPv6 || g_address == QHostAddress::Any)
        return address == g_address || QNetworkInterface::allAddresses().contains(address);
    return address.isEqual(g_address, QHostAddress::TolerantConversion);
}
} // namespace

namespace WebDriverGuard {

void setListening(const QHostAddress& address, quint16 port)
{
    g_address = address;
    g_port = port;
}

QString refusal(const QByteArray& host, bool hasOrigin)
{
    if (hasOrigin)
        return QStringLiteral("a request with an Origin header (from a web page) is refused");
    // "ADDRESS:PORT" or "[V6]:PORT" of this remote end; "localhost" when it is on loopback.
    const QUrl parsed(QStringLiteral("http://") + QString::fromLatin1(host) + QLatin1Char('/'));
    // "localhost:4444" gives the name localhost and port 4444; a Host without a port gives -1,
    // which no stored port equals.
    const QString name = parsed.host();
    const QHostAddress address(name);
    const bool ownName = !address.isNull() ? (g_address.isLoopback() ? address.isLoopback() : isOwnAddress(address))
                                           : (g_address.isLoopback() && name == QLatin1String("localhost"));
    if (host.isEmpty() || !parsed.isValid() || parsed.port() != int(g_port) || !ownName)
        return QStringLiteral("Host \"%1\" is not this remote end's address and port").arg(QString::fromLatin1(host));
    return QString();
}

} // namespace WebDriverGuard
