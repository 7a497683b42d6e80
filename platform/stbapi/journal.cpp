/*
 * Spells values as text, with one overload of field for each kind of argument, so the argument's
 * type picks the spelling. Numbers, strings, structs and integer arrays come out as JSON, while
 * callbacks and output pointers become the bare marks fn and &. The overloads for structs and
 * arrays are put together from those for numbers, and strings go through jsonText.
 */
#include "journal.h"

#include <charconv>
#include <cstdio>

namespace kvlemu::detail {

std::string jsonText(const char* text)
{
    // A null pointer gives null without quotes, which keeps it apart from an empty string, written
    // as "".
    if (!text)
        return "null";
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, fall below 0x20 and
        // be escaped as a control character.
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c); // UTF-8 bytes pass as they are
            }
        }
    }
    out += '"';
    return out;
}

std::string shortestDouble(double value)
{
    char buffer[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double, so
    // 0.1 stays 0.1. It adds no NUL, hence the string is cut at result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string field(int value)
{
    return std::to_string(value);
}

std::string field(unsigned int value)
{
    return std::to_string(value);
}

std::string field(int64_t value)
{
    return std::to_string(value);
}

std::string field(double value)
{
    return shortestDouble(value);
}

std::string field(const char* text)
{
    return jsonText(text);
}

std::string field(const KVL_Rect* rect)
{
    if (!rect)
        return "null";
    return "{\"x\":" + field(rect->x) + ",\"y\":" + field(rect->y) + ",\"width\":" + field(rect->width)
        + ",\"height\":" + field(rect->height) + "}";
}

std::string field(const KVL_Resolution* resolution)
{
    if (!resolution)
        return "null";
    return "{\"width\":" + field(resolution->width) + ",\"height\":" + field(resolution->height) + "}";
}

std::string field(KVL_ChromaKey color)
{
    // The casts select the int overload, so each component prints as a number.
    return "{\"r\":" + field(int(color.r)) + ",\"g\":" + field(int(color.g)) + ",\"b\":" + field(int(color.b))
        + ",\"a\":" + field(int(color.a)) + "}";
}

std::string field(KVL_EventCallback callback)
{
    return callback ? "fn" : "null";
}

std::string field(Out out)
{
    // Tells only whether a pointer was given; what it points to is not read.
    return out.pointer ? "&" : "null";
}

std::string field(IntArray array)
{
    // Tested before the loop, so a null array with a positive count is never read. A count of zero
    // or less gives [].
    if (!array.values)
        return "null";
    std::string text = "[";
    for (int i = 0; i < array.count; ++i) {
        if (i > 0)
            text += ',';
        text += field(array.values[i]);
    }
    return text + "]";
}

} // namespace kvlemu::detail
