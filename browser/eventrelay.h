#ifndef EVENTRELAY_H
#define EVENTRELAY_H

#include <QObject>

class QWebFrame;

// Hands event pairs to the page's StbMedia.eventCallback without compiling a script text
// per pair: a function injected into the document is connected to this object's signal.
// It calls the handler inside a DOM event listener of its own, so an exception in the
// page's handler is reported as the engine reports any uncaught exception (console,
// inspector, window.onerror, with the handler's own line) and never unwinds into the
// bridge's signal connection, which does not survive it.
class EventRelay : public QObject
{
    Q_OBJECT
public:
    // A relay connected to the frame's current document, or null if the document has no
    // DOM to dispatch in. The document sees no name of it.
    static EventRelay* attach(QWebFrame* frame, QObject* parent);

    void deliver(int value, int type) { emit pair(value, type); }

signals:
    void pair(int value, int type);

private:
    using QObject::QObject;
    Q_DISABLE_COPY(EventRelay)
};

#endif
