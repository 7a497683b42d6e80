// The binary interface as the box sees it, checked where the suite runs (the machine and
// the box's 32-bit MIPS): what of the records' layout the header's asserts leave open,
// and 64-bit values that cross the call whole, in both directions.

#include "platform/stbapi/stbapi_control.h"
#include "stbapitest.h"

#include <QTest>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

using Calls = std::function<void()>;
Q_DECLARE_METATYPE(Calls)

namespace {

QStringList journalLines()
{
    QStringList lines;
    for (const std::string& line : kvlemu::journal())
        lines << QString::fromStdString(line);
    return lines;
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

} // namespace

class StbApiAbiTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void recordLayout_data();
    void recordLayout();
    void wholeSixtyFourBitValues_data();
    void wholeSixtyFourBitValues();
};

void StbApiAbiTest::init()
{
    kvlemu::reset();
}

void StbApiAbiTest::recordLayout_data()
{
    QTest::addColumn<qulonglong>("actual");
    QTest::addColumn<qulonglong>("expected");

    const auto row = [](const char* name, size_t actual, size_t expected) {
        QTest::newRow(name) << qulonglong(actual) << qulonglong(expected);
    };
    // Sizes and offsets that stbapi.h asserts at compile time are not repeated here; these
    // are what its asserts leave open.
    row("KVL_ID", sizeof(KVL_ID), 4);

    row("KVL_Rect alignment", alignof(KVL_Rect), 4);

    row("KVL_Resolution alignment", alignof(KVL_Resolution), 4);
    row("KVL_Resolution.width", offsetof(KVL_Resolution, width), 0);

    row("KVL_ChromaKey alignment", alignof(KVL_ChromaKey), 1);
    row("KVL_ChromaKey.g", offsetof(KVL_ChromaKey, g), 1);
    row("KVL_ChromaKey.b", offsetof(KVL_ChromaKey, b), 2);

    row("KVL_TrackInfo alignment", alignof(KVL_TrackInfo), 4);
    row("KVL_TrackInfo.descr size", sizeof(KVL_TrackInfo::descr), 128);

    row("KVL_MulticastEvent alignment", alignof(KVL_MulticastEvent), 4);
    row("KVL_MulticastEvent.ip_port size", sizeof(KVL_MulticastEvent::ip_port), 32);

    row("KVL_RecordInfo alignment", alignof(KVL_RecordInfo), 4);
    row("KVL_RecordInfo.addr size", sizeof(KVL_RecordInfo::addr), 128);
    row("KVL_RecordInfo.file size", sizeof(KVL_RecordInfo::file), 256);
}

void StbApiAbiTest::recordLayout()
{
    QFETCH(qulonglong, actual);
    QFETCH(qulonglong, expected);
    QCOMPARE(actual, expected);
}

// On 32-bit MIPS a 64-bit argument takes an aligned register pair and pushes what follows
// it along, so the arguments after one must arrive as well as the value itself.
void StbApiAbiTest::wholeSixtyFourBitValues_data()
{
    QTest::addColumn<Calls>("calls");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("file position and duration")
        << Calls([] {
               const KVL_ID id = KVL_CreatePlayer();
               KVL_PlayFile(id, "/mnt/stb/usb0/film.mkv", 4294967297LL, 8589934593LL, 25, "s.srt", -1, -1, -1);
               KVL_GetPosition(id);
               KVL_GetDuration(id);
           })
        << QStringList{
               "KVL_CreatePlayer() = 1",
               R"(KVL_PlayFile(1, "/mnt/stb/usb0/film.mkv", 4294967297, 8589934593, 25, "s.srt", -1, -1, -1) = 0)",
               "KVL_GetPosition(1) = 4294967297", "KVL_GetDuration(1) = 8589934593"};
    QTest::newRow("magnet size, position and duration")
        << Calls([] {
               const KVL_ID id = KVL_CreatePlayer();
               KVL_PlayMagnet(id, "magnet:?xt=urn:btih:cd", "Big", kMax, 6000000000LL, 9000000000LL, 29.97, 7, 8, 9);
               KVL_GetPosition(id);
               KVL_GetDuration(id);
           })
        << QStringList{
               "KVL_CreatePlayer() = 1",
               R"(KVL_PlayMagnet(1, "magnet:?xt=urn:btih:cd", "Big", 9223372036854775807, 6000000000, 9000000000, 29.97, 7, 8, 9) = 0)",
               "KVL_GetPosition(1) = 6000000000", "KVL_GetDuration(1) = 9000000000"};
    QTest::newRow("stream position moves on past 32 bits")
        << Calls([] {
               const KVL_ID id = KVL_CreatePlayer();
               KVL_PlayRtsp(id, "rtsp://h/live", 4294967295LL, 3, -1, -1, -1);
               kvlemu::advanceClock(2500);
               KVL_GetPosition(id);
           })
        << QStringList{"KVL_CreatePlayer() = 1", R"(KVL_PlayRtsp(1, "rtsp://h/live", 4294967295, 3, -1, -1, -1) = 0)",
                       "KVL_GetPosition(1) = 4294967297"};
    QTest::newRow("seeks to the ends of 64 bits")
        << Calls([] {
               const KVL_ID id = KVL_CreatePlayer();
               KVL_PlayRtsp(id, "rtsp://h/live", 0, 0, -1, -1, -1);
               KVL_SetPosition(id, kMax);
               KVL_GetPosition(id);
               KVL_SetPosition(id, (int64_t(1) << 40) + 1);
               KVL_GetPosition(id);
               KVL_SetPosition(id, -4294967297LL);
               KVL_SetPosition(id, kMin);
               KVL_GetPosition(id);
           })
        << QStringList{"KVL_CreatePlayer() = 1",
                       R"(KVL_PlayRtsp(1, "rtsp://h/live", 0, 0, -1, -1, -1) = 0)",
                       "KVL_SetPosition(1, 9223372036854775807) = 0",
                       "KVL_GetPosition(1) = 9223372036854775807",
                       "KVL_SetPosition(1, 1099511627777) = 0",
                       "KVL_GetPosition(1) = 1099511627777",
                       "KVL_SetPosition(1, -4294967297) = -1",
                       "KVL_SetPosition(1, -9223372036854775808) = -1",
                       "KVL_GetPosition(1) = 1099511627777"};
}

void StbApiAbiTest::wholeSixtyFourBitValues()
{
    QFETCH(Calls, calls);
    QFETCH(QStringList, expected);
    // Positions move with the box's clock; held, they move only when the test says so.
    kvlemu::holdClock(1700000000000LL);
    calls();
    QCOMPARE(journalLines(), expected);
}

QTEST_GUILESS_MAIN(StbApiAbiTest)
#include "tst_stbapiabi.moc"
