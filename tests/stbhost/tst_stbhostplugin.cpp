// The real plug-in module run by the real host against a fresh box root: shown
// offscreen with its home page, ended through F1, and as a program with a journal
// and a screenshot.

#include "hostoptions.h"
#include "journallines.h"
#include "pluginhost.h"
#include "scriptrunner.h"
#include "stbapi_control.h"
#include "testdata.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWebFrame>
#include <QWebView>

namespace {

// Calls the journal must show while the plug-in starts, with arguments and result in the text, so
// a changed value or a failing call breaks the match. The 1280 by 720 is the size of the manifest
// that init() writes.
const QStringList kStartCalls = {
    "KVL_SetCurrentLayout(0) = 0",
    "KVL_SetChromaKeyEnable(0) = 0",
    "KVL_SetResolution({\"width\":1280,\"height\":720}) = 0",
    "KVL_GetDeviceModel(&) = 0",
};
const QStringList& kTeardownCalls = JournalLines::teardown;

// True when the lines hold the expected ones in this order (others may come between).
bool inOrder(const QStringList& lines, const QStringList& expected, int* from)
{
    for (const QString& want : expected) {
        // The search begins after the previous match, so a line expected twice must be there
        // twice: for lines a, b, a and expected a, a, the position goes from 0 to 1 to 3.
        const int at = lines.indexOf(want, *from);
        if (at < 0)
            return false;
        *from = at + 1;
    }
    // The position is left just past the last match. A second call with the same variable
    // therefore demands that its lines come after those of the first.
    return true;
}

// Finds the plug-in's window by class name through Qt's meta-object, so the test needs no header
// of the plug-in. A hidden window counts as none, which lets the tests wait for the end of the
// plug-in with !shownPlugin().
QWidget* shownPlugin()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("CStbApplication") && top->isVisible())
            return top;
    }
    return nullptr;
}

// Null while the plug-in is not shown or has no web view yet, so one QTRY_VERIFY waits for both.
// After F1 the view may be gone: call this again instead of keeping the pointer.
QWebView* shownBrowser()
{
    QWidget* plugin = shownPlugin();
    return plugin ? plugin->findChild<QWebView*>() : nullptr;
}

} // namespace

// The tests come in two kinds. Those with a PluginHost run the host in this process, so they can
// reach the plug-in's widgets, send keys to the view and evaluate script in the page. Those with a
// QProcess run the finished program and see only its output, exit status, journal and screenshot.
// Both rely on init() for a home page and a manifest that names it.
class StbHostPluginTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void endedThroughF1();
    void sizeHoldsAgainstFullScreen_data();
    void sizeHoldsAgainstFullScreen();
    void runAsProgram();
    void dialogAnsweredFromTheConsole_data();
    void dialogAnsweredFromTheConsole();
    void videoUnderThePlane_data();
    void videoUnderThePlane();

private:
    QStringList journal() const;
    QString pluginDir() const { return root_->filePath("sdk/qt/STBGUI_PLUGIN/stbbrowser"); }

    // The test's own files: home page, journal and screenshots. They are kept apart from root_,
    // which stands for the box's file system and is passed as --root.
    QScopedPointer<QTemporaryDir> work_;
    QScopedPointer<QTemporaryDir> root_;
};

