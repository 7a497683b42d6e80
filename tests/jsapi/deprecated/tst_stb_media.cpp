// stb_media through the real bridge: every slot with its trace, native call and the
// value the page receives; the JSON texts and their escaping; players, events and the
// system sound it leaves alone.

#include "legacypage.h"

#include "bridgeprobe.h"
#include "jsapi/mediashared.h"
#include "jsapi/stbmedia.h"
#include "mediaslotrows.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>

#include <algorithm>
#include <cstring>
#include <vector>

using KorvelJSDeprecated::stb_media;
using kvlemu::TrackKind;
using Tracks = std::vector<KVL_TrackInfo>;

namespace {

using MediaSlots::Setup;

// The two texts differ only in the blanks around the colon. List slots answer with this one and
// the viewport and multicast slots with the next, and the tests compare character by character, so
// the two can't be merged into one constant.
const QString kListInvalidId = QStringLiteral("{\"errordescr\":\"Invalid Id\"}");
const QString kRecordInvalidId = QStringLiteral("{\"errordescr\" : \"Invalid Id\"}");
const QString kSoundSettings = QStringLiteral("/home/user/config/config_files/qtstbapi.conf");

// Player 1, made without stb_media so that its calls stay out of the journal.
void prepare(Setup setup)
{
    // CreatePlayer needs this case: a player made here would already hold id 1, the id that row
    // expects for itself.
    if (setup == Setup::NoPlayer)
        return;
    // Rows and expected journal lines spell the id as a literal 1, so this has to be the first
    // player made since init(). A failed check returns from prepare() only; the calling test goes
    // on and fails later.
    QCOMPARE(KVL_CreatePlayer(), 1);
    // Both long numbers lie beyond 32 bits, so a value cut short on its way to the page shows:
    // 5000000001 would come back as 705032705.
    if (setup == Setup::Playing)
        QCOMPARE(KVL_PlayFile(1, "/mnt/stb/a.ts", 5000000001LL, 9000000000LL, 25, "", -1, -1, -1), 0);
    // Drops the set-up's own calls, so that a test can compare the whole journal with just what
    // its page call caused.
    kvlemu::clearJournal();
}

// The journal lines of one CreatePlayer, starting with KVL_RegisterEventHandler(1, 1, fn) = 0 for
// id 1. The comparisons are of ordered lists, so the ascending sequence without 10 is part of what
// is checked.
QStringList registrations(int id)
{
    QStringList lines;
    for (int event : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11})
        lines << QStringLiteral("KVL_RegisterEventHandler(%1, %2, fn) = 0").arg(id).arg(event);
    return lines;
}

// A track whose description field holds exactly these bytes, NUL-padded if shorter.
KVL_TrackInfo rawTrack(int32_t id, const QByteArray& descr, int32_t supported = 1, int32_t encoding = 0)
{
    // Zeroing the whole record first supplies the NUL padding after a short description.
    KVL_TrackInfo track = {};
    track.id = id;
    // Copies at most the size of the field. A text that fills it leaves no NUL at the end, which
    // fullDescriptionFieldStopsAtItsEnd() depends on. The template argument is spelled out because
    // the two sizes have different types and std::min could not deduce a common one.
    std::memcpy(track.descr, descr.constData(), std::min<size_t>(descr.size(), sizeof track.descr));
    track.supported = supported;
    track.encoding = encoding;
    return track;
}

} // namespace

// QFETCH and addColumn carry these types through Qt's metatype system. The macro specialises a Qt
// template, so it has to stay outside the unnamed namespace.
Q_DECLARE_METATYPE(TrackKind)
Q_DECLARE_METATYPE(Tracks)

class StbMediaLegacyTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, not just around each function, so no
    // row sees the players or the page of the row before it.
    void init();
    void cleanup();

    void everySlot_data();
    void everySlot();
    void noMembersOfTheCurrentObject_data();
    void noMembersOfTheCurrentObject();
    void wrongArgumentTypes_data();
    void wrongArgumentTypes();
    void playFile_data();
    void playFile();

    void trackLists_data();
    void trackLists();
    void hostileDescriptions_data();
    void hostileDescriptions();
    void fullDescriptionFieldStopsAtItsEnd();
    void multicast_data();
    void multicast();
    void invalidIds_data();
    void invalidIds();
    void otherFailuresReadTheEmptyRecords();

    void createPlayerRegistersTenLegacyHandlers();
    void eventsReachThePageAndTheDescription();
    void createPlayerFailure();
    void systemSoundIsLeftAlone();
    void eachObjectKeepsItsOwnPlayers();
    void destructionClosesWhatIsLeft();
    void onEventInstallsCodeAndTracesNothing();

private:
    // Replaced for each row, while probe_ below lives as long as the test object.
    std::unique_ptr<LegacyPage> page_;
    BridgeProbe probe_;
};

void StbMediaLegacyTest::init()
{
    page_ = std::make_unique<LegacyPage>();
    // A failure here keeps the row's test function from running, so the tests use page_ without
    // checking it again.
    QVERIFY(page_->isValid());
}

void StbMediaLegacyTest::cleanup()
{
    // While the test's root is still in force: it saves its players' sound.
    delete KorvelJS::StbMedia::inst_;
    // The page goes last, after the current object. eachObjectKeepsItsOwnPlayers() has already
    // deleted that object when cleanup() runs, so the delete above relies on inst_ being null
    // after a deletion.
    page_.reset();
}

