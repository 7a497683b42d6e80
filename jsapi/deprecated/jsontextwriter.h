#ifndef JSONTEXTWRITER_H
#define JSONTEXTWRITER_H

#include <QLatin1String>
#include <QString>

#include <cstdint>

namespace KorvelJSDeprecated {
namespace JsonText {

// A JSON text written into room reserved at once, through a cursor: a piece of the
// template costs its copy and one test of the room, not a call of its own. Room runs
// out only where the expected length was too short, or where an escape lengthens a
// text; then more is made.
class Writer
{
public:
    // room: the length the text is expected to reach.
    explicit Writer(int room);

    // A piece of the template, copied as it is.
    void append(QLatin1String piece)
    {
        char16_t* at = room(piece.size());
        const auto* const src = reinterpret_cast<const uchar*>(piece.data());
        for (int i = 0; i < piece.size(); ++i)
            at[i] = src[i];
        length_ += piece.size();
    }
    // In decimal, as QString::number writes it.
    void appendNumber(int32_t value);
    // What escaped() gives for the text.
    void appendEscaped(QLatin1String text);

    // The text written; the writer is empty afterwards.
    QString take();

private:
    char16_t* room(int size)
    {
        if (capacity_ - length_ < size)
            grow(size);
        return data_ + length_;
    }
    void grow(int size);

    QString text_;
    char16_t* data_ = nullptr;
    int capacity_ = 0;
    int length_ = 0;
};

} // namespace JsonText
} // namespace KorvelJSDeprecated

#endif
