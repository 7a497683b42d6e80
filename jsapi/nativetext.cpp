#include "nativetext.h"

namespace KorvelJS::NativeText {

namespace {

// Length of the well-formed UTF-8 sequence at data[i], or 0.
int sequenceLength(const QByteArray& data, int i)
{
    const auto lead = uchar(data[i]);
    int length = 0;
    uint code = 0;
    uint least = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, code = lead & 0x1f, least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, code = lead & 0x0f, least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > data.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const auto next = uchar(data[i + k]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

constexpr char16_t kStrayFirst = 0xdc80;
constexpr char16_t kStrayLast = 0xdcff;

bool isStray(const QString& text, int i)
{
    const char16_t unit = text.at(i).unicode();
    return unit >= kStrayFirst && unit <= kStrayLast && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

} // namespace

QString fromBytes(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    int i = 0;
    while (i < bytes.size()) {
        const int length = sequenceLength(bytes, i);
        if (length == 0) {
            text += QChar(0xdc00 + uchar(bytes[i]));
            ++i;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + i, length);
        i += length;
    }
    return text;
}

QByteArray toBytes(const QString& text)
{
    QByteArray bytes;
    int start = 0; // of the run of text not yet converted
    for (int i = 0; i < text.size(); ++i) {
        if (!isStray(text, i))
            continue;
        bytes += text.midRef(start, i - start).toUtf8();
        bytes += char(text.at(i).unicode() - 0xdc00);
        start = i + 1;
    }
    if (start == 0)
        return text.toUtf8();
    bytes += text.midRef(start).toUtf8();
    return bytes;
}

} // namespace KorvelJS::NativeText
