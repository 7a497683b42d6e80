// The demo portal run by the host stand-in on a fresh copy of the demo box, driven by
// keys as a remote would: channels start and the info bar follows the player's events,
// a recording scheduled from the recordings screen shows in its list and in the call
// journal, and the picture the host keeps of it is a picture.

#include "hostoptions.h"
#include "pluginhost.h"
#include "stbapi_control.h"

#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

#include <memory>

namespace {

const QString kDemo = QStringLiteral(DEMO_DIR);

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

QWebView* shownBrowser()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("CStbApplication") && top->isVisible())
            return top->findChild<QWebView*>();
    }
    return nullptr;
}

using Keys = QList<int>;

} // namespace

class DemoPortalTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void channelStarts_data();
    void channelStarts();
    void recordingScheduled_data();
    void recordingScheduled();
    void screenshotIsAPicture();
    void soundKeys_data();
    void soundKeys();
    void portalScript_data();
    void portalScript();

private:
    QString eval(const QString& script) const;
    QString text(const QString& id) const;
    void press(const Keys& keys);
    QStringList journal() const;
    QString shotFile() const { return work_->filePath(QStringLiteral("shot.png")); }

    std::unique_ptr<QTemporaryDir> work_;
    std::unique_ptr<PluginHost> host_;
    QWebView* browser_ = nullptr;
};

