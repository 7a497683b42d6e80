// Event handlers keyed by (id, event), and their delivery on the library thread.

#include "events.h"

#include "device.h"

using namespace kvlemu::detail;

namespace {

constexpr int kHdmiEvent = 144;

// Handlers exist for open players and for the id of events that belong to no player.
bool isKnownId(State& s, KVL_ID id)
{
    return id == KVL_GLOBAL_ID || s.player(id);
}

} // namespace

namespace kvlemu::detail {

void deliverEvent(KVL_ID id, int event, int value)
{
    KVL_EventCallback handler = nullptr;
    {
        Device& d = device();
        std::lock_guard<std::mutex> lock(d.mutex);
        // An HDMI event says what the output now is; the box's state follows it.
        if (id == KVL_GLOBAL_ID && event == kHdmiEvent)
            d.state.hdmiState = value;
        const auto it = d.state.handlers.find({id, event});
        if (it != d.state.handlers.end())
            handler = it->second;
    }
    // Outside the lock: a handler may call back into the library.
    if (handler)
        handler(value);
}

void deliverRecordsEvent(int value)
{
    KVL_EventCallback callback = nullptr;
    {
        Device& d = device();
        std::lock_guard<std::mutex> lock(d.mutex);
        callback = d.state.recordsCallback;
    }
    if (callback)
        callback(value);
}

void postEvent(KVL_ID id, int event, int value, std::chrono::milliseconds delay)
{
    device().thread.post([id, event, value] { deliverEvent(id, event, value); }, delay);
}

void postRecordsEvent(int value, std::chrono::milliseconds delay)
{
    device().thread.post([value] { deliverRecordsEvent(value); }, delay);
}

} // namespace kvlemu::detail

extern "C" {

int KVL_RegisterEventHandler(KVL_ID id, int event, KVL_EventCallback callback)
{
    return call("KVL_RegisterEventHandler", args(id, event, callback), [&](State& s) {
        if (!isKnownId(s, id))
            return KVL_ERR_INVALID_ID;
        if (!callback)
            return kFailed;
        s.handlers[{id, event}] = callback;
        return 0;
    });
}

KVL_EventCallback KVL_GetEventHandler(KVL_ID id, int event)
{
    return call("KVL_GetEventHandler", args(id, event), [&](State& s) -> KVL_EventCallback {
        const auto it = s.handlers.find({id, event});
        return it == s.handlers.end() ? nullptr : it->second;
    });
}

int KVL_DeleteEventHandler(KVL_ID id, int event)
{
    return call("KVL_DeleteEventHandler", args(id, event), [&](State& s) {
        if (!isKnownId(s, id))
            return KVL_ERR_INVALID_ID;
        return s.handlers.erase({id, event}) ? 0 : kFailed;
    });
}

} // extern "C"
