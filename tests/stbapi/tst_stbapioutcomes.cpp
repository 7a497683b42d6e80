// What the emulated box makes of a portal's calls beyond the happy path: the device
// file's player limit and sources, files that are not on the box, events that change
// the state they report, and the files finished recordings leave in the storage.

#include "platform/stbapi/stbapi_control.h"
#include "stbapitest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

// The same instant as kWallSeconds, in milliseconds for holdClock, while KVL_AddRecord takes
// seconds. Change both together: a recording set to start at kWallSeconds begins at once only
// because the held clock stands exactly there.
constexpr int64_t kWallMs = 1700000000000;
constexpr uint32_t kWallSeconds = 1700000000;

// The defaults and the named source carry different track ids, so a list read back shows which of
// the two it came from: 257 from the defaults, 301 and 302 from the source.
const char kTracksDevice[] =
    "{\"playerDefaults\": {\"audioTracks\": [{\"id\": 257, \"descr\": \"eng\"}]},"
    " \"sources\": {\"udp://239.1.1.5:1234\": {\"audioTracks\": [{\"id\": 301, \"descr\": \"fra\"},"
    " {\"id\": 302, \"descr\": \"deu\"}], \"subtitleTracks\": []}}}";

// Puts the parser's message in the test log before returning false, because the QVERIFY around the
// call would show only that loading failed.
bool load(const char* json)
{
    std::string error;
    const bool ok = kvlemu::loadDeviceJson(json, &error);
    if (!ok)
        qWarning("%s", error.c_str());
    return ok;
}

// The list belongs to the caller and is released with std::free once its text is copied out. A
// failed call gives the single entry "failed", which matches no expected list and so shows up in
// the comparison.
QStringList audioTracks(KVL_ID id)
{
    KVL_TrackInfo* list = nullptr;
    int count = 0;
    QStringList out;
    if (KVL_GetAudioTrackList(id, &list, &count) != 0)
        return {QStringLiteral("failed")};
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("%1 %2").arg(list[i].id).arg(QString::fromLatin1(list[i].descr));
    std::free(list);
    return out;
}

// Opening for writing does not make missing directories, so mkpath comes first. The file stays
// empty, and making it again for the next data row is harmless.
bool makeFile(const QString& path)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly);
}

} // namespace

class StbApiOutcomesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playerLimit_data();
    void playerLimit();
    void sourceTracks();
    void filesOnTheBox_data();
    void filesOnTheBox();
    void hdmiEventsSetTheState_data();
    void hdmiEventsSetTheState();
    void finishedRecordingLeavesItsFile_data();
    void finishedRecordingLeavesItsFile();

private:
    // Shared by the rows of filesOnTheBox and kept until the test object goes. The box sees it
    // only after setBoxRoot, which a row without a root leaves out.
    QTemporaryDir root_;
};

// The box is state of the whole process, so both it and its root are put back before a row runs.
// An empty root means that paths are not looked up on disk.
void StbApiOutcomesTest::init()
{
    kvlemu::reset();
    kvlemu::setBoxRoot(std::string());
}

void StbApiOutcomesTest::cleanup()
{
    kvlemu::reset();
    // finishedRecordingLeavesItsFile gives the box a directory that is deleted when the function
    // returns, so the path must not stay set after it.
    kvlemu::setBoxRoot(std::string());
}

void StbApiOutcomesTest::playerLimit_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("created"); // players made before the next one fails; -1: none fails

    QTest::newRow("no limit") << QByteArray("{}") << -1;
    QTest::newRow("two decoders") << QByteArray(R"({"playerLimit": 2})") << 2;
    QTest::newRow("none at all") << QByteArray(R"({"playerLimit": 0})") << 0;
}

