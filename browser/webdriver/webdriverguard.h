#ifndef WEBDRIVERGUARD_H
#define WEBDRIVERGUARD_H

#include <QByteArray>
#include <QHostAddress>
#include <QString>

class QUrl;

// Who may talk to the WebDriver port: a client naming the remote end's own address and
// port as Host (no page of another site reached through a name it controls), sending
// no Origin (no browser's page); and never a page of the box itself.
namespace WebDriverGuard {

// The endpoint the remote end listens on; a null address while it is off.
void setListening(const QHostAddress& address, quint16 port);

// Empty when the request may be served, else why not.
QString refusal(const QByteArray& host, bool hasOrigin);

// Whether a page's request goes to the remote end's port on this box.
bool reachesRemoteEnd(const QUrl& url);

} // namespace WebDriverGuard

#endif
