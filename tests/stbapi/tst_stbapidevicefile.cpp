// The device file: a full file sets up the emulated box; a file with an unknown key,
// a wrong type or bad JSON is refused whole, with a message naming file, key and problem.

#include "platform/stbapi/stbapi_control.h"
#include "stbapitest.h"
#include "testdata.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// The handlers receive nothing but an int, so what they see has to be kept at file scope. The
// values are atomic so that a handler may store from another thread while the test reads.
std::atomic<int> g_hdmiValue{0};
std::atomic<int> g_recordsValue{0};

void hdmiHandler(int value)
{
    g_hdmiValue = value;
}

void recordsHandler(int value)
{
    g_recordsValue = value;
}

// What a second device file left of the first, as one line.
QString probe(const QString& what)
{
    const kvlemu::DeviceState box = kvlemu::state();
    if (what == "graphics") {
        const KVL_Rect& g = box.graphicsViewport;
        return QString("%1,%2,%3,%4 alpha %5 visible %6")
            .arg(g.x)
            .arg(g.y)
            .arg(g.width)
            .arg(g.height)
            .arg(box.graphicsAlpha)
            .arg(box.graphicsVisible);
    }
    if (what == "chromaKey")
        return QString("%1,%2,%3").arg(box.chromaKey.r).arg(box.chromaKey.g).arg(box.chromaKey.b);
    if (what == "texts") {
        QStringList texts;
        for (const auto* t : {&box.model, &box.firmware, &box.serial})
            texts << (*t ? QString::fromStdString(**t) : QString("none"));
        return texts.join(' ');
    }
    if (what == "bootParams") {
        QStringList params;
        for (const auto& [key, value] : box.bootParams)
            params << QString::fromStdString(key + "=" + value);
        return params.join(' ');
    }
    if (what == "recordings") {
        QStringList ids;
        for (const kvlemu::Recording& r : box.recordings)
            ids << QString::number(r.id);
        return ids.join(' ') + QString(", next %1").arg(KVL_AddRecord("udp://239.0.0.1:1", "n.ts", 0, 1));
    }
    if (what == "results")
        return QString("%1 %2").arg(KVL_GetHdmiState()).arg(KVL_GetCurrentLayout());
    // A new player shows the player defaults.
    KVL_CreatePlayer();
    const kvlemu::Player p = kvlemu::state().players.at(0);
    QStringList audio;
    for (const KVL_TrackInfo& t : p.audioTracks)
        audio << QString::number(t.id);
    return QString("volume %1 mute %2 audio [%3] multicast \"%4\" %5")
        .arg(p.volume)
        .arg(p.mute)
        .arg(audio.join(','))
        .arg(QString::fromLatin1(p.multicast.ip_port))
        .arg(p.multicast.state);
}

// Takes over a string that a library call allocated: the bytes are copied as UTF-8 and then
// released with free(), so the caller must not use the pointer afterwards. Null is fine: it gives
// an empty QString, and free() ignores it, so a query that set nothing ends in a failed comparison
// and not in a crash.
QString text(char* allocated)
{
    const QString result = QString::fromUtf8(allocated);
    std::free(allocated);
    return result;
}

} // namespace

class StbApiDeviceFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fullFile();
    void nullTextsMakeTheQueryFail();
    void refused_data();
    void refused();
    void sameKeyInOtherObjects();
    void laterFileOverEarlier_data();
    void laterFileOverEarlier();
    void missingFile();
    void mediaMode();
    void jsonTextUsesItsOwnLabel();

private:
    // Lives as long as the test object and is deleted with it. refused() writes device.json here,
    // and missingFile() needs absent.json never to be created.
    QTemporaryDir dir_;
};

// Qt Test calls this before every test function and before every data row. Many expected values,
// such as volume 50 or graphics width 1920 in the merge rows, are simply what the box holds after
// this reset.
void StbApiDeviceFileTest::init()
{
    kvlemu::reset();
}

