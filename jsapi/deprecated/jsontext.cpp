#include "jsontext.h"

#include <algorithm>
#include <cstring>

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

// Latin-1 holds neither separator, so a byte below 0x20, a quotation mark and a
// backslash are all. Eight bytes at a time: a track name costs a few words, not a test
// per character. A byte below k sets its top bit in (x - k * ones) & ~x, and a borrow
// only ever flags a byte after one that is flagged already.
bool latin1NeedsEscape(const char* c, const char* end)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 tops = 0x8080808080808080ULL;
    for (; end - c >= 8; c += 8) {
        quint64 x;
        std::memcpy(&x, c, sizeof x);
        const quint64 quote = x ^ (ones * '"');
        const quint64 backslash = x ^ (ones * '\\');
        if ((((x - ones * 0x20) & ~x) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash)) & tops)
            return true;
    }
    for (; c != end; ++c) {
        if (uchar(*c) < 0x20 || *c == '"' || *c == '\\')
            return true;
    }
    return false;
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
    if (!latin1NeedsEscape(text.data(), text.data() + text.size()))
        out += text;
    else
        out += escaped(QString(text));
}

} // namespace JsonText
} // namespace KorvelJSDeprecated
