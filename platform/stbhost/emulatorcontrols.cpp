#include "emulatorcontrols.h"

#include <cstdint>
#include <cstdio>
#include <type_traits>

#include <dlfcn.h>

namespace {

// The controls' symbols in the C++ ABI of Linux (the same for GCC and clang, on every
// CPU we build for); tst_stbhost finds every one in the stand-in.
#define KORVEL_STD_STRING "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"
// int64_t is long on 64-bit Linux and long long on 32-bit (the box's CPU).
constexpr const char* kInt64 = std::is_same_v<int64_t, long> ? "l" : "x";

template <typename Function>
void** slot(Function* function)
{
    return reinterpret_cast<void**>(function);
}

EmulatorControls lookUp(bool* complete)
{
    EmulatorControls controls{};
    const struct
    {
        const char* name;
        const char* symbol;
        void** function;
    } table[] = {
        {"setBoxRoot", "_ZN6kvlemu10setBoxRootERK" KORVEL_STD_STRING, slot(&controls.setBoxRoot)},
        {"setJournalFile", "_ZN6kvlemu14setJournalFileERK" KORVEL_STD_STRING, slot(&controls.setJournalFile)},
        {"journalLine", "_ZN6kvlemu11journalLineERK" KORVEL_STD_STRING, slot(&controls.journalLine)},
        {"loadDeviceFile", "_ZN6kvlemu14loadDeviceFileERK" KORVEL_STD_STRING "PS5_", slot(&controls.loadDeviceFile)},
        {"fireEvent", "_ZN6kvlemu9fireEventEiii", slot(&controls.fireEvent)},
        {"fireRecordsCallback", "_ZN6kvlemu19fireRecordsCallbackEi", slot(&controls.fireRecordsCallback)},
        {"hasEventHandler", "_ZN6kvlemu15hasEventHandlerEii", slot(&controls.hasEventHandler)},
        {"state", "_ZN6kvlemu5stateEv", slot(&controls.state)},
        {"setDeviceTexts", "_ZN6kvlemu14setDeviceTextsEPKcS1_S1_", slot(&controls.setDeviceTexts)},
        {"setHdmiState", "_ZN6kvlemu12setHdmiStateEi", slot(&controls.setHdmiState)},
        {"breakStream", "_ZN6kvlemu11breakStreamEii", slot(&controls.breakStream)},
        {"failRecording", "_ZN6kvlemu13failRecordingEi", slot(&controls.failRecording)},
        {"dropNetwork", kInt64[0] == 'l' ? "_ZN6kvlemu11dropNetworkEl" : "_ZN6kvlemu11dropNetworkEx",
         slot(&controls.dropNetwork)},
        {"setMediaMode", "_ZN6kvlemu12setMediaModeENS_9MediaModeEP" KORVEL_STD_STRING, slot(&controls.setMediaMode)},
        {"videoFrames", "_ZN6kvlemu11videoFramesEv", slot(&controls.videoFrames)},
    };
    // The library the plug-in module will find loaded (it needs the soname, not a path).
    void* library = dlopen("libstbapi.so.1.1", RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        *complete = false;
        std::fprintf(stderr, "stbhost: cannot load libstbapi.so.1.1: %s\n", dlerror());
        std::fflush(stderr);
        return controls;
    }
    *complete = true;
    for (const auto& entry : table) {
        *entry.function = dlsym(library, entry.symbol);
        if (!*entry.function && *complete) {
            *complete = false;
            std::fprintf(stderr,
                         "stbhost: the libstbapi in use has no emulator controls (no kvlemu::%s): a box without "
                         "the emulator's knobs, so --device, --journal and the device commands do nothing\n",
                         entry.name);
            std::fflush(stderr);
        }
    }
    return controls;
}

} // namespace

const EmulatorControls* EmulatorControls::find()
{
    static bool complete = false;
    static const EmulatorControls controls = lookUp(&complete);
    return complete ? &controls : nullptr;
}
