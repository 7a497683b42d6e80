// Players: lifecycle, playback and transport; the clock behind them is in playback.cpp.

#include "players.h"

#include <QFile>
#include <QUrl>

#include <strings.h>
#include <sys/stat.h>

using namespace kvlemu;
using namespace kvlemu::detail;

namespace {

// Starts from a copy of the defaults and lets the chosen video and audio PIDs follow the first
// track of each list. An empty list leaves the PID that came with the defaults.
Player newPlayer(KVL_ID id, const Player& defaults)
{
    Player p = defaults;
    p.id = id;
    if (!p.videoTracks.empty())
        p.videoPid = p.videoTracks.front().id;
    if (!p.audioTracks.empty())
        p.audioPid = p.audioTracks.front().id;
    return p;
}

// A source's own tracks replace the player's, as a new stream brings its own.
void takeTracks(Player& p, const SourceOutcome& outcome)
{
    using Tracks = std::optional<std::vector<KVL_TrackInfo>> SourceOutcome::*;
    using List = std::vector<KVL_TrackInfo> Player::*;
    // Pairs of member pointers, so that one loop treats all four kinds of track alike.
    const std::pair<Tracks, List> lists[] = {
        {&SourceOutcome::videoTracks, &Player::videoTracks},
        {&SourceOutcome::audioTracks, &Player::audioTracks},
        {&SourceOutcome::subtitleTracks, &Player::subtitleTracks},
        {&SourceOutcome::teletextTracks, &Player::teletextTracks},
    };
    // An absent list leaves the player's tracks as they are; a list that is present but empty
    // removes them.
    for (const auto& [from, to] : lists) {
        if (outcome.*from)
            p.*to = *(outcome.*from);
    }
    // The PID has to name a track of the new list, so it is reset with it: to the first track, or
    // to -1 when the source has none.
    if (outcome.videoTracks)
        p.videoPid = p.videoTracks.empty() ? -1 : p.videoTracks.front().id;
    if (outcome.audioTracks)
        p.audioPid = p.audioTracks.empty() ? -1 : p.audioTracks.front().id;
    // Subtitles and teletext start unselected even when the new list holds tracks; only picture
    // and sound are chosen by themselves.
    if (outcome.subtitleTracks)
        p.subtitlePid = -1;
    if (outcome.teletextTracks)
        p.teletextPid = -1;
}

// What the real pipeline opens for a play call's source; empty: the clock plays it.
std::string realUri(State& s, const char* source, bool file)
{
    if (s.media != MediaMode::Real || !source)
        return {};
    if (!file) {
        // A torrent has no pipeline here; it plays on the clock in either mode.
        if (strncasecmp(source, "magnet:", 7) == 0)
            return {};
        // A box names a group it joins as udp://@group:port.
        std::string uri(source);
        const size_t at = uri.find("://@");
        if (at != std::string::npos)
            uri.erase(at + 3, 1);
        return uri;
    }
    // Where onMachine gives no path, the one the caller passed is used unchanged.
    std::string path = onMachine(device(), source);
    if (path.empty())
        path = source;
    // The path becomes an encoded file URL, so a space in a name turns into %20 and a "#" is not
    // read as the start of a fragment.
    return QUrl::fromLocalFile(QFile::decodeName(path.c_str())).toEncoded().toStdString();
}

// The common end of the KVL_Play functions. The checks go from the player id to the source, its
// configured outcome and the network; the first that fails decides the result.
int startPlayback(State& s, KVL_ID id, const char* source, int64_t pos, int64_t duration, double fps,
                  const std::string& group = std::string(), bool file = false)
{
    return onPlayer(s, id, [&](Player& p) {
        // This has to come before the lookup below, which makes a string of source.
        if (!source)
            return kFailed;
        const auto known = s.sources.find(source);
        if (known != s.sources.end()) {
            const SourceOutcome& outcome = known->second;
            // Tracks and duration are taken before the failure check, so a source set to fail
            // still leaves its own values on the player.
            takeTracks(p, outcome);
            // A configured duration wins over the caller's: KVL_PlayStream passes 0, and an
            // outcome of 90 makes it 90.
            duration = outcome.duration.value_or(duration);
            // The call still returns 0: the failure reaches the program as an event after afterMs,
            // not as a result code.
            if (outcome.failure) {
                failPlaying(s, p, source, duration, outcome.failure->event, outcome.failure->afterMs);
                return 0;
            }
        }
        // Looked at only when no failure is configured for the source, so a configured event and
        // delay take precedence.
        if (failsForNetwork(s, source)) {
            failPlaying(s, p, source, duration, 1, 0);
            return 0;
        }
        startPlaying(s, p, source, pos, duration, fps, group, realUri(s, source, file));
        return 0;
    });
}

// With a box root, a file is there when the root holds it or the device file names it.
bool fileIsThere(State& s, const char* path)
{
    if (!path)
        return true; // refused as any missing source is
    const std::string onDisk = onMachine(device(), path);
    // A source with a configured outcome counts as there without a file on disk; startPlayback
    // then applies that outcome.
    if (onDisk.empty() || s.sources.count(path))
        return true;
    struct stat info = {};
    // A directory or a device node does not count as a file; a symbolic link is judged by its
    // target.
    return ::stat(onDisk.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

extern "C" {

KVL_ID KVL_CreatePlayer(void)
{
    return call("KVL_CreatePlayer", args(), [](State& s) {
        // Each player takes a decoder; past the last one there is none to give.
        if (s.playerLimit && s.players.size() >= size_t(*s.playerLimit))
            return KVL_ID(kFailed);
        // Ids count upwards, and closing a player does not give its number back, so a stale id
        // does not reach a player created later.
        const KVL_ID id = s.nextPlayerId++;
        s.players.emplace(id, newPlayer(id, s.playerDefaults));
        return id;
    });
}

int KVL_ClosePlayer(KVL_ID id)
{
    return call("KVL_ClosePlayer", args(id), [&](State& s) {
        // erase returns the number of players removed, so 0 means that the id was not open and
        // nothing else needs undoing.
        if (!s.players.erase(id))
            return KVL_ERR_INVALID_ID;
        forgetPlayback(s, id);
        // The player's handlers go with it.
        for (auto it = s.handlers.begin(); it != s.handlers.end();) {
            // The first half of a handler's key is the player id. erase returns the next iterator,
            // so the loop steps on by itself only when it keeps an entry.
            if (it->first.first == id)
                it = s.handlers.erase(it);
            else
                ++it;
        }
        return 0;
    });
}

int KVL_GetPlayersCount(void)
{
    return call("KVL_GetPlayersCount", args(), [](State& s) { return static_cast<int>(s.players.size()); });
}

int KVL_PlayFile(KVL_ID id, const char* path, int64_t pos, int64_t duration, double fps, const char* subtitles,
                 int reserved1, int reserved2, int reserved3)
{
    return call("KVL_PlayFile", args(id, path, pos, duration, fps, subtitles, reserved1, reserved2, reserved3),
                [&](State& s) {
                    // The file is checked only for an open player. An unknown id falls through to
                    // startPlayback, which answers KVL_ERR_INVALID_ID instead of kFailed.
                    if (s.player(id) && !fileIsThere(s, path))
                        return kFailed;
                    return startPlayback(s, id, path, pos, duration, fps, std::string(), true);
                });
}

int KVL_PlayStream(KVL_ID id, const char* url, int reserved1, int reserved2, int reserved3)
{
    // Unlike the other play calls, this one passes a multicast group to join; position, duration
    // and fps start at 0.
    return call("KVL_PlayStream", args(id, url, reserved1, reserved2, reserved3),
                [&](State& s) { return startPlayback(s, id, url, 0, 0, 0, multicastGroup(url)); });
}

int KVL_PlayHttp(KVL_ID id, const char* url, const char* options, int reserved1, int reserved2, int reserved3)
{
    return call("KVL_PlayHttp", args(id, url, options, reserved1, reserved2, reserved3),
                [&](State& s) { return startPlayback(s, id, url, 0, 0, 0); });
}

int KVL_PlayRtsp(KVL_ID id, const char* url, int64_t pos, int mode, int reserved1, int reserved2, int reserved3)
{
    return call("KVL_PlayRtsp", args(id, url, pos, mode, reserved1, reserved2, reserved3),
                [&](State& s) { return startPlayback(s, id, url, pos, 0, 0); });
}

int KVL_PlayMagnet(KVL_ID id, const char* magnet, const char* name, int64_t size, int64_t pos, int64_t duration,
                   double fps, int reserved1, int reserved2, int reserved3)
{
    return call("KVL_PlayMagnet", args(id, magnet, name, size, pos, duration, fps, reserved1, reserved2, reserved3),
                [&](State& s) { return startPlayback(s, id, magnet, pos, duration, fps); });
}

int KVL_Pause(KVL_ID id)
{
    return call("KVL_Pause", args(id), [&](State& s) {
        return onPlayer(s, id, [&](Player& p) {
            // Only a playing player can pause, so a second pause in a row returns kFailed.
            if (p.state != PlayerPlaying)
                return kFailed;
            changeState(s, p, PlayerPaused);
            return 0;
        });
    });
}

int KVL_Stop(KVL_ID id)
{
    return call("KVL_Stop", args(id), [&](State& s) {
        return onPlayer(s, id, [&](Player& p) {
            // Allowed in any state, so stopping a stopped player also returns 0.
            changeState(s, p, PlayerStopped);
            return 0;
        });
    });
}

int KVL_Continue(KVL_ID id)
{
    return call("KVL_Continue", args(id), [&](State& s) {
        return onPlayer(s, id, [&](Player& p) {
            // Resumes a paused player only; a stopped one needs a new play call.
            if (p.state != PlayerPaused)
                return kFailed;
            changeState(s, p, PlayerPlaying);
            return 0;
        });
    });
}

int KVL_NextFrame(KVL_ID id)
{
    return call("KVL_NextFrame", args(id), [&](State& s) {
        // Depends on the state alone: 0 for a paused player, kFailed for one in any other state.
        // The position is left as it is.
        return onPlayer(s, id, [](Player& p) { return p.state == PlayerPaused ? 0 : kFailed; });
    });
}

int KVL_SetPosition(KVL_ID id, int64_t pos)
{
    return call("KVL_SetPosition", args(id, pos), [&](State& s) {
        return onPlayer(s, id, [&](Player& p) {
            // Only negative positions are refused here; one past the end is handed on to seek.
            if (pos < 0)
                return kFailed;
            seek(s, p, pos);
            return 0;
        });
    });
}

int64_t KVL_GetPosition(KVL_ID id)
{
    // The position is worked out at the time of the call. For an unknown id onPlayer returns the
    // error code widened to int64_t.
    return call("KVL_GetPosition", args(id),
                [&](State& s) { return onPlayer(s, id, [&](Player& p) { return positionNow(s, p); }); });
}

int64_t KVL_GetDuration(KVL_ID id)
{
    return call("KVL_GetDuration", args(id),
                [&](State& s) { return onPlayer(s, id, [](Player& p) { return p.duration; }); });
}

int KVL_SetSpeed(KVL_ID id, int speed)
{
    return call("KVL_SetSpeed", args(id, speed), [&](State& s) {
        return onPlayer(s, id, [&](Player& p) {
            // The speed is passed on unchecked, zero and negative values included; a negative
            // speed plays backwards.
            changeSpeed(s, p, speed);
            return 0;
        });
    });
}

int KVL_GetSpeed(KVL_ID id)
{
    return call("KVL_GetSpeed", args(id), [&](State& s) { return onPlayer(s, id, [](Player& p) { return p.speed; }); });
}

int KVL_GetPlayerState(KVL_ID id)
{
    return call("KVL_GetPlayerState", args(id),
                [&](State& s) { return onPlayer(s, id, [](Player& p) { return p.state; }); });
}

} // extern "C"
