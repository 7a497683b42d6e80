// Every StbMedia slot through the real bridge: trace line, native call, the value
// the page receives; then what arguments of the wrong type do.

#include "common/other/jsapitracer.h"
#include "mediapage.h"

#include "bridgeprobe.h"
#include "jsapi/stbmedia.h"
#include "mediaslotrows.h"
#include "platform/stbapi/stbapi_control.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using MediaSlots::Setup;

// Player 1, made without StbMedia so that its calls stay out of the journal.
void prepare(Setup setup)
{
    // The journal stays as open() left it, so a row without a player sees just the calls of its
    // own slot.
    if (setup == Setup::NoPlayer)
        return;
    // The rows write the id 1 into their scripts, so it is checked here. A failed check leaves
    // only this helper, not the test that called it.
    QCOMPARE(KVL_CreatePlayer(), 1);
    // Both positions lie beyond 32 bits, so one that is cut on its way shows at once: 5000000001
    // would turn into 705032705.
    if (setup == Setup::Playing)
        QCOMPARE(KVL_PlayFile(1, "/mnt/stb/a.ts", 5000000001LL, 9000000000LL, 25, "", -1, -1, -1), 0);
    kvlemu::clearJournal();
}

// The journal lines of the handler registrations, in the order in which creating a player makes
// them. 10, 12 and 13 are skipped, as no handler is installed for them.
QStringList registrations(int id)
{
    QStringList lines;
    for (int event : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 14, 15})
        lines << QStringLiteral("KVL_RegisterEventHandler(%1, %2, fn) = 0").arg(id).arg(event);
    return lines;
}

} // namespace

class SlotsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row, so a row can count on a reset box, an empty page and a new StbMedia
    // object.
    void init() { QVERIFY(page_.open()); }
    void cleanup() { page_.close(); }

    void everySlot_data();
    void everySlot();
    void playFile_data();
    void playFile();
    void wrongArgumentTypes_data();
    void wrongArgumentTypes();
    void onEventInstallsCodeAndReadsEmpty();

private:
    MediaPage page_;
    // Works out what the bridge makes of values whose conversion depends on the CPU.
    BridgeProbe probe_;
};

