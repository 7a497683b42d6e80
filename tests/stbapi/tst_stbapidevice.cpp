// The emulated box behind the KVL_ functions: ids it does not know, forced results,
// the state that calls leave behind, track lists and recordings as the records the
// box hands out.

#include "platform/stbapi/stbapi_control.h"
#include "stbapitest.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using NumberCall = std::function<double()>;
using Check = std::function<bool()>;
using TextQuery = int (*)(char**);
// QVariant can hold these types once they are declared, which addColumn and QFETCH need to carry
// functions as table data.
Q_DECLARE_METATYPE(NumberCall)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(TextQuery)

namespace {

// Does nothing: these tests look at whether a handler is registered, and no event is fired at it.
void handler(int)
{}

// Frees what the library allocated for the caller.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
// Releases the memory at the end of the scope, also when a failing QCOMPARE returns from the test
// early. A null pointer is left alone.
template <typename T>
using Allocated = std::unique_ptr<T, FreeDeleter>;

// One id for an unknown player and an unknown recording alike. It has to stay clear of the low
// numbers that the few players and recordings of a test get.
constexpr KVL_ID kUnknown = 4711;

} // namespace

// Most tests here act as a client through the KVL_ functions, then compare what the getters answer
// with the snapshot from kvlemu::state(). The second look matters because a setter and a getter
// that share a mistake would still agree with each other. Tests do not build on one another:
// whatever a test needs, it creates itself.
class StbApiDeviceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void unknownIds_data();
    void unknownIds();
    void unknownIdsLeaveOutPointersNull();
    void forcedResults_data();
    void forcedResults();
    void onlyNumberResultsCanBeForced();
    void failedTextQueriesHandNothingOut_data();
    void failedTextQueriesHandNothingOut();
    void playerSettings();
    void playerLifecycle();
    void displayState();
    void bootParameters();
    void trackListRoundTrip();
    void recordings();
    void snapshotKeepsRecordTextsToTheirFields();
    void resetRestoresDefaults();
};

void StbApiDeviceTest::init()
{
    // Qt Test calls init before every test function and again before every row of a table, so a
    // forced result or a removed text of one row cannot reach the next. Player numbering starts
    // over as well.
    kvlemu::reset();
}