void StbApiDeviceFileTest::fullFile()
{
    const QString path = TestData::path(QStringLiteral("device.json"));
    QVERIFY(!path.isEmpty());
    // Registered first: timed events go to the handler present when they fall due.
    g_hdmiValue = 0;
    g_recordsValue = 0;
    // The handlers have to survive the load below; if it dropped them, both values checked at the
    // end would still be 0.
    QCOMPARE(KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, hdmiHandler), 0);
    QCOMPARE(KVL_SetRecordsSharedCallback(recordsHandler), 0);
    // After a reset the model is already "MB420" and the firmware "2.4.1", the very texts expected
    // from the file. Setting other texts first makes the comparisons show that the file was
    // applied.
    kvlemu::setDeviceTexts("other", "other", "other");

    std::string error;
    QVERIFY2(kvlemu::loadDeviceFile(path.toStdString(), &error), error.c_str());

    const kvlemu::DeviceState box = kvlemu::state();
    QCOMPARE(box.model, std::optional<std::string>("MB420"));
    QCOMPARE(box.firmware, std::optional<std::string>("2.4.1"));
    QCOMPARE(box.serial, std::optional<std::string>("SN00001234"));
    QCOMPARE(box.bootParams.at("hdmi_config"), std::string("auto"));
    QCOMPARE(box.bootParams.at("buf_time_udp"), std::string("500"));
    QCOMPARE(box.hdmiState, 1);
    QCOMPARE(box.graphicsViewport.width, 1920);
    QCOMPARE(box.graphicsAlpha, 255);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // in {0, 1}.
    QCOMPARE(box.order, (std::vector<int>{0, 1}));
    QCOMPARE(box.recordings.size(), size_t(1));
    QCOMPARE(box.recordings[0].addr, std::string("udp://239.1.1.1:1234"));
    QCOMPARE(box.recordings[0].start, 1700000000u);

    char* model = nullptr;
    // On success the caller owns the string, which text() releases.
    QCOMPARE(KVL_GetDeviceModel(&model), 0);
    QCOMPARE(text(model), QString("MB420"));

    // The box does have a viewport, as the width above shows, and the call must fail all the same.
    // The sevens are marks: a call that wrote to the record before failing would change them.
    KVL_Rect rect = {7, 7, 7, 7};
    QCOMPARE(KVL_GetGraphicsViewport(&rect), KVL_ERR_INVALID_ID);
    QCOMPARE(rect.x, 7); // a failing call leaves the record alone

    // A recording added now gets an id after the file's.
    QCOMPARE(KVL_AddRecord("udp://239.2.2.2:1234", "b.ts", 0, 60), 2);

    // Created after the load, because the file's player defaults are seen through a new player.
    const KVL_ID player = KVL_CreatePlayer();
    QCOMPARE(KVL_GetVolume(player), 50);
    QCOMPARE(KVL_GetVideoPid(player), 256);
    QCOMPARE(KVL_GetAudioPid(player), 257);
    KVL_MulticastEvent multicast = {};
    QCOMPARE(KVL_GetLastMulticastEvent(player, &multicast), 0);
    // As QByteArray both sides are compared by content up to the terminating zero.
    QCOMPARE(QByteArray(multicast.ip_port), QByteArray("239.1.1.1:1234"));
    QCOMPARE(multicast.state, 1);

    // Events from the file may still be pending, so the handlers' values are meaningful only after
    // this wait.
    kvlemu::waitIdle();
    QCOMPARE(g_hdmiValue.load(), 1);
    QCOMPARE(g_recordsValue.load(), 7);
}

