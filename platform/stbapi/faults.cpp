// Live faults of the emulated box: a stream that breaks, a recording that fails, the
// network away for a while.

#include "stbapi_control.h"

#include "device.h"
#include "events.h"
#include "players.h"

using namespace kvlemu;
using namespace kvlemu::detail;

namespace {

bool isNetworkAddress(const std::string& source)
{
    const size_t scheme = source.find("://");
    return scheme != std::string::npos && source.compare(0, scheme, "file") != 0;
}

bool breakPlayer(State& s, Player& p, int event)
{
    if (!inSession(p))
        return false;
    failPlaying(s, p, p.source, p.duration, event, 0);
    return true;
}

// Under the lock; the callback hears of it once the lock is released, from the
// library's thread.
bool failRunning(State& s, KVL_RecordInfo& r)
{
    if (r.state != kvlemu::RecordingRunning)
        return false;
    r.state = kvlemu::RecordingFailed;
    s.recordingPlans.erase(r.id);
    postRecordsEvent(r.id);
    return true;
}

} // namespace

namespace kvlemu::detail {

bool networkDown(const State& s)
{
    return device().thread.nowMs() < s.networkBackAtMs;
}

bool failsForNetwork(const State& s, const char* source)
{
    return source && networkDown(s) && isNetworkAddress(source);
}

} // namespace kvlemu::detail

namespace kvlemu {

bool breakStream(KVL_ID player, int event)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    Player* p = d.state.player(player);
    return p && breakPlayer(d.state, *p, event);
}

bool failRecording(KVL_ID recording)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    KVL_RecordInfo* r = d.state.recording(recording);
    return r && failRunning(d.state, *r);
}

void dropNetwork(int64_t ms)
{
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    State& s = d.state;
    s.networkBackAtMs = std::max(s.networkBackAtMs, d.thread.nowMs() + std::max<int64_t>(ms, 0));
    for (auto& entry : s.players) {
        if (isNetworkAddress(entry.second.source))
            breakPlayer(s, entry.second, 1);
    }
    for (const auto& record : s.recordings) {
        if (isNetworkAddress(fieldText(record->addr)))
            failRunning(s, *record);
    }
}

} // namespace kvlemu
