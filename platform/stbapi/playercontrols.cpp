// Players: stream selection, sound, picture, track lists and the multicast record.

#include "players.h"

#include "events.h"

using namespace kvlemu;
using namespace kvlemu::detail;

namespace {

// The pointer to member picks the field, and the result keeps that field's type, so int and double
// getters share this code.
template <typename T>
T getField(State& s, KVL_ID id, T Player::*member)
{
    return onPlayer(s, id, [&](Player& p) { return p.*member; });
}

// Stores the value unchecked and reports no event; callers that need a limit or an event go
// through the helpers below.
template <typename T>
int setField(State& s, KVL_ID id, T Player::*member, T value)
{
    return onPlayer(s, id, [&](Player& p) {
        p.*member = value;
        return 0;
    });
}

// Both limits are allowed. A value outside them is refused, not clamped, and the old one stays:
// volume 101 fails and leaves 50 at 50.
int setRanged(State& s, KVL_ID id, int Player::*member, int value, int low, int high)
{
    return onPlayer(s, id, [&](Player& p) {
        if (value < low || value > high)
            return kFailed;
        p.*member = value;
        return 0;
    });
}

// Stores any nonzero value as 1, so going from 1 to 5 does not look like a change when the old and
// new values are compared.
int setFlag(State& s, KVL_ID id, int Player::*member, int value)
{
    return setField(s, id, member, value != 0 ? 1 : 0);
}

// A player with a source open reports each change of its sound with the event given.
int reportSound(State& s, KVL_ID id, int Player::*member, int event, int result, int before)
{
    // The setter has already run by now, so the old value has to come in as before.
    const Player* p = s.player(id);
    if (result == 0 && p && p->*member != before && inSession(*p))
        postEvent(id, event, id);
    return result;
}

// The same for the stream choices and the zoom, which have events of their own.
template <typename T>
int reportChange(State& s, KVL_ID id, T Player::*member, int event, T value, int (*set)(State&, KVL_ID, T Player::*, T))
{
    const Player* p = s.player(id);
    const bool changed = p && p->*member != value;
    const int result = set(s, id, member, value);
    if (result == 0 && changed && inSession(*s.player(id)))
        postEvent(id, event, id);
    return result;
}

int setZoomField(State& s, KVL_ID id, double Player::*member, double zoom)
{
    return onPlayer(s, id, [&](Player& p) {
        // Written as a negation so that NaN is refused along with zero and negative values; zoom
        // <= 0 would let NaN through.
        if (!(zoom > 0))
            return kFailed;
        p.*member = zoom;
        return 0;
    });
}

// A real pipeline follows what was set.
int sounded(State& s, KVL_ID id, int result)
{
    if (const Player* p = s.player(id); p && result == 0)
        soundChanged(s, *p);
    return result;
}

int chosen(State& s, KVL_ID id, TrackKind kind, int pid, int result)
{
    if (const Player* p = s.player(id); p && result == 0)
        trackChosen(s, *p, kind, pid);
    return result;
}

// The 0 for an unknown player has no effect, since reportSound() looks the player up again before
// comparing.
int soundBefore(State& s, KVL_ID id, int Player::*member)
{
    const Player* p = s.player(id);
    return p ? p->*member : 0;
}

int trackList(State& s, KVL_ID id, std::vector<KVL_TrackInfo> Player::*member, KVL_TrackInfo** list, int* count)
{
    return onPlayer(s, id, [&](Player& p) {
        if (!list || !count)
            return kFailed;
        const std::vector<KVL_TrackInfo>& tracks = p.*member;
        *list = mallocCopy(tracks);
        if (!tracks.empty() && !*list)
            return kFailed;
        *count = static_cast<int>(tracks.size());
        return 0;
    });
}

// The library always sets both, so a caller that frees the list on every path stays safe.
void clearList(KVL_TrackInfo** list, int* count)
{
    // Runs before the pointers have been checked, so each is tested separately.
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
}

// Callers release the list after every answer but the invalid id's.
void leaveTrackList(int result, KVL_TrackInfo** list, int* count)
{
    leavePointer(result, list, count,
                 result == KVL_ERR_INVALID_ID ? LeftOnFailure::OwnStorage : LeftOnFailure::Allocation);
}

} // namespace

