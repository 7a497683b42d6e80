// The one escaper of the legacy objects' JSON texts: the exact escapes, and a JSON
// reader giving back the original text.

#include "jsapi/deprecated/jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using KorvelJSDeprecated::JsonText::escaped;

class JsonTextTest : public QObject
{
    Q_OBJECT

private slots:
    void escapes_data();
    void escapes();
    void appendsLatin1AsEscaped_data() { escapes_data(); }
    void appendsLatin1AsEscaped();
    void appendsAsEscaped_data() { escapes_data(); }
    void appendsAsEscaped();
};

void JsonTextTest::escapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("contents");

    QString controls;
    QString controlEscapes;
    for (ushort c = 0; c < 0x20; ++c) {
        controls += QChar(c);
        controlEscapes += QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
    }

    QTest::newRow("plain") << "abc 123"
                           << "abc 123";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("quotation mark") << "a\"b"
                                    << "a\\\"b";
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\b";
    QTest::newRow("backslash before a quotation mark") << "\\\""
                                                       << "\\\\\\\"";
    QTest::newRow("backslash at the end") << "dir\\"
                                          << "dir\\\\";
    QTest::newRow("slash stays") << "/mnt/stb/a b"
                                 << "/mnt/stb/a b";
    QTest::newRow("every control character, NUL included") << controls << controlEscapes;
    QTest::newRow("line feed and tab in text") << "a\nb\tc"
                                               << "a\\u000ab\\u0009c";
    QTest::newRow("delete stays") << "\x7f"
                                  << "\x7f";
    QTest::newRow("8-bit characters stay")
        << QString::fromLatin1("\x80\x9f\xa0\xe9\xff") << QString::fromLatin1("\x80\x9f\xa0\xe9\xff");
    QTest::newRow("non-ASCII stays") << QString::fromUtf8("Фильм 🎬") << QString::fromUtf8("Фильм 🎬");
    QTest::newRow("line and paragraph separators") << QString::fromUtf8("a\u2028b\u2029c") << "a\\u2028b\\u2029c";
    QTest::newRow("placeholders stay") << "%1 %2"
                                       << "%1 %2";
    QTest::newRow("an escape already written") << "\\u0041"
                                               << "\\\\u0041";
    // Latin-1 fields are checked several bytes at a time: what needs escaping is found
    // at every place in a word and across words, beside bytes that differ from a
    // quotation mark or a backslash only in the top bit, and from 0x20 by one.
    const QString field = QString::fromLatin1("Track \xa2\xdc - English AC3 5.1 !");
    const QStringList escapes = {"\\\"", "\\\\", "\\u0001", "\\u001f"};
    const QString needing = QString::fromLatin1("\"\\\x01\x1f");
    for (int kind = 0; kind < needing.size(); ++kind) {
        for (const int at : {0, 5, 7, 8, 9, 15, 16, 23, 24, int(field.size()) - 1}) {
            QString text = field;
            text[at] = needing[kind];
            QString contents = field;
            contents.replace(at, 1, escapes[kind]);
            QTest::addRow("0x%02x at %d of a field", needing[kind].unicode(), at) << text << contents;
        }
    }
    QTest::newRow("a field of bytes next to those") << field << field;
    // Texts shorter than a field are checked in blocks that overlap: what needs escaping
    // at either end of each length around the block sizes.
    for (int kind = 0; kind < needing.size(); ++kind) {
        for (const int length : {7, 8, 12, 15, 16, 17}) {
            for (const int at : {0, length - 1}) {
                QString text(length, QLatin1Char('a'));
                text[at] = needing[kind];
                QString contents(length, QLatin1Char('a'));
                contents.replace(at, 1, escapes[kind]);
                QTest::addRow("0x%02x at %d of %d", needing[kind].unicode(), at, length) << text << contents;
            }
        }
    }
}

void JsonTextTest::escapes()
{
    QFETCH(QString, text);
    QFETCH(QString, contents);

    const QString result = escaped(text);
    QCOMPARE(result, contents);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(("[\"" + result + "\"]").toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document.array().at(0).toString(), text);
}

// The form for the library's Latin-1 fields: the same text, put after what is there.
void JsonTextTest::appendsLatin1AsEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, contents);
    const QByteArray latin1 = text.toLatin1();
    if (QString::fromLatin1(latin1.constData(), latin1.size()) != text)
        QSKIP("not Latin-1");

    QString out = QStringLiteral("[\"");
    KorvelJSDeprecated::JsonText::appendEscaped(out, QLatin1String(latin1.constData(), latin1.size()));
    QCOMPARE(out, "[\"" + contents);
}

// The form for names of the file system: the same, in place after what is there.
void JsonTextTest::appendsAsEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, contents);

    QString out = QStringLiteral("[\"");
    KorvelJSDeprecated::JsonText::appendEscaped(out, text);
    QCOMPARE(out, "[\"" + contents);
}

QTEST_APPLESS_MAIN(JsonTextTest)
#include "tst_jsontext.moc"
