#include "eventsink.h"

#include <atomic>

namespace KorvelJS {

namespace {
// Installed on the GUI thread, read on the library's threads.
std::atomic<EventSink*> installed{nullptr};
} // namespace

void EventSink::install(EventSink* sink)
{
    installed.store(sink);
}

void EventSink::post(int value, int type)
{
    if (EventSink* sink = installed.load())
        sink->notifyEvent(value, type);
}

} // namespace KorvelJS