extern "C" {

int KVL_GetVideoPid(KVL_ID id)
{
    return call("KVL_GetVideoPid", args(id), [&](State& s) { return getField(s, id, &Player::videoPid); });
}

int KVL_SetAudioPid(KVL_ID id, int pid)
{
    return call("KVL_SetAudioPid", args(id, pid), [&](State& s) {
        return chosen(s, id, TrackKind::Audio, pid, reportChange(s, id, &Player::audioPid, 4, pid, &setField<int>));
    });
}

int KVL_GetAudioPid(KVL_ID id)
{
    return call("KVL_GetAudioPid", args(id), [&](State& s) { return getField(s, id, &Player::audioPid); });
}

int KVL_SetSubtitlePid(KVL_ID id, int pid)
{
    return call("KVL_SetSubtitlePid", args(id, pid), [&](State& s) {
        return chosen(s, id, TrackKind::Subtitle, pid,
                      reportChange(s, id, &Player::subtitlePid, 6, pid, &setField<int>));
    });
}

int KVL_GetSubtitlePid(KVL_ID id)
{
    return call("KVL_GetSubtitlePid", args(id), [&](State& s) { return getField(s, id, &Player::subtitlePid); });
}

int KVL_SetSubtitlesVisible(KVL_ID id, int visible)
{
    return call("KVL_SetSubtitlesVisible", args(id, visible), [&](State& s) {
        const int result = setFlag(s, id, &Player::subtitlesVisible, visible);
        if (const Player* p = s.player(id); p && result == 0)
            subtitlesShown(s, *p);
        return result;
    });
}

int KVL_IsSubtitlesVisible(KVL_ID id)
{
    return call("KVL_IsSubtitlesVisible", args(id),
                [&](State& s) { return getField(s, id, &Player::subtitlesVisible); });
}

// Stored without an event, unlike the audio and subtitle pids, and not compared with the teletext
// track list.
int KVL_SetTeletextPid(KVL_ID id, int pid)
{
    return call("KVL_SetTeletextPid", args(id, pid),
                [&](State& s) { return setField(s, id, &Player::teletextPid, pid); });
}

int KVL_GetTeletextPid(KVL_ID id)
{
    return call("KVL_GetTeletextPid", args(id), [&](State& s) { return getField(s, id, &Player::teletextPid); });
}

// The page goes in as given, with no range check and no event.
int KVL_SetTeletextPage(KVL_ID id, int page)
{
    return call("KVL_SetTeletextPage", args(id, page),
                [&](State& s) { return setField(s, id, &Player::teletextPage, page); });
}

int KVL_GetTeletextPage(KVL_ID id)
{
    return call("KVL_GetTeletextPage", args(id), [&](State& s) { return getField(s, id, &Player::teletextPage); });
}

// Independent of the teletext pid and page: hiding keeps both for the next time it is shown.
int KVL_SetTeletextVisible(KVL_ID id, int visible)
{
    return call("KVL_SetTeletextVisible", args(id, visible),
                [&](State& s) { return setFlag(s, id, &Player::teletextVisible, visible); });
}

int KVL_IsTeletextVisible(KVL_ID id)
{
    return call("KVL_IsTeletextVisible", args(id), [&](State& s) { return getField(s, id, &Player::teletextVisible); });
}

int KVL_SetVolume(KVL_ID id, int volume)
{
    return call("KVL_SetVolume", args(id, volume), [&](State& s) {
        const int before = soundBefore(s, id, &Player::volume);
        return sounded(
            s, id, reportSound(s, id, &Player::volume, 7, setRanged(s, id, &Player::volume, volume, 0, 100), before));
    });
}

int KVL_GetVolume(KVL_ID id)
{
    return call("KVL_GetVolume", args(id), [&](State& s) { return getField(s, id, &Player::volume); });
}

int KVL_SetMute(KVL_ID id, int mute)
{
    return call("KVL_SetMute", args(id, mute), [&](State& s) {
        const int before = soundBefore(s, id, &Player::mute);
        return sounded(s, id, reportSound(s, id, &Player::mute, 9, setFlag(s, id, &Player::mute, mute), before));
    });
}

int KVL_IsMute(KVL_ID id)
{
    return call("KVL_IsMute", args(id), [&](State& s) { return getField(s, id, &Player::mute); });
}

int KVL_SetZoom(KVL_ID id, double zoom)
{
    // The comparison is exact, so even a tiny difference in zoom is reported. NaN differs from
    // every value, but the setter refuses it first.
    return call("KVL_SetZoom", args(id, zoom),
                [&](State& s) { return reportChange(s, id, &Player::zoom, 8, zoom, &setZoomField); });
}

double KVL_GetZoom(KVL_ID id)
{
    return call("KVL_GetZoom", args(id), [&](State& s) { return getField(s, id, &Player::zoom); });
}

// The rate given when playback started, or 0 when it was not positive. Stream, HTTP and RTSP
// starts pass none, so they read 0.
double KVL_GetFps(KVL_ID id)
{
    return call("KVL_GetFps", args(id), [&](State& s) { return getField(s, id, &Player::fps); });
}

int KVL_SetPlayerViewPort(KVL_ID id, const KVL_Rect* rect)
{
    return call("KVL_SetPlayerViewPort", args(id, rect), [&](State& s) {
        return onPlayer(s, id, [&](Player& p) {
            // Only the size is checked, and a width or height of 0 is accepted.
            if (!rect || rect->width < 0 || rect->height < 0)
                return kFailed;
            p.viewport = *rect;
            return 0;
        });
    });
}

int KVL_GetPlayerViewPort(KVL_ID id, KVL_Rect* rect)
{
    return call("KVL_GetPlayerViewPort", args(id, Out{rect}), [&](State& s) {
        return onPlayer(s, id, [&](Player& p) {
            // Refused inside the player lookup, so the output is written only for a known player
            // and a usable pointer.
            if (!rect)
                return kFailed;
            *rect = p.viewport;
            return 0;
        });
    });
}

// Runs from 0 to 255, both included; 256 is refused and the earlier level stays.
int KVL_SetPlayerAlphaLevel(KVL_ID id, int alpha)
{
    return call("KVL_SetPlayerAlphaLevel", args(id, alpha),
                [&](State& s) { return setRanged(s, id, &Player::alpha, alpha, 0, 255); });
}

int KVL_GetPlayerAlphaLevel(KVL_ID id)
{
    return call("KVL_GetPlayerAlphaLevel", args(id), [&](State& s) { return getField(s, id, &Player::alpha); });
}

// Only the flag changes: playback, its timers and its events go on while the player is hidden.
int KVL_SetPlayerVisible(KVL_ID id, int visible)
{
    return call("KVL_SetPlayerVisible", args(id, visible),
                [&](State& s) { return setFlag(s, id, &Player::visible, visible); });
}

int KVL_IsPlayerVisible(KVL_ID id)
{
    return call("KVL_IsPlayerVisible", args(id), [&](State& s) { return getField(s, id, &Player::visible); });
}

// The mode is neither checked nor reported; it is kept as given for the getter.
int KVL_SetPlayerDisplayMode(KVL_ID id, int mode)
{
    return call("KVL_SetPlayerDisplayMode", args(id, mode),
                [&](State& s) { return setField(s, id, &Player::displayMode, mode); });
}

int KVL_GetPlayerDisplayMode(KVL_ID id)
{
    return call("KVL_GetPlayerDisplayMode", args(id), [&](State& s) { return getField(s, id, &Player::displayMode); });
}

int KVL_GetVideoTrackList(KVL_ID id, KVL_TrackInfo** list, int* count)
{
    clearList(list, count);
    const int result = call("KVL_GetVideoTrackList", args(id, Out{list}, Out{count}),
                            [&](State& s) { return trackList(s, id, &Player::videoTracks, list, count); });
    leaveTrackList(result, list, count);
    return result;
}

int KVL_GetAudioTrackList(KVL_ID id, KVL_TrackInfo** list, int* count)
{
    clearList(list, count);
    const int result = call("KVL_GetAudioTrackList", args(id, Out{list}, Out{count}),
                            [&](State& s) { return trackList(s, id, &Player::audioTracks, list, count); });
    leaveTrackList(result, list, count);
    return result;
}

int KVL_GetSubtitleTrackList(KVL_ID id, KVL_TrackInfo** list, int* count)
{
    clearList(list, count);
    const int result = call("KVL_GetSubtitleTrackList", args(id, Out{list}, Out{count}),
                            [&](State& s) { return trackList(s, id, &Player::subtitleTracks, list, count); });
    leaveTrackList(result, list, count);
    return result;
}

int KVL_GetTeletextTrackList(KVL_ID id, KVL_TrackInfo** list, int* count)
{
    clearList(list, count);
    const int result = call("KVL_GetTeletextTrackList", args(id, Out{list}, Out{count}),
                            [&](State& s) { return trackList(s, id, &Player::teletextTracks, list, count); });
    leaveTrackList(result, list, count);
    return result;
}

// Gives the latest join or leave, not a history. After a multicast stream is stopped, it holds
// that group's address with state 0.
int KVL_GetLastMulticastEvent(KVL_ID id, KVL_MulticastEvent* event)
{
    return call("KVL_GetLastMulticastEvent", args(id, Out{event}), [&](State& s) {
        return onPlayer(s, id, [&](Player& p) {
            if (!event)
                return kFailed;
            *event = p.multicast;
            return 0;
        });
    });
}

} // extern "C"
