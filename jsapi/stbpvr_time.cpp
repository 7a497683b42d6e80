#include "stbpvr_time.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace KorvelJS::PvrTime {

namespace {

// Milliseconds of the engine's Date range: +-100,000,000 days around 1970.
constexpr double kDateRangeMs = 8.64e15;

// The engine's text of a Date object, e.g. "Mon Jul 01 2024 10:00:00 GMT+0200 (CEST)".
// The zone name in parentheses sets it apart from text a page might write itself.
QDateTime fromDateText(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^[A-Z][a-z]{2} ([A-Z][a-z]{2}) (\\d{2}) (-?\\d{4,}) (\\d{2}:\\d{2}:\\d{2}) "
                       "GMT([+-])(\\d{2})(\\d{2}) \\([^)]*\\)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return QDateTime();
    const QLocale c = QLocale::c();
    int month = 1;
    while (month <= 12 && c.monthName(month, QLocale::ShortFormat) != match.capturedRef(1))
        ++month;
    const QDate date(match.capturedRef(3).toInt(), month, match.capturedRef(2).toInt());
    const QTime time = c.toTime(match.captured(4), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const int sign = match.capturedRef(5) == QLatin1String("-") ? -1 : 1;
    const int offset = (match.capturedRef(6).toInt() * 60 + match.capturedRef(7).toInt()) * 60;
    return QDateTime(date, time, Qt::OffsetFromUTC, sign * offset).toUTC();
}

// The engine's text of a number: milliseconds, cut to whole seconds as its Date
// conversion does (towards the past).
QDateTime fromNumberText(const QString& text, bool* isNumber)
{
    const double ms = text.toDouble(isNumber);
    if (!*isNumber || !std::isfinite(ms) || std::fabs(ms) > kDateRangeMs)
        return QDateTime();
    const qint64 seconds = static_cast<qint64>(std::floor(ms / 1000));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

QDateTime toDateTime(const QString& pageText)
{
    QDateTime result = fromDateText(pageText);
    if (result.isValid())
        return result;
    bool isNumber = false;
    result = fromNumberText(pageText, &isNumber);
    if (isNumber)
        return result;
    result = QDateTime::fromString(pageText, Qt::ISODate);
    if (!result.isValid())
        result = QDateTime::fromString(pageText, Qt::TextDate);
    if (!result.isValid())
        result = QLocale::system().toDateTime(pageText, QLocale::ShortFormat);
    if (!result.isValid())
        result = QLocale().toDateTime(pageText, QLocale::ShortFormat);
    return result;
}

QVariant toVariant(const QString& pageText)
{
    const QDateTime date = fromDateText(pageText);
    return date.isValid() ? QVariant(date) : QVariant(pageText);
}

} // namespace KorvelJS::PvrTime
