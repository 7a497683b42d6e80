#ifndef MEDIASHARED_H
#define MEDIASHARED_H

// Helpers that StbMedia and the legacy stb_media share: the native player event
// handlers, the storage path rule and the reading of the library's track lists and
// records.

#include "jsapi/nativebuffer.h"
#include <stbapi.h>

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace KorvelJS {

// Native player event handlers. They run on a thread of the library and only post
// (value, code) to the EventNotifier; the code is the native event number.
void statcb(int value); // 1 player state
void metacb(int value); // 2 metadata
void poscb(int value); // 3 position
void audcb(int value); // 4 audio
void vidcb(int value); // 5 video
void subcb(int value); // 6 subtitles
void volcb(int value); // 7 volume
void zoomcb(int value); // 8 zoom
void mutecb(int value); // 9 mute
void multcb(int value); // 11 multicast join or leave
void telxpidcb(int value); // 14 teletext pid
void telxpagecb(int value); // 15 teletext page

namespace Media {

// The path KVL_PlayFile gets: the storage base put in front of a path that does not
// name it anywhere, without a separator.
QString storagePath(const QString& path);

using NativeBuffer::fieldText;

using TrackListFunction = int (*)(KVL_ID, KVL_TrackInfo**, int*);

enum class TrackFields { Common, WithEncoding };

// A track list as the library handed it out; KVL_ERR_INVALID_ID leaves it empty.
using TrackArray = NativeBuffer::Array<KVL_TrackInfo>;

TrackArray readTrackArray(TrackListFunction function, KVL_ID id);

struct TrackList
{
    int result = 0; // the library's; KVL_ERR_INVALID_ID leaves tracks empty
    int count = 0; // as the library reported it
    QVariantList tracks;
};

// Asks the library for a track list and reads it into maps with "id", "descr",
// "supported" (and "encoding"), in the library's order; releases the array.
TrackList readTrackList(TrackListFunction function, KVL_ID id, TrackFields fields);
QVariantMap trackMap(const KVL_TrackInfo& track, TrackFields fields);

// {"ip_port": text, "state": "join" or "leave"}
QVariantMap multicastMap(const KVL_MulticastEvent& event);
// {"x", "y", "width", "height"}
QVariantMap rectMap(const KVL_Rect& rect);

// {"status": "FAIL", "message": "Invalid Id", "code": "30"}, all three texts.
QVariantMap invalidIdMap();

// What both media objects do below their trace line and above the library.

struct PlayerEvent
{
    int event;
    KVL_EventCallback handler;
};

// A new player with the handlers registered, or the library's negative answer.
int createPlayer(const PlayerEvent* events, int count);
template <int N>
int createPlayer(const PlayerEvent (&events)[N])
{
    return createPlayer(events, N);
}

// A text holding a NUL is refused (NativeText::kRefused) before the library sees it;
// the last three arguments of the library's play functions are always -1.
int playFile(int id, const QString& path, long long pos, long long duration, double fps, const QString& subt);
int playStream(int id, const QString& url);
int playHttp(int id, const QString& url, const QString& options);
int playRtsp(int id, const QString& url, long long pos, int mode);
int playMagnet(int id, const QString& magnet, const QString& name, long long size, long long pos, long long duration,
               double fps);

int setPlayerViewPort(int id, int x, int y, int w, int h);
// No value for an invalid id; other answers leave what the library wrote.
std::optional<KVL_Rect> playerViewPort(int id);
std::optional<KVL_MulticastEvent> lastMulticastEvent(int id);

} // namespace Media
} // namespace KorvelJS

#endif