// Null and absent differ. A null text makes its query return -1 and set the pointer to null, while
// the firmware, which the JSON does not mention, keeps its value and is returned as usual.
void StbApiDeviceFileTest::nullTextsMakeTheQueryFail()
{
    std::string error;
    QVERIFY2(kvlemu::loadDeviceJson(R"({"model": null, "serial": null})", &error), error.c_str());
    char* model = reinterpret_cast<char*>(&error); // not null, so the library must set it
    QCOMPARE(KVL_GetDeviceModel(&model), -1);
    QVERIFY(!model);
    char* serial = nullptr;
    QCOMPARE(KVL_GetDeviceSerialNumber(&serial), -1);
    char* firmware = nullptr;
    QCOMPARE(KVL_GetFirmwareVersion(&firmware), 0);
    QCOMPARE(text(firmware), QString("2.4.1"));
    // An empty optional, which is not the same as an optional holding an empty string.
    QCOMPARE(kvlemu::state().model, std::optional<std::string>());
}

void StbApiDeviceFileTest::refused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message"); // after "FILE: "

    QTest::newRow("unknown top-level key")
        << QByteArray(R"({"hdmiState": 0, "modle": "MB420"})") << R"(unknown key "modle")";
    QTest::newRow("unknown nested key") << QByteArray(R"({"graphics": {"alpah": 1}})")
                                        << R"(unknown key "graphics.alpah")";
    QTest::newRow("unknown key in a track")
        << QByteArray(R"({"playerDefaults": {"audioTracks": [{"id": 1}, {"lang": "x"}]}})")
        << R"(unknown key "playerDefaults.audioTracks[1].lang")";
    QTest::newRow("text for an integer") << QByteArray(R"({"hdmiState": "1"})")
                                         << R"(key "hdmiState": expected an integer, found a string)";
    QTest::newRow("fraction for an integer")
        << QByteArray(R"({"order": [1, 2.5]})") << R"(key "order[1]": expected an integer, found 2.5)";
    QTest::newRow("integer out of range")
        << QByteArray(R"({"chromaKey": {"r": 256}})") << R"(key "chromaKey.r": 256 is out of range 0..255)";
    QTest::newRow("number for a text") << QByteArray(R"({"model": 420})")
                                       << R"(key "model": expected a string or null, found a number)";
    QTest::newRow("object for an array") << QByteArray(R"({"recordings": {}})")
                                         << R"(key "recordings": expected an array, found an object)";
    QTest::newRow("text longer than its field")
        << QByteArray(R"({"playerDefaults": {"multicast": {"ip_port": "239.255.255.255:65535/abcdefghijk"}}})")
        << R"(key "playerDefaults.multicast.ip_port": longer than 31 bytes)";
    QTest::newRow("boot parameter value too long") << ("{\"bootParams\": {\"k\": \"" + QByteArray(256, 'v') + "\"}}")
                                                   << R"(key "bootParams.k": longer than 255 bytes)";
    QTest::newRow("result of an unknown function")
        << QByteArray(R"({"results": {"KVL_GetGraphicViewport": -127}})")
        << R"(key "results.KVL_GetGraphicViewport": no library function of that name returns a number)";
    QTest::newRow("result of a function without a number result")
        << QByteArray(R"({"results": {"KVL_GetRecordFilename": 0}})")
        << R"(key "results.KVL_GetRecordFilename": no library function of that name returns a number)";
    QTest::newRow("media neither clock nor real")
        << QByteArray(R"({"media": "live"})") << R"(key "media": expected "clock" or "real", found "live")";
    QTest::newRow("media not a text") << QByteArray(R"({"media": 1})")
                                      << R"(key "media": expected a string, found a number)";
    QTest::newRow("records flag not a boolean") << QByteArray(R"({"events": [{"records": 1, "value": 7}]})")
                                                << R"(key "events[0].records": expected true or false, found a number)";
    QTest::newRow("event without its id")
        << QByteArray(R"({"events": [{"afterMs": 0, "id": -128, "event": 144}, {"event": 144}]})")
        << R"(key "events[1]": needs "id" and "event" (or "records": true))";
    QTest::newRow("negative delay") << QByteArray(R"({"events": [{"afterMs": -1, "records": true}]})")
                                    << R"(key "events[0].afterMs": -1 is out of range 0..2147483647)";
    QTest::newRow("recording id twice") << QByteArray(R"({"recordings": [{"id": 4}, {"id": 4}]})")
                                        << R"(key "recordings[1].id": 4 is used twice)";
    QTest::newRow("negative player limit")
        << QByteArray(R"({"playerLimit": -1})") << R"(key "playerLimit": -1 is out of range 0..2147483647)";
    QTest::newRow("source without a name")
        << QByteArray(R"({"sources": {"": {}}})") << R"(key "sources.": a source needs its URL or path)";
    QTest::newRow("unknown key of a source") << QByteArray(R"({"sources": {"udp://239.1.1.1:1234": {"fail": {}}}})")
                                             << R"(unknown key "sources.udp://239.1.1.1:1234.fail")";
    QTest::newRow("a failure's delay negative")
        << QByteArray(R"({"sources": {"/mnt/stb/a.ts": {"fails": {"event": 1, "afterMs": -5}}}})")
        << R"(key "sources./mnt/stb/a.ts.fails.afterMs": -5 is out of range 0..2147483647)";
    QTest::newRow("a source's tracks not a list")
        << QByteArray(R"({"sources": {"/mnt/stb/a.ts": {"audioTracks": {}}}})")
        << R"(key "sources./mnt/stb/a.ts.audioTracks": expected an array, found an object)";
    QTest::newRow("array at the top level")
        << QByteArray("[1]") << "expected an object at the top level, found an array";
    QTest::newRow("trailing comma") << QByteArray(R"({"model": "MB420",})") << "not valid JSON: ";
    QTest::newRow("empty file") << QByteArray() << "not valid JSON: ";

    // A key given twice: Qt would silently keep the last one.
    QTest::newRow("top-level key twice") << QByteArray(R"({"model": "A", "hdmiState": 0, "model": "B"})")
                                         << R"(key "model": given twice)";
    QTest::newRow("nested key twice") << QByteArray(R"({"bootParams": {"k": "1", "j": "2", "k": "3"}})")
                                      << R"(key "bootParams.k": given twice)";
    QTest::newRow("key twice in an element of an array")
        << QByteArray(R"({"events": [{"records": true}, {"id": 1, "event": 2, "id": 1}]})")
        << R"(key "events[1].id": given twice)";
    QTest::newRow("key twice, once escaped")
        << QByteArray(R"({"graphics": {"alpha": 1, "\u0061lph\a": 2}})") << R"(key "graphics.alpha": given twice)";
    QTest::newRow("key twice, raw UTF-8 and a surrogate pair")
        << QByteArray("{\"bootParams\": {\"\xf0\x9f\x98\x80\": \"1\", \"\\ud83d\\ude00\": \"2\"}}")
        << "key \"bootParams.\U0001F600\": given twice";
    QTest::newRow("key of raw control characters twice")
        << QByteArray("{\"bootParams\":{\"\x01\x00\": [1], \"\x01\x00\": {}}}", 36)
        << R"(key "bootParams.\u0001\u0000": given twice)";
    QTest::newRow("a quote inside a key does not end it")
        << QByteArray(R"({"a\"b": {}, "a\"b": []})") << R"(key "a\u0022b": given twice)";
}