void StbMediaLegacyTest::everySlot_data()
{
    // One row is one page expression with its whole outcome: the traces, the native calls in
    // order, and the value as typed() words it, the JavaScript type followed by the text, as in
    // "number 0".
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("traces");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("result");

    // The only row here that expects eleven native calls: the creation, then ten handler
    // registrations for the id just returned.
    QTest::newRow("CreatePlayer") << Setup::NoPlayer << "stb_media.CreatePlayer()"
                                  << QStringList{"stb_media.CreatePlayer()"}
                                  << QStringList{"KVL_CreatePlayer() = 1"} + registrations(1) << "number 1";
    QTest::newRow("ClosePlayer") << Setup::Idle << "stb_media.ClosePlayer(1)" << QStringList{"stb_media.ClosePlayer(1)"}
                                 << QStringList{"KVL_ClosePlayer(1) = 0"} << "number 0";
    // The page passes three arguments and the trace shows three, yet the library gets seven: the 0
    // is put in between the address and the 2, and three -1 values follow.
    QTest::newRow("PlayRtsp, from position 0")
        << Setup::Idle << "stb_media.PlayRtsp(1, 'rtsp://h/v', 2)"
        << QStringList{"stb_media.PlayRtsp(1, rtsp://h/v, 2)"}
        << QStringList{"KVL_PlayRtsp(1, \"rtsp://h/v\", 0, 2, -1, -1, -1) = 0"} << "number 0";
    // A player without tracks gives an opening bracket, a line feed and a closing bracket. The
    // line feed belongs to the text, so "[]" would fail here.
    QTest::newRow("GetVideoTrackList") << Setup::Idle << "stb_media.GetVideoTrackList(1)"
                                       << QStringList{"stb_media.GetVideoTrackList(1)"}
                                       << QStringList{"KVL_GetVideoTrackList(1, &, &) = 0"} << "string [\n]";
    QTest::newRow("GetAudioTrackList") << Setup::Idle << "stb_media.GetAudioTrackList(1)"
                                       << QStringList{"stb_media.GetAudioTrackList(1)"}
                                       << QStringList{"KVL_GetAudioTrackList(1, &, &) = 0"} << "string [\n]";
    QTest::newRow("GetSubtitleTrackList")
        << Setup::Idle << "stb_media.GetSubtitleTrackList(1)" << QStringList{"stb_media.GetSubtitleTrackList(1)"}
        << QStringList{"KVL_GetSubtitleTrackList(1, &, &) = 0"} << "string [\n]";
    // Numbers are written as JSON strings, "1920" and not 1920, and so they are in the other
    // records too.
    QTest::newRow("GetPlayerViewPort") << Setup::Idle << "stb_media.GetPlayerViewPort(1)"
                                       << QStringList{"stb_media.GetPlayerViewPort(1)"}
                                       << QStringList{"KVL_GetPlayerViewPort(1, &) = 0"}
                                       << "string {\"x\":\"0\",\"y\":\"0\",\"width\":\"1920\",\"height\":\"1080\"}";
    QTest::newRow("GetLastMulticastEvent")
        << Setup::Idle << "stb_media.GetLastMulticastEvent(1)" << QStringList{"stb_media.GetLastMulticastEvent(1)"}
        << QStringList{"KVL_GetLastMulticastEvent(1, &) = 0"} << "string {\"ip_port\":\"\",\"state\":\"leave\"}";
    // Works without a player and makes no native call; id and type start at 0.
    QTest::newRow("getEventDescription, before any event")
        << Setup::NoPlayer << "stb_media.getEventDescription()" << QStringList{"stb_media.getEventDescription()"}
        << QStringList{} << "string {\"id\":\"0\",\"type\":\"0\"}";
    QTest::newRow("onEvent, read") << Setup::NoPlayer << "stb_media.onEvent" << QStringList{} << QStringList{}
                                   << "string ";
    // The result is the value of the assignment, which in JavaScript is its right-hand side. It
    // says nothing about what a later read gives; onEventInstallsCodeAndTracesNothing() shows that
    // this is still the empty string.
    QTest::newRow("onEvent, written") << Setup::NoPlayer << "stb_media.onEvent = 'tick(%1)'" << QStringList{}
                                      << QStringList{} << "string tick(%1)";

    // The slots both media objects only forward.
    MediaSlots::addForwardingRows(QStringLiteral("stb_media"),
                                  [](const QString& number) { return "number " + number; });
}

void StbMediaLegacyTest::everySlot()
{
    QFETCH(Setup, setup);
    QFETCH(QString, call);
    QFETCH(QStringList, traces);
    QFETCH(QStringList, calls);
    QFETCH(QString, result);

    // Has to come before the capture starts, so that nothing the set-up prints counts as the
    // slot's trace.
    prepare(setup);
    TraceCapture capture;
    const QString received = page_->typed(call);
    // Stopped before the comparisons, so that only output from the page call is held against the
    // row.
    capture.stop();
    QCOMPARE(capture.traces(), quotedTraces(traces));
    // Anything printed that is not a trace, a warning for instance, fails the row.
    QCOMPARE(capture.others(), QStringList());
    QCOMPARE(LegacyPage::journal(), calls);
    QCOMPARE(received, result);
    // Only results that look like an object or a list are checked as JSON; plain text such as
    // "tick(%1)" is not. The 7 skips the prefix "string ".
    if (received.startsWith(QLatin1String("string {")) || received.startsWith(QLatin1String("string [")))
        QVERIFY(LegacyPage::isJson(received.mid(7)));
}

void StbMediaLegacyTest::noMembersOfTheCurrentObject_data()
{
    QTest::addColumn<QString>("member");
    // JavaScript names are case-sensitive: GetEventDescription must be missing although
    // getEventDescription exists.
    for (const char* member :
         {"GetTeletextTrackList", "SetTeletextPid", "GetTeletextPid", "SetTeletextPage", "GetTeletextPage",
          "SetTeletextVisible", "IsTeletextVisible", "GetEventDescription", "SetEventCallback"})
        QTest::newRow(member) << member;
}

