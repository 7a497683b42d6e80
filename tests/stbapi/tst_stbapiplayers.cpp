// The emulated box's players and recorder on a held clock: a table of calls and clock
// steps, each followed by the events the library thread delivered and where the player
// (or the recording) stands afterwards.

#include "platform/stbapi/stbapi_control.h"
#include "stbapitest.h"

#include <QStringList>
#include <QTest>

#include <functional>
#include <mutex>
#include <vector>

namespace {

// One step of a row: a call with the result it must give, or a move of the clock.
struct Step
{
    // An empty function marks a clock step, which is how run() tells the two kinds apart. The id
    // comes by reference so that the step creating a player or recording can set it for the steps
    // after it.
    std::function<int(KVL_ID&)> call;
    int result = 0;
    int64_t advanceMs = 0;
};
using Steps = std::vector<Step>;

// The expected result defaults to 0, the value of a call that succeeds. Steps that must be refused
// pass -1, and steps that create something pass the id they expect.
Step call(std::function<int(KVL_ID&)> function, int result = 0)
{
    return {std::move(function), result, 0};
}

// Leaves the function empty, so run() moves the clock by ms and checks no result.
Step after(int64_t ms)
{
    return {{}, 0, ms};
}

constexpr int64_t kWallMs = 1700000000000; // 2023-11-14T22:13:20Z
constexpr uint32_t kWallSeconds = 1700000000;

// Handlers write g_events on the library thread while the test thread empties it, so both go
// through this lock.
std::mutex g_mutex;
QStringList g_events;

void logEvent(const QString& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events << text;
}

// Swapping under the lock empties the log in the same move, so an event is reported for one step
// and not again for the next.
QStringList takeEvents()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    QStringList events;
    events.swap(g_events);
    return events;
}

// Runs on the library thread; a position event says where the player stands as it arrives.
template <int Event>
void playerEvent(int value)
{
    // A handler is given one int and not the number of its event, so the number is a template
    // argument and there is one function per event. For a player's events the int is the player's
    // id, which is what KVL_GetPosition needs here.
    if (Event == 3)
        logEvent(QStringLiteral("3@%1").arg(KVL_GetPosition(value)));
    else
        logEvent(QString::number(Event));
}

// The int is the recording's id. The first one added after a reset has id 1, hence "139(1)" in the
// tables.
void recordingEvent(int value)
{
    logEvent(QStringLiteral("139(%1)").arg(value));
}

// A player made with handlers for the events it reports by itself.
Step newPlayer()
{
    // The expected result 1 is the id of the first player after a reset. A row that made a second
    // player this way would get an extra "result" line.
    return call(
        [](KVL_ID& id) {
            id = KVL_CreatePlayer();
            // The first entry spells out std::pair so that the type of the list can be deduced;
            // the plain braces after it are converted to that type.
            for (const auto& [event, handler] : {std::pair{1, &playerEvent<1>},
                                                 {2, &playerEvent<2>},
                                                 {3, &playerEvent<3>},
                                                 {4, &playerEvent<4>},
                                                 {6, &playerEvent<6>},
                                                 {7, &playerEvent<7>},
                                                 {8, &playerEvent<8>},
                                                 {9, &playerEvent<9>},
                                                 {11, &playerEvent<11>}})
                KVL_RegisterEventHandler(id, event, handler);
            return id;
        },
        1);
}

// The device file's text, loaded as a step of its own.
Step device(const char* json)
{
    // Only the pointer is captured, and the step runs long after the row was built, so the text
    // must live on, as a string literal does.
    return call([=](KVL_ID&) {
        std::string error;
        if (!kvlemu::loadDeviceJson(json, &error)) {
            qWarning("%s", error.c_str());
            return -1;
        }
        return 0;
    });
}

// Both values are positions in whole seconds, and duration is where the file ends, not how long is
// left: playFile(100, 102) plays for two seconds.
Step playFile(int64_t pos, int64_t duration)
{
    return call([=](KVL_ID& id) { return KVL_PlayFile(id, "/mnt/stb/a.ts", pos, duration, 25, "", -1, -1, -1); });
}

Step playStream(const char* url)
{
    return call([=](KVL_ID& id) { return KVL_PlayStream(id, url, -1, -1, -1); });
}