// The lambdas run long after this function has returned, so they capture id and rect by copy; a
// reference would dangle. Results of type int, int64_t and double all become double, which lets
// one column hold every function.
void StbApiDeviceTest::unknownIds_data()
{
    QTest::addColumn<NumberCall>("call");
    const KVL_ID id = kUnknown;
    KVL_Rect rect = {0, 0, 1, 1};
    QTest::newRow("ClosePlayer") << NumberCall([=] { return KVL_ClosePlayer(id); });
    // Apart from the id the arguments are ones a known player would accept, for example volume 10
    // and zoom 2 further down, so that the id is what the call is refused for.
    QTest::newRow("PlayFile") << NumberCall([=] { return KVL_PlayFile(id, "/mnt/stb/a", 0, 0, 0, "", -1, -1, -1); });
    QTest::newRow("PlayStream") << NumberCall([=] { return KVL_PlayStream(id, "udp://1.2.3.4:5", -1, -1, -1); });
    QTest::newRow("PlayHttp") << NumberCall([=] { return KVL_PlayHttp(id, "http://h/", "", -1, -1, -1); });
    QTest::newRow("PlayRtsp") << NumberCall([=] { return KVL_PlayRtsp(id, "rtsp://h/", 0, 0, -1, -1, -1); });
    QTest::newRow("PlayMagnet") << NumberCall([=] { return KVL_PlayMagnet(id, "m", "n", 1, 0, 1, 25, -1, -1, -1); });
    QTest::newRow("Pause") << NumberCall([=] { return KVL_Pause(id); });
    QTest::newRow("Stop") << NumberCall([=] { return KVL_Stop(id); });
    QTest::newRow("Continue") << NumberCall([=] { return KVL_Continue(id); });
    QTest::newRow("NextFrame") << NumberCall([=] { return KVL_NextFrame(id); });
    QTest::newRow("SetPosition") << NumberCall([=] { return KVL_SetPosition(id, 5); });
    QTest::newRow("GetPosition, 64-bit") << NumberCall([=] { return double(KVL_GetPosition(id)); });
    QTest::newRow("GetDuration, 64-bit") << NumberCall([=] { return double(KVL_GetDuration(id)); });
    QTest::newRow("SetSpeed") << NumberCall([=] { return KVL_SetSpeed(id, 2); });
    QTest::newRow("GetSpeed") << NumberCall([=] { return KVL_GetSpeed(id); });
    QTest::newRow("GetPlayerState") << NumberCall([=] { return KVL_GetPlayerState(id); });
    QTest::newRow("GetVideoPid") << NumberCall([=] { return KVL_GetVideoPid(id); });
    QTest::newRow("SetAudioPid") << NumberCall([=] { return KVL_SetAudioPid(id, 1); });
    QTest::newRow("GetAudioPid") << NumberCall([=] { return KVL_GetAudioPid(id); });
    QTest::newRow("SetSubtitlePid") << NumberCall([=] { return KVL_SetSubtitlePid(id, 1); });
    QTest::newRow("GetSubtitlePid") << NumberCall([=] { return KVL_GetSubtitlePid(id); });
    QTest::newRow("SetSubtitlesVisible") << NumberCall([=] { return KVL_SetSubtitlesVisible(id, 1); });
    QTest::newRow("IsSubtitlesVisible") << NumberCall([=] { return KVL_IsSubtitlesVisible(id); });
    QTest::newRow("SetTeletextPid") << NumberCall([=] { return KVL_SetTeletextPid(id, 1); });
    QTest::newRow("GetTeletextPid") << NumberCall([=] { return KVL_GetTeletextPid(id); });
    QTest::newRow("SetTeletextPage") << NumberCall([=] { return KVL_SetTeletextPage(id, 1); });
    QTest::newRow("GetTeletextPage") << NumberCall([=] { return KVL_GetTeletextPage(id); });
    QTest::newRow("SetTeletextVisible") << NumberCall([=] { return KVL_SetTeletextVisible(id, 1); });
    QTest::newRow("IsTeletextVisible") << NumberCall([=] { return KVL_IsTeletextVisible(id); });
    QTest::newRow("SetVolume") << NumberCall([=] { return KVL_SetVolume(id, 10); });
    QTest::newRow("GetVolume") << NumberCall([=] { return KVL_GetVolume(id); });
    QTest::newRow("SetMute") << NumberCall([=] { return KVL_SetMute(id, 1); });
    QTest::newRow("IsMute") << NumberCall([=] { return KVL_IsMute(id); });
    QTest::newRow("SetZoom") << NumberCall([=] { return KVL_SetZoom(id, 2); });
    QTest::newRow("GetZoom, double") << NumberCall([=] { return KVL_GetZoom(id); });
    QTest::newRow("GetFps, double") << NumberCall([=] { return KVL_GetFps(id); });
    QTest::newRow("SetPlayerViewPort") << NumberCall([=] { return KVL_SetPlayerViewPort(id, &rect); });
    // This call writes to its rect. The captured copy is const in a plain lambda, hence mutable.
    QTest::newRow("GetPlayerViewPort") << NumberCall([=]() mutable { return KVL_GetPlayerViewPort(id, &rect); });
    QTest::newRow("SetPlayerAlphaLevel") << NumberCall([=] { return KVL_SetPlayerAlphaLevel(id, 1); });
    QTest::newRow("GetPlayerAlphaLevel") << NumberCall([=] { return KVL_GetPlayerAlphaLevel(id); });
    QTest::newRow("SetPlayerVisible") << NumberCall([=] { return KVL_SetPlayerVisible(id, 1); });
    QTest::newRow("IsPlayerVisible") << NumberCall([=] { return KVL_IsPlayerVisible(id); });
    QTest::newRow("SetPlayerDisplayMode") << NumberCall([=] { return KVL_SetPlayerDisplayMode(id, 1); });
    QTest::newRow("GetPlayerDisplayMode") << NumberCall([=] { return KVL_GetPlayerDisplayMode(id); });
    // The event can stay uninitialised, as the row reads nothing but the result.
    QTest::newRow("GetLastMulticastEvent") << NumberCall([=] {
        KVL_MulticastEvent event;
        return KVL_GetLastMulticastEvent(id, &event);
    });
    QTest::newRow("RegisterEventHandler") << NumberCall([=] { return KVL_RegisterEventHandler(id, 1, handler); });
    QTest::newRow("DeleteEventHandler") << NumberCall([=] { return KVL_DeleteEventHandler(id, 1); });
    // From here on the id is taken for a recording, which is why unknownIds adds one besides the
    // player.
    QTest::newRow("GetRecordStatus") << NumberCall([=] { return KVL_GetRecordStatus(id); });
    QTest::newRow("SetRecordStartTime") << NumberCall([=] { return KVL_SetRecordStartTime(id, 1); });
    QTest::newRow("SetRecordDuration") << NumberCall([=] { return KVL_SetRecordDuration(id, 1); });
    QTest::newRow("SetRecordFilename") << NumberCall([=] { return KVL_SetRecordFilename(id, "a.ts"); });
    QTest::newRow("SetRecordUrl") << NumberCall([=] { return KVL_SetRecordUrl(id, "udp://x"); });
    QTest::newRow("DeleteRecord") << NumberCall([=] { return KVL_DeleteRecord(id); });
}

void StbApiDeviceTest::unknownIds()
{
    QFETCH(NumberCall, call);
    // One player and one recording exist, so the id is unknown among known ones.
    KVL_CreatePlayer();
    KVL_AddRecord("udp://239.1.1.1:1234", "a.ts", 0, 10);
    // The error code is an int and a double holds any int exactly, so the comparison loses
    // nothing.
    QCOMPARE(call(), double(KVL_ERR_INVALID_ID));
}

// A caller may free the list without looking at the result, so a refused query must leave null in
// the pointer, not whatever was there.
void StbApiDeviceTest::unknownIdsLeaveOutPointersNull()
{
    using TrackListCall = int (*)(KVL_ID, KVL_TrackInfo**, int*);
    for (TrackListCall get :
         {KVL_GetVideoTrackList, KVL_GetAudioTrackList, KVL_GetSubtitleTrackList, KVL_GetTeletextTrackList}) {
        KVL_TrackInfo sentinel;
        // The pointer starts at a real object and the count at 5. Finding null and 0 afterwards
        // proves that the library wrote both.
        KVL_TrackInfo* list = &sentinel;
        int count = 5;
        QCOMPARE(get(kUnknown, &list, &count), KVL_ERR_INVALID_ID);
        QVERIFY(!list);
        QCOMPARE(count, 0);
    }
    // These two return a pointer and have no room for an error code, so null is their whole answer
    // to an unknown id.
    QVERIFY(!KVL_GetRecordFilename(kUnknown));
    QVERIFY(!KVL_GetEventHandler(kUnknown, 1));
}