void StbMediaLegacyTest::noMembersOfTheCurrentObject()
{
    QFETCH(QString, member);
    // The member is read, not called. Reading a missing property gives undefined, whereas calling
    // it would throw and hide which of the two happened.
    QCOMPARE(page_->typed("stb_media." + member), QStringLiteral("undefined undefined"));
}

void StbMediaLegacyTest::wrongArgumentTypes_data()
{
    // An empty calls list means that the bridge refused the arguments before the slot could reach
    // the library.
    QTest::addColumn<QString>("call");
    // Values the bridge converts as the CPU does are named as in bridgeprobe.h.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("result"); // "thrown: ..." is the start of the bridge's error

    QTest::newRow("numeric text for int")
        << "stb_media.SetVolume('1', '30')" << QStringList{"KVL_SetVolume(1, 30) = 0"} << "number 0";
    // The number that 'abc' turns into depends on the CPU, so the row holds a placeholder that the
    // probe fills in at run time. Whatever it is, the expected answer is -127, the library's
    // result for an id without a player.
    QTest::newRow("other text for int") << "stb_media.Stop('abc')" << QStringList{"KVL_Stop(${asInt('abc')}) = -127"}
                                        << "number -127";
    // The bridge rounds: 2.5 arrives as 3, where cutting off the fraction would give 2.
    QTest::newRow("fraction for int") << "stb_media.SetVolume(1, 2.5)" << QStringList{"KVL_SetVolume(1, 3) = 0"}
                                      << "number 0";
    QTest::newRow("numeric text for 64-bit")
        << "stb_media.SetPosition(1, '5000000000')" << QStringList{"KVL_SetPosition(1, 5000000000) = 0"} << "number 0";
    QTest::newRow("number for text") << "stb_media.PlayStream(1, 42)"
                                     << QStringList{"KVL_PlayStream(1, \"42\", -1, -1, -1) = 0"} << "number 0";
    // Null and undefined become empty text for a string parameter, while null for an int is
    // refused, as the last row shows.
    QTest::newRow("null and undefined for text")
        << "stb_media.PlayHttp(1, null, undefined)" << QStringList{"KVL_PlayHttp(1, \"\", \"\", -1, -1, -1) = 0"}
        << "number 0";
    QTest::newRow("number as subtitle")
        << "stb_media.PlayFile(1, '/a.ts', 0, 0, 25, 0)"
        << QStringList{"KVL_PlayFile(1, \"/mnt/stb/a.ts\", 0, 0, 25, \"0\", -1, -1, -1) = 0"} << "number 0";
    QTest::newRow("null as subtitle")
        << "stb_media.PlayFile(1, '/a.ts', 0, 0, 25, null)"
        << QStringList{"KVL_PlayFile(1, \"/mnt/stb/a.ts\", 0, 0, 25, \"\", -1, -1, -1) = 0"} << "number 0";
    QTest::newRow("invalid date as subtitle")
        << "stb_media.PlayFile(1, '/a.ts', 0, 0, 25, new Date(NaN))"
        << QStringList{"KVL_PlayFile(1, \"/mnt/stb/a.ts\", 0, 0, 25, \"Invalid Date\", -1, -1, -1) = 0"} << "number 0";
    // Here the library's answer depends on the converted position as well, so the row cannot name
    // it. The same ${returned} stands in the journal line and in the result, which checks that the
    // page receives exactly the number the library returned.
    QTest::newRow("invalid date as position")
        << "stb_media.SetPosition(1, new Date(NaN))"
        << QStringList{"KVL_SetPosition(1, ${asInt64(new Date(NaN))}) = ${returned}"} << "number ${returned}";
    // A floating-point parameter can hold NaN, so it reaches the library as nan on any CPU and is
    // refused there with -1. The integer rows above have no such value and need the probe.
    QTest::newRow("invalid date as fps") << "stb_media.SetZoom(1, new Date('garbage'))"
                                         << QStringList{"KVL_SetZoom(1, nan) = -1"} << "number -1";
    QTest::newRow("text for the id of a list")
        << "stb_media.GetAudioTrackList('abc')" << QStringList{"KVL_GetAudioTrackList(${asInt('abc')}, &, &) = -127"}
        << "string " + kListInvalidId;
    QTest::newRow("object for the id of a record")
        << "stb_media.GetPlayerViewPort({})" << QStringList{"KVL_GetPlayerViewPort(${asInt({})}, &) = -127"}
        << "string " + kRecordInvalidId;
    // Both throwing rows give only the beginning of the message, since wrongArgumentTypes()
    // compares thrown results by prefix.
    QTest::newRow("missing argument") << "stb_media.Stop()" << QStringList{}
                                      << "thrown: Error: too few arguments in call to Stop()";
    QTest::newRow("null for int") << "stb_media.Stop(null)" << QStringList{}
                                  << "thrown: Error: incompatible type of argument(s) in call to Stop()";
}

void StbMediaLegacyTest::wrongArgumentTypes()
{
    QFETCH(QString, call);
    QFETCH(QStringList, calls);
    QFETCH(QString, result);

    prepare(Setup::Idle);
    // Replaces the conversion placeholders with the numbers the bridge delivers on this machine,
    // asked through the same frame. The result is optional and must be checked before it is
    // dereferenced below.
    const std::optional<QStringList> delivered = probe_.expand(page_->frame(), calls);
    QVERIFY(delivered);
    const QString received = page_->typed(call);
    // Taken once, directly after the call, because the GetPlayersCount() at the end adds a journal
    // line of its own.
    const QStringList lines = LegacyPage::journal();
    if (result.startsWith(QLatin1String("thrown: ")))
        QVERIFY2(received.startsWith(result), qPrintable(received));
    else
        QCOMPARE(received, BridgeProbe::withReturned(result, lines));
    // For the throwing rows this compares two empty lists: the exception came without a native
    // call.
    QCOMPARE(lines, BridgeProbe::withReturned(*delivered, lines));
    // The object still answers.
    QCOMPARE(page_->typed("stb_media.GetPlayersCount()"), QStringLiteral("number 1"));
}

