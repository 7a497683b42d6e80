// Track lists, the multicast record, the player viewport and the last event, as the
// page receives them from the emulated box.

#include "mediapage.h"

#include "jsapi/mediashared.h"
#include "jsapi/stbmedia.h"
#include "platform/stbapi/stbapi_control.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cstring>
#include <vector>

using kvlemu::TrackKind;
using Tracks = std::vector<KVL_TrackInfo>;

// QTest columns and QFETCH carry values in a QVariant, which needs these types declared. The macro
// has to stand outside any namespace and before the first use of the types.
Q_DECLARE_METATYPE(TrackKind)
Q_DECLARE_METATYPE(Tracks)

namespace {

// Results are compared as JSON text, so the order of the keys counts, and the code is the string
// "30", not a number.
const char* const kInvalidId = "{\"code\":\"30\",\"message\":\"Invalid Id\",\"status\":\"FAIL\"}";

// A track whose description field holds exactly these bytes, NUL-padded if shorter.
KVL_TrackInfo rawTrack(int32_t id, const QByteArray& descr, int32_t supported)
{
    // Zeroing the record first is what provides the NUL padding and leaves the fields not set
    // below at 0.
    KVL_TrackInfo track = {};
    track.id = id;
    // At most the size of the field is copied. A text of exactly that size leaves no terminating
    // NUL, which is the case the tests on full fields need; a longer one is cut.
    std::memcpy(track.descr, descr.constData(), std::min<size_t>(descr.size(), sizeof track.descr));
    track.supported = supported;
    return track;
}

// The string a JSON string literal stands for.
QString jsonString(const QString& literal)
{
    // The literal is wrapped in an array because a JSON document traditionally has an array or an
    // object at its top. Anything that does not parse, or is no string, comes back as an empty
    // string.
    return QJsonDocument::fromJson(('[' + literal + ']').toUtf8()).array().at(0).toString();
}

} // namespace

// A test prepares player 1 in the emulated box, lets the page call a StbMedia function, then
// compares the JSON text of the result and, in most cases, the journal of library calls behind it.
// Two tests take a shorter way: one hands records straight to the conversion functions, the other
// sets the last event on the plug-in object.
class TracksTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { page_.close(); }

    void trackLists_data();
    void trackLists();
    void descriptionsComeBackWhole_data();
    void descriptionsComeBackWhole();
    void invalidId_data();
    void invalidId();
    void otherFailuresGiveEmptyRecords_data();
    void otherFailuresGiveEmptyRecords();
    void multicastState_data();
    void multicastState();
    void fullTextFieldsStopAtTheirEnd();
    void viewportAsSet();
    void eventDescription_data();
    void eventDescription();

private:
    MediaPage page_;
};

void TracksTest::init()
{
    QVERIFY(page_.open());
    // The player is made by the library call itself, not through the page, so the plug-in applies
    // no stored sound to it. The tests rely on its id being 1.
    QCOMPARE(KVL_CreatePlayer(), 1);
    // Drops the creation from the journal, so a test can compare the whole journal with its own
    // calls.
    kvlemu::clearJournal();
}

void TracksTest::trackLists_data()
{
    QTest::addColumn<TrackKind>("kind");
    // The name serves twice: after "StbMedia." it is the page's function, after "KVL_" the library
    // function expected in the journal.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<Tracks>("tracks");
    QTest::addColumn<QString>("result");

    QTest::newRow("two audio tracks")
        << TrackKind::Audio << "GetAudioTrackList"
        << Tracks{kvlemu::track(257, "eng", 1, 4), kvlemu::track(258, "rus", 0, 5)}
        << "[{\"descr\":\"eng\",\"id\":257,\"supported\":1},{\"descr\":\"rus\",\"id\":258,\"supported\":0}]";
    QTest::newRow("video") << TrackKind::Video << "GetVideoTrackList" << Tracks{kvlemu::track(256, "H.264", 1, 7)}
                           << "[{\"descr\":\"H.264\",\"id\":256,\"supported\":1}]";
    // Subtitle entries are the ones with an encoding, taken from the last argument of track(): 2
    // for the first and 0 for the second. The other lists leave that argument out of their result.
    QTest::newRow("subtitles with encoding") << TrackKind::Subtitle << "GetSubtitleTrackList"
                                             << Tracks{kvlemu::track(300, "rus", 1, 2), kvlemu::track(301, "eng", 0, 0)}
                                             << "[{\"descr\":\"rus\",\"encoding\":2,\"id\":300,\"supported\":1},"
                                                "{\"descr\":\"eng\",\"encoding\":0,\"id\":301,\"supported\":0}]";
    // The supported field is passed on as a number, not as a yes or no: -1 arrives as -1. An empty
    // description stays in the entry as an empty string.
    QTest::newRow("teletext")
        << TrackKind::Teletext << "GetTeletextTrackList"
        << Tracks{kvlemu::track(400, "ttx", 1, 3), kvlemu::track(401, "", -1, 3)}
        << "[{\"descr\":\"ttx\",\"id\":400,\"supported\":1},{\"descr\":\"\",\"id\":401,\"supported\":-1}]";
    QTest::newRow("no audio tracks") << TrackKind::Audio << "GetAudioTrackList" << Tracks{} << "[]";
    QTest::newRow("no subtitles") << TrackKind::Subtitle << "GetSubtitleTrackList" << Tracks{} << "[]";
    QTest::newRow("no teletext") << TrackKind::Teletext << "GetTeletextTrackList" << Tracks{} << "[]";
}