// The row's call runs twice under the forced result and once without it, and the last run must
// answer something else. A new row therefore needs a forced value that differs from the function's
// normal result. The check in the last column runs while the result is still forced.
void StbApiDeviceTest::forcedResults_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("forced");
    QTest::addColumn<NumberCall>("call");
    QTest::addColumn<Check>("afterwards");

    // The call asks for 0, yet the box must still show 1: a forced failure also suppresses the
    // effect of the setter.
    QTest::newRow("negative: setter has no effect")
        << "KVL_SetGraphicsVisible" << -5 << NumberCall([] { return KVL_SetGraphicsVisible(0); })
        << Check([] { return kvlemu::state().graphicsVisible == 1; });
    // With a forced value of zero or more the call does its work: it answers 7 and the layout
    // still becomes 2.
    QTest::newRow("non-negative: setter takes effect")
        << "KVL_SetCurrentLayout" << 7 << NumberCall([] { return KVL_SetCurrentLayout(2); })
        << Check([] { return kvlemu::state().layout == 2; });
    // The lambda can hand back a single number, so it reports a changed record as 1000, which no
    // row forces. If the library touched the nines, the comparison with -127 fails.
    QTest::newRow("-127: the record stays as it was") << "KVL_GetGraphicsViewport" << -127 << NumberCall([] {
        KVL_Rect rect = {9, 9, 9, 9};
        const int result = KVL_GetGraphicsViewport(&rect);
        return rect.x == 9 ? result : 1000.0;
    }) << Check([] { return true; });
    QTest::newRow("other negative on a getter: out-pointers null") << "KVL_GetOrder" << -2 << NumberCall([] {
        // The pointer starts at its own address, simply to have something other than null that the
        // library must overwrite.
        int* order = reinterpret_cast<int*>(&order);
        int count = 3;
        const int result = KVL_GetOrder(&order, &count);
        // Needed for the run after the forcing is cleared, when the query may hand out a real list
        // that has to be freed.
        Allocated<int> owned(order);
        return !order && count == 0 ? result : 1000.0;
    }) << Check([] { return true; });
    // Both forced calls must leave the box without a player. The count is asked through the API as
    // well, since that function is not forced.
    QTest::newRow("failed create makes no player")
        << "KVL_CreatePlayer" << -1 << NumberCall([] { return KVL_CreatePlayer(); })
        << Check([] { return kvlemu::state().players.empty() && KVL_GetPlayersCount() == 0; });
    // Each call creates its own player, so the id is known and -9 can come from nothing but the
    // forcing. The int has to arrive intact through a 64-bit return value.
    QTest::newRow("64-bit result") << "KVL_GetPosition" << -9
                                   << NumberCall([] { return double(KVL_GetPosition(KVL_CreatePlayer())); })
                                   << Check([] { return true; });
    // The forced int 3 must come back as 3.0 from a function that returns double.
    QTest::newRow("double result") << "KVL_GetZoom" << 3 << NumberCall([] { return KVL_GetZoom(KVL_CreatePlayer()); })
                                   << Check([] { return true; });
    // The forcing wins over the check of the id: 0 comes back where KVL_ERR_INVALID_ID would. That
    // error is also what the last run, without forcing, gets.
    QTest::newRow("replaces success of an unknown id")
        << "KVL_GetVolume" << 0 << NumberCall([] { return KVL_GetVolume(kUnknown); }) << Check([] { return true; });
}

void StbApiDeviceTest::forcedResults()
{
    QFETCH(QString, function);
    QFETCH(int, forced);
    QFETCH(NumberCall, call);
    QFETCH(Check, afterwards);

    // forceResult answers false for a name it cannot force, so a misspelt name in a row fails here
    // and not in a confusing way later.
    QVERIFY(kvlemu::forceResult(function.toStdString(), forced));
    QCOMPARE(call(), double(forced));
    QCOMPARE(call(), double(forced)); // every call, not just the next one
    // Taken before afterwards() runs, because that check may call the library and add lines of its
    // own. The journal must show the result the caller got, so a forced -5 ends the line with \" =
    // -5\".
    const std::string last = kvlemu::journal().back();
    QVERIFY2(QString::fromStdString(last).endsWith(" = " + QString::number(forced)), last.c_str());
    QVERIFY(afterwards());

    kvlemu::clearForcedResults();
    // Shows that clearing works, and that the row was able to tell a forced result from a normal
    // one.
    QVERIFY(call() != double(forced));
}

// The first two functions return pointers, and the third name lacks the last letter of
// KVL_GetHdmiState. All three are turned down, and the real function keeps answering its default
// of 1.
void StbApiDeviceTest::onlyNumberResultsCanBeForced()
{
    QVERIFY(!kvlemu::forceResult("KVL_GetRecordFilename", 0));
    QVERIFY(!kvlemu::forceResult("KVL_GetEventHandler", 0));
    QVERIFY(!kvlemu::forceResult("KVL_GetHdmiStat", 0));
    QCOMPARE(KVL_GetHdmiState(), 1);
}