// One row holds the state to start from, the script, the trace lines, the native calls and the
// JSON text that the page gets. Traces and calls are compared as complete ordered lists, so an
// additional native call fails a row just as a missing one does.
void SlotsTest::everySlot_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("traces");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("result");

    // The handlers are registered before volume and mute are set. Both are set to 0 here, although
    // a new player on the box has volume 50, as the next row shows: a new object brings its own
    // values along.
    const QStringList createCalls = QStringList{"KVL_CreatePlayer() = 1"} + registrations(1)
        + QStringList{"KVL_SetVolume(1, 0) = 0", "KVL_SetMute(1, 0) = 0"};

    // Three trace lines for one call from the page, because setting volume and mute goes through
    // traced slots too.
    QTest::newRow("CreatePlayer") << Setup::NoPlayer << "StbMedia.CreatePlayer()"
                                  << QStringList{"StbMedia.CreatePlayer()", "StbMedia.SetVolume(1, 0)",
                                                 "StbMedia.SetMute(1, 0)"}
                                  << createCalls << "1";
    // Volume and mute are read while the player still exists, and the native close comes last.
    // These are the values that the next player takes over.
    QTest::newRow("ClosePlayer") << Setup::Idle << "StbMedia.ClosePlayer(1)"
                                 << QStringList{"StbMedia.ClosePlayer(1)", "StbMedia.GetVolume(1)",
                                                "StbMedia.IsMute(1)"}
                                 << QStringList{"KVL_GetVolume(1) = 50", "KVL_IsMute(1) = 0", "KVL_ClosePlayer(1) = 0"}
                                 << "0";
    // 6000000000 does not fit into 32 bits, so the row also shows that the position stays whole.
    QTest::newRow("PlayRtsp") << Setup::Idle << "StbMedia.PlayRtsp(1, 'rtsp://h/v', 6000000000, 2)"
                              << QStringList{"StbMedia.PlayRtsp(1, rtsp://h/v, 6000000000, 2)"}
                              << QStringList{"KVL_PlayRtsp(1, \"rtsp://h/v\", 6000000000, 2, -1, -1, -1) = 0"} << "0";
    // In the journal "&" stands for an output argument. The call succeeds with nothing to list,
    // and the page gets an empty array, not an error record.
    QTest::newRow("GetVideoTrackList") << Setup::Idle << "StbMedia.GetVideoTrackList(1)"
                                       << QStringList{"StbMedia.GetVideoTrackList(1)"}
                                       << QStringList{"KVL_GetVideoTrackList(1, &, &) = 0"} << "[]";
    QTest::newRow("GetAudioTrackList") << Setup::Idle << "StbMedia.GetAudioTrackList(1)"
                                       << QStringList{"StbMedia.GetAudioTrackList(1)"}
                                       << QStringList{"KVL_GetAudioTrackList(1, &, &) = 0"} << "[]";
    QTest::newRow("GetSubtitleTrackList")
        << Setup::Idle << "StbMedia.GetSubtitleTrackList(1)" << QStringList{"StbMedia.GetSubtitleTrackList(1)"}
        << QStringList{"KVL_GetSubtitleTrackList(1, &, &) = 0"} << "[]";
    // The record reaches the page as an object whose keys are in alphabetical order.
    QTest::newRow("GetPlayerViewPort") << Setup::Idle << "StbMedia.GetPlayerViewPort(1)"
                                       << QStringList{"StbMedia.GetPlayerViewPort(1)"}
                                       << QStringList{"KVL_GetPlayerViewPort(1, &) = 0"}
                                       << "{\"height\":1080,\"width\":1920,\"x\":0,\"y\":0}";
    QTest::newRow("GetLastMulticastEvent")
        << Setup::Idle << "StbMedia.GetLastMulticastEvent(1)" << QStringList{"StbMedia.GetLastMulticastEvent(1)"}
        << QStringList{"KVL_GetLastMulticastEvent(1, &) = 0"} << "{\"ip_port\":\"\",\"state\":\"leave\"}";
    // This slot also writes a debug message, which everySlot() expects for this row by its name;
    // renaming the row means changing it there too.
    QTest::newRow("GetTeletextTrackList")
        << Setup::Idle << "StbMedia.GetTeletextTrackList(1)" << QStringList{"StbMedia.GetTeletextTrackList(1)"}
        << QStringList{"KVL_GetTeletextTrackList(1, &, &) = 0"} << "[]";
    QTest::newRow("SetTeletextPid") << Setup::Idle << "StbMedia.SetTeletextPid(1, 300)"
                                    << QStringList{"StbMedia.SetTeletextPid(1, 300)"}
                                    << QStringList{"KVL_SetTeletextPid(1, 300) = 0"} << "0";
    // A negative number that is an ordinary answer: the page receives what the library returned,
    // unchanged.
    QTest::newRow("GetTeletextPid") << Setup::Idle << "StbMedia.GetTeletextPid(1)"
                                    << QStringList{"StbMedia.GetTeletextPid(1)"}
                                    << QStringList{"KVL_GetTeletextPid(1) = -1"} << "-1";
    QTest::newRow("SetTeletextPage") << Setup::Idle << "StbMedia.SetTeletextPage(1, 888)"
                                     << QStringList{"StbMedia.SetTeletextPage(1, 888)"}
                                     << QStringList{"KVL_SetTeletextPage(1, 888) = 0"} << "0";
    QTest::newRow("GetTeletextPage") << Setup::Idle << "StbMedia.GetTeletextPage(1)"
                                     << QStringList{"StbMedia.GetTeletextPage(1)"}
                                     << QStringList{"KVL_GetTeletextPage(1) = 100"} << "100";
    QTest::newRow("SetTeletextVisible") << Setup::Idle << "StbMedia.SetTeletextVisible(1, 1)"
                                        << QStringList{"StbMedia.SetTeletextVisible(1, 1)"}
                                        << QStringList{"KVL_SetTeletextVisible(1, 1) = 0"} << "0";
    QTest::newRow("IsTeletextVisible") << Setup::Idle << "StbMedia.IsTeletextVisible(1)"
                                       << QStringList{"StbMedia.IsTeletextVisible(1)"}
                                       << QStringList{"KVL_IsTeletextVisible(1) = 0"} << "0";
    // Answered from the object's own record without a native call, so no player is needed; before
    // the first event both numbers are 0.
    QTest::newRow("GetEventDescription") << Setup::NoPlayer << "StbMedia.GetEventDescription()"
                                         << QStringList{"StbMedia.GetEventDescription()"} << QStringList{}
                                         << "{\"id\":0,\"type\":0}";
    // Reading the property leaves a trace line without brackets. The result is the JSON text of an
    // empty string, hence the two quotes.
    QTest::newRow("onEvent, read") << Setup::NoPlayer << "StbMedia.onEvent" << QStringList{"StbMedia.onEvent"}
                                   << QStringList{} << "\"\"";
    // The value of an assignment in JavaScript is its right-hand side, so the text comes back here
    // although reading the property gives an empty one. The %1 must come through as it is, not as
    // a placeholder to be filled.
    QTest::newRow("onEvent, written") << Setup::NoPlayer << "StbMedia.onEvent = 'tick(%1)'"
                                      << QStringList{"StbMedia.onEvent(tick(%1))"} << QStringList{} << "\"tick(%1)\"";

    // The slots both media objects only forward.
    MediaSlots::addForwardingRows(QStringLiteral("StbMedia"), [](const QString& number) { return number; });
}

