#ifndef EVENTSINK_H
#define EVENTSINK_H

namespace KorvelJS {

// Where the objects' native callbacks hand their event pairs (value, type): the
// browser's EventNotifier, which installs itself before any callback is registered.
class EventSink
{
public:
    // Called on library threads: an implementation only posts the pair on.
    virtual void notifyEvent(int value, int type) = 0;

    static void install(EventSink* sink);
    // Safe to call from any thread; a pair that comes before any sink is dropped.
    static void post(int value, int type);

protected:
    EventSink() = default;
    ~EventSink() = default;
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;
};

} // namespace KorvelJS

#endif