// Builds five rows for each of the three queries. A forced value of 0 selects the case without a
// text; any other value fails the query although the box has a text. The last column relies on the
// difference between a null QByteArray and an empty one, as the test asks isNull().
void StbApiDeviceTest::failedTextQueriesHandNothingOut_data()
{
    QTest::addColumn<TextQuery>("query");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("forced"); // 0: none, the text is missing instead
    QTest::addColumn<QByteArray>("leftText"); // null: the library leaves null

    const struct
    {
        TextQuery query;
        const char* name;
    } queries[] = {
        {KVL_GetDeviceModel, "KVL_GetDeviceModel"},
        {KVL_GetFirmwareVersion, "KVL_GetFirmwareVersion"},
        {KVL_GetDeviceSerialNumber, "KVL_GetDeviceSerialNumber"},
    };
    for (const auto& q : queries) {
        const QByteArray name(q.name);
        QTest::newRow(name + ", no text") << q.query << q.name << 0 << QByteArray();
        QTest::newRow(name + ", forced failure over a text") << q.query << q.name << -3 << QByteArray();
        // A positive result counts as a failure too: with 1 forced, the pointer must still come
        // back null.
        QTest::newRow(name + ", forced positive result over a text") << q.query << q.name << 1 << QByteArray();
        QTest::newRow(name + ", static text left") << q.query << q.name << 0 << QByteArray("MB-800 left");
        QTest::newRow(name + ", static text left by a forced failure")
            << q.query << q.name << -3 << QByteArray("MB-800 left");
    }
}

void StbApiDeviceTest::failedTextQueriesHandNothingOut()
{
    QFETCH(TextQuery, query);
    QFETCH(QString, function);
    QFETCH(int, forced);
    QFETCH(QByteArray, leftText);

    // In the forced rows the default texts stay in place, so the failure happens although there is
    // something to hand out. In the others the texts are taken away and the query fails by itself.
    if (forced)
        QVERIFY(kvlemu::forceResult(function.toStdString(), forced));
    else
        kvlemu::setDeviceTexts(nullptr, nullptr, nullptr);
    // Must follow init's reset, which drops the text that is left on failure. Null means that a
    // failed query hands out null.
    kvlemu::setTextLeftOnFailure(leftText.isNull() ? nullptr : leftText.constData());

    char sentinel = 0;
    char* text = &sentinel; // not null, so the library must set it
    // A row with 0 expects the library's own -1, a row with -3 expects -3.
    QCOMPARE(query(&text), forced ? forced : -1);
    if (leftText.isNull()) {
        QVERIFY(!text);
        return;
    }
    QVERIFY(text);
    QCOMPARE(QByteArray(text), leftText);
    // A second failure shows who owns the text: a new address means the caller does, the same
    // address means the library does.
    char* again = nullptr;
    query(&again);
    if (function == QLatin1String("KVL_GetDeviceModel")) {
        // An allocation per failure, for the caller to release: the start releases the
        // model whatever the query answered.
        QVERIFY(again != text);
        // Freed after the comparison of the addresses: had the first block been released before
        // the second query, the allocator could have returned the same address again.
        std::free(text);
        std::free(again);
    } else {
        // The library's own memory: the same text at the same place on every failure.
        QCOMPARE(static_cast<void*>(again), static_cast<void*>(text));
    }

    // reset must drop both the left text and the forced result. So a row that forced -3 now gets
    // -1 like the others, and the pointer comes back null.
    kvlemu::reset();
    char* afterReset = &sentinel;
    kvlemu::setDeviceTexts(nullptr, nullptr, nullptr);
    QCOMPARE(query(&afterReset), -1);
    QVERIFY(!afterReset);
}

// Sets everything first and reads it back afterwards, so a setter that overwrites a neighbouring
// setting shows up. Refused values are mixed in between, and the later reads prove that they
// changed nothing.
void StbApiDeviceTest::playerSettings()
{
    const KVL_ID id = KVL_CreatePlayer();
    const KVL_Rect window = {0, 0, 720, 576};
    QCOMPARE(KVL_SetVolume(id, 35), 0);
    // One above 100 is refused. The read below must still give the 35 set just before.
    QCOMPARE(KVL_SetVolume(id, 101), -1); // refused, kept
    // Any value other than zero switches on: -127 goes in here and 1 comes out below. The
    // subtitles do the same with 5.
    QCOMPARE(KVL_SetMute(id, -127), 0);
    QCOMPARE(KVL_SetZoom(id, 1.5), 0);
    QCOMPARE(KVL_SetZoom(id, 0), -1);
    QCOMPARE(KVL_SetPlayerViewPort(id, &window), 0);
    QCOMPARE(KVL_SetPlayerAlphaLevel(id, 128), 0);
    // An alpha level has to fit a byte, so 256 is refused and the 128 stays.
    QCOMPARE(KVL_SetPlayerAlphaLevel(id, 256), -1);
    QCOMPARE(KVL_SetPlayerVisible(id, 0), 0);
    QCOMPARE(KVL_SetPlayerDisplayMode(id, 3), 0);
    QCOMPARE(KVL_SetAudioPid(id, 301), 0);
    QCOMPARE(KVL_SetSubtitlePid(id, 302), 0);
    QCOMPARE(KVL_SetSubtitlesVisible(id, 5), 0);
    QCOMPARE(KVL_SetTeletextPid(id, 303), 0);
    QCOMPARE(KVL_SetTeletextPage(id, 888), 0);
    QCOMPARE(KVL_SetTeletextVisible(id, 1), 0);
    // Speeds may be negative, and the sign must survive the way back.
    QCOMPARE(KVL_SetSpeed(id, -4), 0);

    QCOMPARE(KVL_GetVolume(id), 35);
    QCOMPARE(KVL_IsMute(id), 1);
    QCOMPARE(KVL_GetZoom(id), 1.5);
    KVL_Rect back = {};
    QCOMPARE(KVL_GetPlayerViewPort(id, &back), 0);
    QCOMPARE(back.width, 720);
    QCOMPARE(back.height, 576);
    QCOMPARE(KVL_GetPlayerAlphaLevel(id), 128);
    QCOMPARE(KVL_IsPlayerVisible(id), 0);
    QCOMPARE(KVL_GetPlayerDisplayMode(id), 3);
    QCOMPARE(KVL_GetAudioPid(id), 301);
    QCOMPARE(KVL_GetSubtitlePid(id), 302);
    QCOMPARE(KVL_IsSubtitlesVisible(id), 1);
    QCOMPARE(KVL_GetTeletextPid(id), 303);
    QCOMPARE(KVL_GetTeletextPage(id), 888);
    QCOMPARE(KVL_IsTeletextVisible(id), 1);
    QCOMPARE(KVL_GetSpeed(id), -4);

    // A copy of the box's state, read past the getters. The player is at index 0 because it is the
    // first one since the reset.
    const kvlemu::Player p = kvlemu::state().players.at(0);
    QCOMPARE(p.id, id);
    QCOMPARE(p.volume, 35);
    QCOMPARE(p.viewport.width, 720);
    QCOMPARE(p.teletextPage, 888);
}