void SlotsTest::everySlot()
{
    QFETCH(Setup, setup);
    QFETCH(QString, call);
    QFETCH(QStringList, traces);
    QFETCH(QStringList, calls);
    QFETCH(QString, result);

    // Comes before tracing is switched on and clears the journal at its end, so neither traces nor
    // calls of the preparation get into the comparison.
    prepare(setup);
    // An expected message that does not come fails the test, so it is announced for this row
    // alone.
    if (QTest::currentDataTag() == QLatin1String("GetTeletextTrackList"))
        QTest::ignoreMessage(QtDebugMsg, "Teletext number:  0 0");
    // Must be announced before the call, as the trace lines are written while it runs.
    expectTraces(traces);
    // Tracing is on for this one evaluation only; a traced call outside it would be a line that
    // nobody expects.
    JsApiTracer::setEnabled(true);
    const QString received = page_.eval(call);
    JsApiTracer::setEnabled(false);
    QCOMPARE(journal(), calls);
    QCOMPARE(received, result);
}

// Two groups of rows. In the first the subtitle argument is text and the file is played; they show
// how the path is completed. In the second it is not text: the page gets -128 and the library is
// not called.
void SlotsTest::playFile_data()
{
    QTest::addColumn<QString>("arguments"); // after the id
    QTest::addColumn<QString>("trace"); // null: not looked at
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("result");

    // Expected journal for the common case: both positions 0 and rate 25. The path given here is
    // the completed one, not the one from the script.
    const auto played = [](const char* path, const char* subtitles) {
        return QStringList{QStringLiteral("KVL_PlayFile(1, \"%1\", 0, 0, 25, \"%2\", -1, -1, -1) = 0")
                               .arg(QLatin1String(path), QLatin1String(subtitles))};
    };
    // Takes the arguments after the id as they are traced: as the page passed them, with the path
    // not yet completed.
    const auto trace = [](const char* rest) {
        return QStringLiteral("StbMedia.PlayFile(1, %1)").arg(QLatin1String(rest));
    };

    // A path that does not contain "/mnt/stb" gets it put in front: "/usb0/film.mkv" becomes
    // "/mnt/stb/usb0/film.mkv".
    QTest::newRow("relative to the storage") << "'/usb0/film.mkv', 0, 0, 25, ''" << trace("/usb0/film.mkv, 0, 0, 25, ")
                                             << played("/mnt/stb/usb0/film.mkv", "") << "0";
    // The two texts are simply joined, so a path without a leading slash runs into the last
    // directory name: "/mnt/stbfilm.mkv". The subtitle file is passed on without the prefix.
    QTest::newRow("no separator added") << "'film.mkv', 0, 0, 25, 's.srt'" << trace("film.mkv, 0, 0, 25, s.srt")
                                        << played("/mnt/stbfilm.mkv", "s.srt") << "0";
    // Already complete, so the prefix is not put in front a second time.
    QTest::newRow("on the storage") << "'/mnt/stb/usb0/film.mkv', 0, 0, 25, ''"
                                    << trace("/mnt/stb/usb0/film.mkv, 0, 0, 25, ")
                                    << played("/mnt/stb/usb0/film.mkv", "") << "0";
    // The base counts wherever it stands in the path, not only at the start, so this one stays
    // unchanged.
    QTest::newRow("storage base inside") << "'/media/mnt/stb/a.ts', 0, 0, 25, ''"
                                         << trace("/media/mnt/stb/a.ts, 0, 0, 25, ")
                                         << played("/media/mnt/stb/a.ts", "") << "0";
    // "/MNT/STB" does not count as the base, so the path gets the prefix and keeps its capitals.
    QTest::newRow("case counts") << "'/MNT/STB/a.ts', 0, 0, 25, ''" << trace("/MNT/STB/a.ts, 0, 0, 25, ")
                                 << played("/mnt/stb/MNT/STB/a.ts", "") << "0";
    // Nothing but the prefix is left, and the library is still called with it.
    QTest::newRow("empty path") << "'', 0, 0, 25, ''" << trace(", 0, 0, 25, ") << played("/mnt/stb", "") << "0";
    // A String object counts as text just as a literal does, unlike the other objects further
    // down.
    QTest::newRow("string object") << "'/a.ts', 0, 0, 25, new String('b.srt')" << trace("/a.ts, 0, 0, 25, b.srt")
                                   << played("/mnt/stb/a.ts", "b.srt") << "0";
    // Both positions exceed 32 bits and the rate keeps its fraction. The helper has fixed numbers,
    // so the line is written out.
    QTest::newRow("64-bit and fraction")
        << "'/a.ts', 5000000000, 7200000000, 29.97, ''" << trace("/a.ts, 5000000000, 7200000000, 29.97, ")
        << QStringList{"KVL_PlayFile(1, \"/mnt/stb/a.ts\", 5000000000, 7200000000, 29.97, \"\", "
                       "-1, -1, -1) = 0"}
        << "0";

    // A number is refused even where it could be written as text; the trace still shows it, since
    // the line is written for refused calls too.
    QTest::newRow("subtitle 0") << "'/a.ts', 0, 0, 25, 0" << trace("/a.ts, 0, 0, 25, 0") << QStringList{} << "-128";
    QTest::newRow("subtitle 1.5") << "'/a.ts', 0, 0, 25, 1.5" << trace("/a.ts, 0, 0, 25, 1.5") << QStringList{}
                                  << "-128";
    // Traced exactly like an empty text, which is accepted. Only the result and the empty journal
    // tell the two apart.
    QTest::newRow("subtitle null") << "'/a.ts', 0, 0, 25, null" << trace("/a.ts, 0, 0, 25, ") << QStringList{}
                                   << "-128";
    QTest::newRow("subtitle undefined") << "'/a.ts', 0, 0, 25, undefined" << trace("/a.ts, 0, 0, 25, ") << QStringList{}
                                        << "-128";
    QTest::newRow("subtitle object") << "'/a.ts', 0, 0, 25, {file: 'a.srt'}" << trace("/a.ts, 0, 0, 25, ")
                                     << QStringList{} << "-128";
    QTest::newRow("subtitle array") << "'/a.ts', 0, 0, 25, ['a.srt', 'b.srt']" << trace("/a.ts, 0, 0, 25, ")
                                    << QStringList{} << "-128";
    // With the null trace the test leaves tracing off for this row and compares just result and
    // journal.
    QTest::newRow("subtitle empty array") << "'/a.ts', 0, 0, 25, []" << QString() << QStringList{} << "-128";
    QTest::newRow("subtitle boolean") << "'/a.ts', 0, 0, 25, true" << QString() << QStringList{} << "-128";
    QTest::newRow("subtitle date") << "'/a.ts', 0, 0, 25, new Date(0)" << QString() << QStringList{} << "-128";
    // Unlike the valid date above, this one has a fixed trace: it is written as empty text.
    QTest::newRow("subtitle invalid date")
        << "'/a.ts', 0, 0, 25, new Date(NaN)" << trace("/a.ts, 0, 0, 25, ") << QStringList{} << "-128";
    QTest::newRow("invalid date in an array")
        << "'/a.ts', 0, 0, 25, [new Date(NaN)]" << QString() << QStringList{} << "-128";
    QTest::newRow("invalid date in an object")
        << "'/a.ts', 0, 0, 25, {d: new Date('x')}" << QString() << QStringList{} << "-128";
    // Numeric text is converted for the positions, as the trace shows with 7 and 9, and the number
    // as subtitle still leads to -128.
    QTest::newRow("positions as text, subtitle number")
        << "'/a.ts', '7', '9', 25, 0" << trace("/a.ts, 7, 9, 25, 0") << QStringList{} << "-128";
}

