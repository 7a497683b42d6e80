#ifndef KVLEMU_DEVICEFILE_H
#define KVLEMU_DEVICEFILE_H

#include "jsapi/stbapi.h"

#include <functional>
#include <string>
#include <vector>

class QByteArray;

namespace kvlemu::detail {

struct State;

struct TimedEvent
{
    int afterMs = 0;
    bool records = false;
    KVL_ID id = 0;
    int event = 0;
    int value = 0;
};

// What a device file asks for, checked in full before anything of it is applied.
struct DeviceFile
{
    std::vector<std::function<void(State&)>> changes;
    std::vector<TimedEvent> events;
};

// label names the file in messages: "LABEL: key "graphics.alpha": PROBLEM".
bool parseDeviceFile(const QByteArray& json, const std::string& label, DeviceFile* file,
                     std::string* error);

} // namespace kvlemu::detail

#endif
