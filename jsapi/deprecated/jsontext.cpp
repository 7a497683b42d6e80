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
    const char* const end = text.data() + text.size();
    const char* c = text.data();
    while (c != end && !needsEscape(uchar(*c)))
        ++c;
    if (c == end)
        out += text;
    else
        out += escaped(QString(text));
}

} // namespace JsonText
} // namespace KorvelJSDeprecated
