// The emulated box playing real media: the project's test card (scripts/make-media.sh)
// from the storage, over HTTP and over UDP, and sources that fail. Events are those of
// the clock mode; positions, tracks and failures come from the pipeline.

#include "httptestserver.h"
#include "platform/stbapi/stbapi_control.h"
#include "stbapitest.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <cstdlib>
#include <functional>
#include <mutex>

namespace {

constexpr int kStartMs = 10000; // a start, even on a loaded machine
constexpr int kFailMs = 15000; // past the stall a network source is given
// The path as the box sees it. Under the box root it is mnt/stb/card.ts, where initTestCase puts
// the copy.
const char kCardPath[] = "/mnt/stb/card.ts";

std::mutex g_mutex;
QStringList g_events;

// Runs on the library thread: the event with the state the player is in as it arrives.
template <int Event>
void playerEvent(int value)
{
    // The state is read inside the handler and not afterwards, so "1 playing" and "1 stopped"
    // record what held when each event came. The range is checked because an id that is gone gives
    // an error code instead of a state.
    static const char* const names[] = {"idle", "playing", "paused", "stopped"};
    const int state = KVL_GetPlayerState(value);
    const QString text =
        Event == 1 && state >= 0 && state <= 3 ? QStringLiteral("1 %1").arg(names[state]) : QString::number(Event);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events << text;
}

// Returns a copy and leaves the log as it is, so the QTRY macros can ask again and again until the
// list is complete.
QStringList events()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_events;
}

// The events without the position ticks, which depend on timing.
QStringList changes()
{
    QStringList list = events();
    list.removeAll(QStringLiteral("3"));
    return list;
}

// Handlers are registered before anything is played, so the first state change is not missed.
// Event 3 is registered too; changes() removes it where the count depends on timing.
KVL_ID newPlayer()
{
    const KVL_ID id = KVL_CreatePlayer();
    for (const auto& [event, handler] : {std::pair{1, &playerEvent<1>},
                                         {3, &playerEvent<3>},
                                         {4, &playerEvent<4>},
                                         {6, &playerEvent<6>},
                                         {7, &playerEvent<7>},
                                         {9, &playerEvent<9>}})
        KVL_RegisterEventHandler(id, event, handler);
    return id;
}

// Takes over the list and frees it. Ids that are still needed have to be read from it before this
// call.
QStringList descriptions(KVL_TrackInfo* list, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::fromLatin1(list[i].descr);
    std::free(list);
    return out;
}

} // namespace

// The tests share one box root and one HTTP server, made once. Before each test the box itself is
// reset and put into real media mode again.
class StbApiRealMediaTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void fileFromStartToEnd();
    void tracksSoundAndSeek();
    void pauseHoldsThePosition();
    void networkSources_data();
    void networkSources();
    void failures_data();
    void failures();
    void magnetStaysOnTheClock();

private:
    // Plays the source (by the call given) and waits until it plays.
    void startPlaying(KVL_ID id, const std::function<int()>& play);

    QTemporaryDir root_;
    QByteArray card_;
    HttpTestServer* http_ = nullptr;
};

