#include "eventrelay.h"

#include <QWebFrame>

namespace {

// Published only while this script runs. What it captures is taken before the page's
// own scripts run, so a page that patches dispatchEvent or Event does not see the pairs
// pass; StbMedia and its eventCallback are looked up at each pair, as a text would.
const char kName[] = "__korvelEventRelay";
const char kScript[] = R"js((function (relay) {
    var value = 0, type = 0, depth = 0;
    var target = document.createElement('span');
    var shared = new Event('stbevent');
    var NewEvent = Event;
    var dispatch = Function.prototype.call.bind(target.dispatchEvent);
    target.addEventListener('stbevent', function () {
        if (typeof StbMedia.eventCallback != 'undefined') StbMedia.eventCallback(value, type);
    });
    relay.pair.connect(function (v, t) {
        value = v;
        type = t;
        // A dialog of the handler runs the event loop, which may bring the next pair
        // while this one is still dispatched.
        var event = depth ? new NewEvent('stbevent') : shared;
        ++depth;
        try { dispatch(target, event); } catch (e) {}
        --depth;
    });
    return true;
})(window.__korvelEventRelay) && delete window.__korvelEventRelay;)js";

} // namespace

EventRelay* EventRelay::attach(QWebFrame* frame, QObject* parent)
{
    auto* relay = new EventRelay(parent);
    frame->addToJavaScriptWindowObject(QLatin1String(kName), relay);
    if (frame->evaluateJavaScript(QLatin1String(kScript)).toBool())
        return relay;
    frame->evaluateJavaScript(QStringLiteral("delete window.%1;").arg(QLatin1String(kName)));
    delete relay;
    return nullptr;
}
