// The stand-in library's device-file reader over any text.
//
// Input: the file. Properties: a refused file changes nothing of the emulated box and
// its message names the file; an accepted one reads the same a second time. A key
// given twice is refused before Qt's parser sees the text (which leaks on that path
// in Qt 5.15), so the leak checker watches that too.

#include "fuzzsupport.h"

#include "platform/stbapi/stbapi_control.h"

#include <cstring>
#include <sstream>

namespace {

void put(std::ostream& out, const KVL_TrackInfo& t)
{
    out << t.id << ',' << std::string(t.descr, strnlen(t.descr, sizeof t.descr)) << ',' << t.supported << ','
        << t.encoding << ';';
}

// Everything a device file can set, as one text.
std::string describe(const kvlemu::DeviceState& s)
{
    std::ostringstream out;
    for (const auto* text : {&s.model, &s.firmware, &s.serial})
        out << (*text ? '"' + **text + '"' : std::string("null")) << '|';
    out << s.graphicsViewport.x << ',' << s.graphicsViewport.y << ',' << s.graphicsViewport.width << ','
        << s.graphicsViewport.height << '|' << s.graphicsVisible << '|' << s.graphicsAlpha << '|' << int(s.chromaKey.r)
        << ',' << int(s.chromaKey.g) << ',' << int(s.chromaKey.b) << ',' << int(s.chromaKey.a) << '|' << s.hdmiState
        << '|';
    for (int o : s.order)
        out << o << ',';
    out << '|';
    for (const auto& [key, value] : s.bootParams)
        out << key << '=' << value << ';';
    out << '|';
    for (const kvlemu::Recording& r : s.recordings)
        out << r.id << ',' << r.addr << ',' << r.duration << ',' << r.file << ',' << r.start << ',' << r.state << ';';
    out << '|';
    for (const kvlemu::Player& p : s.players) {
        out << p.id << ',' << p.volume << ',' << p.mute << ',' << p.multicast.state << ','
            << std::string(p.multicast.ip_port, strnlen(p.multicast.ip_port, sizeof p.multicast.ip_port)) << ':';
        for (const auto* list : {&p.videoTracks, &p.audioTracks, &p.subtitleTracks, &p.teletextTracks}) {
            for (const KVL_TrackInfo& t : *list)
                put(out, t);
            out << '/';
        }
    }
    return out.str();
}

// A player shows what the file's player defaults do to players made after it.
std::string withPlayer()
{
    KVL_CreatePlayer();
    return describe(kvlemu::state());
}

std::string g_untouched;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication(FuzzSupport::App::Core);
    FuzzSupport::silenceDiagnostics();
    kvlemu::reset();
    g_untouched = withPlayer();
    kvlemu::reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string json(reinterpret_cast<const char*>(data), size);
    kvlemu::reset();
    std::string error;
    if (!kvlemu::loadDeviceJson(json, &error)) {
        FuzzSupport::check(error.rfind("device JSON: ", 0) == 0, "a refusal names the file",
                           QString::fromStdString(error));
        FuzzSupport::check(withPlayer() == g_untouched, "a refused file changes nothing",
                           QString::fromStdString(error));
        kvlemu::reset();
        return 0;
    }
    const std::string once = withPlayer();
    kvlemu::reset();
    FuzzSupport::check(kvlemu::loadDeviceJson(json, &error), "an accepted file is accepted again",
                       QString::fromStdString(error));
    FuzzSupport::check(withPlayer() == once, "an accepted file reads the same again");
    kvlemu::reset();
    return 0;
}
