// The JSON text the legacy objects build, over any text that can reach it: a file
// name in a listing, a track description and a multicast address from the library,
// and the escaping itself with any UTF-8 or 8-bit text.
//
// Input: the text. Property: what is built parses as JSON back to that text; the
// listing's kept trailing comma ",\n]" is taken out first, as the only departure.

#include "fuzzsupport.h"
#include "jsonread.h"

#include "jsapi/deprecated/jsontext.h"
#include "jsapi/deprecated/stb_display.h"
#include "jsapi/deprecated/stb_media.h"
#include "jsapi/stbapi.h"
#include "platform/stbapi/stbapi_control.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cstring>

namespace {

KorvelJSDeprecated::stb_media* g_media = nullptr;
KorvelJSDeprecated::stb_display* g_display = nullptr;
int g_player = -1;
const QString kListingBoxDir = QStringLiteral("/mnt/stb/fuzz");

QVariant parsed(const QString& text, const char* what)
{
    const std::optional<QVariant> value = JsonRead::parse(text);
    FuzzSupport::check(value.has_value(), what, text);
    return *value;
}

// "[\n" entries "]", every entry ending with ",\n": the kept comma is taken out.
QVariantList listing(QString text, const char* what)
{
    FuzzSupport::check(text.startsWith(QLatin1String("[\n")) && text.endsWith(QLatin1Char(']')), what, text);
    if (text != QLatin1String("[\n]")) {
        FuzzSupport::check(text.endsWith(QLatin1String(",\n]")), what, text);
        text.remove(text.size() - 3, 1);
    }
    const QVariant value = parsed(text, what);
    FuzzSupport::check(value.type() == QVariant::List, what, text);
    return value.toList();
}

void escapedTextRoundTrips(const QString& original)
{
    const QString escaped = KorvelJSDeprecated::JsonText::escaped(original);
    const QVariantList entries = listing(QStringLiteral("[\n\"%1\",\n]").arg(escaped), "an escaped text parses");
    FuzzSupport::check(entries.size() == 1 && entries.at(0).toString() == original, "an escaped text reads back whole",
                       escaped);
    // No line or paragraph separator stays raw: older engines end a string literal there.
    FuzzSupport::check(!escaped.contains(QChar(0x2028)) && !escaped.contains(QChar(0x2029)), "separators are escaped",
                       escaped);
}

// A file of that name in an otherwise empty directory, listed through stb_display.
void fileNameRoundTrips(const QByteArray& name)
{
    if (name.isEmpty() || name.size() > 255 || name.contains('/') || name.contains('\0') || name.startsWith('.'))
        return;
    const QString dir = Common::BoxSystem::hostPath(kListingBoxDir);
    const QString path = dir + QLatin1Char('/') + QFile::decodeName(name);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return; // a name the file system refuses
    }
    // Through the same seam the listing reads names with.
    const QStringList onDisk = QDir(dir).entryList(QDir::Files);
    const QVariantList entries = listing(g_display->ListFiles(QStringLiteral("/fuzz")), "a listing parses");
    QFile::remove(path);
    // The name as its bytes, one 8-bit character each, which portals decode as UTF-8.
    FuzzSupport::check(onDisk.size() == 1 && entries.size() == 1
                           && entries.at(0).toString() == QString::fromLatin1(QFile::encodeName(onDisk.first())),
                       "a listed file name reads back as its bytes", onDisk.join(QLatin1Char('|')));
}

// A description that fills its field without a NUL, as a library may hand it out.
void trackRoundTrips(const QByteArray& text)
{
    KVL_TrackInfo track = {};
    track.id = 256;
    track.supported = 1;
    track.encoding = 3;
    std::memcpy(track.descr, text.constData(), std::min<size_t>(size_t(text.size()), sizeof track.descr));
    const QString descr = QString::fromLatin1(track.descr, int(strnlen(track.descr, sizeof track.descr)));
    kvlemu::setPlayerTracks(g_player, kvlemu::TrackKind::Audio, {track});
    kvlemu::setPlayerTracks(g_player, kvlemu::TrackKind::Subtitle, {track, track});

    const QVariantList audio = listing(g_media->GetAudioTrackList(g_player), "an audio track list parses");
    FuzzSupport::check(audio.size() == 1, "one audio track");
    const QVariantMap entry = audio.at(0).toMap();
    FuzzSupport::check(entry.value(QStringLiteral("descr")).toString() == descr
                           && entry.value(QStringLiteral("id")).toString() == QLatin1String("256")
                           && entry.value(QStringLiteral("supported")).toString() == QLatin1String("1")
                           && entry.size() == 3,
                       "an audio track reads back whole", descr);
    const QVariantList subtitles = listing(g_media->GetSubtitleTrackList(g_player), "a subtitle track list parses");
    FuzzSupport::check(subtitles.size() == 2, "two subtitle tracks");
    for (const QVariant& value : subtitles) {
        const QVariantMap subtitle = value.toMap();
        FuzzSupport::check(subtitle.value(QStringLiteral("descr")).toString() == descr
                               && subtitle.value(QStringLiteral("encoding")).toString() == QLatin1String("3")
                               && subtitle.size() == 4,
                           "a subtitle track reads back whole", descr);
    }

    const QByteArray address = text.left(31);
    kvlemu::setPlayerMulticast(g_player, address.constData(), 1);
    const QString expected = QString::fromLatin1(address.constData(), int(qstrnlen(address.constData(), 31)));
    const QVariantMap multicast = parsed(g_media->GetLastMulticastEvent(g_player), "a multicast record parses").toMap();
    FuzzSupport::check(multicast.value(QStringLiteral("ip_port")).toString() == expected
                           && multicast.value(QStringLiteral("state")).toString() == QLatin1String("join"),
                       "a multicast address reads back whole", expected);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication(FuzzSupport::App::Core);
    FuzzSupport::silenceDiagnostics();
    FuzzSupport::boxRoot();
    QDir().mkpath(Common::BoxSystem::hostPath(kListingBoxDir));
    QDir().mkpath(Common::BoxSystem::hostPath(QStringLiteral("/tmp")));
    kvlemu::reset();
    g_media = new KorvelJSDeprecated::stb_media;
    g_display = new KorvelJSDeprecated::stb_display;
    g_player = g_media->CreatePlayer();
    if (g_player < 0)
        FuzzSupport::fail("the emulated box gives a player");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    escapedTextRoundTrips(QString::fromUtf8(bytes));
    escapedTextRoundTrips(QString::fromLatin1(bytes));
    // Any UTF-16, lone surrogates aside (no text the objects get can hold one).
    QString utf16(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    for (int i = 0; i < utf16.size(); ++i) {
        const QChar c = utf16.at(i);
        if (c.isHighSurrogate() && i + 1 < utf16.size() && utf16.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            utf16[i] = QChar(0xfffd);
    }
    escapedTextRoundTrips(utf16);
    fileNameRoundTrips(bytes);
    trackRoundTrips(bytes);
    // The journal of the emulated box would grow with every run.
    kvlemu::clearJournal();
    return 0;
}