void SlotsTest::playFile()
{
    QFETCH(QString, arguments);
    QFETCH(QString, trace);
    QFETCH(QStringList, calls);
    QFETCH(QString, result);

    prepare(Setup::Idle);
    // A null string and an empty one differ here: only null means that the trace is not looked at.
    if (!trace.isNull()) {
        expectTrace(trace);
        JsApiTracer::setEnabled(true);
    }
    // If this comparison fails, the function ends here with tracing still on; cleanup() switches
    // it off through close().
    QCOMPARE(page_.eval("StbMedia.PlayFile(1, " + arguments + ")"), result);
    JsApiTracer::setEnabled(false);
    QCOMPARE(journal(), calls);
}

// The placeholders are filled at two moments: ${asInt(...)} and ${asInt64(...)} before the call,
// by asking the probe in the same page, and ${returned} after it, from the journal.
void SlotsTest::wrongArgumentTypes_data()
{
    QTest::addColumn<QString>("call");
    // Values the bridge converts as the CPU does are named as in bridgeprobe.h.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("result"); // "thrown: ..." is the start of the bridge's error
    QTest::addColumn<bool>("invalidId");

    // Text that reads as a number is converted for both arguments, so player 1 gets volume 30.
    QTest::newRow("numeric text for int")
        << "StbMedia.SetVolume('1', '30')" << QStringList{"KVL_SetVolume(1, 30) = 0"} << "0" << false;
    // Text that is no number does not stop the call: it is made with whatever the conversion
    // gives, and the library answers -127 as it finds no such player.
    QTest::newRow("other text for int") << "StbMedia.Stop('abc')" << QStringList{"KVL_Stop(${asInt('abc')}) = -127"}
                                        << "-127" << false;
    QTest::newRow("object for int") << "StbMedia.GetVolume({})" << QStringList{"KVL_GetVolume(${asInt({})}) = -127"}
                                    << "-127" << false;
    // An array of one element counts as that element, so [1] reaches player 1 and gives its
    // volume, 50.
    QTest::newRow("array for int") << "StbMedia.GetVolume([1])" << QStringList{"KVL_GetVolume(1) = 50"} << "50"
                                   << false;
    QTest::newRow("boolean for int") << "StbMedia.GetVolume(true)" << QStringList{"KVL_GetVolume(1) = 50"} << "50"
                                     << false;
    // Whether the library accepts the volume depends on the converted number, so the row only asks
    // that the page receives what the library returned.
    QTest::newRow("huge number for int") << "StbMedia.SetVolume(1, 1e20)"
                                         << QStringList{"KVL_SetVolume(1, ${asInt(1e20)}) = ${returned}"}
                                         << "${returned}" << false;
    // 4294967297 is 2^32 + 1. Only the low 32 bits are kept, which leaves 1, so the call reaches
    // the existing player.
    QTest::newRow("past 32 bits for int")
        << "StbMedia.SetVolume(4294967297, 20)" << QStringList{"KVL_SetVolume(1, 20) = 0"} << "0" << false;
    // Rounded, not cut off: 2.5 arrives as 3.
    QTest::newRow("fraction for int") << "StbMedia.SetVolume(1, 2.5)" << QStringList{"KVL_SetVolume(1, 3) = 0"} << "0"
                                      << false;
    QTest::newRow("huge number for 64-bit")
        << "StbMedia.SetPosition(1, 1e30)" << QStringList{"KVL_SetPosition(1, ${asInt64(1e30)}) = ${returned}"}
        << "${returned}" << false;
    QTest::newRow("numeric text for 64-bit")
        << "StbMedia.SetPosition(1, '5000000000')" << QStringList{"KVL_SetPosition(1, 5000000000) = 0"} << "0" << false;
    // For a double the object becomes NaN and the call goes through; the refusal, -1, comes from
    // the library.
    QTest::newRow("object for double") << "StbMedia.SetZoom(1, {})" << QStringList{"KVL_SetZoom(1, nan) = -1"} << "-1"
                                       << false;
    QTest::newRow("numeric text for double")
        << "StbMedia.SetZoom(1, '2')" << QStringList{"KVL_SetZoom(1, 2) = 0"} << "0" << false;
    QTest::newRow("number for text") << "StbMedia.PlayStream(1, 42)"
                                     << QStringList{"KVL_PlayStream(1, \"42\", -1, -1, -1) = 0"} << "0" << false;
    // Null and undefined both become empty text here, whereas null for an int is refused below.
    QTest::newRow("null for text") << "StbMedia.PlayHttp(1, null, undefined)"
                                   << QStringList{"KVL_PlayHttp(1, \"\", \"\", -1, -1, -1) = 0"} << "0" << false;
    QTest::newRow("object for text") << "StbMedia.PlayStream(1, {})"
                                     << QStringList{"KVL_PlayStream(1, \"[object Object]\", -1, -1, -1) = 0"} << "0"
                                     << false;
    // The surplus argument is dropped without an error; one too few is refused.
    QTest::newRow("one argument too many") << "StbMedia.Stop(1, 2)" << QStringList{"KVL_Stop(1) = 0"} << "0" << false;
    // Slots that return a list or a record have no number to give back, so the page gets an error
    // record in place of -127. The last column announces the warning that goes with it.
    QTest::newRow("text for the id of a list")
        << "StbMedia.GetAudioTrackList('abc')" << QStringList{"KVL_GetAudioTrackList(${asInt('abc')}, &, &) = -127"}
        << "{\"code\":\"30\",\"message\":\"Invalid Id\",\"status\":\"FAIL\"}" << true;
    QTest::newRow("object for the id of a record")
        << "StbMedia.GetPlayerViewPort({})" << QStringList{"KVL_GetPlayerViewPort(${asInt({})}, &) = -127"}
        << "{\"code\":\"30\",\"message\":\"Invalid Id\",\"status\":\"FAIL\"}" << true;
    // The bridge refuses these itself: the page gets its error, the library nothing.
    QTest::newRow("missing argument") << "StbMedia.Stop()" << QStringList{}
                                      << "thrown: Error: too few arguments in call to Stop()" << false;
    QTest::newRow("null for int") << "StbMedia.Stop(null)" << QStringList{}
                                  << "thrown: Error: incompatible type of argument(s) in call to Stop()" << false;
    // NaN is refused for an int, while for a double it reaches the library, as the SetZoom row
    // shows.
    QTest::newRow("NaN for int") << "StbMedia.SetVolume(1, NaN)" << QStringList{}
                                 << "thrown: Error: incompatible type of argument(s) in call to SetVolume()" << false;
    // PlayFile has more than one overload. With id and positions as text and an object as
    // subtitle, the bridge cannot choose between them; playFile() has text positions too, but with
    // a numeric id and subtitle, and there a choice is made.
    QTest::newRow("PlayFile, nothing a number and no subtitle text")
        << "StbMedia.PlayFile('1', '/a.ts', '0', '0', 25, {})" << QStringList{}
        << "thrown: Error: ambiguous call of overloaded function PlayFile()" << false;
}

