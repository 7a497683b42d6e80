#ifndef BRIDGEPROBE_H
#define BRIDGEPROBE_H

// The number the bridge hands an int or long long parameter for a page value. For NaN,
// a non-numeric value or a number out of range that is whatever the CPU's conversion
// gives (x86-64: 0 or INT64_MIN; 32-bit MIPS: -2 or -1), so a test of such a value
// expects the number the probe receives for the same value in the same page.
//
// Expected texts name such numbers as ${asInt(VALUE)} or ${asInt64(VALUE)}, and the
// result the library returned for them as ${returned}.

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QWebFrame;

class BridgeProbe : public QObject
{
    Q_OBJECT
public:
    // Publishes the probe in frame as "BridgeProbe" and runs the page's call of it, e.g.
    // "asInt('abc')": the number the slot received, nothing when the bridge refused it.
    std::optional<qint64> deliver(QWebFrame* frame, const QString& call);

    // Every ${asInt(VALUE)} and ${asInt64(VALUE)} replaced by the number delivered for
    // VALUE in frame; nothing when the bridge refuses one.
    std::optional<QString> expand(QWebFrame* frame, QString text);
    std::optional<QStringList> expand(QWebFrame* frame, QStringList texts);

    // ${returned} replaced by the result in the journal's last line "NAME(ARGS) = RESULT".
    static QString withReturned(QString text, const QStringList& journal);
    static QStringList withReturned(QStringList texts, const QStringList& journal);

public slots:
    int asInt(int value);
    long long asInt64(long long value);

private:
    std::optional<qint64> received_;
};

#endif