// Follows one player through play, pause, continue, seek, stop and close, while a second one stays
// open to show that calls on the first leave it alone.
void StbApiDeviceTest::playerLifecycle()
{
    const KVL_ID first = KVL_CreatePlayer();
    const KVL_ID second = KVL_CreatePlayer();
    QVERIFY(first >= 0);
    QVERIFY(second != first);
    QCOMPARE(KVL_GetPlayersCount(), 2);

    // Position, duration and frame rate are handed over here, and the getters below must return
    // these same numbers, since the emulated box reads no file.
    QCOMPARE(KVL_PlayFile(first, "/mnt/stb/usb0/film.mkv", 1200, 7200, 25, "", -1, -1, -1), 0);
    QCOMPARE(KVL_GetPlayerState(first), int(kvlemu::PlayerPlaying));
    QCOMPARE(KVL_GetPosition(first), int64_t(1200));
    QCOMPARE(KVL_GetDuration(first), int64_t(7200));
    QCOMPARE(KVL_GetFps(first), 25.0);
    // Refused because of the state, not the id: the same call succeeds further down, once the
    // player is paused.
    QCOMPARE(KVL_Continue(first), -1); // not paused
    QCOMPARE(KVL_Pause(first), 0);
    QCOMPARE(KVL_GetPlayerState(first), int(kvlemu::PlayerPaused));
    QCOMPARE(KVL_NextFrame(first), 0);
    QCOMPARE(KVL_Continue(first), 0);
    // 1 << 40 needs more than 32 bits. Cut to an int anywhere on the way it would come back as 0.
    QCOMPARE(KVL_SetPosition(first, int64_t(1) << 40), 0);
    QCOMPARE(KVL_GetPosition(first), int64_t(1) << 40);
    QCOMPARE(KVL_Stop(first), 0);
    QCOMPARE(KVL_GetPlayerState(first), int(kvlemu::PlayerStopped));
    // The id is known, so it is the missing address that is refused, with -1.
    QCOMPARE(KVL_PlayStream(second, nullptr, -1, -1, -1), -1);
    // Stopping does not forget the source, and the refused play on the second player has not
    // touched the first.
    QCOMPARE(kvlemu::state().players.at(0).source, std::string("/mnt/stb/usb0/film.mkv"));

    // A closed player's id is unknown from then on, and its handlers go with it.
    QCOMPARE(KVL_RegisterEventHandler(first, 1, handler), 0);
    QVERIFY(kvlemu::hasEventHandler(first, 1));
    QCOMPARE(KVL_ClosePlayer(first), 0);
    QVERIFY(!kvlemu::hasEventHandler(first, 1));
    QCOMPARE(KVL_ClosePlayer(first), KVL_ERR_INVALID_ID);
    QCOMPARE(KVL_GetPlayersCount(), 1);
    // A new player after a close must get a fresh number. Otherwise a client that kept the old id
    // would reach somebody else's player.
    QVERIFY(KVL_CreatePlayer() != first); // ids are not handed out again
}

