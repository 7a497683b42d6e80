// Boot parameters, device texts and firmware upgrade.

#include "device.h"
#include "events.h"

#include <cstring>

using namespace kvlemu::detail;

namespace {

int deviceText(const std::optional<std::string>& text, char** out)
{
    if (!out || !text)
        return kFailed;
    *out = strdup(text->c_str());
    return *out ? 0 : kFailed;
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
    if (model)
        *model = nullptr;
    return call("KVL_GetDeviceModel", args(Out{model}),
                [&](State& s) { return deviceText(s.model, model); });
}

int KVL_GetFirmwareVersion(char** version)
{
    if (version)
        *version = nullptr;
    return call("KVL_GetFirmwareVersion", args(Out{version}),
                [&](State& s) { return deviceText(s.firmware, version); });
}

int KVL_GetDeviceSerialNumber(char** serial)
{
    if (serial)
        *serial = nullptr;
    return call("KVL_GetDeviceSerialNumber", args(Out{serial}),
                [&](State& s) { return deviceText(s.serial, serial); });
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
