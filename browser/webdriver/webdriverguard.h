#ifndef WEBDRIVERGUARD_H
#define WEBDRIVERGUARD_H

#include <QByteArray>
#include <QHostAddress>
#include <QString>

// Who may talk to the WebDriver port: a client naming the remote end's own address and
// port as Host (no page of another site reached through a name it controls), sending
// no Origin (no browser's page). Pages of the box are kept from its port by LoopbackGuard.
namespace WebDriverGuard {

// The endpoint the remote end listens on; a null address while it is off.
void setListening(const QHostAddress& address, quint16 port);

// Empty when the request may be served, else why not.
QString refusal(const QByteArray& host, bool hasOrigin);

} // namespace WebDriverGuard

#endif