void StbMediaLegacyTest::playFile_data()
{
    // The same arguments appear twice in a row: here as JavaScript source with its quotes, and
    // under "trace" as the slot prints them, bare. An empty subtitle therefore leaves the trace
    // ending in a comma and a blank.
    QTest::addColumn<QString>("arguments"); // after the id
    QTest::addColumn<QString>("trace");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("subtitles");

    // The trace keeps the path as the page gave it; only the library sees the storage base in
    // front.
    QTest::newRow("relative to the storage") << "'/usb0/film.mkv', 0, 0, 25, ''"
                                             << "/usb0/film.mkv, 0, 0, 25, "
                                             << "/mnt/stb/usb0/film.mkv"
                                             << "";
    // The base is prepended as it is, so "film.mkv" becomes "/mnt/stbfilm.mkv". Pages have to
    // bring the leading slash themselves.
    QTest::newRow("no separator added") << "'film.mkv', 0, 0, 25, 's.srt'"
                                        << "film.mkv, 0, 0, 25, s.srt"
                                        << "/mnt/stbfilm.mkv"
                                        << "s.srt";
    QTest::newRow("on the storage") << "'/mnt/stb/usb0/film.mkv', 0, 0, 25, ''"
                                    << "/mnt/stb/usb0/film.mkv, 0, 0, 25, "
                                    << "/mnt/stb/usb0/film.mkv"
                                    << "";
    // The base is looked for anywhere in the path, not just at its start: "/media/mnt/stb/a.ts"
    // contains it and is passed on unchanged.
    QTest::newRow("storage base inside") << "'/media/mnt/stb/a.ts', 0, 0, 25, ''"
                                         << "/media/mnt/stb/a.ts, 0, 0, 25, "
                                         << "/media/mnt/stb/a.ts"
                                         << "";
    // The search for the base is case-sensitive, so the upper-case path counts as one without it
    // and gets the prefix.
    QTest::newRow("case counts") << "'/MNT/STB/a.ts', 0, 0, 25, ''"
                                 << "/MNT/STB/a.ts, 0, 0, 25, "
                                 << "/mnt/stb/MNT/STB/a.ts"
                                 << "";
    // Text from the page may look like a QString placeholder. It has to survive both the trace and
    // the native call without being filled in.
    QTest::newRow("subtitle with placeholders") << "'/a.ts', 0, 0, 25, '%1.srt'"
                                                << "/a.ts, 0, 0, 25, %1.srt"
                                                << "/mnt/stb/a.ts"
                                                << "%1.srt";
}

void StbMediaLegacyTest::playFile()
{
    QFETCH(QString, arguments);
    QFETCH(QString, trace);
    QFETCH(QString, path);
    QFETCH(QString, subtitles);

    prepare(Setup::Idle);
    TraceCapture capture;
    QCOMPARE(page_->typed("stb_media.PlayFile(1, " + arguments + ")"), QStringLiteral("number 0"));
    capture.stop();
    QCOMPARE(capture.traces(), quotedTraces({"stb_media.PlayFile(1, " + trace + ")"}));
    // Both texts go in through one arg() call, which fills the places in a single pass. With two
    // chained calls a "%2" inside the path would be taken for the second place.
    QCOMPARE(
        LegacyPage::journal(),
        QStringList{QStringLiteral("KVL_PlayFile(1, \"%1\", 0, 0, 25, \"%2\", -1, -1, -1) = 0").arg(path, subtitles)});
}

