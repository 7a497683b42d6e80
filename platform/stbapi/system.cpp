// Boot parameters, device texts and firmware upgrade.

#include "device.h"
#include "events.h"

#include <cstdlib>
#include <cstring>

using namespace kvlemu::detail;

namespace {

using TextField = std::optional<std::string> State::*;

// A text the caller releases with free() on success; on failure nothing of the heap:
// not even a forced failure over a text the query found.
int textQuery(const char* name, char** out, TextField field)
{
    if (out)
        *out = nullptr;
    const int result = call(name, args(Out{out}), [&](State& s) {
        if (!out || !(s.*field))
            return kFailed;
        *out = strdup((s.*field)->c_str());
        return *out ? 0 : kFailed;
    });
    if (result == 0 || !out)
        return result;
    std::free(*out);
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    *out = d.state.leavesTextOnFailure ? d.state.textLeftOnFailure : nullptr;
    return result;
}

} // namespace

extern "C" {

int KVL_GetBootParamValue(const char* key, char* value)
{
    return call("KVL_GetBootParamValue", args(key, Out{value}), [&](State& s) {
        if (!key || !value)
            return kFailed;
        const auto it = s.bootParams.find(key);
        // A value is stored only when it fits the buffer, so this never cuts.
        const std::string& text = it == s.bootParams.end() ? std::string() : it->second;
        std::memcpy(value, text.c_str(), text.size() + 1);
        return it == s.bootParams.end() ? kFailed : 0;
    });
}

int KVL_SetBootParamValue(const char* key, const char* value)
{
    return call("KVL_SetBootParamValue", args(key, value), [&](State& s) {
        if (!key || !*key || !value || std::strlen(value) >= KVL_BOOT_PARAM_VALUE_SIZE)
            return kFailed;
        s.bootParams[key] = value;
        return 0;
    });
}

int KVL_SyncBootParams(void)
{
    return call("KVL_SyncBootParams", args(), [](State& s) {
        ++s.bootParamSyncs;
        // As on a box, the store reports when it is done.
        postEvent(KVL_GLOBAL_ID, 137, KVL_GLOBAL_ID, std::chrono::milliseconds(100));
        return 0;
    });
}

int KVL_GetDeviceModel(char** model)
{
    return textQuery("KVL_GetDeviceModel", model, &State::model);
}

int KVL_GetFirmwareVersion(char** version)
{
    return textQuery("KVL_GetFirmwareVersion", version, &State::firmware);
}

int KVL_GetDeviceSerialNumber(char** serial)
{
    return textQuery("KVL_GetDeviceSerialNumber", serial, &State::serial);
}

int KVL_UpgradeFirmware(const char* url)
{
    return call("KVL_UpgradeFirmware", args(url), [&](State& s) {
        if (!url || !*url)
            return kFailed;
        s.firmwareUpgradeUrl = url;
        return 0;
    });
}

} // extern "C"