void TracksTest::trackLists()
{
    QFETCH(TrackKind, kind);
    QFETCH(QString, slot);
    QFETCH(Tracks, tracks);
    QFETCH(QString, result);

    QVERIFY(kvlemu::setPlayerTracks(1, kind, tracks));
    if (kind == TrackKind::Teletext) {
        // The teletext call logs the count twice, so two tracks give "Teletext number:  2 2", with
        // two spaces after the colon. ignoreMessage() also fails the test if the message never
        // comes, which makes this a check and not just a filter.
        const QByteArray message = "Teletext number:  " + QByteArray::number(int(tracks.size())) + ' '
            + QByteArray::number(int(tracks.size()));
        QTest::ignoreMessage(QtDebugMsg, message.constData());
    }
    QCOMPARE(page_.eval("StbMedia." + slot + "(1)"), result);
    // One call of the page makes exactly one library call; the two & stand for its output
    // pointers.
    QCOMPARE(journal(), QStringList{"KVL_" + slot + "(1, &, &) = 0"});
}

void TracksTest::descriptionsComeBackWhole_data()
{
    QTest::addColumn<QByteArray>("descr");
    QTest::addColumn<QString>("text");

    // "ABC" follows in the next field: a read past the description would show it.
    QTest::newRow("128 bytes without NUL") << QByteArray(128, 'd') << QString(128, 'd');
    QTest::newRow("quotes, backslashes, control characters")
        << QByteArray("say \"hi\" \\n\\\\ \x01\x1f\t\n\r'</script>")
        << QStringLiteral("say \"hi\" \\n\\\\ \x01\x1f\t\n\r'</script>");
    // Each byte becomes the character with the same number, so 0xE9 gives U+00E9 and 0xFF gives
    // U+00FF. Read as UTF-8, these bytes would be invalid and the text would be lost.
    QTest::newRow("8-bit bytes one character each")
        << QByteArray("\xe9t\xe9 \xff") << QStringLiteral("\u00e9t\u00e9 \u00ff");
}

void TracksTest::descriptionsComeBackWhole()
{
    QFETCH(QByteArray, descr);
    QFETCH(QString, text);

    // On a little-endian machine 0x00434241 lies in memory as the bytes 'A', 'B', 'C', NUL. Placed
    // right behind a full description, it would add "ABC" to a text that is read too far.
    QVERIFY(kvlemu::setPlayerTracks(1, TrackKind::Audio, {rawTrack(257, descr, 0x00434241)}));
    const QString entry = page_.eval("StbMedia.GetAudioTrackList(1)[0].descr");
    // Checked before decoding: an error text or any other value does not begin with a quote, and
    // jsonString() would turn it into an empty string without a word.
    QVERIFY2(entry.startsWith('"'), qPrintable(entry));
    QCOMPARE(jsonString(entry), text);
    // The marker itself has to arrive intact as a number: 67 * 65536 + 66 * 256 + 65 = 4407873.
    QCOMPARE(page_.eval("StbMedia.GetAudioTrackList(1)[0].supported"), QStringLiteral("4407873"));
}