void StbMediaLegacyTest::trackLists_data()
{
    // "text" is the exact answer of the slot and "read" the value a page gets from it; they differ
    // in line feeds and in the comma after the last entry.
    QTest::addColumn<TrackKind>("kind");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<Tracks>("tracks");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // what JSON.parse makes of it

    QTest::newRow("no audio tracks") << TrackKind::Audio << "GetAudioTrackList" << Tracks{} << "[\n]"
                                     << "[]";
    // Each entry is followed by a comma and a line feed, the last one included. Strict JSON
    // parsers refuse that comma, so it has to be taken out before parsing, but the slot must go on
    // sending it.
    QTest::newRow("two audio tracks, in the library's order")
        << TrackKind::Audio << "GetAudioTrackList" << Tracks{kvlemu::track(257, "eng"), kvlemu::track(256, "rus", 0)}
        << "[\n{\"id\":\"257\",\"descr\":\"eng\",\"supported\":\"1\"},\n"
           "{\"id\":\"256\",\"descr\":\"rus\",\"supported\":\"0\"},\n]"
        << "[{\"id\":\"257\",\"descr\":\"eng\",\"supported\":\"1\"},"
           "{\"id\":\"256\",\"descr\":\"rus\",\"supported\":\"0\"}]";
    // The track has encoding 7, yet the text has no such member: only subtitle lists write it. The
    // id -1 shows that the sign is kept.
    QTest::newRow("video track, encoding not read")
        << TrackKind::Video << "GetVideoTrackList" << Tracks{kvlemu::track(-1, "H.264", 1, 7)}
        << "[\n{\"id\":\"-1\",\"descr\":\"H.264\",\"supported\":\"1\"},\n]"
        << "[{\"id\":\"-1\",\"descr\":\"H.264\",\"supported\":\"1\"}]";
    QTest::newRow("subtitle tracks with encoding")
        << TrackKind::Subtitle << "GetSubtitleTrackList"
        << Tracks{kvlemu::track(258, "rus", 1, 0), kvlemu::track(259, "deu", 1, 2)}
        << "[\n{\"id\":\"258\",\"descr\":\"rus\",\"supported\":\"1\",\"encoding\":\"0\"},\n"
           "{\"id\":\"259\",\"descr\":\"deu\",\"supported\":\"1\",\"encoding\":\"2\"},\n]"
        << "[{\"id\":\"258\",\"descr\":\"rus\",\"supported\":\"1\",\"encoding\":\"0\"},"
           "{\"id\":\"259\",\"descr\":\"deu\",\"supported\":\"1\",\"encoding\":\"2\"}]";

    // Far more text than a list of short descriptions: every field full, and escapes
    // here and there, the last entry's too.
    Tracks full;
    QString fullText = QStringLiteral("[\n");
    QStringList fullRead;
    for (int i = 0; i < 40; ++i) {
        // Picks entries 3, 10, 17, 24, 31 and 38, and also 39, so that an escape falls into the
        // very last entry.
        const bool quoted = i % 7 == 3 || i == 39;
        // 127 bytes, which leaves room for just the closing NUL in a field of 128. A quote at the
        // end grows to two characters when escaped, so the written description can be longer than
        // the field it came from.
        const QByteArray descr = QByteArray(126, char('a' + i % 26)) + (quoted ? "\"" : "z");
        full.push_back(kvlemu::track(i, descr.constData(), i % 2));
        const QString entry = QStringLiteral("{\"id\":\"%1\",\"descr\":\"%2\",\"supported\":\"%3\"}")
                                  .arg(i)
                                  .arg(QString::fromLatin1(descr.left(126)) + (quoted ? "\\\"" : "z"))
                                  .arg(i % 2);
        // The separator goes after the last entry too and the row adds only the bracket, whereas
        // fullRead is joined with commas between entries.
        fullText += entry + ",\n";
        fullRead += entry;
    }
    QTest::newRow("forty full descriptions, some escaped")
        << TrackKind::Audio << "GetAudioTrackList" << full << fullText + "]"
        << "[" + fullRead.join(',') + "]";
}

void StbMediaLegacyTest::trackLists()
{
    QFETCH(TrackKind, kind);
    QFETCH(QString, slot);
    QFETCH(Tracks, tracks);
    QFETCH(QString, text);
    QFETCH(QString, read);

    prepare(Setup::Idle);
    // The tracks belong to player 1, so they can be set only once prepare() has made it.
    QVERIFY(kvlemu::setPlayerTracks(1, kind, tracks));
    const QString call = "stb_media." + slot + "(1)";
    QCOMPARE(page_->typed(call), "string " + text);
    QCOMPARE(page_->parsed(call), read);
    QVERIFY(LegacyPage::isJson(text));
}

void StbMediaLegacyTest::hostileDescriptions_data()
{
    // Descriptions are bytes without a declared encoding. The expected text treats each byte as
    // the Latin-1 character of the same value.
    QTest::addColumn<QByteArray>("descr"); // the library's bytes
    QTest::addColumn<QString>("inserted"); // as the JSON text holds them

    QTest::newRow("quotation marks") << QByteArray("say \"hi\"") << "say \\\"hi\\\"";
    QTest::newRow("backslashes") << QByteArray("C:\\dir\\") << "C:\\\\dir\\\\";
    // Backslashes must not be escaped after quotes. Done in that order, the backslash added for
    // the quote would be doubled as well, giving four backslashes and a bare quote that ends the
    // string early. The right result is three backslashes and the quote.
    QTest::newRow("escaped quote") << QByteArray("\\\"") << "\\\\\\\"";
    // Inserted unescaped, this description would end its own entry and open another one, so the
    // list would appear to hold three tracks.
    QTest::newRow("closing the entry") << QByteArray("\"},{\"id\":\"9") << "\\\"},{\\\"id\\\":\\\"9";
    QTest::newRow("tab, line feed, carriage return") << QByteArray("a\tb\nc\rd") << "a\\u0009b\\u000ac\\u000dd";
    // Escaping stops at 0x1f. The byte 0x7f goes through as it is, since JSON does not ask for it
    // to be escaped.
    QTest::newRow("other control characters") << QByteArray("\x01\x1f\x7f") << "\\u0001\\u001f\x7f";
    // Bytes are not joined into UTF-8 sequences: 0xd1 0x80 gives the page two characters, not one.
    QTest::newRow("non-ASCII bytes, each one character")
        << QByteArray("\xd1\x80\xd1\x83\xd1\x81 \xe9") << QString::fromLatin1("\xd1\x80\xd1\x83\xd1\x81 \xe9");
    QTest::newRow("placeholders") << QByteArray("%1 %2 %3 %4") << "%1 %2 %3 %4";
    QTest::newRow("empty") << QByteArray() << "";
}

