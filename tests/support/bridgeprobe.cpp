/*
 * Round-trips page values through the JavaScript bridge to learn which integer a slot receives,
 * then writes those integers into expected texts. Expansion goes from list to text to marker; each
 * marker costs one call evaluated in the frame, whose slot leaves its argument in received_ for
 * deliver() to pick up.
 */
#include "bridgeprobe.h"

#include <QRegularExpression>
#include <QWebFrame>

std::optional<qint64> BridgeProbe::deliver(QWebFrame* frame, const QString& call)
{
    // Cleared first, so a call that never reaches a slot yields nothing instead of the previous
    // call's number.
    received_.reset();
    frame->addToJavaScriptWindowObject(QStringLiteral("BridgeProbe"), this);
    frame->evaluateJavaScript(QStringLiteral("try { BridgeProbe.%1; } catch (e) {}").arg(call));
    return received_;
}

std::optional<QString> BridgeProbe::expand(QWebFrame* frame, QString text)
{
    static const QRegularExpression marker(QStringLiteral("\\$\\{(asInt(?:64)?\\(.*?\\))\\}"));
    // The next search starts where the number was just put in, as the replacement shifts
    // everything behind it.
    for (QRegularExpressionMatch match = marker.match(text); match.hasMatch();
         match = marker.match(text, match.capturedStart())) {
        const std::optional<qint64> value = deliver(frame, match.captured(1));
        if (!value)
            return std::nullopt;
        text.replace(match.capturedStart(), match.capturedLength(), QString::number(*value));
    }
    return text;
}

std::optional<QStringList> BridgeProbe::expand(QWebFrame* frame, QStringList texts)
{
    for (QString& text : texts) {
        std::optional<QString> expanded = expand(frame, text);
        if (!expanded)
            return std::nullopt;
        text = *expanded;
    }
    return texts;
}

QString BridgeProbe::withReturned(QString text, const QStringList& journal)
{
    // "KVL_GetVolume(1) = 50" gives "50"; an empty journal removes the marker.
    const QString result = journal.isEmpty() ? QString() : journal.last().section(QStringLiteral(" = "), -1);
    return text.replace(QLatin1String("${returned}"), result);
}

QStringList BridgeProbe::withReturned(QStringList texts, const QStringList& journal)
{
    for (QString& text : texts)
        text = withReturned(text, journal);
    return texts;
}

int BridgeProbe::asInt(int value)
{
    received_ = value;
    return value;
}

long long BridgeProbe::asInt64(long long value)
{
    received_ = value;
    return value;
}
