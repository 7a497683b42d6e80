#include "mediashared.h"

#include "common/other/boxpaths.h"
#include "jsapi/eventsink.h"
#include "jsapi/nativetext.h"

namespace KorvelJS {

void statcb(int value)
{
    EventSink::post(value, 1);
}
void metacb(int value)
{
    EventSink::post(value, 2);
}
void poscb(int value)
{
    EventSink::post(value, 3);
}
void audcb(int value)
{
    EventSink::post(value, 4);
}
void vidcb(int value)
{
    EventSink::post(value, 5);
}
void subcb(int value)
{
    EventSink::post(value, 6);
}
void volcb(int value)
{
    EventSink::post(value, 7);
}
void zoomcb(int value)
{
    EventSink::post(value, 8);
}
void mutecb(int value)
{
    EventSink::post(value, 9);
}
void multcb(int value)
{
    EventSink::post(value, 11);
}
void telxpidcb(int value)
{
    EventSink::post(value, 14);
}
void telxpagecb(int value)
{
    EventSink::post(value, 15);
}

namespace Media {

// Applying this twice changes nothing, since the result already contains the base. An empty path
// gives the base alone.
QString storagePath(const QString& path)
{
    const QLatin1String base = Common::BoxPaths::storageBase;
    return path.contains(base) ? path : base + path;
}

QVariantMap trackMap(const KVL_TrackInfo& track, TrackFields fields)
{
    QVariantMap map{
        {QStringLiteral("id"), track.id},
        {QStringLiteral("descr"), fieldText(track.descr)},
        {QStringLiteral("supported"), track.supported},
    };
    // Without WithEncoding the key is absent, not zero.
    if (fields == TrackFields::WithEncoding)
        map.insert(QStringLiteral("encoding"), track.encoding);
    return map;
}

TrackArray readTrackArray(TrackListFunction function, KVL_ID id)
{
    // Every answer but the invalid id's hands out the array, to read and to release.
    const auto known = [](int result) { return result != KVL_ERR_INVALID_ID; };
    return NativeBuffer::readArray<KVL_TrackInfo>(function, known, known, id);
}

TrackList readTrackList(TrackListFunction function, KVL_ID id, TrackFields fields)
{
    const TrackArray array = readTrackArray(function, id);
    TrackList list;
    list.result = array.result;
    // May exceed the number of tracks: a count of 3 with a null array gives count 3 and an empty
    // list.
    list.count = array.count;
    list.tracks.reserve(array.size());
    for (int i = 0; i < array.size(); ++i)
        list.tracks.append(trackMap(array[i], fields));
    return list;
}

QVariantMap multicastMap(const KVL_MulticastEvent& event)
{
    return {
        {QStringLiteral("ip_port"), fieldText(event.ip_port)},
        {QStringLiteral("state"), event.state != 0 ? QStringLiteral("join") : QStringLiteral("leave")},
    };
}

QVariantMap rectMap(const KVL_Rect& rect)
{
    return {
        {QStringLiteral("x"), rect.x},
        {QStringLiteral("y"), rect.y},
        {QStringLiteral("width"), rect.width},
        {QStringLiteral("height"), rect.height},
    };
}

QVariantMap invalidIdMap()
{
    // The code is text here, while StbDisplay::GetGraphicsViewport reports the number 30; a strict
    // comparison in a script tells them apart.
    return {
        {QStringLiteral("status"), QStringLiteral("FAIL")},
        {QStringLiteral("message"), QStringLiteral("Invalid Id")},
        {QStringLiteral("code"), QStringLiteral("30")},
    };
}

int createPlayer(const PlayerEvent* events, int count)
{
    const int id = KVL_CreatePlayer();
    if (id < 0)
        return id;
    for (int i = 0; i < count; ++i)
        KVL_RegisterEventHandler(id, events[i].event, events[i].handler);
    return id;
}

int playFile(int id, const QString& path, long long pos, long long duration, double fps, const QString& subt)
{
    if (NativeText::cutShort(path) || NativeText::cutShort(subt))
        return NativeText::kRefused;
    const QByteArray file = NativeText::toBytes(storagePath(path));
    const QByteArray subtitles = NativeText::toBytes(subt);
    return KVL_PlayFile(id, file.constData(), pos, duration, fps, subtitles.constData(), -1, -1, -1);
}

int playStream(int id, const QString& url)
{
    if (NativeText::cutShort(url))
        return NativeText::kRefused;
    return KVL_PlayStream(id, NativeText::toBytes(url).constData(), -1, -1, -1);
}

int playHttp(int id, const QString& url, const QString& options)
{
    if (NativeText::cutShort(url) || NativeText::cutShort(options))
        return NativeText::kRefused;
    return KVL_PlayHttp(id, NativeText::toBytes(url).constData(), NativeText::toBytes(options).constData(), -1, -1, -1);
}

int playRtsp(int id, const QString& url, long long pos, int mode)
{
    if (NativeText::cutShort(url))
        return NativeText::kRefused;
    return KVL_PlayRtsp(id, NativeText::toBytes(url).constData(), pos, mode, -1, -1, -1);
}

int playMagnet(int id, const QString& magnet, const QString& name, long long size, long long pos, long long duration,
               double fps)
{
    if (NativeText::cutShort(magnet) || NativeText::cutShort(name))
        return NativeText::kRefused;
    return KVL_PlayMagnet(id, NativeText::toBytes(magnet).constData(), NativeText::toBytes(name).constData(), size, pos,
                          duration, fps, -1, -1, -1);
}

int setPlayerViewPort(int id, int x, int y, int w, int h)
{
    const KVL_Rect rect = {x, y, w, h};
    return KVL_SetPlayerViewPort(id, &rect);
}

std::optional<KVL_Rect> playerViewPort(int id)
{
    KVL_Rect rect = {};
    if (KVL_GetPlayerViewPort(id, &rect) == KVL_ERR_INVALID_ID)
        return std::nullopt;
    return rect;
}

std::optional<KVL_MulticastEvent> lastMulticastEvent(int id)
{
    KVL_MulticastEvent event = {};
    if (KVL_GetLastMulticastEvent(id, &event) == KVL_ERR_INVALID_ID)
        return std::nullopt;
    return event;
}

} // namespace Media
} // namespace KorvelJS