QString playerNow(KVL_ID id)
{
    static const char* const names[] = {"idle", "playing", "paused", "stopped"};
    // The check for an unknown id has to come before names[state], because the error code is no
    // index into the four names.
    const int state = KVL_GetPlayerState(id);
    if (state == KVL_ERR_INVALID_ID)
        return QStringLiteral("closed");
    QString text = QStringLiteral("%1 %2 x%3").arg(KVL_GetPosition(id)).arg(names[state]).arg(KVL_GetSpeed(id));
    // Zeroed first, so that an address left unset reads as empty and adds nothing to the line.
    KVL_MulticastEvent multicast = {};
    if (KVL_GetLastMulticastEvent(id, &multicast) == 0 && multicast.ip_port[0])
        text += QStringLiteral(" %1 %2").arg(multicast.state ? "join" : "leave", multicast.ip_port);
    return text;
}

QString recordingNow(KVL_ID id)
{
    static const char* const names[] = {"scheduled", "recording", "done", "failed"};
    const int state = KVL_GetRecordStatus(id);
    if (state == KVL_ERR_INVALID_ID)
        return QStringLiteral("deleted");
    // A state outside the four names is shown as a number, so an unexpected value appears in the
    // comparison instead of reading past the array.
    return state >= 0 && state <= 3 ? QString::fromLatin1(names[state]) : QString::number(state);
}

} // namespace

// Lets QTest keep Steps in a data column and QFETCH take it out again. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Steps)

class StbApiPlayersTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void players_data();
    void players();
    void recordings_data();
    void recordings();
    void clockFollowsTheMachine();

private:
    QStringList run(const Steps& steps, const std::function<QString(KVL_ID)>& now);
};

// The order matters: reset() lets the clock run again, so it is held afterwards. The last call
// throws away what an earlier row may still have logged.
void StbApiPlayersTest::init()
{
    kvlemu::reset();
    kvlemu::holdClock(kWallMs);
    takeEvents();
}

void StbApiPlayersTest::cleanup()
{
    kvlemu::reset();
}

// Returns one line per step, such as "3@1 | 1 playing x1". A call with the wrong result adds a
// line of its own before that, so the list gets longer than expected and the message shows what
// came back. The id starts at 0, which names no player, and so a step before the player is made
// reads "closed".
QStringList StbApiPlayersTest::run(const Steps& steps, const std::function<QString(KVL_ID)>& now)
{
    QStringList lines;
    KVL_ID id = 0;
    for (const Step& step : steps) {
        if (step.call) {
            const int result = step.call(id);
            if (result != step.result)
                lines << QStringLiteral("result %1, not %2").arg(result).arg(step.result);
        } else {
            kvlemu::advanceClock(step.advanceMs);
        }
        // Events are delivered on the library thread. Without this wait one could be missed here
        // and turn up in the line of the next step.
        kvlemu::waitIdle();
        lines << (takeEvents() + QStringList{"|", now(id)}).join(QLatin1Char(' '));
    }
    return lines;
}

