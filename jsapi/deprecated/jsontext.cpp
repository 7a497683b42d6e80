#include "jsontext.h"

#include <algorithm>
#include <cstring>

namespace KorvelJSDeprecated {
namespace JsonText {

namespace {

// Without branches, so that a loop over a text that only asks whether any character
// needs an escape is vectorised.
bool needsEscape(char16_t code)
{
    return (code < 0x20) | (code == '"') | (code == '\\') | ((code & 0xfffe) == 0x2028);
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

namespace {

// Copies a block of Block characters and marks in marks what needs an escape. Blocks
// of a fixed size through local copies: the compiler turns each into a few vector
// instructions with no loop, and the marks are looked at once per text.
template <int Block>
void copyLatin1Block(char16_t* dst, const uchar* src, uchar (&marks)[16])
{
    static_assert(Block <= 16, "marks hold 16");
    uchar in[Block];
    std::memcpy(in, src, Block);
    char16_t out[Block];
    for (int k = 0; k < Block; ++k) {
        out[k] = in[k];
        // Latin-1 holds neither separator, so three tests say it all.
        marks[k] |= uchar((in[k] < 0x20) | (in[k] == '"') | (in[k] == '\\'));
    }
    std::memcpy(dst, out, sizeof out);
}

} // namespace

// The forms below copy and check at once: a plain text costs about what appending it
// costs. A text that needs escapes is written again over its plain copy.

bool copyLatin1(char16_t* dst, const char* text, int size)
{
    const auto* const src = reinterpret_cast<const uchar*>(text);
    uchar marks[16] = {};
    // The last block overlaps the one before it rather than leaving a tail.
    if (size >= 16) {
        for (int i = 0; i < size - 16; i += 16)
            copyLatin1Block<16>(dst + i, src + i, marks);
        copyLatin1Block<16>(dst + size - 16, src + size - 16, marks);
    } else if (size >= 8) {
        copyLatin1Block<8>(dst, src, marks);
        copyLatin1Block<8>(dst + size - 8, src + size - 8, marks);
    } else {
        for (int i = 0; i < size; ++i) {
            dst[i] = src[i];
            marks[0] |= uchar((src[i] < 0x20) | (src[i] == '"') | (src[i] == '\\'));
        }
    }
    quint64 halves[2];
    std::memcpy(halves, marks, sizeof marks);
    return halves[0] | halves[1];
}

void appendEscaped(QString& out, QLatin1String text)
{
    const int size = text.size();
    if (size == 0)
        return;
    const int start = out.size();
    out.resize(start + size);
    if (copyLatin1(reinterpret_cast<char16_t*>(out.data()) + start, text.data(), size)) {
        out.truncate(start);
        const auto* const src = reinterpret_cast<const uchar*>(text.data());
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
    bool any = false;
    for (int i = 0; i < size; ++i) {
        dst[i] = src[i];
        any |= needsEscape(src[i]);
    }
    if (any) {
        out.truncate(start);
        appendWithEscapes(out, src, src + size);
    }
}

QString rect(const KVL_Rect& rect)
{
    return QStringLiteral("{\"x\":\"%1\",\"y\":\"%2\",\"width\":\"%3\",\"height\":\"%4\"}")
        .arg(QString::number(rect.x), QString::number(rect.y), QString::number(rect.width),
             QString::number(rect.height));
}

} // namespace JsonText
} // namespace KorvelJSDeprecated
