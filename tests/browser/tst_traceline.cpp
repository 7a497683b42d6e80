// The tests' one trace-line matcher against lines the tracer really writes: every text a
// call can carry is found again, quoted and unquoted, and nothing else passes for one.

#include "browser/korvelstbbrowser.h"
#include "common/other/jsapitracer.h"
#include "messagecapture.h"
#include "traceline.h"

#include <QTest>

namespace {

// The line the tracer writes for text.
QString realLine(const QString& text)
{
    // Saved because the level is static and so outlives this call: the row that follows must find
    // it as it was.
    const int level = KorvelStbBrowser::debug_level;
    KorvelStbBrowser::setDebugLevel(1);
    QStringList lines;
    {
        // The capture lives only in this block, so its messages are copied to lines before it
        // ends.
        const MessageCapture capture;
        JsApiTracer::TRACE(text);
        lines = capture.texts(QtDebugMsg);
    }
    KorvelStbBrowser::setDebugLevel(level);
    // value(0) of an empty list is a null string, where lines[0] would assert. The caller's
    // isEmpty() check then reports a tracer that wrote nothing.
    return lines.value(0);
}

} // namespace

class TraceLineTest : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryRealLine_data();
    void readsEveryRealLine();
    void expectsEveryRealLine();
    void refusesOtherMessages_data();
    void refusesOtherMessages();
};

// Each row holds one kind of character that quoting has to escape, or that could be taken for part
// of the line's own frame.
void TraceLineTest::readsEveryRealLine_data()
{
    QTest::addColumn<QString>("text");

    const QChar nul(0);
    // QString holds it as the two units D83C DFB5. An escape written unit by unit would not give
    // the same text back.
    const char32_t tone = 0x1F3B5; // outside the basic plane: a surrogate pair
    QTest::newRow("a call") << QStringLiteral("StbMedia.Stop(1)");
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes") << QStringLiteral("StbMedia.PlayHttp(1, \"a\" \"b\", o)");
    QTest::newRow("backslashes") << QStringLiteral("StbDisplay.Debug(C:\\dir\\, \\\", \\\\)");
    QTest::newRow("line feed") << QStringLiteral("StbDisplay.Debug(one\ntwo\n)");
    QTest::newRow("tab, return, form feed, backspace") << QStringLiteral("StbDisplay.Debug(\t\r\f\b)");
    QTest::newRow("NUL") << QStringLiteral("StbMedia.PlayFile(a") + nul + QStringLiteral("b)");
    QTest::newRow("other control characters") << QStringLiteral("StbDisplay.Debug(\x01\x1b[0m\x7f)");
    // The last two are a direction override and a zero-width space, which are beyond ASCII but not
    // printable.
    QTest::newRow("beyond ASCII") << QStringLiteral("StbDisplay.Debug(Grüße, €, ") + QChar(0x202e) + QChar(0x200b)
            + QLatin1Char(')');
    QTest::newRow("beyond the basic plane")
        << QStringLiteral("StbDisplay.Debug(") + QString::fromUcs4(&tone, 1) + QLatin1Char(')');
    // Half a pair is not valid UTF-16, so a detour through UTF-8 would lose it.
    QTest::newRow("a lone surrogate") << QStringLiteral("StbDisplay.Debug(") + QChar(0xd800) + QLatin1Char(')');
    QTest::newRow("looks like a trace line") << QStringLiteral("x\" ] [ \"Mon Mar 6 2023\" \"14:05:09\" ] \"y");
    // The text's last character stands right before the closing quote. Read without its escape, it
    // would make that quote part of the text.
    QTest::newRow("ends in a backslash") << QStringLiteral("StbDisplay.Debug(\\");
    QTest::newRow("long") << QString(5000, QLatin1Char('x'));
}

void TraceLineTest::readsEveryRealLine()
{
    QFETCH(QString, text);
    const QString line = realLine(text);
    QVERIFY(!line.isEmpty());

    // QCOMPARE needs the same type on both sides, hence the wrapped optional. Equality here shows
    // that quoted() escapes just as the real line does.
    QCOMPARE(TraceLine::quotedText(line), std::optional<QString>(TraceLine::quoted(text)));
    QCOMPARE(TraceLine::text(line), std::optional<QString>(text));
    QVERIFY2(TraceLine::pattern(text).match(line).hasMatch(), qPrintable(line));
    // The line of a text is not taken for the line of a longer or shorter one.
    QVERIFY(!TraceLine::pattern(text + QLatin1Char('x')).match(line).hasMatch());
    // An empty text has no shorter one: left(-1) returns the whole string, whose pattern does
    // match.
    if (!text.isEmpty())
        QVERIFY(!TraceLine::pattern(text.left(text.size() - 1)).match(line).hasMatch());
}

void TraceLineTest::expectsEveryRealLine()
{
    // The tests' expectation of a line takes the real line, so QtTest shows nothing.
    const QStringList texts = {QStringLiteral("a \"b\" \\ c\nd"), QString(QChar(0))};
    TraceLine::expect(texts);
    KorvelStbBrowser::setDebugLevel(1);
    for (const QString& text : texts)
        JsApiTracer::TRACE(text);
    KorvelStbBrowser::setDebugLevel(-1);
}

// A real line has the form [ "date" "time" ] "text". The rows after the first keep most of that
// form and break it in one place. In "quote left open" the last quote is an escaped one, so the
// text never ends.
void TraceLineTest::refusesOtherMessages_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("a warning") << QStringLiteral("ERROR! Wrong debug level:  \"7\"");
    QTest::newRow("text unquoted") << QStringLiteral("[ \"Mon Mar 6 2023\" \"14:05:09\" ] StbMedia.Stop(1)");
    QTest::newRow("two texts") << QStringLiteral("[ \"Mon Mar 6 2023\" \"14:05:09\" ] \"a\" \"b\"");
    QTest::newRow("quote left open") << QStringLiteral("[ \"Mon Mar 6 2023\" \"14:05:09\" ] \"a\\\"");
    QTest::newRow("more after the text") << QStringLiteral("[ \"Mon Mar 6 2023\" \"14:05:09\" ] \"a\" and more");
    QTest::newRow("no time") << QStringLiteral("[ \"Mon Mar 6 2023\" ] \"a\"");
}

void TraceLineTest::refusesOtherMessages()
{
    QFETCH(QString, message);
    // No value at all is expected, which is not the same as the empty text that a real line can
    // carry.
    QCOMPARE(TraceLine::quotedText(message), std::optional<QString>());
    QCOMPARE(TraceLine::text(message), std::optional<QString>());
}

QTEST_GUILESS_MAIN(TraceLineTest)
#include "tst_traceline.moc"
