// stb_display: storage listings, as JSON text.

#include "stb_display.h"

#include "common/other/jsapitracer.h"
#include "jsapi/displayshared.h"
#include "jsapi/nativetext.h"
#include "jsontext.h"

namespace KorvelJSDeprecated {

namespace Display = KorvelJS::Display;

namespace {

// No separator after the storage base; a path that leaves it, a missing and an
// unreadable directory all give the empty listing. Every entry ends with ",\n", the
// last one too: older portals read it that way. Each name is given as its bytes, one
// 8-bit character each ("café" as "cafÃ©"), which those portals undo with
// decodeURIComponent(escape(name)); a name that is not UTF-8 stays its bytes.
QString listingText(const QString& dir, Display::EntryKind kind)
{
    const auto names = Display::listStorage(Display::storageBase + dir, kind);
    QList<QByteArray> list;
    for (const QString& name : names.value_or(QStringList()))
        list << KorvelJS::NativeText::toBytes(name);
    // Appended in place: a template filled per entry costs more than the entry itself.
    QString text = QStringLiteral("[\n");
    qsizetype length = 3;
    for (const QByteArray& name : list)
        length += name.size() + 4;
    text.reserve(int(length));
    for (const QByteArray& name : list) {
        text += QLatin1Char('"');
        JsonText::appendEscaped(text, QLatin1String(name));
        text += QLatin1String("\",\n");
    }
    text += QLatin1Char(']');
    return text;
}

} // namespace

QString stb_display::ListFiles(QString dir)
{
    JsApiTracer::call(kObject, __func__, dir);
    return listingText(dir, Display::EntryKind::Files);
}

QString stb_display::ListDirs(QString dir)
{
    JsApiTracer::call(kObject, __func__, dir);
    return listingText(dir, Display::EntryKind::Dirs);
}

} // namespace KorvelJSDeprecated
