#ifndef NATIVETEXT_H
#define NATIVETEXT_H

#include <QString>

namespace KorvelJS::NativeText {

// What a slot returns when it refuses a page's text without calling the library.
constexpr int kRefused = -128;

// The library reads a path or an address as a C string, up to its first NUL: one
// holding a NUL would name something else than the text that was traced and checked.
inline bool cutShort(const QString& text)
{
    return text.contains(QChar::Null);
}

} // namespace KorvelJS::NativeText

#endif
