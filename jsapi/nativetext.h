#ifndef NATIVETEXT_H
#define NATIVETEXT_H

#include <QByteArray>
#include <QString>

// Texts on their way to and from the library and the file system. File names are
// bytes, not always UTF-8: a name the plug-in shows a page must name the same entry
// when the page gives it back.
namespace KorvelJS::NativeText {

// What a slot returns when it refuses a page's text without calling the library.
constexpr int kRefused = -128;

// The library reads a path or an address as a C string, up to its first NUL: one
// holding a NUL would name something else than the text that was traced and checked.
inline bool cutShort(const QString& text)
{
    return text.contains(QChar::Null);
}

// A file name as a page sees it: UTF-8, and each byte that is not part of a
// well-formed sequence as the lone surrogate U+DC80..U+DCFF, so that every name keeps a
// text of its own, distinct from every well-formed name.
QString fromBytes(const QByteArray& bytes);

// The text as UTF-8, with each lone surrogate U+DC80..U+DCFF as the byte it stands
// for: the exact inverse of fromBytes(). Every text a slot hands the library or the
// file system goes through here.
QByteArray toBytes(const QString& text);

} // namespace KorvelJS::NativeText

#endif
