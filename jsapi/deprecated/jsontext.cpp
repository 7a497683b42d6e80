#include "jsontext.h"

#include <algorithm>

namespace KorvelJSDeprecated {
namespace JsonText {

namespace {

bool needsEscape(ushort code)
{
    // Letters and most other characters take the first test only.
    if (code > '\\' && code < 0x2028)
        return false;
    return code == '"' || code == '\\' || code < 0x20 || code == 0x2028 || code == 0x2029;
}

} // namespace

QString escaped(const QString& text)
{
    // Most texts (track names, file names) need nothing: no copy of them then.
    const auto first = std::find_if(text.cbegin(), text.cend(),
                                    [](QChar c) { return needsEscape(c.unicode()); });
    if (first == text.cend())
        return text;
    QString out;
    out.reserve(text.size() + 8);
    out.append(text.constData(), int(first - text.cbegin()));
    for (auto it = first; it != text.cend(); ++it) {
        const QChar c = *it;
        const ushort code = c.unicode();
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (code < 0x20 || code == 0x2028 || code == 0x2029) {
            out += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

void appendEscaped(QString& out, QLatin1String text)
{
    // Latin-1 holds neither separator, so three tests say it all. Without an early
    // exit the loop is vectorised: a track name costs a few instructions, not a few
    // per character.
    unsigned char any = 0;
    for (const char c : text)
        any |= (uchar(c) < 0x20) | (c == '"') | (c == '\\');
    if (!any)
        out += text;
    else
        out += escaped(QString(text));
}

} // namespace JsonText
} // namespace KorvelJSDeprecated