void SlotsTest::wrongArgumentTypes()
{
    QFETCH(QString, call);
    QFETCH(QStringList, calls);
    QFETCH(QString, result);
    QFETCH(bool, invalidId);

    prepare(Setup::Idle);
    // Done before the call, so that whatever the probe does in the page cannot follow the journal
    // lines under test. Without a result there is nothing to compare with, hence the check.
    const std::optional<QStringList> delivered = probe_.expand(page_.frame(), calls);
    QVERIFY(delivered);
    // The announced warning is also required: the row fails if it does not appear.
    if (invalidId)
        QTest::ignoreMessage(QtWarningMsg, "Invalid Id");
    const QString received = page_.eval(call);
    // Copied once, before the later evaluation can add lines; both comparisons below use this
    // copy.
    const QStringList lines = journal();
    // Only the beginning is compared, because the bridge's error text goes on after it.
    if (result.startsWith(QLatin1String("thrown: ")))
        QVERIFY2(received.startsWith(result), qPrintable(received));
    else
        QCOMPARE(received, BridgeProbe::withReturned(result, lines));
    QCOMPARE(lines, BridgeProbe::withReturned(*delivered, lines));

    // The player is still there and the object still answers.
    const kvlemu::DeviceState box = kvlemu::state();
    // The size is checked before front() is used, which needs a player to be there.
    QCOMPARE(int(box.players.size()), 1);
    QCOMPARE(box.players.front().id, 1);
    // Asked through the page, so this covers the bridge after an error as well as the object.
    QCOMPARE(page_.eval("StbMedia.GetPlayersCount()"), QStringLiteral("1"));
}

void SlotsTest::onEventInstallsCodeAndReadsEmpty()
{
    // Two listeners on the same signal: the spy keeps each emission for counting, while the
    // connected lambda keeps just the latest code, as a receiver that replaces its handler would.
    QSignalSpy spy(page_.media(), &KorvelJS::StbMedia::jsCallback);
    QString connected;
    connect(page_.media(), &KorvelJS::StbMedia::jsCallback, this,
            [&connected](const QString& code) { connected = code; });

    // Each assignment emits the signal with the new code, and reading afterwards still gives an
    // empty text: the code is handed on, not kept for reading.
    QCOMPARE(page_.run("StbMedia.onEvent = 'a(1)'; StbMedia.onEvent = 'b(2)'; return StbMedia.onEvent;"),
             QStringLiteral("\"\""));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a(1)"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("b(2)"));
    QCOMPARE(connected, QStringLiteral("b(2)"));
    // The getter gives the same from C++, so the empty text is not something the bridge makes of
    // it.
    QCOMPARE(page_.media()->getEventHandler(), QString());
}

QTEST_MAIN(SlotsTest)
#include "tst_stbmedia_slots.moc"
