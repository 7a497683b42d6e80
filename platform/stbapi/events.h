#ifndef KVLEMU_EVENTS_H
#define KVLEMU_EVENTS_H

#include "jsapi/stbapi.h"

#include <chrono>

namespace kvlemu::detail {

// Queue a delivery on the library thread; the handler is looked up when it runs.
void postEvent(KVL_ID id, int event, int value, std::chrono::milliseconds delay = {});
void postRecordsEvent(int value, std::chrono::milliseconds delay = {});

// Deliver at once; only on the library thread, without the device lock held.
void deliverEvent(KVL_ID id, int event, int value);
void deliverRecordsEvent(int value);

} // namespace kvlemu::detail

#endif