// A QSKIP here skips the whole class, which is how a machine without the pipeline or without the
// test card passes without failures. The files have to exist before any test plays them.
void StbApiRealMediaTest::initTestCase()
{
    std::string why;
    if (!kvlemu::realMediaAvailable(&why))
        QSKIP(qPrintable(QStringLiteral("no real playback on this machine: %1").arg(QString::fromStdString(why))));
    QFile card(QStringLiteral(KORVEL_TEST_MEDIA));
    if (!card.open(QIODevice::ReadOnly))
        QSKIP(qPrintable(QStringLiteral("the test card %1 was not made (scripts/make-media.sh needs "
                                        "gst-launch-1.0 and GStreamer's plug-ins)")
                             .arg(card.fileName())));
    card_ = card.readAll();
    QVERIFY(root_.isValid());
    QVERIFY(QDir(root_.path()).mkpath(QStringLiteral("mnt/stb")));
    QVERIFY(QFile::copy(card.fileName(), root_.filePath(QStringLiteral("mnt/stb/card.ts"))));
    QFile garbage(root_.filePath(QStringLiteral("mnt/stb/garbage.ts")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // One byte repeated 64 times 1024: the file exists and opens, but holds no stream, so the
    // failure must come from the pipeline and not from the path.
    garbage.write(QByteArray(64 * 1024, '\x5a'));
    garbage.close();
    // Set once for the whole class. The tests rely on the root outlasting the reset() in init()
    // and cleanup().
    kvlemu::setBoxRoot(QFile::encodeName(root_.path()).toStdString());
    http_ = new HttpTestServer(this);
    QVERIFY(http_->listen());
    http_->setPage(QStringLiteral("/card.ts"), card_);
    // The same card, sent in the server's slow mode. It serves the row where the data stops
    // coming, which has to fail within kFailMs.
    http_->setPage(QStringLiteral("/silent.ts"), card_, HttpTestServer::Mode::Slow, 600000);
}

// The media mode is set after the reset. The log is emptied last, so that nothing an earlier
// test's player sent is counted in this one.
void StbApiRealMediaTest::init()
{
    kvlemu::reset();
    std::string error;
    QVERIFY2(kvlemu::setMediaMode(kvlemu::MediaMode::Real, &error), error.c_str());
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.clear();
}

void StbApiRealMediaTest::cleanup()
{
    kvlemu::reset();
}

void StbApiRealMediaTest::cleanupTestCase()
{
    // root_ is deleted with the test object, so the box must not go on pointing at it.
    kvlemu::setBoxRoot(std::string());
}

// Returns nothing because the QTest macros leave the function with a plain return. The play call
// comes as a function so that the state can be checked straight after it, before the pipeline has
// had time to start.
void StbApiRealMediaTest::startPlaying(KVL_ID id, const std::function<int()>& play)
{
    QCOMPARE(play(), 0);
    // Playing is reported once the pipeline plays, not at the call.
    QCOMPARE(KVL_GetPlayerState(id), int(kvlemu::PlayerIdle));
    QTRY_COMPARE_WITH_TIMEOUT(KVL_GetPlayerState(id), int(kvlemu::PlayerPlaying), kStartMs);
}

void StbApiRealMediaTest::fileFromStartToEnd()
{
    const KVL_ID id = newPlayer();
    // The duration passed is 0, so the length read below can come only from the stream.
    startPlaying(id, [&] { return KVL_PlayFile(id, kCardPath, 0, 0, 0, "", -1, -1, -1); });
    // The card's four seconds, as the stream says (whole seconds, its last frame short of 4).
    const int64_t duration = KVL_GetDuration(id);
    QVERIFY2(duration == 3 || duration == 4, qPrintable(QString::number(duration)));
    QTRY_VERIFY_WITH_TIMEOUT(KVL_GetPosition(id) >= 2, kStartMs);
    QTRY_COMPARE_WITH_TIMEOUT(KVL_GetPlayerState(id), int(kvlemu::PlayerStopped), kStartMs);
    QCOMPARE(changes(), (QStringList{"1 playing", "1 stopped"}));
    // Playback runs past position 2, so at least two ticks must have come; how many more depends
    // on the machine.
    QVERIFY2(events().count(QStringLiteral("3")) >= 2, qPrintable(events().join(' ')));
    // At the end the position is the full duration, in the same whole seconds, and it stays
    // readable after the pipeline is gone.
    QCOMPARE(KVL_GetPosition(id), duration);
    // Nothing of the pipeline is left at the end.
    QVERIFY(!kvlemu::pipelineState(id));
    QVERIFY(kvlemu::videoFrames().empty());
}

void StbApiRealMediaTest::tracksSoundAndSeek()
{
    const KVL_ID id = newPlayer();
    // Set while no source is open, so it sends no event 7. The single 7 expected further down
    // belongs to the later change to 25, while this value shows up as the pipeline's 0.8.
    KVL_SetVolume(id, 80);
    startPlaying(id, [&] { return KVL_PlayFile(id, kCardPath, 0, 0, 0, "", -1, -1, -1); });

    KVL_TrackInfo* list = nullptr;
    int count = 0;
    QCOMPARE(KVL_GetAudioTrackList(id, &list, &count), 0);
    QCOMPARE(count, 2);
    // Copied now, because descriptions() frees the list on the next line.
    const int first = list[0].id, second = list[1].id;
    QCOMPARE(descriptions(list, count), (QStringList{"eng", "rus"}));
    // PIDs of the transport stream, as a box reports them.
    QVERIFY2(first >= 0x20 && first < 0x1fff && second >= 0x20 && second < 0x1fff && first != second,
             qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
    QCOMPARE(KVL_GetAudioPid(id), first);
    QCOMPARE(KVL_GetVideoTrackList(id, &list, &count), 0);
    QCOMPARE(count, 1);
    QVERIFY2(QString::fromLatin1(list[0].descr).startsWith(QLatin1String("H.264")), list[0].descr);
    QCOMPARE(KVL_GetVideoPid(id), list[0].id);
    // This list did not go through descriptions(), so it is freed here, after its last use and
    // before the pointer is filled again.
    std::free(list);
    QCOMPARE(KVL_GetSubtitleTrackList(id, &list, &count), 0);
    QCOMPARE(count, 1);
    const int subtitles = list[0].id;
    QCOMPARE(descriptions(list, count), QStringList{"eng"});
    QVERIFY(subtitles != first && subtitles != second && subtitles >= 0x20 && subtitles < 0x1fff);

    // The switch reaches the pipeline, and so does the sound.
    QCOMPARE(KVL_SetAudioPid(id, second), 0);
    // The pipeline follows the call a little later, so the test polls. pipelineState() may be
    // empty at any poll, and value_or puts a default state in its place instead of reading
    // nothing.
    QTRY_COMPARE(kvlemu::pipelineState(id).value_or(kvlemu::PipelineState()).audioPid, second);
    // Subtitles show once chosen and switched on, as on a box.
    QCOMPARE(kvlemu::pipelineState(id)->subtitlePid, -1);
    QCOMPARE(KVL_SetSubtitlePid(id, subtitles), 0);
    QCOMPARE(KVL_SetSubtitlesVisible(id, 1), 0);
    QTRY_COMPARE(kvlemu::pipelineState(id).value_or(kvlemu::PipelineState()).subtitlePid, subtitles);
    // Volume runs from 0 to 100 in the calls and from 0 to 1 in the pipeline. 80 becomes 0.8,
    // compared with a small tolerance because it is a floating-point number.
    QVERIFY(qAbs(kvlemu::pipelineState(id)->volume - 0.8) < 1e-6);
    QCOMPARE(KVL_SetVolume(id, 25), 0);
    QCOMPARE(KVL_SetMute(id, 1), 0);
    QTRY_COMPARE(kvlemu::pipelineState(id).value_or(kvlemu::PipelineState()).mute, true);
    QVERIFY(qAbs(kvlemu::pipelineState(id)->volume - 0.25) < 1e-6);
    // The order is that of the calls above: audio PID, subtitle PID, volume, mute. Switching the
    // subtitles on adds no event to the list.
    QTRY_COMPARE(changes(), (QStringList{"1 playing", "4", "6", "7", "9"}));

    // A seek lands where it was asked to, and the pictures go on from there.
    QCOMPARE(KVL_SetPosition(id, 3), 0);
    QTRY_COMPARE(KVL_GetPosition(id), int64_t(3));
    QTRY_VERIFY(!kvlemu::videoFrames().empty());
    const kvlemu::VideoFrame frame = kvlemu::videoFrames().front();
    QCOMPARE(frame.player, id);
    QCOMPARE(frame.width, 320);
    QCOMPARE(frame.height, 240);
    // One element per pixel: 320 * 240 = 76800.
    QCOMPARE(frame.pixels.size(), size_t(320 * 240));
}

void StbApiRealMediaTest::pauseHoldsThePosition()
{
    const KVL_ID id = newPlayer();
    startPlaying(id, [&] { return KVL_PlayFile(id, kCardPath, 1, 0, 0, "", -1, -1, -1); });
    QTRY_VERIFY(KVL_GetPosition(id) >= 1);
    QCOMPARE(KVL_Pause(id), 0);
    QCOMPARE(KVL_GetPlayerState(id), int(kvlemu::PlayerPaused));
    // Gives the pipeline a moment to settle after the pause before the position is taken as the
    // one to hold.
    QTest::qWait(300);
    const int64_t held = KVL_GetPosition(id);
    // Longer than a second on purpose: positions are whole seconds, so a shorter wait could miss
    // one that was still moving.
    QTest::qWait(1300);
    QCOMPARE(KVL_GetPosition(id), held);
    QCOMPARE(KVL_Continue(id), 0);
    QTRY_VERIFY_WITH_TIMEOUT(KVL_GetPosition(id) > held, 3000);
    QCOMPARE(KVL_Stop(id), 0);
    QTRY_COMPARE(changes(), (QStringList{"1 playing", "1 paused", "1 playing", "1 stopped"}));
    // The pipeline goes with the stop, on the engine's own thread: soon after, not at once.
    QTRY_VERIFY(!kvlemu::pipelineState(id));
}

void StbApiRealMediaTest::networkSources_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("http") << "http";
    QTest::newRow("udp unicast") << "udp";
}

void StbApiRealMediaTest::networkSources()
{
    QFETCH(QString, kind);
    const KVL_ID id = newPlayer();
    // The timer's function refers to sender and offset, so both are declared before the timer and
    // outlive it when the function ends.
    QUdpSocket sender;
    int offset = 0;
    QTimer pace;
    if (kind == QLatin1String("http")) {
        const QByteArray url = http_->url(QStringLiteral("/card.ts")).toEncoded();
        QCOMPARE(KVL_PlayHttp(id, url.constData(), "", -1, -1, -1), 0);
    } else {
        // Binding to port 0 lets the system pick a free port. The probe is closed before the play
        // call, so that the player can bind that port itself.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const quint16 port = probe.localPort();
        probe.close();
        const QByteArray url = "udp://127.0.0.1:" + QByteArray::number(port);
        QCOMPARE(KVL_PlayStream(id, url.constData(), -1, -1, -1), 0);
        // Seven packets a datagram, at about the card's own rate.
        connect(&pace, &QTimer::timeout, [&, port] {
            // The card goes out in pieces of 7 * 188 = 1316 bytes, which fit an ordinary Ethernet
            // frame, eight to a tick. mid() shortens the last piece, and after it offset is past
            // the end and nothing more is sent. The timer fires while the QTRY waits below run the
            // event loop.
            for (int i = 0; i < 8 && offset < card_.size(); ++i, offset += 7 * 188)
                sender.writeDatagram(card_.mid(offset, 7 * 188), QHostAddress::LocalHost, port);
        });
        pace.start(10);
    }
    QTRY_COMPARE_WITH_TIMEOUT(KVL_GetPlayerState(id), int(kvlemu::PlayerPlaying), kStartMs);
    KVL_TrackInfo* list = nullptr;
    int count = 0;
    QCOMPARE(KVL_GetAudioTrackList(id, &list, &count), 0);
    QCOMPARE(descriptions(list, count), (QStringList{"eng", "rus"}));
    QTRY_VERIFY_WITH_TIMEOUT(!kvlemu::videoFrames().empty(), kStartMs);
}

void StbApiRealMediaTest::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    QTest::newRow("undecodable file") << "file"
                                      << "/mnt/stb/garbage.ts";
    QTest::newRow("http 404") << "http"
                              << "/missing.ts";
    QTest::newRow("http server stops sending") << "http"
                                               << "/silent.ts";
    QTest::newRow("udp nobody sends") << "udp"
                                      << "";
}

void StbApiRealMediaTest::failures()
{
    QFETCH(QString, kind);
    QFETCH(QString, source);
    // The expected message carries the player's id, so the player is made first. ignoreMessage
    // does more than hide the line: the test fails if it does not come.
    const KVL_ID id = newPlayer();
    // The pipeline's own words, as a debug line.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^player %1 failed: .+").arg(id)));
    int result = -1;
    if (kind == QLatin1String("file")) {
        result = KVL_PlayFile(id, source.toUtf8().constData(), 0, 0, 0, "", -1, -1, -1);
    } else if (kind == QLatin1String("http")) {
        result = KVL_PlayHttp(id, http_->url(source).toEncoded().constData(), "", -1, -1, -1);
    } else {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        // The port is read before close(), which forgets it. Afterwards nobody sends to it, and
        // that is the failure this row wants.
        const QByteArray url = "udp://127.0.0.1:" + QByteArray::number(probe.localPort());
        probe.close();
        result = KVL_PlayStream(id, url.constData(), -1, -1, -1);
    }
    // The play call accepts the source even here; the failure comes later, as an event.
    QCOMPARE(result, 0);
    // One event and no "1 playing" before it: a source that fails never counts as having played.
    // The longer limit leaves room for the rows that fail only after a stall.
    QTRY_COMPARE_WITH_TIMEOUT(changes(), QStringList{"1 stopped"}, kFailMs);
    QCOMPARE(KVL_GetPlayerState(id), int(kvlemu::PlayerStopped));
    QVERIFY(!kvlemu::pipelineState(id));
}

void StbApiRealMediaTest::magnetStaysOnTheClock()
{
    // No torrent client here: it plays at once, as in the clock mode, with no pipeline.
    const KVL_ID id = newPlayer();
    QCOMPARE(KVL_PlayMagnet(id, "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", "film", 0, 0, 60, 25,
                            -1, -1, -1),
             0);
    QCOMPARE(KVL_GetPlayerState(id), int(kvlemu::PlayerPlaying));
    // The 60 given in the call is the duration, as there is no stream to read it from.
    QCOMPARE(KVL_GetDuration(id), int64_t(60));
    // The state is set at the call, but the event still arrives from the library thread, so it is
    // waited for.
    QTRY_COMPARE(changes(), QStringList{"1 playing"});
    QVERIFY(!kvlemu::pipelineState(id));
}

QTEST_GUILESS_MAIN(StbApiRealMediaTest)
#include "tst_stbapirealmedia.moc"
