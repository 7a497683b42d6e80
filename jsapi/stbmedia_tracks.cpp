// StbMedia: track lists and status records, as variant lists and maps.

#include "stbmedia.h"

#include "common/other/jsapitracer.h"
#include "mediashared.h"
#include <stbapi.h>

#include <QDebug>

namespace KorvelJS {

using Media::TrackFields;

namespace {

// Answers queries by id about tracks, the last multicast event and the viewport with variant lists
// and maps. The track getters pass a KVL function and a field choice to Media::readTrackList(),
// which hands back a result code, a count and the converted tracks. Wherever the library is
// called, a result of KVL_ERR_INVALID_ID is logged and answered with the map of
// Media::invalidIdMap(). GetEventDescription() makes no library call and reports two stored
// members.
QVariant invalidId()
{
    qWarning() << "Invalid Id";
    return Media::invalidIdMap();
}

QVariant trackList(Media::TrackListFunction function, int id, TrackFields fields)
{
    const Media::TrackList list = Media::readTrackList(function, id, fields);
    // This is the one result singled out; after another error the caller gets list.tracks as the
    // reader left it.
    if (list.result == KVL_ERR_INVALID_ID)
        return invalidId();
    return list.tracks;
}

} // namespace

QVariant StbMedia::GetVideoTrackList(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    return trackList(KVL_GetVideoTrackList, id, TrackFields::Common);
}

QVariant StbMedia::GetAudioTrackList(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    return trackList(KVL_GetAudioTrackList, id, TrackFields::Common);
}

QVariant StbMedia::GetSubtitleTrackList(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    return trackList(KVL_GetSubtitleTrackList, id, TrackFields::WithEncoding);
}

QVariant StbMedia::GetTeletextTrackList(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    const Media::TrackList list = Media::readTrackList(KVL_GetTeletextTrackList, id, TrackFields::Common);
    if (list.result == KVL_ERR_INVALID_ID)
        return invalidId();
    qDebug() << "Teletext number: " << list.count << list.tracks.size();
    return list.tracks;
}

QVariant StbMedia::GetLastMulticastEvent(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    const std::optional<KVL_MulticastEvent> event = Media::lastMulticastEvent(id);
    return event ? QVariant(Media::multicastMap(*event)) : invalidId();
}

QVariant StbMedia::GetPlayerViewPort(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    const std::optional<KVL_Rect> rect = Media::playerViewPort(id);
    return rect ? QVariant(Media::rectMap(*rect)) : invalidId();
}

QVariant StbMedia::GetEventDescription()
{
    JsApiTracer::call(kObject, __func__);
    return QVariantMap{{QStringLiteral("id"), lastEventId_}, {QStringLiteral("type"), lastEventType_}};
}

} // namespace KorvelJS