void StbApiOutcomesTest::playerLimit()
{
    QFETCH(QByteArray, json);
    QFETCH(int, created);
    QVERIFY(load(json.constData()));

    QList<KVL_ID> ids;
    // Five tries are more than the largest limit in the table. With a limit of 2 the third call
    // gives a negative id, the loop ends and ids holds two entries.
    for (int i = 0; i < 5; ++i) {
        const KVL_ID id = KVL_CreatePlayer();
        if (id < 0)
            break;
        ids << id;
    }
    QCOMPARE(ids.size(), created < 0 ? 5 : created);
    QCOMPARE(KVL_GetPlayersCount(), ids.size());
    if (created > 0) {
        // A closed player gives its decoder back.
        QCOMPARE(KVL_ClosePlayer(ids.first()), 0);
        // The new player gets a fresh id above the earlier ones, not the id of the closed one. It
        // takes the freed place, so the next call is refused again.
        QVERIFY(KVL_CreatePlayer() > ids.last());
        QCOMPARE(KVL_CreatePlayer(), -1);
    }
}

void StbApiOutcomesTest::sourceTracks()
{
    QVERIFY(load(kTracksDevice));
    const KVL_ID id = KVL_CreatePlayer();
    QCOMPARE(audioTracks(id), QStringList{"257 eng"});
    QCOMPARE(KVL_PlayStream(id, "udp://239.1.1.5:1234", -1, -1, -1), 0);
    QCOMPARE(audioTracks(id), (QStringList{"301 fra", "302 deu"}));
    // The play call passed -1 for the audio PID, and the first track of the source's list was
    // chosen.
    QCOMPARE(KVL_GetAudioPid(id), 301);
    // A source the file does not name keeps what the player has.
    QCOMPARE(KVL_PlayStream(id, "udp://239.1.1.6:1234", -1, -1, -1), 0);
    QCOMPARE(audioTracks(id), (QStringList{"301 fra", "302 deu"}));
}

void StbApiOutcomesTest::filesOnTheBox_data()
{
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("result");

    QTest::newRow("there") << true << "/mnt/stb/usb0/film.mkv" << 0;
    QTest::newRow("not there") << true << "/mnt/stb/usb0/other.mkv" << -1;
    QTest::newRow("a directory") << true << "/mnt/stb/usb0" << -1;
    // An entry under "sources" is enough for the path to play, though nothing lies at that place
    // under the root.
    QTest::newRow("not there, but a source of the device file") << true << "/mnt/stb/usb0/described.mkv" << 0;
    // Leading ".." steps stop at the root, so the path comes down to /mnt/stb/usb0/film.mkv, which
    // exists.
    QTest::newRow("no way out of the root") << true << "/../../mnt/stb/usb0/film.mkv" << 0;
    QTest::newRow("without a root nothing is looked at") << false << "/mnt/stb/usb0/other.mkv" << 0;
}

void StbApiOutcomesTest::filesOnTheBox()
{
    QFETCH(bool, withRoot);
    QFETCH(QString, path);
    QFETCH(int, result);
    QVERIFY(root_.isValid());
    QVERIFY(makeFile(root_.filePath("mnt/stb/usb0/film.mkv")));
    if (withRoot)
        kvlemu::setBoxRoot(root_.path().toStdString());
    QVERIFY(load(R"({"sources": {"/mnt/stb/usb0/described.mkv": {"duration": 5}}})"));

    const KVL_ID id = KVL_CreatePlayer();
    // Something must be playing before the file is tried, or a refused play could not be told from
    // a player that never had a source.
    QCOMPARE(KVL_PlayStream(id, "udp://239.1.1.1:1234", -1, -1, -1), 0);
    QCOMPARE(KVL_PlayFile(id, path.toUtf8().constData(), 0, 0, 25, "", -1, -1, -1), result);
    // A refused play leaves the player with what it played before.
    const kvlemu::DeviceState box = kvlemu::state();
    QCOMPARE(box.players.front().source, result == 0 ? path.toStdString() : std::string("udp://239.1.1.1:1234"));
    QCOMPARE(box.players.front().state, int(kvlemu::PlayerPlaying));
}