void StbHostPluginTest::init()
{
    work_.reset(new QTemporaryDir);
    root_.reset(new QTemporaryDir);
    QVERIFY(work_->isValid() && root_->isValid());
    QVERIFY(QDir().mkpath(pluginDir()));
    QFile page(work_->filePath("home.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // The title is what the tests wait for to know that the page has loaded. Without a margin the
    // green reaches the page's edges, where pixels are compared.
    page.write("<html><head><title>home</title></head>"
               "<body style=\"margin:0; background:#00ff00\"></body></html>");
    // Closing writes out the buffered text, so the page is complete on disk before a host reads
    // it.
    page.close();
    QFile manifest(pluginDir() + "/PluginManifest.xml");
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    // HOME in the template becomes the page's file URL, in encoded form, as the temporary path may
    // hold characters a URL cannot. The manifest is flushed and closed when init() returns.
    manifest.write(TestData::read(QStringLiteral("manifests/homepage-1280x720.xml"),
                                  {{"HOME", QUrl::fromLocalFile(page.fileName()).toEncoded()}}));
}

QStringList StbHostPluginTest::journal() const
{
    QFile file(work_->filePath("journal"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

void StbHostPluginTest::endedThroughF1()
{
    HostOptions options;
    QCOMPARE(options.parse({"stbhost", "--root", root_->path(), "--journal", work_->filePath("journal"), "--plugin",
                            BROWSER_PLUGIN, "--screenshot", work_->filePath("shot.png"), pluginDir()}),
             HostOptions::Result::Run);
    PluginHost host(options);
    QCOMPARE(host.start(), 0);

    // The window and its view appear while the event loop runs, so this polls instead of checking
    // once after start().
    QTRY_VERIFY(shownBrowser());
    QWebView* browser = shownBrowser();
    QTRY_COMPARE(browser->page()->mainFrame()->title(), QStringLiteral("home"));
    QCOMPARE(browser->size(), QSize(1280, 720));

    // From here on "browser" must not be used, as F1 ends the plug-in that owns it.
    QTest::keyClick(browser, Qt::Key_F1);
    QTRY_VERIFY(!shownBrowser());
    QTRY_VERIFY(QFile::exists(work_->filePath("shot.png")));
    const QImage shot(work_->filePath("shot.png"));
    QVERIFY(!shot.isNull());
    QCOMPARE(shot.pixelColor(10, 10), QColor(0, 255, 0));

    // One position serves both checks below, so the teardown calls only count when they follow the
    // start calls.
    int from = 0;
    const QStringList lines = journal();
    QVERIFY2(inOrder(lines, kStartCalls, &from), qPrintable(lines.join('\n')));
    QVERIFY2(inOrder(lines, kTeardownCalls, &from), qPrintable(lines.join('\n')));
}

void StbHostPluginTest::sizeHoldsAgainstFullScreen_data()
{
    // Zero lets the loop run at once; 50 blocks it first, which changes the order in which timer
    // and geometry events are handled.
    QTest::addColumn<int>("hostBusyMs"); // before the host's event loop first runs

    QTest::newRow("host at its own pace") << 0;
    // The start timer is due before the platform's full-screen geometry (the offscreen
    // screen's 800x600) is delivered, as on a loaded machine or an emulator.
    QTest::newRow("host busy after showFullScreen") << 50;
}

void StbHostPluginTest::sizeHoldsAgainstFullScreen()
{
    QFETCH(int, hostBusyMs);

    HostOptions options;
    QCOMPARE(options.parse({"stbhost", "--root", root_->path(), "--plugin", BROWSER_PLUGIN, "--screenshot",
                            work_->filePath("shot.png"), pluginDir()}),
             HostOptions::Result::Run);
    PluginHost host(options);
    // setFullPath, the name, description and logos, then showFullScreen.
    QCOMPARE(host.start(), 0);
    // msleep() blocks the thread without handling events, so whatever start() has posted or timed
    // stays pending and falls due together when QTRY_VERIFY first runs the loop.
    QThread::msleep(hostBusyMs);

    QTRY_VERIFY(shownBrowser());
    QWidget* plugin = shownPlugin();
    QTRY_COMPARE(shownBrowser()->page()->mainFrame()->title(), QStringLiteral("home"));
    // Two sizes must hold at once: the plug-in's window at 1920 by 1080 and the browser in it at
    // the manifest's 1280 by 720.
    QCOMPARE(plugin->size(), QSize(1920, 1080));
    QCOMPARE(shownBrowser()->size(), QSize(1280, 720));

    QTest::keyClick(shownBrowser(), Qt::Key_F1);
    QTRY_VERIFY(!shownPlugin());
    QTRY_VERIFY(QFile::exists(work_->filePath("shot.png")));
    const QImage shot(work_->filePath("shot.png"));
    QCOMPARE(shot.size(), QSize(1920, 1080));
    // The 1280x720 page, and the wrapper's black beside and below it.
    QCOMPARE(shot.pixelColor(1279, 719), QColor(0, 255, 0));
    QCOMPARE(shot.pixelColor(1900, 1060), QColor(0, 0, 0));
}

void StbHostPluginTest::runAsProgram()
{
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display and no platform named in the environment, the host has to settle on a
    // platform by itself. A setting inherited from the developer's session would hide a failure to
    // do so.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    host.setProcessEnvironment(env);
    // No --plugin is given, unlike in the tests that run the host in this process, so the program
    // has to find the module itself. It ends after 3 seconds, and the wait of 30 leaves room for a
    // slow start.
    host.start(STBHOST,
               {"--root", root_->path(), "--journal", work_->filePath("journal"), "--quit-after", "3000",
                "--screenshot", work_->filePath("shot.png"), pluginDir()});
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);

    const QImage shot(work_->filePath("shot.png"));
    QVERIFY(!shot.isNull());
    // The plug-in's own size, past the edge of Qt's 800 by 600 offscreen screen.
    QCOMPARE(shot.size(), QSize(1920, 1080));
    // One pixel near each end of the 1280 by 720 page shows that the whole page was painted, not
    // just its first corner.
    QCOMPARE(shot.pixelColor(10, 10), QColor(0, 255, 0));
    QCOMPARE(shot.pixelColor(1270, 710), QColor(0, 255, 0));
    int from = 0;
    const QStringList lines = journal();
    QVERIFY2(inOrder(lines, kStartCalls, &from), qPrintable(lines.join('\n')));
    QVERIFY2(inOrder(lines, kTeardownCalls, &from), qPrintable(lines.join('\n')));
    // Nothing of the box was written outside its root.
    QVERIFY(!QFile::exists("/tmp/page.html")
            || QFileInfo("/tmp/page.html").lastModified() < QDateTime::currentDateTime().addSecs(-60));
}

// Offscreen nobody sees a page's dialog: its text is in the output, and the console's
// remote keys answer it.
void StbHostPluginTest::dialogAnsweredFromTheConsole_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("answer");
    // The answer is the text of the boolean that confirm() returns: true for a key that accepts,
    // false for one that dismisses.
    QTest::newRow("OK") << "Return"
                        << "true";
    QTest::newRow("Select") << "Select"
                            << "true";
    QTest::newRow("Back") << "Back"
                          << "false";
    QTest::newRow("Escape") << "Escape"
                            << "false";
    QTest::newRow("the remote's ok") << "ok"
                                     << "true";
    QTest::newRow("the remote's back") << "back"
                                       << "false";
}

void StbHostPluginTest::dialogAnsweredFromTheConsole()
{
    QFETCH(QString, key);
    QFETCH(QString, answer);

    // Opening with WriteOnly empties the file init() wrote. The path stays the same, so the
    // manifest still leads to this page.
    QFile page(work_->filePath("home.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // confirm() holds the page's script until it is answered, so the "answer" line can only be
    // logged after the key has arrived.
    page.write("<html><head><title>home</title></head><body><script>"
               "setTimeout(function () { console.log('answer ' + confirm('go on?')); }, 0);</script></body></html>");
    page.close();

    QProcess host;
    // The dialog's text and the page's log are looked for in one stream, whichever channel the
    // host writes them to.
    host.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    host.start(STBHOST, {"--root", root_->path(), "--journal", work_->filePath("journal"), pluginDir()});
    QVERIFY(host.waitForStarted());
    QString output;
    // readAll() hands out each piece of output once. Collecting the pieces lets a pattern match a
    // line that arrived in two reads, and gives a failing check the whole output to print.
    const auto seen = [&](const QString& pattern) {
        output += QString::fromUtf8(host.readAll());
        return output.contains(QRegularExpression(pattern));
    };
    // The key must wait for the dialog: typed earlier, it would find nothing to answer.
    QVERIFY2(QTest::qWaitFor([&] { return seen("js confirm: go on\\?"); }, 60000), qPrintable(output));
    host.write("key " + key.toUtf8() + "\n");
    QVERIFY2(QTest::qWaitFor([&] { return seen("js console.log: .*: answer " + answer); }, 60000), qPrintable(output));
    host.write("quit\n");
    QVERIFY2(host.waitForFinished(60000), qPrintable(output));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    int from = 0;
    QVERIFY(inOrder(journal(), kTeardownCalls, &from));
}

// The video window covers x 960 to 1919 and y 0 to 539. Zoom 2 doubles distances from its centre,
// x 1440: the pixel at 1100 is 340 left of it and shows what stood 170 left, at 1270. That is 310
// pixels into the window, in the third bar, hence cyan.
void StbHostPluginTest::videoUnderThePlane_data()
{
    QTest::addColumn<QString>("plane"); // what the page sets of the graphics plane and the player
    QTest::addColumn<QColor>("ui"); // the page's red bar over nothing
    QTest::addColumn<QColor>("overlap"); // the bar over the video
    QTest::addColumn<QPoint>("videoAt"); // where the page is transparent over the video
    QTest::addColumn<QColor>("video");

    // The test card's colour bars fill the window, the first white, the second yellow.
    const QColor red(255, 0, 0), white(255, 255, 255), yellow(255, 255, 0), cyan(0, 255, 255);
    QTest::newRow("opaque plane") << "" << red << red << QPoint(1030, 300) << white;
    QTest::newRow("second bar") << "" << red << red << QPoint(1170, 300) << yellow;
    // Level 128 lets 128/255 of the page's red through. Over black that leaves (128, 0, 0). Over
    // white the video adds 127 to every channel, giving (255, 127, 127). Where the page is
    // transparent the video keeps its full white.
    QTest::newRow("alpha level 128") << "StbDisplay.SetAlphaLevel(128)" << QColor(128, 0, 0) << QColor(255, 127, 127)
                                     << QPoint(1030, 300) << white;
    // Red cut out of the plane.
    QTest::newRow("chroma key red") << "StbDisplay.SetChromaKey(0xffff0000 | 0); StbDisplay.SetChromaKeyEnable(1)"
                                    << QColor(0, 0, 0) << white << QPoint(1030, 300) << white;
    // Twice the size about the window's centre: the third bar where the first was near.
    QTest::newRow("zoom 2") << "StbMedia.SetZoom(id, 2)" << red << red << QPoint(1100, 300) << cyan;
}

void StbHostPluginTest::videoUnderThePlane()
{
    QFETCH(QString, plane);
    QFETCH(QColor, ui);
    QFETCH(QColor, overlap);
    QFETCH(QPoint, videoAt);
    QFETCH(QColor, video);
    std::string why;
    // Playback depends on the machine, and the test card on a script having been run. Lacking
    // either, the row is skipped with the reason and not failed.
    if (!kvlemu::realMediaAvailable(&why))
        QSKIP(qPrintable(QStringLiteral("no real playback on this machine: %1").arg(QString::fromStdString(why))));
    if (!QFile::exists(QStringLiteral(KORVEL_TEST_CARD)))
        QSKIP("the test card was not made (scripts/make-media.sh needs gst-launch-1.0 and GStreamer's plug-ins)");
    // The page plays /mnt/stb/card.ts, a path on the box, which the host finds below --root. The
    // directory has to exist before the copy, as QFile::copy() does not create it.
    QVERIFY(QDir().mkpath(root_->filePath("mnt/stb")));
    QVERIFY(QFile::copy(QStringLiteral(KORVEL_TEST_CARD), root_->filePath("mnt/stb/card.ts")));
    // A transparent page with a red bar at its top left; the video in the top right quarter.
    QFile page(work_->filePath("home.html"));
    QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
    page.write("<html><head><title>home</title></head><body style=\"margin:0; background:transparent\">"
               "<div style=\"position:absolute; left:0; top:0; width:1000px; height:100px; background:#ff0000\">"
               "</div></body></html>");
    page.close();

    HostOptions options;
    QCOMPARE(
        options.parse({"stbhost", "--root", root_->path(), "--media", "real", "--plugin", BROWSER_PLUGIN, pluginDir()}),
        HostOptions::Result::Run);
    PluginHost host(options);
    QCOMPARE(host.start(), 0);
    QTRY_VERIFY(shownBrowser());
    QWebFrame* frame = shownBrowser()->page()->mainFrame();
    QTRY_COMPARE(frame->title(), QStringLiteral("home"));
    // The row's own statement is appended last because it may use "id", which the first statement
    // sets. The view port is the top right quarter of 1920 by 1080.
    frame->evaluateJavaScript("var id = StbMedia.CreatePlayer(); StbMedia.SetPlayerViewPort(id, 960, 0, 960, 540);"
                              "StbMedia.PlayFile(id, '/mnt/stb/card.ts', 0, 0, 25, '');"
                              + plane);
    // A picture taken before the first frame has been decoded would show no video, so the test
    // waits for one.
    QTRY_VERIFY_WITH_TIMEOUT(!kvlemu::videoFrames().empty(), 10000);
    const QImage shot = ScriptRunner::picture(shownPlugin()).toImage();
    QCOMPARE(shot.size(), QSize(1920, 1080));
    // Allows a difference below 40 in each channel, because colours that went through a video
    // codec are not exact. A white read as 235 passes; one read as 215 is off by 40 and fails. The
    // warning names the point, as QVERIFY alone would only show the expression.
    const auto near = [&](QPoint at, const QColor& want) {
        const QColor got = shot.pixelColor(at);
        const bool close = qAbs(got.red() - want.red()) < 40 && qAbs(got.green() - want.green()) < 40
            && qAbs(got.blue() - want.blue()) < 40;
        if (!close)
            qWarning() << "at" << at << "found" << got.name() << "not" << want.name();
        return close;
    };
    // The bar ends at x 1000 and the video starts at 960, so x 500 has the bar alone and x 980 has
    // the bar over the video.
    QVERIFY(near({500, 50}, ui));
    QVERIFY(near({980, 50}, overlap));
    QVERIFY(near(videoAt, video));
    QVERIFY(near({500, 600}, Qt::black)); // neither page nor video
    QVERIFY(near({1500, 800}, Qt::black)); // below the video window
    // The host's window shows the video under the page too.
    const QImage window = shownPlugin()->grab().toImage();
    QCOMPARE(window.pixelColor(videoAt), shot.pixelColor(videoAt));
    QCOMPARE(window.pixelColor(1500, 800), QColor(Qt::black));
    // Ends the plug-in and waits for its window to go before the host object is destroyed.
    QTest::keyClick(shownBrowser(), Qt::Key_F1);
    QTRY_VERIFY(!shownPlugin());
}

// Makes a QApplication, which the plug-in's widgets need as they live in this process.
QTEST_MAIN(StbHostPluginTest)
#include "tst_stbhostplugin.moc"
