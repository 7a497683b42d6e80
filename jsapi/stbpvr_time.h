#ifndef STBPVR_TIME_H
#define STBPVR_TIME_H

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace KorvelJS::PvrTime {

// A page value that reached a QString parameter, read back as the engine converts
// the same value for a QDateTime parameter: a Date as its instant in UTC, a number
// as milliseconds since 1970 UTC, text in the ISO, Qt text or locale forms.
// Anything else gives an invalid date-time.
QDateTime toDateTime(const QString& pageText);

// The same value as the engine converts it for a QVariant parameter: a Date
// becomes a QDateTime in UTC, everything else the text.
QVariant toVariant(const QString& pageText);

} // namespace KorvelJS::PvrTime

#endif