void StbApiDeviceFileTest::refused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QVERIFY(dir_.isValid());
    const QString path = dir_.filePath("device.json");
    QFile file(path);
    // Every row reuses the same file, so what a longer earlier row left must be cut off.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    // Closing flushes the buffered bytes; the loader opens the file by its path and would
    // otherwise find it incomplete.
    file.close();

    std::string error;
    QVERIFY(!kvlemu::loadDeviceFile(path.toStdString(), &error));
    const QString expected = path + ": " + message;
    const QString actual = QString::fromStdString(error);
    if (message.endsWith(' ')) // the JSON parser's own words follow, then the offset
        QVERIFY2(actual.startsWith(expected) && actual.contains(" at offset "), error.c_str());
    else
        QCOMPARE(actual, expected);

    // Nothing of a refused file is applied, not even the keys before the bad one.
    const kvlemu::DeviceState box = kvlemu::state();
    // These are the values after init(). Rows that carry hdmiState 0 or the models "A" and "B"
    // would show here if any part of them had been applied.
    QCOMPARE(box.hdmiState, 1);
    QCOMPARE(box.model, std::optional<std::string>("MB420"));
    // If a refused file had scheduled an event after all, it would fall due here and not during
    // the next row.
    kvlemu::waitIdle();
}

void StbApiDeviceFileTest::sameKeyInOtherObjects()
{
    // Only a repeat within one object is one; a key may reappear elsewhere, and text that
    // looks like a key inside a string value is no key.
    std::string error;
    // The word model occurs as a top-level key, inside a string value and as a boot parameter, and
    // "records" occurs in two elements of one array; none of these is a repeat. The line break
    // inside the raw string is plain JSON whitespace.
    QVERIFY2(kvlemu::loadDeviceJson(R"({"model": "\"model\": x", "events": [{"records": true, "value": 1},
                                         {"records": true, "value": 2}], "bootParams": {"model": "m"}})",
                                    &error),
             error.c_str());
    QCOMPARE(kvlemu::state().model, std::optional<std::string>("\"model\": x"));
    kvlemu::waitIdle();
}

