// stb_media: track lists and status records, as JSON text.

#include "stb_media.h"

#include "common/other/jsapitracer.h"
#include "jsapi/mediashared.h"
#include "jsapi/nativebuffer.h"
#include "jsontext.h"
#include "jsontextwriter.h"
#include <stbapi.h>

#include <QVariantMap>

namespace KorvelJSDeprecated {

using KorvelJS::Media::TrackFields;

namespace {

// The track lists' answer has no blanks; the records' has one on each side of the colon.
const QString kListInvalidId = QStringLiteral("{\"errordescr\":\"Invalid Id\"}");
const QString kRecordInvalidId = QStringLiteral("{\"errordescr\" : \"Invalid Id\"}");

// Every entry ends with ",\n", the last one too: older portals read it that way.
// Written straight from the library's records: a call builds no maps on the way.
QString trackListText(KorvelJS::Media::TrackListFunction function, int id, TrackFields fields)
{
    const KorvelJS::Media::TrackArray tracks = KorvelJS::Media::readTrackArray(function, id);
    // Only an invalid id has a text of its own. In every other case the list is written from the
    // records there are, and with none of them it is "[\n]".
    if (tracks.result == KVL_ERR_INVALID_ID)
        return kListInvalidId;

    // 3 is the opening "[\n" plus the closing bracket; 96 is an estimate for an entry, so two
    // tracks reserve 195. The fixed text of an entry takes 37 characters, or 51 with the encoding,
    // which leaves at least 45 for the numbers and the description. A longer entry only costs a
    // regrowth.
    JsonText::Writer text(3 + 96 * tracks.size());
    text.append(QLatin1String("[\n"));
    for (int i = 0; i < tracks.size(); ++i) {
        const KVL_TrackInfo& track = tracks[i];
        text.append(QLatin1String("{\"id\":\""));
        text.appendNumber(track.id);
        text.append(QLatin1String("\",\"descr\":\""));
        // The one field that is free text: a quote or backslash in it would break the JSON.
        // Numbers need no escaping.
        text.appendEscaped(KorvelJS::NativeBuffer::fieldLatin1(track.descr));
        text.append(QLatin1String("\",\"supported\":\""));
        text.appendNumber(track.supported);
        // Only the subtitle list asks for this field; video and audio entries end after
        // "supported".
        if (fields == TrackFields::WithEncoding) {
            text.append(QLatin1String("\",\"encoding\":\""));
            text.appendNumber(track.encoding);
        }
        // Closes the value left open by the last number: track 5 named Eng, supported 1, reads
        // {"id":"5","descr":"Eng","supported":"1"}, and a line end.
        text.append(QLatin1String("\"},\n"));
    }
    text.append(QLatin1String("]"));
    return text.take();
}

} // namespace

QString stb_media::GetVideoTrackList(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    return trackListText(KVL_GetVideoTrackList, id, TrackFields::Common);
}

QString stb_media::GetAudioTrackList(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    return trackListText(KVL_GetAudioTrackList, id, TrackFields::Common);
}

QString stb_media::GetSubtitleTrackList(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    return trackListText(KVL_GetSubtitleTrackList, id, TrackFields::WithEncoding);
}

QString stb_media::GetPlayerViewPort(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    const std::optional<KVL_Rect> rect = KorvelJS::Media::playerViewPort(id);
    return rect ? JsonText::rect(*rect) : kRecordInvalidId;
}

QString stb_media::GetLastMulticastEvent(int id)
{
    JsApiTracer::call(kObject, __func__, id);
    const std::optional<KVL_MulticastEvent> event = KorvelJS::Media::lastMulticastEvent(id);
    if (!event)
        return kRecordInvalidId;
    const QVariantMap record = KorvelJS::Media::multicastMap(*event);
    return QStringLiteral("{\"ip_port\":\"%1\",\"state\":\"%2\"}")
        .arg(JsonText::escaped(record.value(QStringLiteral("ip_port")).toString()),
             record.value(QStringLiteral("state")).toString());
}

QString stb_media::getEventDescription()
{
    JsApiTracer::call(kObject, __func__);
    return QStringLiteral("{\"id\":\"%1\",\"type\":\"%2\"}")
        .arg(QString::number(lastEventId_), QString::number(lastEventType_));
}

} // namespace KorvelJSDeprecated
