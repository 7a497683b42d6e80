#ifndef WEBDRIVERSERVER_H
#define WEBDRIVERSERVER_H

#include "../loopbackguard.h"
#include "httpendpoint.h"

#include <QObject>
#include <QPointer>

class QWebView;
class WebDriverSession;

// The W3C WebDriver remote end of the plug-in's view, switched on only by the box: the
// file /etc/stbjsapi_webdriver ("PORT" or "ADDRESS:PORT", loopback without an address)
// or a host's setting. Nothing listens without them. One session at a time.
class WebDriverServer : public QObject
{
    Q_OBJECT
public:
    // Set by a host that emulates the box (stbhost --webdriver); wins over the box file.
    static void setHostSetting(const QString& text);

    // Starts the remote end for the view when the box asks for it (the view owns it).
    static void start(QWebView* view);

    ~WebDriverServer() override;

private:
    explicit WebDriverServer(QWebView* view);
    Q_DISABLE_COPY(WebDriverServer)

    void onRequest(quint64 id, const HttpEndpoint::Request& request);

    HttpEndpoint* http_ = nullptr;
    LoopbackGuard::Endpoint served_; // kept from the pages while it listens
    QPointer<QWebView> view_;
    WebDriverSession* session_ = nullptr;
};

#endif
