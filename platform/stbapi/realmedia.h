#ifndef KVLEMU_REALMEDIA_H
#define KVLEMU_REALMEDIA_H

// Real playback: one media pipeline per player, run on a thread of its own
// (realmedia_gst.cpp; realmedia_none.cpp where the library is built without GStreamer).
// Calls into it only post work or read what the pipeline holds: none of them waits for
// the network or a state change, so they may be made under the device lock. What the
// pipeline finds comes back through the real*() functions of playback.cpp, each with the
// session it belongs to, so that news of a source the player has left is dropped.

#include "stbapi_control.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvlemu::detail {

struct RealTracks
{
    std::vector<KVL_TrackInfo> video;
    std::vector<KVL_TrackInfo> audio;
    std::vector<KVL_TrackInfo> subtitle;
    int videoPid = -1;
    int audioPid = -1;
};

// The engine's side.
bool realMediaReady(std::string* why);
void realOpen(KVL_ID id, uint64_t session, const std::string& uri, int64_t startSec, int volume, int mute,
              bool subtitles);
void realPause(KVL_ID id, bool paused);
void realSeek(KVL_ID id, int64_t sec);
void realRate(KVL_ID id, int speed);
void realSound(KVL_ID id, int volume, int mute);
void realSelect(KVL_ID id, TrackKind kind, int pid);
void realSubtitles(KVL_ID id, bool shown);
// The pipeline goes; nothing of its session is reported after.
void realClose(KVL_ID id);
// Every pipeline goes; returns once they have (never from the engine's thread).
void realCloseAll();
std::optional<int64_t> realPositionMs(KVL_ID id);
std::vector<VideoFrame> realFrames(); // placement left at its defaults
std::optional<PipelineState> realPipelineState(KVL_ID id);

// The device's side (playback.cpp), called on the engine's thread without its locks.
void realStarted(KVL_ID id, uint64_t session, const RealTracks& tracks, int64_t durationMs);
void realTick(KVL_ID id, uint64_t session, int64_t positionMs, int64_t durationMs);
void realEnded(KVL_ID id, uint64_t session);
void realFailed(KVL_ID id, uint64_t session);

} // namespace kvlemu::detail

#endif