void StbMediaLegacyTest::hostileDescriptions()
{
    QFETCH(QByteArray, descr);
    QFETCH(QString, inserted);

    prepare(Setup::Idle);
    // The plain second track shows whether anything from the first description spills into what
    // follows it.
    QVERIFY(kvlemu::setPlayerTracks(1, TrackKind::Subtitle, {rawTrack(5, descr, 1, 3), rawTrack(6, "x")}));
    const QString call = QStringLiteral("stb_media.GetSubtitleTrackList(1)");
    QCOMPARE(page_->typed(call),
             "string [\n{\"id\":\"5\",\"descr\":\"" + inserted
                 + "\",\"supported\":\"1\",\"encoding\":\"3\"},\n"
                   "{\"id\":\"6\",\"descr\":\"x\",\"supported\":\"1\",\"encoding\":\"0\"},\n]");

    // Both readers take it and give back the text as the library reported it.
    const QString original = QString::fromLatin1(descr);
    // The page removes the comma before the final bracket itself, then parses. The pattern is tied
    // to the end of the text, so a similar sequence inside a description stays untouched.
    QCOMPARE(
        page_->frame()->evaluateJavaScript("JSON.parse(" + call + ".replace(/,\\n\\]$/, '\\n]'))[0].descr").toString(),
        original);
    QJsonParseError error{};
    // Qt's parser reads UTF-8, so a character such as 0xe9 is encoded as two bytes here and comes
    // back as the same single character.
    const QJsonDocument document = QJsonDocument::fromJson(
        LegacyPage::withoutTrailingComma(page_->frame()->evaluateJavaScript(call).toString()).toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Catches a description that managed to add or swallow an entry.
    QCOMPARE(document.array().size(), 2);
    QCOMPARE(document.array().at(0).toObject().value("descr").toString(), original);
    QCOMPARE(document.array().at(1).toObject().value("descr").toString(), QStringLiteral("x"));
    // Older portals evaluate the text as a script.
    QCOMPARE(page_->frame()->evaluateJavaScript("eval(" + call + ")[0].descr").toString(), original);
}

void StbMediaLegacyTest::fullDescriptionFieldStopsAtItsEnd()
{
    prepare(Setup::Idle);
    // Fills the field to the last byte, leaving no NUL. Code that searched for one without a limit
    // would read on past the description; exactly 128 letters have to come back.
    const QByteArray full(128, 'd');
    KVL_TrackInfo track = rawTrack(7, full);
    QVERIFY(kvlemu::setPlayerTracks(1, TrackKind::Audio, {track}));
    QCOMPARE(page_->typed("stb_media.GetAudioTrackList(1)"),
             "string [\n{\"id\":\"7\",\"descr\":\"" + QString::fromLatin1(full) + "\",\"supported\":\"1\"},\n]");
}

void StbMediaLegacyTest::multicast_data()
{
    QTest::addColumn<QByteArray>("ipPort");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");

    QTest::newRow("joined") << QByteArray("239.1.1.1:1234") << 1
                            << "{\"ip_port\":\"239.1.1.1:1234\",\"state\":\"join\"}";
    // The state is tested against zero, not against 1 and not for its sign, so -5 reads "join".
    QTest::newRow("any non-zero state joins")
        << QByteArray("239.1.1.1:1234") << -5 << "{\"ip_port\":\"239.1.1.1:1234\",\"state\":\"join\"}";
    QTest::newRow("left") << QByteArray("239.1.1.2:5000") << 0
                          << "{\"ip_port\":\"239.1.1.2:5000\",\"state\":\"leave\"}";
    QTest::newRow("quote, backslash and control character")
        << QByteArray("a\"b\\c\x02") << 1 << "{\"ip_port\":\"a\\\"b\\\\c\\u0002\",\"state\":\"join\"}";
    QTest::newRow("non-ASCII byte") << QByteArray("\xff:1") << 0
                                    << QString::fromLatin1("{\"ip_port\":\"\xff:1\",\"state\":\"leave\"}");
}

void StbMediaLegacyTest::multicast()
{
    QFETCH(QByteArray, ipPort);
    QFETCH(int, state);
    QFETCH(QString, text);

    prepare(Setup::Idle);
    QVERIFY(kvlemu::setPlayerMulticast(1, ipPort.constData(), state));
    const QString call = QStringLiteral("stb_media.GetLastMulticastEvent(1)");
    QCOMPARE(page_->typed(call), "string " + text);
    // Unlike the lists, this record has no surplus comma, so JSON.parse takes it unchanged.
    QCOMPARE(page_->frame()->evaluateJavaScript("JSON.parse(" + call + ").ip_port").toString(),
             QString::fromLatin1(ipPort));
    QVERIFY(LegacyPage::isJson(text));
}

void StbMediaLegacyTest::invalidIds_data()
{
    // The rows ask for player 9 while only player 1 exists, which makes the library answer -127.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("native");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pointerLeft"); // the library's own storage left in the list pointer

    QTest::newRow("GetVideoTrackList") << "GetVideoTrackList"
                                       << "KVL_GetVideoTrackList(9, &, &) = -127" << kListInvalidId << false;
    QTest::newRow("GetAudioTrackList") << "GetAudioTrackList"
                                       << "KVL_GetAudioTrackList(9, &, &) = -127" << kListInvalidId << false;
    QTest::newRow("GetSubtitleTrackList") << "GetSubtitleTrackList"
                                          << "KVL_GetSubtitleTrackList(9, &, &) = -127" << kListInvalidId << false;
    QTest::newRow("GetPlayerViewPort") << "GetPlayerViewPort"
                                       << "KVL_GetPlayerViewPort(9, &) = -127" << kRecordInvalidId << false;
    QTest::newRow("GetLastMulticastEvent") << "GetLastMulticastEvent"
                                           << "KVL_GetLastMulticastEvent(9, &) = -127" << kRecordInvalidId << false;
    // Released, that storage would abort the plug-in.
    const char* lists[] = {"Video", "Audio", "Subtitle"};
    // The names are plain C strings because addRow() formats the row title in printf style.
    for (const char* list : lists) {
        QTest::addRow("Get%sTrackList, storage of the library's own left", list)
            << QStringLiteral("Get%1TrackList").arg(list)
            << QStringLiteral("KVL_Get%1TrackList(9, &, &) = -127").arg(list) << kListInvalidId << true;
    }
}

void StbMediaLegacyTest::invalidIds()
{
    QFETCH(QString, slot);
    QFETCH(QString, native);
    QFETCH(QString, text);
    QFETCH(bool, pointerLeft);

    prepare(Setup::Idle);
    // With -127 the pointer left behind is not the plug-in's to release.
    // otherFailuresReadTheEmptyRecords() covers the opposite case, where it is, so the slots
    // cannot handle all failures alike.
    kvlemu::leavePointersOnFailure(pointerLeft);
    TraceCapture capture;
    QCOMPARE(page_->typed("stb_media." + slot + "(9)"), "string " + text);
    capture.stop();
    QCOMPARE(capture.traces(), quotedTraces({"stb_media." + slot + "(9)"}));
    QCOMPARE(capture.others(), QStringList()); // no warning, unlike StbMedia
    QCOMPARE(LegacyPage::journal(), QStringList{native});
    QVERIFY(LegacyPage::isJson(text));
}

void StbMediaLegacyTest::otherFailuresReadTheEmptyRecords()
{
    // A failure other than -127 leaves the records as they started: empty.
    prepare(Setup::Idle);
    // Gives the player a real track, so that an empty list below can only come from the forced
    // failure and not from a player that has nothing to list.
    QVERIFY(kvlemu::setPlayerTracks(1, TrackKind::Audio, {kvlemu::track(1, "eng")}));
    QVERIFY(kvlemu::forceResult("KVL_GetAudioTrackList", -1));
    QVERIFY(kvlemu::forceResult("KVL_GetPlayerViewPort", -1));
    QVERIFY(kvlemu::forceResult("KVL_GetLastMulticastEvent", -2));
    QCOMPARE(page_->typed("stb_media.GetAudioTrackList(1)"), QStringLiteral("string [\n]"));
    // An allocation left by the failure is released.
    kvlemu::leavePointersOnFailure(true);
    QCOMPARE(page_->typed("stb_media.GetAudioTrackList(1)"), QStringLiteral("string [\n]"));
    // Zeros come from the untouched record; a successful call would report 1920 by 1080, as in
    // everySlot_data().
    QCOMPARE(page_->typed("stb_media.GetPlayerViewPort(1)"),
             QStringLiteral("string {\"x\":\"0\",\"y\":\"0\",\"width\":\"0\",\"height\":\"0\"}"));
    QCOMPARE(page_->typed("stb_media.GetLastMulticastEvent(1)"),
             QStringLiteral("string {\"ip_port\":\"\",\"state\":\"leave\"}"));
}

void StbMediaLegacyTest::createPlayerRegistersTenLegacyHandlers()
{
    QCOMPARE(page_->typed("stb_media.CreatePlayer()"), QStringLiteral("number 1"));
    // The journal prints each handler as "fn", so it cannot tell a swapped pair. Comparing the
    // function pointers does, for example if volcb were registered for event 5.
    const std::pair<int, KVL_EventCallback> handlers[] = {
        {1, KorvelJSDeprecated::statcb},  {2, KorvelJSDeprecated::metacb}, {3, KorvelJSDeprecated::poscb},
        {4, KorvelJSDeprecated::audcb},   {5, KorvelJSDeprecated::vidcb},  {6, KorvelJSDeprecated::subcb},
        {7, KorvelJSDeprecated::volcb},   {8, KorvelJSDeprecated::zoomcb}, {9, KorvelJSDeprecated::mutecb},
        {11, KorvelJSDeprecated::multcb},
    };
    for (const auto& [event, handler] : handlers)
        QVERIFY2(KVL_GetEventHandler(1, event) == handler, qPrintable(QString::number(event)));
    // Event 10 and those from 12 up must stay without a handler, 14 among them, which the current
    // object does register.
    for (int event : {10, 12, 13, 14, 15})
        QVERIFY2(!kvlemu::hasEventHandler(1, event), qPrintable(QString::number(event)));
}

void StbMediaLegacyTest::eventsReachThePageAndTheDescription()
{
    QCOMPARE(page_->typed("stb_media.CreatePlayer()"), QStringLiteral("number 1"));
    // Adding 100 keeps value and event number apart: event 4 must arrive as [104,4], so exchanged
    // arguments or handlers would show.
    for (int event : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11})
        kvlemu::fireEvent(1, event, 100 + event);
    LegacyPage::deliverEvents();
    QCOMPARE(page_->pairs(),
             QStringLiteral("[[101,1],[102,2],[103,3],[104,4],[105,5],[106,6],"
                            "[107,7],[108,8],[109,9],[111,11]]"));
    // Only the latest pair is kept. "id" holds the value and "type" the event number, in the same
    // order as in the pairs the page receives.
    QCOMPARE(page_->typed("stb_media.getEventDescription()"),
             QStringLiteral("string {\"id\":\"111\",\"type\":\"11\"}"));

    // Pairs that no player raised, negative values with their sign.
    EventNotifier::instance()->notifyEvent(-128, 137);
    LegacyPage::deliverEvents();
    QCOMPARE(page_->parsed("stb_media.getEventDescription()"), QStringLiteral("{\"id\":\"-128\",\"type\":\"137\"}"));
}

