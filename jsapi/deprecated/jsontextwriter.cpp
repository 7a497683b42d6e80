/*
 * The out-of-line half of the JSON text writer: numbers and text go through a raw cursor into a
 * string sized ahead, length_ marks how much of it is real text, and take() cuts off the spare
 * room and hands the string over.
 */
#include "jsontextwriter.h"

#include "jsontext.h"

#include <algorithm>
#include <charconv>

namespace KorvelJSDeprecated {
namespace JsonText {

Writer::Writer(int room)
{
    grow(std::max(room, 1));
}

void Writer::grow(int size)
{
    // At least doubling keeps many small appends from copying the text each time: with capacity
    // 100, length 98 and 5 more wanted, max(200, 103) gives 200.
    capacity_ = std::max(2 * capacity_, length_ + size);
    text_.resize(capacity_);
    // Resizing can move the characters, so the cursor is fetched anew.
    data_ = reinterpret_cast<char16_t*>(text_.data());
}

void Writer::appendNumber(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room.
    char digits[12];
    const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    append(QLatin1String(digits, int(end - digits)));
}

void Writer::appendEscaped(QLatin1String text)
{
    const int size = text.size();
    if (!copyLatin1(room(size), text.data(), size)) {
        length_ += size;
        return;
    }
    // Rare: the escaped form goes after what is written, and the room is made anew.
    text_.truncate(length_);
    JsonText::appendEscaped(text_, text);
    length_ = capacity_ = text_.size();
    data_ = reinterpret_cast<char16_t*>(text_.data());
}

QString Writer::take()
{
    text_.truncate(length_);
    QString text = std::move(text_);
    text_ = QString();
    data_ = nullptr;
    capacity_ = length_ = 0;
    return text;
}

} // namespace JsonText
} // namespace KorvelJSDeprecated
