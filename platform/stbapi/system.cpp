// Boot parameters, device texts and firmware upgrade.

#include "device.h"
#include "events.h"

#include <cstdlib>
#include <cstring>

using namespace kvlemu::detail;

namespace {

using TextField = std::optional<std::string> State::*;

// A text the caller releases with free() on success. After a failure, with a text set
// to be left: the model query, which the plug-in's start releases on every path, leaves
// an allocation; the others leave the library's own storage, as some box libraries do.
int textQuery(const char* name, char** out, TextField field, LeftOnFailure left)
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
    *out = nullptr;
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.state.leavesTextOnFailure)
        return result;
    if (left == LeftOnFailure::Allocation)
        *out = strdup(d.state.textLeftOnFailure);
    else
        *out = d.state.textLeftOnFailure;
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
    return textQuery("KVL_GetDeviceModel", model, &State::model, LeftOnFailure::Allocation);
}

int KVL_GetFirmwareVersion(char** version)
{
    return textQuery("KVL_GetFirmwareVersion", version, &State::firmware, LeftOnFailure::OwnStorage);
}

int KVL_GetDeviceSerialNumber(char** serial)
{
    return textQuery("KVL_GetDeviceSerialNumber", serial, &State::serial, LeftOnFailure::OwnStorage);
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
