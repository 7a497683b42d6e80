#include "mediashared.h"

#include "common/other/boxpaths.h"
#include "jsapi/eventsink.h"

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
    return {
        {QStringLiteral("status"), QStringLiteral("FAIL")},
        {QStringLiteral("message"), QStringLiteral("Invalid Id")},
        {QStringLiteral("code"), QStringLiteral("30")},
    };
}

} // namespace Media
} // namespace KorvelJS
