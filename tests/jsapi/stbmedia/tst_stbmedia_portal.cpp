// A portal page in the real browser view on the emulated box: a channel started,
// its audio track changed, its lists read, its events received; then a restart.

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "platform/stbapi/stbapi_control.h"
#include "testpage.h"
#include "tests/support/browserview.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>

#include <memory>
#include <string>

namespace {

// Two audio tracks are needed so that the page can switch to the second one, 258. Volume and mute
// differ from what the test sets later, 35 and 1.
const char* const kDevice = R"({"playerDefaults": {"volume": 50, "mute": 0,
    "audioTracks": [{"id": 257, "descr": "eng", "supported": 1},
                    {"id": 258, "descr": "rus", "supported": 1}],
    "subtitleTracks": [{"id": 300, "descr": "deu", "supported": 0, "encoding": 2}]}})";

// The script runs while the document loads, so StbMedia must already be in the page by then. It
// keeps its results in globals, which the test reads afterwards.
const QByteArray kPortal =
    "<html><body><script>"
    "var events = [];"
    "StbMedia.SetEventCallback(function(v, c) { events.push([v, c, StbMedia.GetEventDescription()]); });"
    "var id = StbMedia.CreatePlayer();"
    "var played = StbMedia.PlayStream(id, 'udp://239.1.1.1:1234');"
    "var audio = StbMedia.GetAudioTrackList(id);"
    "var switched = StbMedia.SetAudioPid(id, audio[1].id);"
    "var state = [id, played, audio, switched, StbMedia.GetAudioPid(id),"
    "             StbMedia.GetSubtitleTrackList(id)];"
    "</script></body></html>";

// Journal lines that call exactly this function: the bracket added to the name keeps longer names
// with the same beginning out.
QStringList callsOf(const QString& name)
{
    QStringList lines;
    for (const std::string& line : kvlemu::journal()) {
        const QString text = QString::fromStdString(line);
        if (text.startsWith(name + QLatin1Char('(')))
            lines << text;
    }
    return lines;
}

} // namespace

class PortalTest : public QObject
{
    Q_OBJECT

private slots:
    // No view is made here: the page's script runs on loading, so root and device must stand
    // first.
    void init();
    void cleanup();

    void channelOnTheEmulatedBox();

private:
    void startView();
    QString js(const QString& expression) const { return TestPage::eval(view_->page()->mainFrame(), expression); }

    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<KorvelStbBrowser> view_;
};

void PortalTest::init()
{
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    Common::BoxSystem::setRoot(root_->path());
    kvlemu::reset();
    std::string error;
    // The loader's own error text becomes the failure message.
    QVERIFY2(kvlemu::loadDeviceJson(kDevice, &error), error.c_str());
}

void PortalTest::cleanup()
{
    // The view goes first, while the root it worked under is still set and its directory still
    // exists.
    view_.reset();
    Common::BoxSystem::setRoot(QString());
    root_.reset();
}

void PortalTest::startView()
{
    view_ = std::make_unique<BrowserView>();
    // The spy is in place before setHtml(), so a load that finishes at once is not missed. wait()
    // waits for a further signal, hence the check that none has come yet.
    QSignalSpy finished(view_.get(), &QWebView::loadFinished);
    view_->setHtml(QString::fromLatin1(kPortal), QUrl("http://portal.test/"));
    // A failure here leaves startView() only; the calling test goes on.
    if (finished.isEmpty())
        QVERIFY(finished.wait());
}

void PortalTest::channelOnTheEmulatedBox()
{
    startView();
    // In order: player id 1, PlayStream's 0, the two audio tracks, SetAudioPid's 0, the pid now in
    // use, 258, and the subtitle track. Object keys come out in alphabetical order, not in that of
    // the device description.
    QCOMPARE(js("state"),
             QStringLiteral("[1,0,[{\"descr\":\"eng\",\"id\":257,\"supported\":1},"
                            "{\"descr\":\"rus\",\"id\":258,\"supported\":1}],0,258,"
                            "[{\"descr\":\"deu\",\"encoding\":2,\"id\":300,\"supported\":0}]]"));
    // The three -1 are filled in on the way, as the page passes only an id and an address.
    QCOMPARE(callsOf("KVL_PlayStream"), QStringList{"KVL_PlayStream(1, \"udp://239.1.1.1:1234\", -1, -1, -1) = 0"});
    QCOMPARE(callsOf("KVL_SetAudioPid"), QStringList{"KVL_SetAudioPid(1, 258) = 0"});

    // The playing box reports events of its own too; this value is ours alone.
    kvlemu::fireEvent(1, 7, 4242);
    kvlemu::waitIdle();
    // Comparing the whole of events would depend on how many the box sends by itself, so the list
    // is filtered by the value.
    QTRY_COMPARE(js("events.filter(function(e) { return e[0] == 4242; })"),
                 QStringLiteral("[[4242,7,{\"id\":4242,\"type\":7}]]"));
    // Each event is the last one while the page's callback runs.
    QCOMPARE(js("events.every(function(e) { return e[2].id === e[0] && e[2].type === e[1]; })"),
             QStringLiteral("true"));

    // The sound of the player still open when the plug-in goes is the next one's.
    QCOMPARE(js("[StbMedia.SetVolume(id, 35), StbMedia.SetMute(id, 1)]"), QStringLiteral("[0,0]"));
    // Destroying the view must close the player that the page left open; the journal is read
    // before it is cleared for the second start.
    view_.reset();
    QCOMPARE(callsOf("KVL_ClosePlayer"), QStringList{"KVL_ClosePlayer(1) = 0"});
    kvlemu::clearJournal();
    startView();
    // The box was not reset, so the id moves on to 2, and the volume and mute of player 1 appear
    // in the calls for player 2.
    QCOMPARE(js("id"), QStringLiteral("2"));
    QCOMPARE(callsOf("KVL_SetVolume"), QStringList{"KVL_SetVolume(2, 35) = 0"});
    QCOMPARE(callsOf("KVL_SetMute"), QStringList{"KVL_SetMute(2, 1) = 0"});
}

QTEST_MAIN(PortalTest)
#include "tst_stbmedia_portal.moc"