void StbApiPlayersTest::players_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("expected"); // per step: events delivered | where the player is

    // The end takes the place of the third tick: at 3 seconds only event 1 comes, with no "3@3"
    // before it.
    QTest::newRow("a file plays to its end")
        << Steps{newPlayer(), playFile(0, 3), after(1000), after(1000), after(1000), after(5000)}
        << QStringList{"| 0 idle x1",        "1 | 0 playing x1", "3@1 | 1 playing x1",
                       "3@2 | 2 playing x1", "1 | 3 stopped x1", "| 3 stopped x1"};
    // 102 - 100 leaves two seconds, so the step of 2500 ms passes the tick at 101 and then the
    // end. The position stays at 102 though the clock went half a second further.
    QTest::newRow("from a position, ending between two ticks")
        << Steps{newPlayer(), playFile(100, 102), after(2500)}
        << QStringList{"| 0 idle x1", "1 | 100 playing x1", "3@101 1 | 102 stopped x1"};
    // The pause falls at 1.5 seconds, shown as 1, and the half second is kept. Ticks count anew
    // from the continue: 1000 ms later the position is 2.5 and is reported as 3@2. After 500 ms
    // more it is 3, but the next tick is not due yet.
    QTest::newRow("pause holds the position, continue goes on from it")
        << Steps{newPlayer(), playFile(0, 100),
                 after(1500), call([](KVL_ID& id) { return KVL_Pause(id); }),
                 after(3000), call([](KVL_ID& id) { return KVL_Continue(id); }),
                 after(1000), after(500)}
        << QStringList{"| 0 idle x1",   "1 | 0 playing x1", "3@1 | 1 playing x1", "1 | 1 paused x1",
                       "| 1 paused x1", "1 | 1 playing x1", "3@2 | 2 playing x1", "| 3 playing x1"};
    // Ticks follow the clock and not the position, so at double speed they are two apart: from 1
    // to 3 and 5, then 7 and 9. The end at 10 comes 2500 ms after position 5, between two ticks.
    QTest::newRow("faster: twice the pace, the end sooner")
        << Steps{newPlayer(), playFile(0, 10), after(1000), call([](KVL_ID& id) { return KVL_SetSpeed(id, 2); }),
                 after(2000), after(2500)}
        << QStringList{"| 0 idle x1",    "1 | 0 playing x1",       "3@1 | 1 playing x1",
                       "| 1 playing x2", "3@3 3@5 | 5 playing x2", "3@7 3@9 1 | 10 stopped x2"};
    // At -4 the position goes from 10 to 6 to 2, and the remaining 2 take 500 ms. At 0 the player
    // reports event 1 and goes back to speed 1, so the next second counts up to 1.
    QTest::newRow("rewinding stops at the start and plays on")
        << Steps{newPlayer(), playFile(10, 100), call([](KVL_ID& id) { return KVL_SetSpeed(id, -4); }),
                 after(1000), after(1000),       after(500),
                 after(1000)}
        << QStringList{"| 0 idle x1",         "1 | 10 playing x1", "| 10 playing x-4",  "3@6 | 6 playing x-4",
                       "3@2 | 2 playing x-4", "1 | 0 playing x1",  "3@1 | 1 playing x1"};
    // At speed 0 the player still counts as playing, so a tick comes each second with the same
    // position.
    QTest::newRow("speed 0 stands still and still reports")
        << Steps{newPlayer(), playFile(5, 100), call([](KVL_ID& id) { return KVL_SetSpeed(id, 0); }), after(2000)}
        << QStringList{"| 0 idle x1", "1 | 5 playing x1", "| 5 playing x0", "3@5 3@5 | 5 playing x0"};
    // A seek reports its position at once, without waiting for a tick. Position 200 lies past the
    // end at 100: it is still reported and kept as it is, not cut to 100, and the stop follows.
    QTest::newRow("seeking reports the new position; past the end stops")
        << Steps{newPlayer(), playFile(0, 100),
                 after(1000), call([](KVL_ID& id) { return KVL_SetPosition(id, 50); }),
                 after(1000), call([](KVL_ID& id) { return KVL_SetPosition(id, 200); }),
                 after(1000)}
        << QStringList{"| 0 idle x1",          "1 | 0 playing x1",         "3@1 | 1 playing x1", "3@50 | 50 playing x1",
                       "3@51 | 51 playing x1", "3@200 1 | 200 stopped x1", "| 200 stopped x1"};
    // The seek is reported while paused too, but it does not set the player going: two seconds
    // later the position is still 40 and no tick has come.
    QTest::newRow("paused seek reports, the clock stays still")
        << Steps{newPlayer(), playFile(0, 100), call([](KVL_ID& id) { return KVL_Pause(id); }),
                 call([](KVL_ID& id) { return KVL_SetPosition(id, 40); }), after(2000)}
        << QStringList{"| 0 idle x1", "1 | 0 playing x1", "1 | 0 paused x1", "3@40 | 40 paused x1", "| 40 paused x1"};
    QTest::newRow("a live stream has no end")
        << Steps{newPlayer(), call([](KVL_ID& id) { return KVL_PlayHttp(id, "http://h/live.ts", "", -1, -1, -1); }),
                 after(3000)}
        << QStringList{"| 0 idle x1", "1 | 0 playing x1", "3@1 3@2 3@3 | 3 playing x1"};
    // Event 11 comes before event 1, on joining as on leaving. After the stop the address is still
    // shown, now with "leave", and the position stays at 1.
    QTest::newRow("multicast: join, leave at stop")
        << Steps{newPlayer(), playStream("udp://239.1.1.1:1234"), after(1000),
                 call([](KVL_ID& id) { return KVL_Stop(id); })}
        << QStringList{"| 0 idle x1", "11 1 | 0 playing x1 join 239.1.1.1:1234",
                       "3@1 | 1 playing x1 join 239.1.1.1:1234", "11 1 | 1 stopped x1 leave 239.1.1.1:1234"};
    // The "@" before the group, the case of the scheme and the path with its query do not count
    // towards the address. Changing channel gives event 11 twice, for the group left and the group
    // joined, and the line shows the later one.
    QTest::newRow("multicast: zapping leaves one group for the next")
        << Steps{newPlayer(), playStream("udp://@239.1.1.1:1234"), playStream("RTP://239.2.2.2:5000/ch?x=1")}
        << QStringList{"| 0 idle x1", "11 1 | 0 playing x1 join 239.1.1.1:1234",
                       "11 11 1 | 0 playing x1 join 239.2.2.2:5000"};
    // breakStream answers with a bool, turned here into the 0 or -1 that a step compares.
    const auto breakStream = [](int event) {
        return call([=](KVL_ID& id) { return kvlemu::breakStream(id, event) ? 0 : -1; });
    };
    // A broken stream goes back to position 0, whereas KVL_Stop in the rows above leaves the
    // position where it was.
    QTest::newRow("a broken stream stops, leaves its group and says so")
        << Steps{newPlayer(), playStream("udp://239.1.1.1:1234"), after(1000), breakStream(1), after(5000)}
        << QStringList{"| 0 idle x1", "11 1 | 0 playing x1 join 239.1.1.1:1234",
                       "3@1 | 1 playing x1 join 239.1.1.1:1234", "11 1 | 0 stopped x1 leave 239.1.1.1:1234",
                       "| 0 stopped x1 leave 239.1.1.1:1234"};
    // The event handed to breakStream is reported in place of event 1, not in addition to it.
    QTest::newRow("a stream breaks with the event given")
        << Steps{newPlayer(), playStream("http://cdn/a.ts"), breakStream(2)}
        << QStringList{"| 0 idle x1", "1 | 0 playing x1", "2 | 0 stopped x1"};
    // Tried on a player that has nothing open and on an id that was never given out; both are
    // refused and neither sends an event.
    QTest::newRow("nothing breaks without a stream")
        << Steps{newPlayer(), call([](KVL_ID& id) { return kvlemu::breakStream(id, 1) ? 0 : -1; }, -1),
                 call([](KVL_ID&) { return kvlemu::breakStream(99, 1) ? 0 : -1; }, -1)}
        << QStringList{"| 0 idle x1", "| 0 idle x1", "| 0 idle x1"};
    // While the network is away a play call still returns 0, and the failure shows as event 1 with
    // the player stopped. Files are not touched by it. The network is back exactly 2000 ms after
    // the drop, so the last play succeeds.
    QTest::newRow("the network away: streams break, plays fail until it is back, files play on")
        << Steps{newPlayer(),
                 playStream("http://cdn/a.ts"),
                 call([](KVL_ID&) {
                     kvlemu::dropNetwork(2000);
                     return 0;
                 }),
                 playStream("rtsp://cam/1"),
                 playFile(0, 100),
                 after(2000),
                 playStream("http://cdn/a.ts")}
        << QStringList{"| 0 idle x1",      "1 | 0 playing x1",       "1 | 0 stopped x1", "1 | 0 stopped x1",
                       "1 | 0 playing x1", "3@1 3@2 | 2 playing x1", "1 | 0 playing x1"};
    // The last call gives a multicast address to KVL_PlayHttp and gets no event 11: the group is
    // joined by KVL_PlayStream, and the address alone does not do it.
    QTest::newRow("unicast and other sources join nothing")
        << Steps{newPlayer(), playStream("udp://192.168.1.5:1234"), playStream("udp://not-an-address:1"),
                 call([](KVL_ID& id) { return KVL_PlayHttp(id, "udp://239.1.1.1:1234", "", -1, -1, -1); })}
        << QStringList{"| 0 idle x1", "1 | 0 playing x1", "1 | 0 playing x1", "1 | 0 playing x1"};
    // Volume 40, set while idle, is kept silently, so setting 40 again during playback is no
    // change and 60 is the first to report. 101 is out of range and refused. A mute of 5 counts as
    // on, which it already is. Being paused still counts as having a source open, being stopped
    // does not.
    QTest::newRow("volume and mute report changes while a source is open")
        << Steps{newPlayer(),
                 call([](KVL_ID& id) { return KVL_SetVolume(id, 40); }),
                 playFile(0, 100),
                 call([](KVL_ID& id) { return KVL_SetVolume(id, 40); }),
                 call([](KVL_ID& id) { return KVL_SetVolume(id, 60); }),
                 call([](KVL_ID& id) { return KVL_SetVolume(id, 101); }, -1),
                 call([](KVL_ID& id) { return KVL_SetMute(id, 1); }),
                 call([](KVL_ID& id) { return KVL_SetMute(id, 5); }),
                 call([](KVL_ID& id) { return KVL_Pause(id); }),
                 call([](KVL_ID& id) { return KVL_SetMute(id, 0); }),
                 call([](KVL_ID& id) { return KVL_Stop(id); }),
                 call([](KVL_ID& id) { return KVL_SetVolume(id, 10); })}
        << QStringList{"| 0 idle x1",      "| 0 idle x1",     "1 | 0 playing x1", "| 0 playing x1",
                       "7 | 0 playing x1", "| 0 playing x1",  "9 | 0 playing x1", "| 0 playing x1",
                       "1 | 0 paused x1",  "9 | 0 paused x1", "1 | 0 stopped x1", "| 0 stopped x1"};
    // The same rule for events 4, 6 and 8: audio PID 258 was set before the file opened, so
    // repeating it is silent and 259 reports. A zoom of 0 is refused and leaves the zoom as it
    // was.
    QTest::newRow("stream choices and zoom report changes while a source is open")
        << Steps{newPlayer(),
                 call([](KVL_ID& id) { return KVL_SetAudioPid(id, 258); }),
                 playFile(0, 100),
                 call([](KVL_ID& id) { return KVL_SetAudioPid(id, 258); }),
                 call([](KVL_ID& id) { return KVL_SetAudioPid(id, 259); }),
                 call([](KVL_ID& id) { return KVL_SetSubtitlePid(id, 260); }),
                 call([](KVL_ID& id) { return KVL_SetSubtitlePid(id, 260); }),
                 call([](KVL_ID& id) { return KVL_SetZoom(id, 1.5); }),
                 call([](KVL_ID& id) { return KVL_SetZoom(id, 1.5); }),
                 call([](KVL_ID& id) { return KVL_SetZoom(id, 0); }, -1),
                 call([](KVL_ID& id) { return KVL_Stop(id); }),
                 call([](KVL_ID& id) { return KVL_SetAudioPid(id, 257); })}
        << QStringList{"| 0 idle x1",      "| 0 idle x1",      "1 | 0 playing x1", "| 0 playing x1",
                       "4 | 0 playing x1", "6 | 0 playing x1", "| 0 playing x1",   "8 | 0 playing x1",
                       "| 0 playing x1",   "| 0 playing x1",   "1 | 0 stopped x1", "| 0 stopped x1"};
    // The play call itself succeeds and the state is "stopped" straight away, but event 2 waits
    // for its 500 ms: 499 bring nothing, and one more brings it.
    QTest::newRow("a failing source stops at once and reports with its event")
        << Steps{device(R"({"sources": {"http://h/gone.ts": {"fails": {"event": 2, "afterMs": 500}}}})"),
                 newPlayer(),
                 call([](KVL_ID& id) { return KVL_PlayHttp(id, "http://h/gone.ts", "", -1, -1, -1); }),
                 after(499),
                 after(1),
                 after(2000)}
        << QStringList{"| closed",       "| 0 idle x1",      "| 0 stopped x1",
                       "| 0 stopped x1", "2 | 0 stopped x1", "| 0 stopped x1"};
    // An empty "fails" means event 1 and no delay. Event 11 comes once, for the group that is
    // left; the failing channel's own group is never joined.
    QTest::newRow("a failing channel leaves the group of the one before")
        << Steps{device(R"({"sources": {"udp://239.9.9.9:1234": {"fails": {}}}})"), newPlayer(),
                 playStream("udp://239.1.1.1:1234"), playStream("udp://239.9.9.9:1234"), after(1000)}
        << QStringList{"| closed", "| 0 idle x1", "11 1 | 0 playing x1 join 239.1.1.1:1234",
                       "11 1 | 0 stopped x1 leave 239.1.1.1:1234", "| 0 stopped x1 leave 239.1.1.1:1234"};
    // KVL_PlayHttp takes no duration, so the device file has to supply it. It belongs to that
    // source alone: the next one runs past 2 seconds.
    QTest::newRow("a source's duration ends it; other sources play on")
        << Steps{device(R"({"sources": {"http://h/clip.mp4": {"duration": 2}}})"),
                 newPlayer(),
                 call([](KVL_ID& id) { return KVL_PlayHttp(id, "http://h/clip.mp4", "", -1, -1, -1); }),
                 after(1000),
                 after(1000),
                 call([](KVL_ID& id) { return KVL_PlayHttp(id, "http://h/live.ts", "", -1, -1, -1); }),
                 after(3000)}
        << QStringList{"| closed",         "| 0 idle x1",      "1 | 0 playing x1",          "3@1 | 1 playing x1",
                       "1 | 2 stopped x1", "1 | 0 playing x1", "3@1 3@2 3@3 | 3 playing x1"};
    // Three refusals: a pause with nothing open, a continue while already playing and a negative
    // position. The tick at 1 afterwards shows that playback was not disturbed.
    QTest::newRow("refused transport changes nothing")
        << Steps{newPlayer(),
                 call([](KVL_ID& id) { return KVL_Pause(id); }, -1),
                 playFile(0, 100),
                 call([](KVL_ID& id) { return KVL_Continue(id); }, -1),
                 call([](KVL_ID& id) { return KVL_SetPosition(id, -1); }, -1),
                 after(1000)}
        << QStringList{"| 0 idle x1",    "| 0 idle x1",    "1 | 0 playing x1",
                       "| 0 playing x1", "| 0 playing x1", "3@1 | 1 playing x1"};
    // The second stop succeeds but changes nothing, so it sends no event. Playing again starts
    // from the position given and not from the 2 where the player stood.
    QTest::newRow("stop twice reports once; play again starts over")
        << Steps{newPlayer(),
                 playFile(0, 100),
                 after(2000),
                 call([](KVL_ID& id) { return KVL_Stop(id); }),
                 call([](KVL_ID& id) { return KVL_Stop(id); }),
                 after(1000),
                 playFile(0, 100)}
        << QStringList{"| 0 idle x1",    "1 | 0 playing x1", "3@1 3@2 | 2 playing x1", "1 | 2 stopped x1",
                       "| 2 stopped x1", "| 2 stopped x1",   "1 | 0 playing x1"};
    // The file would have ticked at 1 and ended at 2 seconds. Both times pass after the close, and
    // no handler may be called for the closed id.
    QTest::newRow("a closed player's timers do nothing")
        << Steps{newPlayer(), playFile(0, 2), call([](KVL_ID& id) { return KVL_ClosePlayer(id); }), after(5000)}
        << QStringList{"| 0 idle x1", "1 | 0 playing x1", "| closed", "| closed"};
}

void StbApiPlayersTest::players()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, expected);
    QCOMPARE(run(steps, playerNow), expected);
}

