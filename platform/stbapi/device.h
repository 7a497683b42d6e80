#ifndef KVLEMU_DEVICE_H
#define KVLEMU_DEVICE_H

// The emulated box behind every KVL_ function: its state, the call journal, forced
// results and the library thread. All state is guarded by Device::mutex.

#include "journal.h"
#include "jsapi/stbapi.h"
#include "librarythread.h"
#include "stbapi_control.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kvlemu::detail {

// Result of the emulated box for a call it refuses (bad argument, wrong state).
constexpr int kFailed = -1;

// What the device file says of one source (a URL or box path as the play call names it).
struct SourceOutcome
{
    std::optional<int64_t> duration;
    std::optional<std::vector<KVL_TrackInfo>> videoTracks;
    std::optional<std::vector<KVL_TrackInfo>> audioTracks;
    std::optional<std::vector<KVL_TrackInfo>> subtitleTracks;
    std::optional<std::vector<KVL_TrackInfo>> teletextTracks;
    struct Failure
    {
        int event = 1; // the player's event that reports it
        int afterMs = 0; // after the play call
    };
    std::optional<Failure> failure; // none: it plays
};

// What a player's clock needs beyond what the control header shows of it.
struct Playback
{
    int64_t originMs = 0; // box time at which the player stood at Player::position
    int64_t fractionMs = 0; // and this much beyond it
    uint64_t generation = 0; // timers of an older generation do nothing
    std::string group; // the multicast group joined, "ip:port"; empty when none
    uint64_t realSession = 0; // the real pipeline's session; 0: the clock plays
};

// Everything reset() puts back.
struct State : BoxState
{
    Player playerDefaults; // what a new player starts from
    std::map<KVL_ID, Player> players; // ids only grow, so this is creation order
    std::map<KVL_ID, Playback> playback;
    uint64_t nextRealSession = 1;
    KVL_ID nextPlayerId = 1;
    std::optional<int> playerLimit; // open players the decoders can take; none: no limit
    std::map<std::string, SourceOutcome> sources;

    std::map<std::pair<KVL_ID, int>, KVL_EventCallback> handlers;

    // Held by pointer: KVL_GetRecordFilename hands out the file field itself.
    std::vector<std::unique_ptr<KVL_RecordInfo>> recordings;
    KVL_ID nextRecordingId = 1;
    KVL_EventCallback recordsCallback = nullptr;
    // Recordings the recorder carries out itself (those scheduled through the library),
    // each with the serial number of its current plan.
    std::map<KVL_ID, uint64_t> recordingPlans;
    uint64_t nextPlan = 1;

    int64_t networkBackAtMs = 0; // box time; the network is away before it

    std::map<std::string, int> forcedResults;
    bool pointersOnFailure = false;

    // The text a failed device-text query leaves in its out-pointer (none when not set).
    bool leavesTextOnFailure = false;
    char textLeftOnFailure[64] = {};

    Player* player(KVL_ID id);
    KVL_RecordInfo* recording(KVL_ID id);
};

struct Device
{
    ~Device();

    std::mutex mutex;
    State state;
    std::vector<std::string> journal;
    FILE* journalFile = nullptr;
    // The box's file system on this machine; empty: none, so files are not looked at.
    std::string boxRoot;
    LibraryThread thread; // declared last: stops first

    void writeJournal(const std::string& line);
};

Device& device();

// Where a box path lies on this machine, or empty without a box root. A path that would
// leave the root is taken from the root down, as on the box.
std::string onMachine(const Device& d, const std::string& boxPath);

// Whether a function of this name exists and returns a number (so it can be forced).
bool isForceableFunction(const std::string& name);

std::string resultText(int value);
std::string resultText(int64_t value);
std::string resultText(double value);
std::string resultText(KVL_EventCallback value);
std::string resultText(const char* value);

// One call into the library: runs body on the state under the lock, applies a forced
// result and writes the journal line before returning.
template <typename Body>
auto call(const char* name, const std::string& arguments, Body&& body) -> decltype(body(std::declval<State&>()))
{
    using Result = decltype(body(std::declval<State&>()));
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    Result result{};
    if constexpr (std::is_arithmetic_v<Result>) {
        const auto forced = d.state.forcedResults.find(name);
        if (forced == d.state.forcedResults.end()) {
            result = body(d.state);
        } else {
            if (forced->second >= 0)
                body(d.state);
            result = static_cast<Result>(forced->second);
        }
    } else {
        result = body(d.state);
    }
    d.writeJournal(std::string(name) + "(" + arguments + ") = " + resultText(result));
    return result;
}

// Copies text into a fixed field, cut to fit, NUL-terminated.
template <size_t N>
void copyText(char (&field)[N], const std::string& text)
{
    const size_t length = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, length);
    for (size_t i = length; i < N; ++i)
        field[i] = '\0';
}

// The text of a fixed field, which a record put in byte for byte may fill without a NUL.
template <size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// A malloc'ed copy that the caller releases with free(); null for an empty list.
template <typename T>
T* mallocCopy(const std::vector<T>& items)
{
    if (items.empty())
        return nullptr;
    T* copy = static_cast<T*>(std::malloc(items.size() * sizeof(T)));
    if (copy)
        std::copy(items.begin(), items.end(), copy);
    return copy;
}

// What a failed call that hands out an array leaves behind with leavePointersOnFailure()
// on, as a real library may within the function's contract: an allocation of its own
// with the count 0 where the caller releases the array after a failure, storage that was
// never allocated, with the count 2, where the caller leaves it alone.
enum class LeftOnFailure { Allocation, OwnStorage };

template <typename T>
void leavePointer(int result, T** out, int* count, LeftOnFailure left)
{
    static T storage[2] = {};
    if (result >= 0 || !out || !count)
        return;
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.state.pointersOnFailure)
        return;
    if (left == LeftOnFailure::OwnStorage) {
        *out = storage;
        *count = 2;
        return;
    }
    *out = static_cast<T*>(std::calloc(1, sizeof(T)));
    *count = 0;
}

} // namespace kvlemu::detail

#endif
