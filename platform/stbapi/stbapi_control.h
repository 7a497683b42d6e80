#ifndef STBAPI_CONTROL_H
#define STBAPI_CONTROL_H

// Control of the emulated box behind the stand-in libstbapi. Only the host stand-in
// and tests use this; a real box has nothing of it.

#include "jsapi/stbapi.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvlemu {

// Layouts are numbered 0 .. kLayoutCount - 1; switching past the last wraps to 0.
constexpr int kLayoutCount = 4;

// A player plays from a play call on, reaches Stopped at the end of what has a duration,
// and reports each change of state (event 1), its position every second while playing
// (event 3), volume and mute changes while playing or paused (7, 9) and multicast joins
// and leaves (11), each with its id as the value. Positions and durations are seconds.
enum PlayerState { PlayerIdle = 0, PlayerPlaying = 1, PlayerPaused = 2, PlayerStopped = 3 };

// A recording scheduled through KVL_AddRecord goes from Scheduled to Running at its start
// and to Done when its duration is over, each step reported to the recordings callback
// with its id; one whose start was over a minute past when it was scheduled (or moved)
// is missed and stays Scheduled. Recordings of a device file or putRecording() keep the
// state they are given.
enum RecordingState { RecordingScheduled = 0, RecordingRunning = 1, RecordingDone = 2, RecordingFailed = 3 };

enum class TrackKind { Video, Audio, Subtitle, Teletext };

// How players play: on the box's clock alone (states, positions and events as above, the
// tracks of the device file), or through real media pipelines that decode the source,
// with tracks, positions and errors of the stream itself.
enum class MediaMode { Clock, Real };

struct Player
{
    KVL_ID id = 0;
    int state = PlayerIdle;
    std::string source; // what the last play call was given
    int64_t position = 0; // as state() reads it: where the player stands now
    int64_t duration = 0;
    double fps = 0;
    int speed = 1;
    int volume = 50;
    int mute = 0;
    double zoom = 1;
    int videoPid = -1;
    int audioPid = -1;
    int subtitlePid = -1;
    int subtitlesVisible = 0;
    int teletextPid = -1;
    int teletextPage = 100;
    int teletextVisible = 0;
    KVL_Rect viewport = {0, 0, 1920, 1080};
    int alpha = 255;
    int visible = 1;
    int displayMode = 0;
    std::vector<KVL_TrackInfo> videoTracks;
    std::vector<KVL_TrackInfo> audioTracks;
    std::vector<KVL_TrackInfo> subtitleTracks;
    std::vector<KVL_TrackInfo> teletextTracks;
    KVL_MulticastEvent multicast = {};
};

struct Recording
{
    KVL_ID id = 0;
    std::string addr;
    int32_t duration = 0;
    std::string file;
    uint32_t start = 0;
    int32_t state = 0;
};

// The box itself: what device files, the fakes below and the KVL_ calls set.
struct BoxState
{
    // Device texts; none: the query fails.
    std::optional<std::string> model = std::string("MB420");
    std::optional<std::string> firmware = std::string("2.4.1");
    std::optional<std::string> serial = std::string("SN00001234");
    KVL_Rect graphicsViewport = {0, 0, 1920, 1080};
    int graphicsVisible = 1;
    int graphicsAlpha = 255;
    KVL_Resolution resolution = {1920, 1080};
    int layout = 0;
    KVL_ChromaKey chromaKey = {0, 0, 0, 255};
    int chromaKeyEnabled = 0;
    std::vector<int> order = {0, 1};
    std::map<std::string, std::string> bootParams;
    int bootParamSyncs = 0; // KVL_SyncBootParams calls that succeeded
    int hdmiState = 1;
    int outportsEnabled = 1;
    std::string firmwareUpgradeUrl; // the last one asked for
    MediaMode media = MediaMode::Clock;
};

// A copy of the emulated device as it stands.
struct DeviceState : BoxState
{
    std::vector<Player> players; // in creation order
    std::vector<Recording> recordings;
    bool recordsCallbackSet = false;
};

// The box's file system root on this machine (stbhost's --root): files played must
// exist under it (or be named among the device file's sources), and a finished
// recording leaves its file in the storage under it. Empty (the default): files are
// not looked at and nothing is written. reset() keeps it.
void setBoxRoot(const std::string& dir);

// Reads a device file (JSON) and applies the keys it holds over the current state;
// a refused file changes nothing and *error names the file, the key and the problem.
// Its timed events count from now.
bool loadDeviceFile(const std::string& path, std::string* error);
// The same for JSON text, for tests.
bool loadDeviceJson(const std::string& json, std::string* error);

// Back to the defaults: no players, no handlers, no recordings, no forced results,
// journal cleared, timed events cancelled. Waits for a callback that is running
// unless called from one.
void reset();

