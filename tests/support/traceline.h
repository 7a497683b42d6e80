#ifndef TRACELINE_H
#define TRACELINE_H

// The one reading of the objects' trace lines, [ "DATE" "TIME" ] "TEXT", with TEXT quoted
// as the debug stream quotes it (\" \\ \n \t \uXXXX ...).

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace TraceLine {

// The text as a trace line shows it, quotes included.
QString quoted(const QString& text);
QStringList quoted(const QStringList& texts);

// Matches the trace line of text, whatever its date and time.
QRegularExpression pattern(const QString& text);

// The quoted text of a trace line, or nothing when the message is not one.
std::optional<QString> quotedText(const QString& message);
// The text of a trace line, unquoted, or nothing when the message is not one.
std::optional<QString> text(const QString& message);

// The trace line of text (of each text, in order) must be written.
void expect(const QString& text);
void expect(const QStringList& texts);

} // namespace TraceLine

#endif