// The same pattern as for a player: set, try values that must be refused, read back, then compare
// with the snapshot.
void StbApiDeviceTest::displayState()
{
    const KVL_Rect viewport = {10, 20, 1280, 720};
    const KVL_Resolution resolution = {1280, 720};
    const KVL_Resolution unset = {-1, -1};
    QCOMPARE(KVL_SetGraphicsViewport(&viewport), 0);
    QCOMPARE(KVL_SetGraphicsVisible(0), 0);
    QCOMPARE(KVL_SetGraphicsAlphaLevel(128), 0);
    QCOMPARE(KVL_SetResolution(&resolution), 0);
    // Refused as a whole; the snapshot at the end must still show 1280 by 720.
    QCOMPARE(KVL_SetResolution(&unset), -1);
    QCOMPARE(KVL_SetChromaKey(KVL_ChromaKey{18, 52, 86, 255}), 0);
    QCOMPARE(KVL_SetChromaKeyEnable(1), 0);
    // Layouts count from 0, so kLayoutCount - 1 is the last one and kLayoutCount is refused. The
    // refusal must leave the last layout selected, or the step to the next one would not land on
    // 0.
    QCOMPARE(KVL_SetCurrentLayout(kvlemu::kLayoutCount - 1), 0);
    QCOMPARE(KVL_SetCurrentLayout(kvlemu::kLayoutCount), -1);
    QCOMPARE(KVL_SwitchToNextLayout(), 0); // wraps
    const int order[] = {1, 0, 2};
    QCOMPARE(KVL_SetOrder(order, 3), 0);
    // A null list with a count of 2 is refused without being read, and the order 1, 0, 2 set above
    // remains.
    QCOMPARE(KVL_SetOrder(nullptr, 2), -1);

    KVL_Rect rect = {};
    QCOMPARE(KVL_GetGraphicsViewport(&rect), 0);
    QCOMPARE(rect.y, 20);
    QCOMPARE(rect.width, 1280);
    QCOMPARE(KVL_IsGraphicsVisible(), 0);
    QCOMPARE(KVL_GetGraphicsAlphaLevel(), 128);
    KVL_ChromaKey key = {};
    QCOMPARE(KVL_GetChromaKey(&key), 0);
    // Packs the three channels into one number, 1193046 for 18, 52 and 86, so that swapped
    // channels fail the comparison. Alpha is not part of it and is checked in the snapshot.
    QCOMPARE(int(key.r) * 65536 + int(key.g) * 256 + int(key.b), 18 * 65536 + 52 * 256 + 86);
    QCOMPARE(KVL_IsChromaKeyEnable(), 1);
    QCOMPARE(KVL_GetCurrentLayout(), 0);
    int* out = nullptr;
    int count = 0;
    QCOMPARE(KVL_GetOrder(&out, &count), 0);
    // Takes over the list before the next comparison, which might leave the function.
    Allocated<int> owned(out);
    QCOMPARE(count, 3);
    QCOMPARE(std::vector<int>(out, out + count), (std::vector<int>{1, 0, 2}));

    // These two are inputs of the box: the test sets them from the control side and the API
    // reports them.
    kvlemu::setHdmiState(0);
    kvlemu::setOutportsEnabled(0);
    QCOMPARE(KVL_GetHdmiState(), 0);
    QCOMPARE(KVL_IsOutportsEnabled(), 0);

    const kvlemu::DeviceState box = kvlemu::state();
    QCOMPARE(box.resolution.width, 1280);
    QCOMPARE(box.resolution.height, 720);
    QCOMPARE(int(box.chromaKey.a), 255);
    QCOMPARE(box.order, (std::vector<int>{1, 0, 2}));
}

void StbApiDeviceTest::bootParameters()
{
    char value[KVL_BOOT_PARAM_VALUE_SIZE];
    // Filled with x so that the buffer holds no NUL of its own. The empty text found below can
    // then come from nothing but the failed query.
    std::memset(value, 'x', sizeof value);
    QCOMPARE(KVL_GetBootParamValue("hdmi_config", value), -1);
    QCOMPARE(QByteArray(value), QByteArray()); // the buffer still holds a terminated text

    QCOMPARE(KVL_SetBootParamValue("hdmi_config", "1080p50"), 0);
    // The longest value allowed: 255 characters and the NUL make 256 bytes. One character more is
    // refused, and the later read must still find the 255.
    const std::string longest(255, 'v');
    QCOMPARE(KVL_SetBootParamValue("buf_time_udp", longest.c_str()), 0);
    QCOMPARE(KVL_SetBootParamValue("buf_time_udp", (longest + "v").c_str()), -1);
    QCOMPARE(KVL_SetBootParamValue(nullptr, "1"), -1);
    QCOMPARE(KVL_SetBootParamValue("buf_time_http", nullptr), -1);
    QCOMPARE(KVL_SyncBootParams(), 0);

    QCOMPARE(KVL_GetBootParamValue("hdmi_config", value), 0);
    QCOMPARE(QByteArray(value), QByteArray("1080p50"));
    QCOMPARE(KVL_GetBootParamValue("buf_time_udp", value), 0);
    QCOMPARE(std::string(value), longest);

    const kvlemu::DeviceState box = kvlemu::state();
    // Two names were stored, hdmi_config and buf_time_udp. The refused calls must not have left an
    // entry behind, not even for buf_time_http.
    QCOMPARE(box.bootParams.size(), size_t(2));
    QCOMPARE(box.bootParamSyncs, 1);

    QCOMPARE(KVL_UpgradeFirmware("http://update/fw.img"), 0);
    QCOMPARE(kvlemu::state().firmwareUpgradeUrl, std::string("http://update/fw.img"));
}

