#ifndef JSONTEXT_H
#define JSONTEXT_H

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <stbapi.h>

namespace KorvelJSDeprecated {

// The legacy objects answer with JSON text built from fixed templates. Whatever text
// goes into a template goes through here, so that every answer parses.
namespace JsonText {

// The contents of a JSON string holding text (without the enclosing quotes): a
// quotation mark and a backslash escaped with a backslash, every character below
// U+0020 and the line and paragraph separators as \uXXXX. The separators are legal in
// JSON but end a JavaScript string literal in older engines, which portals use to read
// these answers. Everything else stays as it is.
QString escaped(const QString& text);
// Append what escaped() gives for the text to out, in one pass over a text that needs
// nothing escaped, with no text of their own on the way.
void appendEscaped(QString& out, QLatin1String text);
void appendEscaped(QString& out, QStringView text);

// {"x":"1","y":"2","width":"3","height":"4"}: the numbers as texts.
QString rect(const KVL_Rect& rect);

// Copies size Latin-1 characters to dst as they are; true if any needs an escape.
bool copyLatin1(char16_t* dst, const char* text, int size);

} // namespace JsonText
} // namespace KorvelJSDeprecated

#endif