void TracksTest::invalidId_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("function"); // forced to answer -127 for a known player
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("pointerLeft"); // the library's own storage left in the list pointer

    // An empty function name means that nothing is forced: id 99 is unknown to the emulated box,
    // which answers -127 by itself.
    QTest::newRow("GetVideoTrackList") << "GetVideoTrackList(99)" << QString()
                                       << "KVL_GetVideoTrackList(99, &, &) = -127" << false;
    QTest::newRow("GetAudioTrackList") << "GetAudioTrackList(99)" << QString()
                                       << "KVL_GetAudioTrackList(99, &, &) = -127" << false;
    QTest::newRow("GetSubtitleTrackList")
        << "GetSubtitleTrackList(99)" << QString() << "KVL_GetSubtitleTrackList(99, &, &) = -127" << false;
    QTest::newRow("GetTeletextTrackList")
        << "GetTeletextTrackList(99)" << QString() << "KVL_GetTeletextTrackList(99, &, &) = -127" << false;
    QTest::newRow("GetLastMulticastEvent")
        << "GetLastMulticastEvent(99)" << QString() << "KVL_GetLastMulticastEvent(99, &) = -127" << false;
    QTest::newRow("GetPlayerViewPort") << "GetPlayerViewPort(99)" << QString() << "KVL_GetPlayerViewPort(99, &) = -127"
                                       << false;
    // The record depends on the library's answer, not on whether the player exists: player 1 is
    // there, yet a forced -127 gives the same result.
    QTest::newRow("-127 from the library for a known player") << "GetAudioTrackList(1)"
                                                              << "KVL_GetAudioTrackList"
                                                              << "KVL_GetAudioTrackList(1, &, &) = -127" << false;
    QTest::newRow("-127 for a known player's viewport") << "GetPlayerViewPort(1)"
                                                        << "KVL_GetPlayerViewPort"
                                                        << "KVL_GetPlayerViewPort(1, &) = -127" << false;
    // Released, that storage would abort the plug-in; read, it would give tracks.
    const char* lists[] = {"Video", "Audio", "Subtitle", "Teletext"};
    for (const char* list : lists) {
        // Adds one row for each list function, for example "GetVideoTrackList, storage of the
        // library's own left". The journal line is the same as without the pointer, so the
        // difference lies in what the plug-in does with it.
        QTest::addRow("Get%sTrackList, storage of the library's own left", list)
            << QStringLiteral("Get%1TrackList(99)").arg(list) << QString()
            << QStringLiteral("KVL_Get%1TrackList(99, &, &) = -127").arg(list) << true;
    }
}

void TracksTest::invalidId()
{
    QFETCH(QString, call);
    QFETCH(QString, function);
    QFETCH(QString, line);
    QFETCH(bool, pointerLeft);

    if (!function.isEmpty())
        QVERIFY(kvlemu::forceResult(function.toStdString(), KVL_ERR_INVALID_ID));
    kvlemu::leavePointersOnFailure(pointerLeft);
    // One ignoreMessage() covers one message. The call is evaluated twice below, so two warnings
    // are due, and the journal has its line twice.
    QTest::ignoreMessage(QtWarningMsg, "Invalid Id");
    QTest::ignoreMessage(QtWarningMsg, "Invalid Id");
    QCOMPARE(page_.eval("StbMedia." + call), QLatin1String(kInvalidId));
    // Comparing typeof guards the type: a script that checks the code against "30" with strict
    // equality depends on it.
    QCOMPARE(page_.eval("typeof StbMedia." + call + ".code"), QStringLiteral("\"string\""));
    QCOMPARE(journal(), (QStringList{line, line}));
}

void TracksTest::otherFailuresGiveEmptyRecords_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("allocationLeft"); // for the plug-in to release

    QTest::newRow("track list") << "GetAudioTrackList"
                                << "KVL_GetAudioTrackList(1, &, &) = -5"
                                << "[]" << false;
    QTest::newRow("subtitle list") << "GetSubtitleTrackList"
                                   << "KVL_GetSubtitleTrackList(1, &, &) = -5"
                                   << "[]" << false;
    // Left unreleased, the allocation is a leak the leak checker reports.
    QTest::newRow("track list, an allocation left") << "GetAudioTrackList"
                                                    << "KVL_GetAudioTrackList(1, &, &) = -5"
                                                    << "[]" << true;
    QTest::newRow("teletext list, an allocation left") << "GetTeletextTrackList"
                                                       << "KVL_GetTeletextTrackList(1, &, &) = -5"
                                                       << "[]" << true;
    // A zeroed record reads as state 0, which is "leave", with no address. The record therefore
    // has to be cleared before the library call, since a failing call does not fill it.
    QTest::newRow("multicast") << "GetLastMulticastEvent"
                               << "KVL_GetLastMulticastEvent(1, &) = -5"
                               << "{\"ip_port\":\"\",\"state\":\"leave\"}" << false;
    QTest::newRow("viewport") << "GetPlayerViewPort"
                              << "KVL_GetPlayerViewPort(1, &) = -5"
                              << "{\"height\":0,\"width\":0,\"x\":0,\"y\":0}" << false;
}