void StbApiDeviceFileTest::laterFileOverEarlier_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    // Objects of fields keep what the later file leaves out.
    QTest::newRow("graphics") << QByteArray(R"({"graphics": {"x": 5, "alpha": 7, "visible": 0}})")
                              << QByteArray(R"({"graphics": {"x": 6, "height": 720}})") << "graphics"
                              << "6,0,1920,720 alpha 7 visible 0";
    QTest::newRow("chroma key") << QByteArray(R"({"chromaKey": {"r": 1, "g": 2}})")
                                << QByteArray(R"({"chromaKey": {"g": 3}})") << "chromaKey"
                                << "1,3,0";
    QTest::newRow("device texts") << QByteArray(R"({"model": null, "serial": "S1"})")
                                  << QByteArray(R"({"firmware": "3.0"})") << "texts"
                                  << "none 3.0 S1";
    QTest::newRow("player defaults") << QByteArray(
        R"({"playerDefaults": {"volume": 10, "mute": 1, "audioTracks": [{"id": 1}, {"id": 2}]}})")
                                     << QByteArray(R"({"playerDefaults": {"volume": 20}})") << "player"
                                     << "volume 20 mute 1 audio [1,2] multicast \"\" 0";
    // Lists, maps and the multicast record are replaced whole.
    QTest::newRow("track list") << QByteArray(R"({"playerDefaults": {"audioTracks": [{"id": 1}, {"id": 2}]}})")
                                << QByteArray(R"({"playerDefaults": {"audioTracks": [{"id": 3}]}})") << "player"
                                << "volume 50 mute 0 audio [3] multicast \"\" 0";
    QTest::newRow("multicast") << QByteArray(
        R"({"playerDefaults": {"multicast": {"ip_port": "239.1.1.1:1234", "state": 1}}})")
                               << QByteArray(R"({"playerDefaults": {"multicast": {"state": 1}}})") << "player"
                               << "volume 50 mute 0 audio [] multicast \"\" 1";
    QTest::newRow("boot parameters") << QByteArray(R"({"bootParams": {"a": "1", "b": "2"}})")
                                     << QByteArray(R"({"bootParams": {"b": "3"}})") << "bootParams"
                                     << "b=3";
    QTest::newRow("recordings, numbered after the later file's")
        << QByteArray(R"({"recordings": [{"id": 5}, {}]})") << QByteArray(R"({"recordings": [{}]})") << "recordings"
        << "1, next 2";
    // Forced results add up.
    QTest::newRow("results") << QByteArray(R"({"results": {"KVL_GetHdmiState": -4}})")
                             << QByteArray(R"({"results": {"KVL_GetCurrentLayout": -5}})") << "results"
                             << "-4 -5";
}