void DemoPortalTest::init()
{
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
    const QString root = work_->filePath(QStringLiteral("root"));
    QVERIFY(copyTree(kDemo + QStringLiteral("/box"), root));
    const QString pluginDir = root + QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser");
    QVERIFY(QDir().mkpath(pluginDir));
    QFile manifestIn(kDemo + QStringLiteral("/plugin/PluginManifest.xml.in"));
    QVERIFY(manifestIn.open(QIODevice::ReadOnly));
    QFile manifest(pluginDir + QStringLiteral("/PluginManifest.xml"));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(
        manifestIn.readAll().replace("@PORTAL@", QUrl::fromLocalFile(kDemo + QStringLiteral("/portal")).toEncoded()));
    manifest.close();

    kvlemu::reset(); // the box of the test before is gone
    HostOptions options;
    QCOMPARE(
        options.parse({"stbhost", "--root", root, "--device", kDemo + "/device.json", "--journal",
                       work_->filePath("journal"), "--plugin", BROWSER_PLUGIN, "--screenshot", shotFile(), pluginDir}),
        HostOptions::Result::Run);
    host_ = std::make_unique<PluginHost>(options);
    QCOMPARE(host_->start(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((browser_ = shownBrowser()), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(eval("window.portalReady === true"), QStringLiteral("true"), 30000);
    // It starts on the first channel by itself.
    QTRY_COMPARE(text("info-state"), QStringLiteral("playing"));
}

void DemoPortalTest::cleanup()
{
    host_.reset();
    browser_ = nullptr;
    kvlemu::setJournalFile(std::string());
    work_.reset();
}

QString DemoPortalTest::eval(const QString& script) const
{
    return browser_->page()->mainFrame()->evaluateJavaScript(script).toString();
}

QString DemoPortalTest::text(const QString& id) const
{
    return eval(QStringLiteral("document.getElementById('%1').textContent").arg(id));
}

void DemoPortalTest::press(const Keys& keys)
{
    for (int key : keys)
        QTest::keyClick(browser_, Qt::Key(key));
}

QStringList DemoPortalTest::journal() const
{
    QFile file(work_->filePath(QStringLiteral("journal")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void DemoPortalTest::channelStarts_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("channel"); // what the info bar names
    QTest::addColumn<QString>("call"); // the play call in the journal

    QTest::newRow("multicast by its number") << Keys{Qt::Key_3} << "3  Movies"
                                             << R"(KVL_PlayStream(1, "rtp://239.10.0.3:5004", -1, -1, -1) = 0)";
    QTest::newRow("HTTP from the list")
        << Keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << "4  Music Live"
        << R"(KVL_PlayHttp(1, "http://streams.example/music/live.ts", "", -1, -1, -1) = 0)";
    QTest::newRow("next channel up") << Keys{Qt::Key_PageUp} << "2  Sport HD"
                                     << R"(KVL_PlayStream(1, "udp://239.10.0.2:1234", -1, -1, -1) = 0)";
    QTest::newRow("a file of the box's storage")
        << Keys{Qt::Key_6} << "6  Trailer (USB)"
        << R"(KVL_PlayFile(1, "/mnt/stb/usb0/Films/trailer.mkv", 0, 90, 25, "", -1, -1, -1) = 0)";
}

void DemoPortalTest::channelStarts()
{
    QFETCH(Keys, keys);
    QFETCH(QString, channel);
    QFETCH(QString, call);

    press(keys);
    QCOMPARE(text("info-channel"), channel);
    QVERIFY2(journal().contains(call), qPrintable(journal().join('\n')));
    // Until the player's state event has reached the page.
    QCOMPARE(text("info-state"), QStringLiteral("starting"));
    QTRY_COMPARE_WITH_TIMEOUT(text("info-state"), QStringLiteral("playing"), 1000);
    QVERIFY(text("info-audio").startsWith(QStringLiteral("Audio: English")));
    // Events of the new channel are in the log.
    QVERIFY2(text("event-list").contains(QStringLiteral("1 state (1)")), qPrintable(text("event-list")));
}

void DemoPortalTest::soundKeys_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("label"); // what the volume bar says; the device starts at 60

    QTest::newRow("the remote's volume up") << Keys{Qt::Key_VolumeUp} << "Volume 65";
    QTest::newRow("the remote's volume down") << Keys{Qt::Key_VolumeDown} << "Volume 55";
    QTest::newRow("the remote's mute") << Keys{Qt::Key_VolumeMute} << "Muted (volume 60)";
    QTest::newRow("the remote's mute toggles back") << Keys{Qt::Key_VolumeMute, Qt::Key_VolumeMute} << "Volume 60";
}

void DemoPortalTest::soundKeys()
{
    QFETCH(Keys, keys);
    QFETCH(QString, label);

    press(keys);
    QCOMPARE(text("volume-label"), label);
}

void DemoPortalTest::recordingScheduled_data()
{
    QTest::addColumn<Keys>("startKeys"); // on the start row of the form
    QTest::addColumn<int>("offset"); // seconds from now
    QTest::addColumn<QString>("state"); // what the list shows once the recorder has had its say

    QTest::newRow("in a minute") << Keys{} << 60 << "scheduled";
    // The recorder starts it at once and reports it; the list follows.
    QTest::newRow("now") << Keys{Qt::Key_Left} << 0 << "recording";
}

void DemoPortalTest::recordingScheduled()
{
    QFETCH(Keys, startKeys);
    QFETCH(int, offset);
    QFETCH(QString, state);

    press({Qt::Key_R});
    QCOMPARE(eval("document.querySelectorAll('#recordings-list .row').length"), QStringLiteral("3"));
    // Channel: Sport HD; start as the row says; duration: 30 minutes; then the button.
    press(Keys{Qt::Key_Right, Qt::Key_Down} + startKeys + Keys{Qt::Key_Down, Qt::Key_Right, Qt::Key_Down});
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    press({Qt::Key_Return});

    QVERIFY2(text("record-message").startsWith(QStringLiteral("Recording 4 scheduled: sport-hd-")),
             qPrintable(text("record-message")));
    const QRegularExpression added(QStringLiteral(
        "^KVL_AddRecord\\(\"udp://239\\.10\\.0\\.2:1234\", \"sport-hd-\\d{4}-\\d{4}\\.ts\", (\\d+), 1800\\) = 4$"));
    const QStringList calls = journal().filter(added);
    QCOMPARE(calls.size(), 1);
    const qint64 start = added.match(calls.first()).captured(1).toLongLong();
    QVERIFY2(qAbs(start - (now + offset)) <= 2, qPrintable(calls.first()));

    const QString row = QStringLiteral("document.querySelector('#recordings-list .row[data-id=\"4\"]')");
    QVERIFY2(eval(row + ".textContent").startsWith(QStringLiteral("4Sport HD")),
             qPrintable(eval(row + ".textContent")));
    QTRY_COMPARE(eval(row + ".querySelector('.state').textContent"), state);

    // Down to the new recording (after the box's three), then delete it.
    press({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down});
    QCOMPARE(eval(row + ".className"), QStringLiteral("row selected"));
    press({Qt::Key_Delete});
    QVERIFY(journal().contains(QStringLiteral("KVL_DeleteRecord(4) = 0")));
    QCOMPARE(eval(row + " === null"), QStringLiteral("true"));
    QCOMPARE(text("record-message"), QStringLiteral("Recording 4 deleted"));
}

void DemoPortalTest::screenshotIsAPicture()
{
    QTest::keyClick(browser_, Qt::Key_F1);
    QTRY_VERIFY(!shownBrowser());
    QTRY_VERIFY(QFile::exists(shotFile()));
    const QImage shot(shotFile());
    QCOMPARE(shot.size(), QSize(1920, 1080));
    // A blank or one-colour screen has a handful of colours; the portal has many.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 8) {
        for (int x = 0; x < shot.width(); x += 8)
            colours.insert(shot.pixel(x, y));
    }
    QVERIFY2(colours.size() > 200, qPrintable(QString::number(colours.size())));
}

void DemoPortalTest::portalScript_data()
{
    QTest::addColumn<QByteArray>("change"); // sed-like: a line of the script and what replaces it
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer"); // a line of standard error

    QTest::newRow("as written") << QByteArray() << 0 << "stbhost: @SCRIPT@:23: 0";
    // The same script must fail when the portal does not do what it says.
    QTest::newRow("a wrong channel fails at its line")
        << QByteArray("'3  Movies'=>'3  Sport'") << 1
        << "stbhost: @SCRIPT@:9: wait timed out after 2000 ms: "
           "document.getElementById('info-channel').textContent === '3  Sport'; last value: false";
}

void DemoPortalTest::portalScript()
{
    QFETCH(QByteArray, change);
    QFETCH(int, status);
    QFETCH(QString, answer);

    // The test the project ships, run as a portal's CI runs it: stbhost as a program.
    QFile original(kDemo + QStringLiteral("/tests/portal.script"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QByteArray script = original.readAll();
    if (!change.isEmpty()) {
        const QList<QByteArray> parts = change.split('=');
        script.replace(parts[0], parts[1].mid(1));
    }
    const QString scriptFile = work_->filePath(QStringLiteral("portal.script"));
    QFile copy(scriptFile);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(script);
    copy.close();

    host_.reset(); // the in-process host of init() steps aside
    kvlemu::reset();
    QProcess stbhost;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    stbhost.setProcessEnvironment(env);
    stbhost.setWorkingDirectory(work_->path());
    const QString root = work_->filePath(QStringLiteral("root"));
    stbhost.start(QStringLiteral(STBHOST),
                  {"--root", root, "--device", kDemo + "/device.json", "--script", scriptFile, "--quit-after", "120000",
                   root + QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser")});
    QVERIFY(stbhost.waitForStarted());
    stbhost.closeWriteChannel();
    QVERIFY(stbhost.waitForFinished(150000));
    const QStringList err = QString::fromUtf8(stbhost.readAllStandardError()).split(QLatin1Char('\n'));
    QVERIFY2(stbhost.exitCode() == status, qPrintable(err.join('\n')));
    QVERIFY2(err.contains(answer.replace(QLatin1String("@SCRIPT@"), scriptFile)), qPrintable(err.join('\n')));
    if (status == 0)
        QCOMPARE(QImage(work_->filePath(QStringLiteral("demo-portal-test.png"))).size(), QSize(1920, 1080));
}

QTEST_MAIN(DemoPortalTest)
#include "tst_demoportal.moc"