void StbMediaLegacyTest::createPlayerFailure()
{
    QVERIFY(kvlemu::forceResult("KVL_CreatePlayer", -3));
    TraceCapture capture;
    QCOMPARE(page_->typed("stb_media.CreatePlayer()"), QStringLiteral("number -3"));
    capture.stop();
    QCOMPARE(capture.traces(), quotedTraces({"stb_media.CreatePlayer()"}));
    // A negative id goes back to the page as it is, and no handler may be registered for it.
    QCOMPARE(LegacyPage::journal(), QStringList{"KVL_CreatePlayer() = -3"});

    // Nothing was put in the set: the end closes nothing.
    kvlemu::clearJournal();
    // Had -3 been stored as a player, the destructor would now try to close it and leave a line in
    // the journal.
    page_->deleteMedia();
    QCOMPARE(LegacyPage::journal(), QStringList());
}

void StbMediaLegacyTest::systemSoundIsLeftAlone()
{
    // Written before the player exists, so that creating it could pick the values up if the object
    // read them.
    QVERIFY(page_->writeFile(kSoundSettings, "[volume]\nvolumeValue=35\nmute=1\n"));
    QCOMPARE(page_->typed("stb_media.CreatePlayer()"), QStringLiteral("number 1"));
    QCOMPARE(page_->typed("stb_media.SetVolume(1, 80)"), QStringLiteral("number 0"));
    QCOMPARE(page_->typed("stb_media.ClosePlayer(1)"), QStringLiteral("number 0"));
    // Nothing stands between the registrations and the page's own SetVolume: neither 35 nor the
    // mute setting was applied to the new player.
    QCOMPARE(LegacyPage::journal(),
             (QStringList{"KVL_CreatePlayer() = 1"} + registrations(1)
              + QStringList{"KVL_SetVolume(1, 80) = 0", "KVL_ClosePlayer(1) = 0"}));
    // Compared byte by byte after a volume of 80 and a close, so saving the sound or merely
    // rewriting the file in another layout would fail.
    QCOMPARE(page_->readFile(kSoundSettings), QByteArray("[volume]\nvolumeValue=35\nmute=1\n"));
}

