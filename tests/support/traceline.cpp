#include "traceline.h"

#include <QDebug>
#include <QTest>

namespace {

const QString kPrefix = QStringLiteral("^\\[ \"[^\"]*\" \"[^\"]*\" \\] ");
// A quoted text: escapes and anything but a quote or a backslash.
const QString kQuoted = QStringLiteral("(\"(?:[^\"\\\\]|\\\\.)*\")");

} // namespace

namespace TraceLine {

QString quoted(const QString& text)
{
    QString result;
    QDebug(&result) << text;
    // QDebug leaves a separating space after the item; a space in the text itself stays inside the
    // closing quote.
    if (result.endsWith(QLatin1Char(' ')))
        result.chop(1);
    return result;
}

QStringList quoted(const QStringList& texts)
{
    QStringList result;
    for (const QString& text : texts)
        result << quoted(text);
    return result;
}

QRegularExpression pattern(const QString& text)
{
    // Escaped after quoting, so the backslashes that quoting adds match literally too: a.b becomes
    // "a\.b" in the expression.
    return QRegularExpression(kPrefix + QRegularExpression::escape(quoted(text)) + QLatin1Char('$'));
}

std::optional<QString> quotedText(const QString& message)
{
    static const QRegularExpression line(kPrefix + kQuoted + QLatin1Char('$'));
    const QRegularExpressionMatch match = line.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> text(const QString& message)
{
    const std::optional<QString> quotedForm = quotedText(message);
    if (!quotedForm)
        return std::nullopt;
    const QString in = quotedForm->mid(1, quotedForm->size() - 2);
    QString out;
    for (int i = 0; i < in.size(); ++i) {
        if (in.at(i) != QLatin1Char('\\') || i + 1 == in.size()) {
            out += in.at(i);
            continue;
        }
        const QChar escape = in.at(++i);
        switch (escape.unicode()) {
        case 'b':
            out += QLatin1Char('\b');
            break;
        case 'f':
            out += QLatin1Char('\f');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'u':
        case 'U': {
            const int digits = escape == QLatin1Char('u') ? 4 : 8;
            bool ok = false;
            const uint code = in.mid(i + 1, digits).toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
            out += QString::fromUcs4(&code, 1);
            i += digits;
            break;
        }
        default:
            out += escape;
            break;
        }
    }
    return out;
}

void expect(const QString& text)
{
    // QTest fails the test function if no matching message arrives before it ends.
    QTest::ignoreMessage(QtDebugMsg, pattern(text));
}

void expect(const QStringList& texts)
{
    for (const QString& text : texts)
        expect(text);
}

} // namespace TraceLine
