// File names between bytes and page texts: every byte string comes back exactly, and
// a name's text never stands for another name.

#include "jsapi/nativetext.h"

#include <QTest>

using namespace KorvelJS;

class NativeTextTest : public QObject
{
    Q_OBJECT

private slots:
    void bytesComeBackExactly_data();
    void bytesComeBackExactly();
    void textsOfTheirOwn();
};

void NativeTextTest::bytesComeBackExactly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const auto stray = [](uchar byte) { return QString(QChar(0xdc00 + byte)); };
    QTest::newRow("ASCII") << QByteArray("film.ts") << "film.ts";
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("caf\xc3\xa9");
    QTest::newRow("four-byte character") << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("Latin-1 byte alone") << QByteArray("caf\xe9") << "caf" + stray(0xe9);
    QTest::newRow("stray byte after a four-byte character")
        << QByteArray("\xf0\x9f\x98\x80\x80") << QString::fromUtf8("\xf0\x9f\x98\x80") + stray(0x80);
    QTest::newRow("cut sequence at the end") << QByteArray("a\xc3") << "a" + stray(0xc3);
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << stray(0xc0) + stray(0xaf);
    // The UTF-8 form of a stray byte's own character is not UTF-8: three stray bytes.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb3\xa9") << stray(0xed) + stray(0xb3) + stray(0xa9);
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                   << stray(0xf4) + stray(0x90) + stray(0x80) + stray(0x80);
    QTest::newRow("every high byte") << QByteArray("\x80\xbf\xfe\xff")
                                     << stray(0x80) + stray(0xbf) + stray(0xfe) + stray(0xff);
}

void NativeTextTest::bytesComeBackExactly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(NativeText::fromBytes(bytes), text);
    QCOMPARE(NativeText::toBytes(text), bytes);
}

// Texts a page makes itself: a surrogate pair stays one character, and a lone
// surrogate that stands for no byte is not taken for one.
void NativeTextTest::textsOfTheirOwn()
{
    QCOMPARE(NativeText::toBytes(QString::fromUtf16(u"\xd83d\xdce9")), QByteArray("\xf0\x9f\x93\xa9"));
    QCOMPARE(NativeText::toBytes(QString::fromUtf16(u"a\xdc7f")), QByteArray("a?"));
    QCOMPARE(NativeText::toBytes(QString::fromUtf16(u"\xd800\xd800\xdce9")), QByteArray("?\xf0\x90\x83\xa9"));
}

QTEST_MAIN(NativeTextTest)
#include "tst_nativetext.moc"
