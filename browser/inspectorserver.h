#ifndef INSPECTORSERVER_H
#define INSPECTORSERVER_H

#include "loopbackguard.h"

#include <QString>

class QWebPage;

// The engine's own remote Web Inspector, switched on only by the box: the file
// /etc/stbjsapi_inspector ("PORT" or "ADDRESS:PORT") or a host's setting. Off when
// neither is there; a page can never switch it on, nor reach it (LoopbackGuard).
class InspectorServer
{
public:
    using Endpoint = LoopbackGuard::Endpoint;

    // "9222", "127.0.0.1:9222", "[::1]:9222", "0.0.0.0:9222"; loopback unless an
    // address is given. False for anything else.
    static bool parse(const QString& text, Endpoint* endpoint);

    // Set by a host that emulates the box (stbhost --inspect); wins over the box file.
    static void setHostSetting(const QString& text);

    // Starts the inspector for the page when the box asks for it.
    static void start(QWebPage* page);
};

#endif
