#include "jsontext.h"

#include <algorithm>

namespace KorvelJSDeprecated {
namespace JsonText {

namespace {

bool needsEscape(char16_t code)
{
    // Letters and most other characters take the first test only.
    if (code > '\\' && code < 0x2028)
        return false;
    return code == '"' || code == '\\' || code < 0x20 || code == 0x2028 || code == 0x2029;
}

// Characters the escapes add: one for a backslash before the character, five for \uXXXX.
template <typename Char>
qsizetype escapesGrowth(const Char* begin, const Char* end)
{
    qsizetype growth = 0;
    for (const Char* it = begin; it != end; ++it) {
        const char16_t code = *it;
        if (needsEscape(code))
            growth += code == '"' || code == '\\' ? 1 : 5;
    }
    return growth;
}

// The escaped form of the text after what out holds, its length reserved at once.
template <typename Char>
void appendWithEscapes(QString& out, const Char* begin, const Char* end)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const int start = out.size();
    out.resize(int(start + (end - begin) + escapesGrowth(begin, end)));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data()) + start;
    for (const Char* it = begin; it != end; ++it) {
        const char16_t code = *it;
        if (!needsEscape(code)) {
            *dst++ = code;
            continue;
        }
        *dst++ = u'\\';
        if (code == '"' || code == '\\') {
            *dst++ = code;
        } else {
            *dst++ = u'u';
            for (const int shift : {12, 8, 4, 0})
                *dst++ = char16_t(kHex[(code >> shift) & 0xf]);
        }
    }
}

} // namespace

QString escaped(const QString& text)
{
    // Most texts (track names, file names) need nothing: no copy of them then.
    const auto* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const auto* const end = begin + text.size();
    const auto* const first = std::find_if(begin, end, needsEscape);
    if (first == end)
        return text;
    QString out;
    appendWithEscapes(out, begin, end);
    return out;
}

// Both forms copy and check at once, in a loop without an early exit so that the
// compiler vectorises it: a plain text costs what appending it costs. A text that
// needs escapes is written again over its plain copy.

void appendEscaped(QString& out, QLatin1String text)
{
    const int size = text.size();
    if (size == 0)
        return;
    const int start = out.size();
    out.resize(start + size);
    char16_t* const dst = reinterpret_cast<char16_t*>(out.data()) + start;
    const auto* const src = reinterpret_cast<const uchar*>(text.data());
    // Latin-1 holds neither separator, so three tests say it all.
    uchar any = 0;
    for (int i = 0; i < size; ++i) {
        const uchar c = src[i];
        dst[i] = c;
        any |= (c < 0x20) | (c == '"') | (c == '\\');
    }
    if (any) {
        out.truncate(start);
        appendWithEscapes(out, src, src + size);
    }
}

void appendEscaped(QString& out, QStringView text)
{
    const int size = int(text.size());
    if (size == 0)
        return;
    const int start = out.size();
    out.resize(start + size);
    char16_t* const dst = reinterpret_cast<char16_t*>(out.data()) + start;
    const char16_t* const src = text.utf16();
    char16_t any = 0;
    for (int i = 0; i < size; ++i) {
        const char16_t c = src[i];
        dst[i] = c;
        any |= (c < 0x20) | (c == '"') | (c == '\\') | ((c & 0xfffe) == 0x2028);
    }
    if (any) {
        out.truncate(start);
        appendWithEscapes(out, src, src + size);
    }
}

} // namespace JsonText
} // namespace KorvelJSDeprecated