void StbApiDeviceTest::trackListRoundTrip()
{
    std::string error;
    // Loaded before the player is created, since the player takes its tracks from these defaults.
    QVERIFY2(kvlemu::loadDeviceJson(R"({"playerDefaults": {
        "videoTracks": [{"id": 256, "descr": "H.264", "supported": 1}],
        "audioTracks": [{"id": 257, "descr": "eng", "supported": 1},
                        {"id": 260, "descr": "rus \"AC3\"", "supported": 0}],
        "subtitleTracks": [{"id": 258, "descr": "rus", "supported": 1, "encoding": 3}],
        "multicast": {"ip_port": "239.1.1.1:1234", "state": 0}}})",
                                    &error),
             error.c_str());
    const KVL_ID id = KVL_CreatePlayer();

    KVL_TrackInfo* list = nullptr;
    int count = 0;
    QCOMPARE(KVL_GetAudioTrackList(id, &list, &count), 0);
    // Owns the first list from here on, because the variable list is used again for the next query
    // and the address would be lost.
    Allocated<KVL_TrackInfo> audio(list);
    QCOMPARE(count, 2);
    QCOMPARE(list[1].id, 260);
    QCOMPARE(QByteArray(list[1].descr), QByteArray("rus \"AC3\""));
    QCOMPARE(list[1].supported, 0);
    // The records are the box's 140-byte layout, one after the other.
    const char* bytes = reinterpret_cast<const char*>(list);
    int32_t secondId = 0;
    // Reads the second record by byte offset, past the compiler's view of the struct. A record is
    // 140 bytes and its text follows the 4-byte id, hence 140 for the id and 144 for the text.
    // memcpy avoids reading an int through a char pointer.
    std::memcpy(&secondId, bytes + 140, 4);
    QCOMPARE(secondId, 260);
    QCOMPARE(QByteArray(bytes + 140 + 4), QByteArray("rus \"AC3\""));

    QCOMPARE(KVL_GetSubtitleTrackList(id, &list, &count), 0);
    Allocated<KVL_TrackInfo> subtitles(list);
    QCOMPARE(count, 1);
    QCOMPARE(list[0].encoding, 3);

    // Points at something that is not a list, so that null afterwards is the library's doing.
    // There is nothing to free when the list is empty.
    list = reinterpret_cast<KVL_TrackInfo*>(&count);
    QCOMPARE(KVL_GetTeletextTrackList(id, &list, &count), 0);
    QVERIFY(!list); // empty lists come back as null
    QCOMPARE(count, 0);

    // Faked later for this player only.
    QVERIFY(kvlemu::setPlayerTracks(id, kvlemu::TrackKind::Teletext,
                                    {kvlemu::track(100, "ttx"), kvlemu::track(101, "ttx2")}));
    QCOMPARE(KVL_GetTeletextTrackList(id, &list, &count), 0);
    Allocated<KVL_TrackInfo> teletext(list);
    QCOMPARE(count, 2);
    QCOMPARE(QByteArray(list[1].descr), QByteArray("ttx2"));
    // Even an empty list is turned down when the player does not exist.
    QVERIFY(!kvlemu::setPlayerTracks(kUnknown, kvlemu::TrackKind::Audio, {}));

    KVL_MulticastEvent event;
    // Filled with bytes that are not zero: the NUL after the address and the state of 0 must both
    // be written by the call.
    std::memset(&event, 0x55, sizeof event);
    QCOMPARE(KVL_GetLastMulticastEvent(id, &event), 0);
    QCOMPARE(QByteArray(event.ip_port), QByteArray("239.1.1.1:1234"));
    QCOMPARE(event.state, 0);
    QVERIFY(kvlemu::setPlayerMulticast(id, "239.9.9.9:5000", 1));
    QCOMPARE(KVL_GetLastMulticastEvent(id, &event), 0);
    QCOMPARE(QByteArray(event.ip_port), QByteArray("239.9.9.9:5000"));
    QCOMPARE(event.state, 1);

    // A text longer than the field is cut and still terminated.
    const std::string longText(200, 'd');
    // The field has 128 bytes, so of 200 characters 127 are kept and the last byte is the NUL.
    QCOMPARE(QByteArray(kvlemu::track(1, longText.c_str()).descr), QByteArray(127, 'd'));
}