void StbApiDeviceFileTest::laterFileOverEarlier()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    std::string error;
    QVERIFY2(kvlemu::loadDeviceJson(first.toStdString(), &error), error.c_str());
    // No reset in between, so this load meets the state that the first one left.
    QVERIFY2(kvlemu::loadDeviceJson(second.toStdString(), &error), error.c_str());
    // Called just once per row, because for some parts probe() adds a recording or creates a
    // player.
    QCOMPARE(probe(what), expected);
}

void StbApiDeviceFileTest::mediaMode()
{
    std::string error;
    QVERIFY(kvlemu::state().media == kvlemu::MediaMode::Clock);
    std::string why;
    if (!kvlemu::realMediaAvailable(&why)) {
        // Refused where it cannot be had, saying why, rather than played on the clock.
        QVERIFY(!kvlemu::loadDeviceJson(R"({"media": "real"})", &error));
        QVERIFY2(error.find("key \"media\": no real playback here: " + why) != std::string::npos, error.c_str());
        QVERIFY(!kvlemu::setMediaMode(kvlemu::MediaMode::Real, &error));
        QVERIFY(kvlemu::state().media == kvlemu::MediaMode::Clock);
        return;
    }
    QVERIFY2(kvlemu::loadDeviceJson(R"({"media": "real"})", &error), error.c_str());
    QVERIFY(kvlemu::state().media == kvlemu::MediaMode::Real);
    QVERIFY2(kvlemu::loadDeviceJson(R"({"hdmiState": 0})", &error), error.c_str());
    QVERIFY(kvlemu::state().media == kvlemu::MediaMode::Real);
    QVERIFY2(kvlemu::loadDeviceJson(R"({"media": "clock"})", &error), error.c_str());
    QVERIFY(kvlemu::state().media == kvlemu::MediaMode::Clock);
    QVERIFY(kvlemu::setMediaMode(kvlemu::MediaMode::Real, &error));
    kvlemu::reset();
    QVERIFY(kvlemu::state().media == kvlemu::MediaMode::Clock);
}

void StbApiDeviceFileTest::missingFile()
{
    const std::string path = dir_.filePath("absent.json").toStdString();
    std::string error;
    QVERIFY(!kvlemu::loadDeviceFile(path, &error));
    // Only the beginning is compared, since the reason that follows is not fixed by this test.
    QVERIFY2(QString::fromStdString(error).startsWith(QString::fromStdString(path + ": cannot be read: ")),
             error.c_str());
}

void StbApiDeviceFileTest::jsonTextUsesItsOwnLabel()
{
    std::string error;
    // Without a file there is no path to name, so the message starts with "device JSON". The key
    // "hdmi" is refused although it is the beginning of a known one: keys must match in full.
    QVERIFY(!kvlemu::loadDeviceJson(R"({"hdmi": 1})", &error));
    QCOMPARE(error, std::string(R"(device JSON: unknown key "hdmi")"));
    // A refused text does not stand in the way of a later valid one.
    QVERIFY(kvlemu::loadDeviceJson(R"({"hdmiState": 0, "graphics": {"visible": 0}})", &error));
    QCOMPARE(KVL_GetHdmiState(), 0);
    QCOMPARE(KVL_IsGraphicsVisible(), 0);
    QCOMPARE(kvlemu::state().graphicsAlpha, 255); // keys not named keep their values
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(StbApiDeviceFileTest)
#include "tst_stbapidevicefile.moc"