void StbApiPlayersTest::recordings_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("expected"); // per step: events delivered | the recording's state

    // startOffset is in seconds from the held clock, and negative values lie in the past. The
    // callback is set before the recording is added, because one that is already due reports at
    // once. The expected result 1 is the new recording's id.
    const auto add = [](int64_t startOffset, int32_t duration) {
        return call(
            [=](KVL_ID& id) {
                KVL_SetRecordsSharedCallback(recordingEvent);
                id = KVL_AddRecord("udp://239.1.1.1:1234", "news.ts", uint32_t(kWallSeconds + startOffset), duration);
                return id;
            },
            1);
    };
    // Each change is tested from both sides: nothing at 1999 ms and the start at 2000, nothing
    // 2999 ms later and the end one millisecond after that.
    QTest::newRow("scheduled, recording, done")
        << Steps{add(2, 3), after(1999), after(1), after(2999), after(1), after(60000)}
        << QStringList{"| scheduled", "| scheduled", "139(1) | recording", "| recording", "139(1) | done", "| done"};
    // The end is counted from the planned start and not from the moment recording began: -10 + 60
    // gives 50 seconds from now.
    QTest::newRow("a start in the past records at once")
        << Steps{add(-10, 60), after(50000)} << QStringList{"139(1) | recording", "139(1) | done"};
    // The plan ended 20 seconds ago, yet start and end are both reported, so a portal sees the
    // same two events as for any finished recording.
    QTest::newRow("a time just over: both steps at once") << Steps{add(-30, 10)} << QStringList{"139(1) 139(1) | done"};
    // A start 30 seconds ago is still caught up in the row above; one 61 seconds ago is not,
    // although its hour is far from over. The clock then stands at +60, so the new start at +61 is
    // one second away.
    QTest::newRow("a start long past is missed until moved")
        << Steps{add(-61, 3600), after(60000),
                 call([](KVL_ID& id) { return KVL_SetRecordStartTime(id, kWallSeconds + 61); }), after(1000)}
        << QStringList{"| scheduled", "| scheduled", "| scheduled", "139(1) | recording"};
    // At +5 the old start at +2 has passed and must have no effect. The duration of 3 is kept, so
    // the end moves along to +13.
    QTest::newRow("a later start moves the plan")
        << Steps{add(2, 3), call([](KVL_ID& id) { return KVL_SetRecordStartTime(id, kWallSeconds + 10); }), after(5000),
                 after(5000), after(3000)}
        << QStringList{"| scheduled", "| scheduled", "| scheduled", "139(1) | recording", "139(1) | done"};
    // The new duration counts from the start and not from the change: the end moves from 2 to 10
    // seconds, reached by 1000 + 5000 + 4000 ms.
    QTest::newRow("a longer duration while recording")
        << Steps{add(0, 2), after(1000), call([](KVL_ID& id) { return KVL_SetRecordDuration(id, 10); }), after(5000),
                 after(4000)}
        << QStringList{"139(1) | recording", "| recording", "| recording", "| recording", "139(1) | done"};
    const auto failRecording = [](int result) {
        return call([](KVL_ID& id) { return kvlemu::failRecording(id) ? 0 : -1; }, result);
    };
    // The planned end passes during the 60 seconds after the failure and must not turn "failed"
    // into "done". A second attempt is refused because the recording no longer runs.
    QTest::newRow("a running recording fails, and says so once")
        << Steps{add(0, 60), after(1000), failRecording(0), after(60000), failRecording(-1)}
        << QStringList{"139(1) | recording", "| recording", "139(1) | failed", "| failed", "| failed"};
    // The refusal leaves the plan alone, and the recording starts at its time.
    QTest::newRow("only a running recording fails") << Steps{add(10, 60), failRecording(-1), after(10000)}
                                                    << QStringList{"| scheduled", "| scheduled", "139(1) | recording"};
    // The network is back after one second, but the recording does not resume and its planned end
    // sends nothing.
    QTest::newRow("the network away fails a running recording of a stream")
        << Steps{add(0, 60), call([](KVL_ID&) {
                     kvlemu::dropNetwork(1000);
                     return 0;
                 }),
                 after(60000)}
        << QStringList{"139(1) | recording", "139(1) | failed", "| failed"};
    QTest::newRow("a deleted recording does nothing")
        << Steps{add(1, 1), call([](KVL_ID& id) { return KVL_DeleteRecord(id); }), after(5000)}
        << QStringList{"| scheduled", "| deleted", "| deleted"};
    // The device file gives the id, so it is set by hand here. The start is one second after the
    // held clock and the duration one second; a recording added by a call would be done within the
    // 5 seconds, while this one keeps state 0 and sends no event.
    QTest::newRow("a device file's recordings keep their state")
        << Steps{call([](KVL_ID& id) {
                     std::string error;
                     KVL_SetRecordsSharedCallback(recordingEvent);
                     id = 5;
                     return kvlemu::loadDeviceJson(R"({"recordings": [{"id": 5, "start": 1700000001,
                                                   "duration": 1, "state": 0}]})",
                                                   &error)
                         ? 0
                         : -1;
                 }),
                 after(5000)}
        << QStringList{"| scheduled", "| scheduled"};
}

void StbApiPlayersTest::recordings()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, expected);
    QCOMPARE(run(steps, recordingNow), expected);
}

void StbApiPlayersTest::clockFollowsTheMachine()
{
    // init() held the clock, so it has to be released here.
    kvlemu::reset(); // lets the clock run
    const KVL_ID id = KVL_CreatePlayer();
    QCOMPARE(KVL_PlayFile(id, "/mnt/stb/a.ts", 0, 3600, 25, "", -1, -1, -1), 0);
    // The box's own timers lie ahead: waitIdle does not wait an hour for them.
    kvlemu::waitIdle();
    QCOMPARE(KVL_GetPlayerState(id), int(kvlemu::PlayerPlaying));
    // Time really passes in this test, so the position is only bounded from above and not compared
    // with an exact value.
    QVERIFY(KVL_GetPosition(id) < 3600);
}

QTEST_GUILESS_MAIN(StbApiPlayersTest)
#include "tst_stbapiplayers.moc"