void StbApiOutcomesTest::hdmiEventsSetTheState_data()
{
    QTest::addColumn<QByteArray>("json"); // a timed event, or none
    // Both the switch and the value: -1 fires nothing, while 0 or above is sent as the value of
    // event 144.
    QTest::addColumn<int>("fired"); // fired through the control header, or -1
    QTest::addColumn<int>("state");

    QTest::newRow("unplugged by a timed event")
        << QByteArray(R"({"events": [{"afterMs": 0, "id": -128, "event": 144, "value": 0}]})") << -1 << 0;
    QTest::newRow("unplugged by a fired event") << QByteArray("{}") << 0 << 0;
    QTest::newRow("plugged in again") << QByteArray(
        R"({"hdmiState": 0, "events": [{"afterMs": 0, "id": -128, "event": 144, "value": 1}]})")
                                      << -1 << 1;
    // Event 137 carries the value 0 as well, so a box that took the state from any event's value
    // would end at 0 here. The expected 1 is the state without an "hdmiState" in the JSON.
    QTest::newRow("another event leaves it")
        << QByteArray(R"({"events": [{"id": -128, "event": 137, "value": 0}]})") << -1 << 1;
}

void StbApiOutcomesTest::hdmiEventsSetTheState()
{
    QFETCH(QByteArray, json);
    QFETCH(int, fired);
    QFETCH(int, state);
    QVERIFY(load(json.constData()));
    if (fired >= 0)
        kvlemu::fireEvent(KVL_GLOBAL_ID, 144, fired);
    // Events that are due must have been handled before the state is read.
    kvlemu::waitIdle();
    QCOMPARE(KVL_GetHdmiState(), state);
}

void StbApiOutcomesTest::finishedRecordingLeavesItsFile_data()
{
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("left"); // under the root; empty: nothing anywhere

    QTest::newRow("a name: in the recordings directory") << true << "news.ts"
                                                         << "mnt/stb/records/news.ts";
    QTest::newRow("a path in the storage") << true << "/mnt/stb/usb0/rec/film.ts"
                                           << "mnt/stb/usb0/rec/film.ts";
    QTest::newRow("a path outside the storage") << true << "/etc/film.ts" << QString();
    // Three steps up from mnt/stb/records lead to the root itself, so a file written by mistake
    // would be root/etc/film.ts, where the search below would find it.
    QTest::newRow("a name that climbs out") << true << "../../../etc/film.ts" << QString();
    QTest::newRow("without a root") << false << "news.ts" << QString();
}

void StbApiOutcomesTest::finishedRecordingLeavesItsFile()
{
    QFETCH(bool, withRoot);
    QFETCH(QString, file);
    QFETCH(QString, left);
    // Made anew for this row, unlike root_, so files left by other rows cannot enter the list that
    // is compared.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    if (withRoot)
        kvlemu::setBoxRoot(root.path().toStdString());
    // Must come before KVL_AddRecord. With the clock held, 59000 ms leaves the 60-second recording
    // one second short, and the next 1000 ms ends it exactly.
    kvlemu::holdClock(kWallMs);

    const KVL_ID id = KVL_AddRecord("udp://239.1.1.1:1234", file.toUtf8().constData(), kWallSeconds, 60);
    QVERIFY(id > 0);
    kvlemu::advanceClock(59000);
    QCOMPARE(KVL_GetRecordStatus(id), int(kvlemu::RecordingRunning));
    QVERIFY(!QFile::exists(root.filePath("mnt/stb/records/news.ts")));
    kvlemu::advanceClock(1000);
    QCOMPARE(KVL_GetRecordStatus(id), int(kvlemu::RecordingDone));

    // The whole tree is listed instead of asking for one path, so a file in the wrong place or a
    // second file fails the row too.
    QStringList files;
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root.path()).relativeFilePath(it.next());
    QCOMPARE(files, left.isEmpty() ? QStringList{} : QStringList{left});
    if (!left.isEmpty()) {
        QFile made(root.filePath(left));
        QVERIFY(made.open(QIODevice::ReadOnly));
        // The file is no empty marker: it names the source that was recorded.
        QVERIFY(made.readAll().contains("udp://239.1.1.1:1234"));
    }
}

QTEST_GUILESS_MAIN(StbApiOutcomesTest)
#include "tst_stbapioutcomes.moc"
