#ifndef KVLEMU_DEVICEFILE_H
#define KVLEMU_DEVICEFILE_H

#include "jsapi/stbapi.h"

#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

class QByteArray;

namespace kvlemu::detail {

struct State;

struct TimedEvent
{
    int afterMs = 0;
    bool records = false; // for the recordings callback; else for the handler of (id, event)
    std::optional<KVL_ID> id;
    std::optional<int> event;
    int value = 0;
};

// A device file: JSON whose keys are all optional and all checked, so that a typo cannot
// pass silently. It is checked in full before anything of it is applied.
class DeviceFile
{
public:
    // label names the file in messages: "LABEL: key "graphics.alpha": PROBLEM".
    bool read(const QByteArray& json, const std::string& label, std::string* error);
    // Sets what the file names over state; only after read() succeeded.
    std::vector<TimedEvent> applyTo(State& state) const;

private:
    QJsonObject top_;
};

} // namespace kvlemu::detail

#endif
