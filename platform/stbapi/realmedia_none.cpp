// Built without GStreamer (the box's own cross build among others): players play on the
// box's clock only, and nothing here is ever reached but realMediaReady().

#include "realmedia.h"

namespace kvlemu::detail {

bool realMediaReady(std::string* why)
{
    if (why)
        *why = "this libstbapi is built without GStreamer (configure with KORVEL_REAL_MEDIA=ON "
               "and Debian's libgstreamer1.0-dev and libgstreamer-plugins-base1.0-dev)";
    return false;
}

void realOpen(KVL_ID, uint64_t, const std::string&, int64_t, int, int, bool)
{}
void realPause(KVL_ID, bool)
{}
void realSeek(KVL_ID, int64_t)
{}
void realRate(KVL_ID, int)
{}
void realSound(KVL_ID, int, int)
{}
void realSelect(KVL_ID, TrackKind, int)
{}
void realSubtitles(KVL_ID, bool)
{}
void realClose(KVL_ID)
{}
void realCloseAll()
{}

std::optional<int64_t> realPositionMs(KVL_ID)
{
    return std::nullopt;
}

std::vector<VideoFrame> realFrames()
{
    return {};
}

std::optional<PipelineState> realPipelineState(KVL_ID)
{
    return std::nullopt;
}

} // namespace kvlemu::detail