void StbApiDeviceTest::recordings()
{
    // Starts at its own address, as the empty list must be reported by writing null and 0 over
    // these two values.
    KVL_RecordInfo* records = reinterpret_cast<KVL_RecordInfo*>(&records);
    int count = 9;
    QCOMPARE(KVL_GetRecordsList(&records, &count), 0);
    QVERIFY(!records);
    QCOMPARE(count, 0);

    const KVL_ID first = KVL_AddRecord("udp://239.1.1.1:1234", "news.ts", 1700000000u, 3600);
    // The start time is the largest unsigned 32-bit number. Treated as signed anywhere, it would
    // turn into -1.
    const KVL_ID second = KVL_AddRecord("udp://239.1.1.2:1234", "film.ts", 4294967295u, 5400);
    QVERIFY(first > 0);
    QVERIFY(second > first);
    QCOMPARE(KVL_AddRecord(nullptr, "x.ts", 0, 1), -1);
    // 128 characters would fill the address field and leave no room for the NUL, so 127 is the
    // most that is accepted.
    QCOMPARE(KVL_AddRecord(std::string(128, 'u').c_str(), "x.ts", 0, 1), -1);

    const char* name = KVL_GetRecordFilename(first);
    QCOMPARE(QByteArray(name), QByteArray("news.ts"));
    QCOMPARE(KVL_SetRecordFilename(first, "evening news.ts"), 0);
    // name was fetched before the renaming and now shows the new text. The pointer belongs to the
    // library, so the caller must not free it.
    QCOMPARE(QByteArray(name), QByteArray("evening news.ts")); // the library's own text
    // As with the address: 256 characters leave no room for the NUL in a field of 256 bytes. The
    // name set before must survive, which the read at offset 140 shows.
    QCOMPARE(KVL_SetRecordFilename(first, std::string(256, 'f').c_str()), -1);
    QCOMPARE(KVL_SetRecordUrl(first, "udp://239.5.5.5:1234"), 0);
    QCOMPARE(KVL_SetRecordStartTime(first, 1800000000u), 0);
    QCOMPARE(KVL_SetRecordDuration(first, 60), 0);
    // Set from the control side on the second recording, so that the state can be told apart from
    // that of the first.
    QVERIFY(kvlemu::setRecordingState(second, 2));
    QCOMPARE(KVL_GetRecordStatus(second), 2);

    QCOMPARE(KVL_GetRecordsList(&records, &count), 0);
    Allocated<KVL_RecordInfo> owned(records);
    QCOMPARE(count, 2);
    // Read at the box's byte offsets, 404 bytes per record.
    const char* bytes = reinterpret_cast<const char*>(records);
    // Copies the bytes instead of casting the pointer, which keeps clear of alignment and aliasing
    // rules.
    auto int32At = [](const char* p) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    auto uint32At = [](const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    // The offsets follow from the field sizes: the address at 8 takes 128 bytes up to the duration
    // at 136, the file name at 140 takes 256 bytes up to the start time at 396, and the state at
    // 400 ends the record at 404. The second record repeats them 404 bytes further on.
    QCOMPARE(int32At(bytes + 0), first);
    QCOMPARE(QByteArray(bytes + 8), QByteArray("udp://239.5.5.5:1234"));
    QCOMPARE(int32At(bytes + 136), 60);
    QCOMPARE(QByteArray(bytes + 140), QByteArray("evening news.ts"));
    QCOMPARE(uint32At(bytes + 396), 1800000000u);
    QCOMPARE(int32At(bytes + 404 + 0), second);
    QCOMPARE(uint32At(bytes + 404 + 396), 4294967295u);
    QCOMPARE(int32At(bytes + 404 + 400), 2);

    QCOMPARE(KVL_DeleteRecord(first), 0);
    // Deleting twice is an error, not a silent success: the id is unknown after the first call.
    QCOMPARE(KVL_DeleteRecord(first), KVL_ERR_INVALID_ID);
    QCOMPARE(kvlemu::state().recordings.size(), size_t(1));
    // What is left must be the second recording, which shows that the right one was removed.
    QCOMPARE(kvlemu::state().recordings[0].file, std::string("film.ts"));
    QCOMPARE(KVL_CleanUpRecords(), 0);
    QVERIFY(kvlemu::state().recordings.empty());
    QVERIFY(!KVL_GetRecordFilename(second));

    // The callback belongs to no recording, so it can be set although the list has just been
    // emptied.
    QCOMPARE(KVL_SetRecordsSharedCallback(handler), 0);
    QVERIFY(kvlemu::state().recordsCallbackSet);
    QCOMPARE(KVL_CleanRecordsSharedCallback(), 0);
    QVERIFY(!kvlemu::state().recordsCallbackSet);
}

void StbApiDeviceTest::snapshotKeepsRecordTextsToTheirFields()
{
    // Fields that fill their field without a NUL, and no zero byte after them either.
    KVL_RecordInfo record = {};
    record.id = 5;
    std::memset(record.addr, 'a', sizeof record.addr);
    // Four bytes of 0x41, none of them zero. A reader that looks for a NUL would run from the
    // address through this number into the file name.
    record.duration = 0x41414141;
    std::memset(record.file, 'f', sizeof record.file);
    record.start = 0x46464646;
    record.state = 0x01010101;
    // Stores the record as it is. KVL_AddRecord could not be used here, since it refuses texts
    // that fill their field.
    kvlemu::putRecording(record);

    const kvlemu::DeviceState box = kvlemu::state();
    QCOMPARE(box.recordings.size(), size_t(1));
    // Exactly 128 characters, and 256 for the file below: the snapshot must stop at the size of
    // the field when it finds no NUL.
    QCOMPARE(box.recordings[0].addr, std::string(sizeof record.addr, 'a'));
    QCOMPARE(box.recordings[0].file, std::string(sizeof record.file, 'f'));
    QCOMPARE(box.recordings[0].state, 0x01010101);
}

// Every call before the reset leaves a trace of another kind, and the checks after it look for
// these traces. State added to the box needs a line in both halves, or a leak from one test into
// the next goes unnoticed.
void StbApiDeviceTest::resetRestoresDefaults()
{
    const KVL_ID id = KVL_CreatePlayer();
    KVL_RegisterEventHandler(id, 1, handler);
    KVL_RegisterEventHandler(KVL_GLOBAL_ID, 144, handler);
    KVL_SetRecordsSharedCallback(handler);
    KVL_AddRecord("udp://239.1.1.1:1234", "a.ts", 0, 1);
    KVL_SetCurrentLayout(3);
    KVL_SetBootParamValue("hdmi_config", "auto");
    kvlemu::forceResult("KVL_GetHdmiState", -4);
    kvlemu::setDeviceTexts(nullptr, nullptr, nullptr);

    kvlemu::reset();

    // Checked first, because the KVL_ calls further down write to the journal again.
    QVERIFY(kvlemu::journal().empty());
    const kvlemu::DeviceState box = kvlemu::state();
    QVERIFY(box.players.empty());
    QVERIFY(box.recordings.empty());
    QVERIFY(box.bootParams.empty());
    QVERIFY(!box.recordsCallbackSet);
    QVERIFY(box.model.has_value());
    QCOMPARE(box.layout, 0);
    // Asked with the old id, although its player is gone: the handler must not wait there for the
    // next player that gets this number.
    QVERIFY(!kvlemu::hasEventHandler(id, 1));
    QVERIFY(!kvlemu::hasEventHandler(KVL_GLOBAL_ID, 144));
    // Would still be -4 if the forced result had outlived the reset.
    QCOMPARE(KVL_GetHdmiState(), 1);
    QCOMPARE(KVL_CreatePlayer(), id); // numbering starts over
}

// Needs no display: the guiless main creates a QCoreApplication. The moc file is included below
// because the class with its Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(StbApiDeviceTest)
#include "tst_stbapidevice.moc"