// The call journal: "NAME(ARG, ...) = RESULT" per call. An empty path stops writing
// to a file; the lines are kept in memory in any case. False if the file cannot be opened.
bool setJournalFile(const std::string& path);
std::vector<std::string> journal();
void clearJournal();
// Adds a line of the host's own, e.g. system("reboot").
void journalLine(const std::string& line);

// From now on every call of the function returns result. A negative result makes the
// call fail without any effect; any other only replaces the result of the call.
// False for a name that is no function with a number result.
bool forceResult(const std::string& function, int result);
void clearForcedResults();
// From now on a failed call that hands out an array leaves a pointer there, as its
// contract allows: KVL_GetRecordsList, and a track list that fails otherwise than for
// an unknown player, an allocation with the count 0, which the caller releases with
// free(); KVL_GetOrder, and a track list for an unknown player (-127), storage of the
// library's own with the count 2, which the caller neither reads nor releases.
void leavePointersOnFailure(bool on);

// Live faults, as a box meets them while a portal runs.
// The stream of a playing or paused player breaks: it stands stopped, leaves its
// multicast group, and event (with the player's id) reports it, as a source that
// "fails" in the device file. False for a player that plays nothing.
bool breakStream(KVL_ID player, int event = 1);
// A running recording fails: RecordingFailed, the recorder drops it, and the recordings
// callback hears of it with its id. False for one that is not running.
bool failRecording(KVL_ID recording);
// The network goes for ms milliseconds of the box's clock: every player in session on a
// network address breaks (event 1), every running recording of one fails, and until the
// time is over a play of a network address fails at once (event 1). Files play on.
void dropNetwork(int64_t ms);

// Posted to the library's thread; delivered to whatever handler is registered for
// (id, event), or to the recordings callback, when the library thread gets to it.
void fireEvent(KVL_ID id, int event, int value);
void fireRecordsCallback(int value);
// Returns once everything posted so far, timed events included, has been delivered;
// the box's own timers (player ticks, ends of files, recordings) are not waited for.
// Never call it from a callback.
void waitIdle();

// The box's clock follows the machine's. A test may hold it at a wall-clock time
// (milliseconds since 1970); it then moves only through advanceClock(), which delivers
// everything falling due on the way, in order, and returns after. reset() releases it.
// Never call these from a callback.
void holdClock(int64_t wallMs);
void advanceClock(int64_t ms);

DeviceState state();
bool hasEventHandler(KVL_ID id, int event);

// Whether this library can play real media; if not, *why says what is missing (the
// library was built without GStreamer, or a plug-in of it is not installed).
bool realMediaAvailable(std::string* why);
// Sets how players started from now on play; false (and *error) for a real mode that is
// not available. reset() puts the clock back.
bool setMediaMode(MediaMode mode, std::string* error);

// The newest decoded picture of each player that plays real media and shows video, with
// what places it on the screen. Pixels are rows of width 32-bit 0xffRRGGBB words.
struct VideoFrame
{
    KVL_ID player = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    KVL_Rect viewport = {0, 0, 1920, 1080};
    int visible = 1;
    int alpha = 255;
    double zoom = 1; // the picture scaled about the window's centre, cut to the window
};
std::vector<VideoFrame> videoFrames();

// What the pipeline of a player playing real media applies; none without one.
struct PipelineState
{
    double volume = 1; // 0 .. 1
    bool mute = false;
    int audioPid = -1; // the track the sound comes from
    int subtitlePid = -1; // the subtitle track shown over the picture
};
std::optional<PipelineState> pipelineState(KVL_ID player);

// Fakes for what the box would report by itself.
void setDeviceTexts(const char* model, const char* firmware, const char* serial); // null: query fails
// A failed device-text query hands nothing out: it leaves null in the out-pointer, or
// this text. The model query, which the start releases whatever it answered, leaves an
// allocation holding it; the firmware and serial queries, as some box libraries do, a
// pointer into the library's own memory, which no caller may free(). Null: back to null.
// reset() puts null back.
void setTextLeftOnFailure(const char* text);
void setHdmiState(int state);
void setOutportsEnabled(int enabled);
bool setPlayerTracks(KVL_ID player, TrackKind kind, const std::vector<KVL_TrackInfo>& tracks);
bool setPlayerMulticast(KVL_ID player, const char* ipPort, int state);
bool setRecordingState(KVL_ID recording, int32_t state);
// Puts in a recording exactly as given, byte for byte, text fields that fill their
// field without a NUL included (a real library might hand those out): replaces the
// recording with the same id, or adds it at the end.
void putRecording(const KVL_RecordInfo& record);

// A track record with its text cut to the field.
KVL_TrackInfo track(int32_t id, const char* descr, int32_t supported = 1, int32_t encoding = 0);

} // namespace kvlemu

#endif
