// stb_display: storage listings, as JSON text.

#include "stb_display.h"

#include "common/other/jsapitracer.h"
#include "jsapi/displayshared.h"
#include "jsontext.h"

namespace KorvelJSDeprecated {

namespace DisplayTools = KorvelJS::DisplayTools;

namespace {

// No separator after the storage base; a path that leaves it, a missing and an
// unreadable directory all give the empty listing. Every entry ends with ",\n", the
// last one too: older portals read it that way.
QString listingText(const QString& dir, DisplayTools::EntryKind kind)
{
    const auto names = DisplayTools::listStorage(DisplayTools::storageBase + dir, kind);
    QString text = QStringLiteral("[\n");
    for (const QString& name : names.value_or(QStringList()))
        text += QStringLiteral("\"%1\",\n").arg(JsonText::escaped(name));
    text += QLatin1Char(']');
    return text;
}

} // namespace

QString stb_display::ListFiles(QString dir)
{
    JsApiTracer::TRACE("stb_display.ListFiles(%1)", dir);
    return listingText(dir, DisplayTools::EntryKind::Files);
}

QString stb_display::ListDirs(QString dir)
{
    JsApiTracer::TRACE("stb_display.ListDirs(%1)", dir);
    return listingText(dir, DisplayTools::EntryKind::Dirs);
}

} // namespace KorvelJSDeprecated
