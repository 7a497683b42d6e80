/*
 * Scans JSON text in one pass, without building a document, and reports the path of the first key
 * that is repeated within one object. A stack holds one entry per object or array still open, and
 * each entry keeps the path that leads to it. Strings are decoded before they are compared, so two
 * spellings of one key count as the same. The scan checks no grammar: a character it has no use
 * for is stepped over.
 */
#include "repeatedkeys.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <set>
#include <vector>

namespace kvlemu::detail {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// QString holds UTF-16, so a code point past 0xffff becomes two units: 0x1f600 is stored as
// 0xd83d, 0xde00.
void appendCodePoint(QString* out, uint code)
{
    if (code > 0xffff) {
        out->append(QChar(QChar::highSurrogate(code)));
        out->append(QChar(QChar::lowSurrogate(code)));
    } else {
        out->append(QChar(ushort(code)));
    }
}

// One UTF-8 sequence as Qt decodes it (no overlong forms, surrogates or code points
// past U+10FFFF). A byte Qt refuses makes the text invalid anyway; it stands for a
// code unit no valid key holds, so the scan goes on.
uint utf8Char(const QByteArray& text, int* at)
{
    const uchar lead = uchar(text[*at]);
    ++*at;
    if (lead < 0x80)
        return lead;
    int extra = 0;
    uint code = 0;
    uint least = 0;
    if (lead >= 0xc0 && lead < 0xe0) {
        extra = 1, code = lead & 0x1f, least = 0x80;
    } else if (lead >= 0xe0 && lead < 0xf0) {
        extra = 2, code = lead & 0x0f, least = 0x800;
    } else if (lead >= 0xf0 && lead < 0xf8) {
        extra = 3, code = lead & 0x07, least = 0x10000;
    } else {
        return 0xdc00u | lead;
    }
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks the sequence is not consumed: after a lone 0xc3, a quote still
        // closes the string.
        if (*at >= text.size() || (uchar(text[*at]) & 0xc0) != 0x80)
            return 0xdc00u | lead;
        code = (code << 6) | (uchar(text[*at]) & 0x3f);
        ++*at;
    }
    // An overlong form falls below the least value for its length: 0xc0 0xaf gives 0x2f, under
    // 0x80.
    if (code < least || (code >= 0xd800 && code < 0xe000) || code > 0x10ffff)
        return 0xdc00u | lead;
    return code;
}

// The string whose opening quote is at *at; *at ends past its closing quote.
QString string(const QByteArray& text, int* at)
{
    QString out;
    ++*at;
    while (*at < text.size() && text[*at] != '"') {
        if (text[*at] != '\\') {
            appendCodePoint(&out, utf8Char(text, at));
            continue;
        }
        ++*at;
        if (*at >= text.size())
            break;
        const char escaped = text[(*at)++];
        switch (escaped) {
        case 'b':
            out.append(QChar(0x8));
            break;
        case 'f':
            out.append(QChar(0xc));
            break;
        case 'n':
            out.append(QChar(0xa));
            break;
        case 'r':
            out.append(QChar(0xd));
            break;
        case 't':
            out.append(QChar(0x9));
            break;
        case 'u': {
            uint code = 0;
            // Stops early at a non-hex character, which is then read as ordinary text. Each escape
            // adds one UTF-16 unit, so an escaped surrogate pair equals the same character written
            // raw.
            for (int i = 0; i < 4 && *at < text.size() && hexDigit(text[*at]) >= 0; ++i, ++*at)
                code = (code << 4) | uint(hexDigit(text[*at]));
            out.append(QChar(ushort(code)));
            break;
        }
        default: // '"', '\\', '/' and whatever else: the byte itself, as Qt takes it
            out.append(QChar(ushort(uchar(escaped))));
            break;
        }
    }
    // In text that ends inside the string this moves past the end, so callers must test the
    // position with < and not with equality.
    ++*at; // the closing quote
    return out;
}

std::string printable(const QString& key)
{
    std::string out;
    for (const char c : key.toUtf8().toStdString()) {
        // Without the cast, bytes of 0x80 and up would be negative where char is signed, and would
        // be escaped as control characters.
        if (uchar(c) < 0x20 || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", uchar(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

struct Open
{
    bool object = false;
    std::string path; // of this object or array
    std::set<QString> keys; // an object's so far
    int index = 0; // an array's element being read
    std::string member; // an object's key being read
};

// The path of the value or key now being read in the innermost level; the outermost level has an
// empty path, hence no leading dot.
std::string childPath(const std::vector<Open>& open)
{
    if (open.empty())
        return {};
    const Open& parent = open.back();
    if (!parent.object)
        return parent.path + "[" + std::to_string(parent.index) + "]";
    return parent.path.empty() ? parent.member : parent.path + "." + parent.member;
}

} // namespace

std::optional<std::string> repeatedKey(const QByteArray& json)
{
    std::vector<Open> open;
    int at = 0;
    while (at < json.size()) {
        const char c = json[at];
        if (c == '{' || c == '[') {
            Open next;
            next.object = c == '{';
            // Taken before the push, while the parent is still on top of the stack.
            next.path = childPath(open);
            open.push_back(std::move(next));
            ++at;
        } else if ((c == '}' || c == ']') && !open.empty()) {
            open.pop_back();
            ++at;
        } else if (c == ',' && !open.empty() && !open.back().object) {
            // After two commas in the array under "events" the index is 2, so a key there reads
            // "events[2].id".
            ++open.back().index;
            ++at;
        } else if (c == '"') {
            const QString text = string(json, &at);
            int next = at;
            while (next < json.size() && isBlank(json[next]))
                ++next;
            // Only a string followed by a colon is a key; string values fall through. The look
            // ahead leaves the position alone.
            if (next < json.size() && json[next] == ':' && !open.empty() && open.back().object) {
                Open& object = open.back();
                object.member = printable(text);
                // The set holds decoded text, not the printable form. The member is already set,
                // so the path returned ends in the repeated key.
                if (!object.keys.insert(text).second)
                    return childPath(open);
            }
        } else {
            ++at;
        }
    }
    return std::nullopt;
}

} // namespace kvlemu::detail