void TracksTest::otherFailuresGiveEmptyRecords()
{
    QFETCH(QString, slot);
    QFETCH(QString, line);
    QFETCH(QString, result);
    QFETCH(bool, allocationLeft);

    // What a working call would have filled in.
    QVERIFY(kvlemu::setPlayerTracks(1, TrackKind::Audio, {kvlemu::track(257, "eng")}));
    QVERIFY(kvlemu::setPlayerTracks(1, TrackKind::Subtitle, {kvlemu::track(300, "rus")}));
    QVERIFY(kvlemu::setPlayerMulticast(1, "239.1.1.1:1234", 1));
    // A failing call of the emulated box leaves the records as they were.
    QVERIFY(kvlemu::forceResult(("KVL_" + slot).toStdString(), -5));
    kvlemu::leavePointersOnFailure(allocationLeft);
    // The teletext count is logged on failure as well, and both numbers have to be 0.
    if (slot == QLatin1String("GetTeletextTrackList"))
        QTest::ignoreMessage(QtDebugMsg, "Teletext number:  0 0");
    QCOMPARE(page_.eval("StbMedia." + slot + "(1)"), result);
    QCOMPARE(journal(), QStringList{line});
}

void TracksTest::multicastState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");

    QTest::newRow("0 is leave") << 0 << "leave";
    QTest::newRow("1 is join") << 1 << "join";
    // Zero alone means "leave"; 7 and the -5 of the next row are both "join".
    QTest::newRow("other numbers join") << 7 << "join";
    QTest::newRow("negative joins") << -5 << "join";
}

void TracksTest::multicastState()
{
    QFETCH(int, state);
    QFETCH(QString, text);

    QVERIFY(kvlemu::setPlayerMulticast(1, "239.1.1.1:1234", state));
    QCOMPARE(page_.eval("StbMedia.GetLastMulticastEvent(1)"),
             QStringLiteral("{\"ip_port\":\"239.1.1.1:1234\",\"state\":\"%1\"}").arg(text));
}

void TracksTest::fullTextFieldsStopAtTheirEnd()
{
    // The emulated box always ends its texts; a real one may fill the field.
    KVL_MulticastEvent event;
    // All 32 bytes are filled, with no NUL. The state behind them holds the bytes of "ABC", so
    // reading on would give more than 32 nines; being non-zero, it also makes the state "join".
    std::memset(event.ip_port, '9', sizeof event.ip_port);
    event.state = 0x00434241;
    // The conversion is called directly, because going through the page would need the emulated
    // box to deliver an unterminated text.
    const QVariantMap map = KorvelJS::Media::multicastMap(event);
    QCOMPARE(map.value("ip_port").toString(), QString(32, '9'));
    QCOMPARE(map.value("state").toString(), QStringLiteral("join"));

    const KVL_TrackInfo track = rawTrack(5, QByteArray(128, 'x'), 0x00434241);
    // The same check for the variant with encoding, which the page test on descriptions does not
    // reach because it asks for audio tracks.
    QCOMPARE(KorvelJS::Media::trackMap(track, KorvelJS::Media::TrackFields::WithEncoding).value("descr").toString(),
             QString(128, 'x'));
}

void TracksTest::viewportAsSet()
{
    // The arguments are x, y, width and height, while the result lists its keys alphabetically.
    // Four different numbers make a swapped pair visible: 720 has to come back as the width and
    // 576 as the height.
    QCOMPARE(page_.run("StbMedia.SetPlayerViewPort(1, 10, 20, 720, 576);"
                       " return StbMedia.GetPlayerViewPort(1);"),
             QStringLiteral("{\"height\":576,\"width\":720,\"x\":10,\"y\":20}"));
}

void TracksTest::eventDescription_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("type");

    QTest::newRow("player event") << 3 << 7;
    // Both numbers pass through as plain integers: -128 keeps its sign, and 137, too large for a
    // signed byte, is not cut.
    QTest::newRow("no player") << -128 << 137;
}

void TracksTest::eventDescription()
{
    QFETCH(int, id);
    QFETCH(int, type);

    // The event is set on the plug-in object itself, so no player and no library event is needed
    // for it.
    page_.media()->setLastEvent(id, type);
    QCOMPARE(page_.eval("StbMedia.GetEventDescription()"), QStringLiteral("{\"id\":%1,\"type\":%2}").arg(id).arg(type));
    // The description comes from what the plug-in remembers: asking for it makes no library call.
    QCOMPARE(journal(), QStringList{});
}

QTEST_MAIN(TracksTest)
#include "tst_stbmedia_tracks.moc"
