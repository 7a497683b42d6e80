/*
 * Turns records held in memory into the values a page's script receives: plain integers, Qt maps
 * and lists for a rectangle or a vector of records, and JSON text for the legacy track list.
 * Character fields are cut at their NUL or at the end of their array. The id arguments are
 * ignored, so an object answers for one player whatever id is passed, and results are built anew
 * at each call.
 */
#include "bareobjects.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cstring>

namespace {

template <size_t N>
QString text(const char (&field)[N])
{
    // A field that fills its array has no terminating NUL; strnlen stops at N, so the read stays
    // inside it.
    return QString::fromLatin1(field, int(strnlen(field, N)));
}

void appendNumber(QString& text, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters. to_chars writes no NUL, so the length
    // comes from its end pointer.
    char digits[12];
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text += QLatin1String(digits, int(end - digits));
}

} // namespace

int BareMedia::GetVolume(int)
{
    return volume;
}

int BareMedia::PlayStream(int, QString)
{
    return 0;
}

QVariant BareMedia::GetPlayerViewPort(int)
{
    return QVariantMap{{QStringLiteral("x"), viewport.x},
                       {QStringLiteral("y"), viewport.y},
                       {QStringLiteral("width"), viewport.width},
                       {QStringLiteral("height"), viewport.height}};
}

QVariant BareMedia::GetAudioTrackList(int)
{
    QVariantList list;
    list.reserve(int(audioTracks.size()));
    for (const KVL_TrackInfo& track : audioTracks) {
        list.append(QVariantMap{{QStringLiteral("id"), track.id},
                                {QStringLiteral("descr"), text(track.descr)},
                                {QStringLiteral("supported"), track.supported}});
    }
    return list;
}

QVariant BarePVR::GetRecordsList()
{
    QVariantList list;
    list.reserve(int(records.size()));
    for (const KVL_RecordInfo& record : records) {
        list.append(QVariantMap{{QStringLiteral("addr"), text(record.addr)},
                                {QStringLiteral("duration"), record.duration},
                                {QStringLiteral("file"), text(record.file)},
                                {QStringLiteral("id"), record.id},
                                {QStringLiteral("start"), QDateTime::fromSecsSinceEpoch(record.start)},
                                {QStringLiteral("state"), record.state}});
    }
    return list;
}

QString BareDisplay::APIVersion() const
{
    return QStringLiteral("v1.2");
}

QString BareLegacyMedia::GetAudioTrackList(int)
{
    // The descriptions hold nothing that JSON needs escaped.
    QString text = QStringLiteral("[\n");
    // One allocation up front, 2 for the opening and 96 a track: 3 tracks reserve 290 characters.
    // Longer text still fits, as QString grows.
    text.reserve(2 + 96 * int(audioTracks.size()));
    for (const KVL_TrackInfo& track : audioTracks) {
        text += QLatin1String("{\"id\":\"");
        appendNumber(text, track.id);
        text += QLatin1String("\",\"descr\":\"");
        text += QLatin1String(track.descr, int(strnlen(track.descr, sizeof track.descr)));
        text += QLatin1String("\",\"supported\":\"");
        appendNumber(text, track.supported);
        text += QLatin1String("\"},\n");
    }
    text += QLatin1Char(']');
    return text;
}
