#ifndef EVENTNOTIFIER_H
#define EVENTNOTIFIER_H

#include "jsapi/eventsink.h"

#include <QObject>

// Carries event pairs (value, type) from native callbacks to the browser view.
// Callbacks run on library threads: connect to eventOccured with Qt::QueuedConnection.
class EventNotifier : public QObject, public KorvelJS::EventSink
{
    Q_OBJECT
public:
    // Safe to call from any thread; the one instance lives until the process ends and is
    // the objects' event sink from its creation on.
    static EventNotifier* instance();
    void notifyEvent(int value, int type) override;

signals:
    void eventOccured(int value, int type);

private:
    EventNotifier() = default;
    Q_DISABLE_COPY(EventNotifier)

    static EventNotifier* _inst;
};

#endif