void StbMediaLegacyTest::eachObjectKeepsItsOwnPlayers()
{
    KorvelJS::StbMedia* current = KorvelJS::StbMedia::instance();
    page_->publish(QStringLiteral("StbMedia"), current);

    // Both objects draw ids from the same library, so the order of these two calls decides who
    // owns 1 and who owns 2.
    QCOMPARE(page_->typed("stb_media.CreatePlayer()"), QStringLiteral("number 1"));
    QCOMPARE(page_->typed("StbMedia.CreatePlayer()"), QStringLiteral("number 2"));
    // The current object's player gets its teletext handlers, the legacy one's not.
    QVERIFY(KVL_GetEventHandler(2, 1) == KorvelJS::statcb);
    QVERIFY(kvlemu::hasEventHandler(2, 14));
    QVERIFY(!kvlemu::hasEventHandler(1, 14));
    // Counts the players of both objects, because the number comes from the library and not from
    // the legacy object's own set.
    QCOMPARE(page_->typed("stb_media.GetPlayersCount()"), QStringLiteral("number 2"));

    // Closing the current object's player through the legacy one changes neither set.
    QCOMPARE(page_->typed("stb_media.ClosePlayer(2)"), QStringLiteral("number 0"));
    kvlemu::clearJournal();
    delete KorvelJS::StbMedia::inst_;
    // The current object still has 2 in its set and tries to close it again, hence -127. The
    // filter leaves out other calls its destruction may make, such as those for saving the sound.
    QCOMPARE(LegacyPage::journal().filter("KVL_ClosePlayer"), QStringList{"KVL_ClosePlayer(2) = -127"});
}

void StbMediaLegacyTest::destructionClosesWhatIsLeft()
{
    KorvelJS::StbMedia* current = KorvelJS::StbMedia::instance();
    page_->publish(QStringLiteral("StbMedia"), current);
    for (int id : {1, 2, 3})
        QCOMPARE(page_->typed("stb_media.CreatePlayer()"), "number " + QString::number(id));
    // Closing through the owning object takes the id out of its set, so 2 must not turn up in the
    // journal at the end.
    QCOMPARE(page_->typed("stb_media.ClosePlayer(2)"), QStringLiteral("number 0"));
    // Closed through the other object: still in this one's set.
    QCOMPARE(page_->typed("StbMedia.ClosePlayer(3)"), QStringLiteral("number 0"));

    kvlemu::clearJournal();
    TraceCapture capture;
    page_->deleteMedia();
    capture.stop();
    QStringList calls = LegacyPage::journal();
    // The test does not fix the order in which the remaining players are closed, so the lines are
    // sorted before comparing.
    calls.sort();
    // Player 1 is closed for real. Player 3 is already gone, and the second attempt is refused
    // with -127 without stopping the destruction.
    QCOMPARE(calls, (QStringList{"KVL_ClosePlayer(1) = 0", "KVL_ClosePlayer(3) = -127"}));
    QCOMPARE(capture.traces(), QStringList());
    QVERIFY(kvlemu::state().players.empty());
}

void StbMediaLegacyTest::onEventInstallsCodeAndTracesNothing()
{
    QSignalSpy spy(page_->media(), &stb_media::jsCallback);
    TraceCapture capture;
    // The comma expression makes two writes and yields the read that follows them. The handler
    // code cannot be read back, so the answer is empty text in spite of both writes.
    QCOMPARE(page_->typed("(stb_media.onEvent = 'a(1)', stb_media.onEvent = 'b(\"%2\")', stb_media.onEvent)"),
             QStringLiteral("string "));
    capture.stop();
    QCOMPARE(capture.traces(), QStringList());
    // One signal per write; the second text does not suppress or replace the first.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a(1)"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("b(\"%2\")"));
    // On the C++ side the getter returns a null string, a stricter condition than being empty. The
    // page cannot see the difference and gets a value of type string.
    QVERIFY(page_->media()->getEventHandler().isNull());
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included after it.
QTEST_MAIN(StbMediaLegacyTest)
#include "tst_stb_media.moc"
