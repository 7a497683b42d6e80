#include "eventnotifier.h"

#include <QCoreApplication>
#include <QThread>

EventNotifier* EventNotifier::_inst = nullptr;

EventNotifier* EventNotifier::instance()
{
    // A library thread and the GUI thread may race for the first use.
    static EventNotifier* const created = [] {
        auto* notifier = new EventNotifier;
        if (QCoreApplication* app = QCoreApplication::instance())
            notifier->moveToThread(app->thread());
        _inst = notifier;
        KorvelJS::EventSink::install(notifier);
        return notifier;
    }();
    return created;
}

void EventNotifier::notifyEvent(int value, int type)
{
    emit eventOccured(value, type);
}
