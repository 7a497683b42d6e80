// Portal tests as a portal's CI runs them: stbhost with the real plug-in and a script,
// against a page of the test's own on a fresh box root. What the script does shows in
// the exit status, on standard error and in what the page saw.

#include "testdata.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records every key it is given and says how many players it has made.
const char kPage[] = R"(<html><head><title>home</title></head>
<body style="margin:0; background:#0000ff"><script>
window.keys = [];
document.addEventListener('keydown', function (e) { window.keys.push(e.keyCode); e.preventDefault(); }, false);
</script></body></html>
)";

// Differs from the home page in its title and in having no script, so a row can tell which of the
// two is loaded.
const char kOtherPage[] = "<html><head><title>other</title></head><body></body></html>\n";

} // namespace

// runHost() carries nearly all the tests: it writes the script to a file, runs stbhost on it to
// the end and returns exit status and standard error. scripts() covers scripts that run,
// refusedScript() those turned down before the plug-in starts, and the others add typed input,
// options or pages of their own. The status tells outcomes apart: the script's own quit value, 1
// for a wait that ran out, 65 for a refused script, 66 for one that cannot be read, 73 for a
// screenshot that cannot be written.
class TestStbHostScript : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void scripts_data();
    void scripts();
    void refusedScript_data();
    void refusedScript();
    void standardInput();
    void typedBesideScript();
    void homePageOfTheBox();
    void reloadAndLoadRunUnload();
    void inspector_data();
    void inspector();

private:
    struct Run
    {
        // Stays -1 when the host did not start, did not end in time or crashed. No row expects
        // that value, so such a run cannot pass.
        int exitCode = -1;
        QStringList err;
    };
    Run runHost(const QByteArray& script, const QByteArray& input = QByteArray(),
                const QStringList& options = QStringList());
    QString pluginDir() const { return dir_->filePath(QStringLiteral("root/sdk/qt/STBGUI_PLUGIN/stbbrowser")); }
    QString scriptFile() const { return dir_->filePath(QStringLiteral("test.script")); }
    // Puts the real directory in place of @DIR@. The rows need a placeholder because Qt Test calls
    // the _data functions before init() has made the directory. The text is taken by value, so the
    // caller's string stays as it was.
    QString inDir(QString text) const { return text.replace(QLatin1String("@DIR@"), dir_->path()); }

    QScopedPointer<QTemporaryDir> dir_;
};

void TestStbHostScript::init()
{
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    QVERIFY(QDir().mkpath(pluginDir()));
    // Only the first element names std::pair. It fixes the list's element type, so the second can
    // be written in bare braces. Each file is closed at the end of its turn.
    for (const auto& [name, content] : {std::pair{"home.html", kPage}, {"other.html", kOtherPage}}) {
        QFile page(dir_->filePath(QString::fromLatin1(name)));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(content);
    }
    QFile manifest(pluginDir() + QStringLiteral("/PluginManifest.xml"));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(
        TestData::read(QStringLiteral("manifests/homepage-1280x720.xml"),
                       {{"HOME", QUrl::fromLocalFile(dir_->filePath(QStringLiteral("home.html"))).toEncoded()}}));
}

TestStbHostScript::Run TestStbHostScript::runHost(const QByteArray& script, const QByteArray& input,
                                                  const QStringList& options)
{
    QFile file(scriptFile());
    // Returns the default Run, whose status of -1 fails the caller's check.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(inDir(QString::fromUtf8(script)).toUtf8());
    // The host reads the script from disk, so it has to be flushed before the process starts.
    file.close();

    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(dir_->path());
    // --quit-after only in case a script never ends.
    host.start(QStringLiteral(STBHOST),
               options
                   + QStringList{"--root", dir_->filePath("root"), "--journal", dir_->filePath("journal"), "--script",
                                 scriptFile(), "--quit-after", "120000", pluginDir()});
    Run run;
    if (!host.waitForStarted())
        return run;
    // Both calls only queue work: the input is delivered first and the channel closed after it. A
    // test without typed input gives the host an end of input straight away, and the script must
    // run on regardless.
    host.write(input);
    host.closeWriteChannel();
    // Longer than the 120 seconds of --quit-after, so a host that still reacts ends by itself and
    // its output can be read. Only one that hangs is killed, and the second wait collects the dead
    // process.
    if (!host.waitForFinished(150000)) {
        host.kill();
        host.waitForFinished();
        return run;
    }
    run.err = QString::fromUtf8(host.readAllStandardError()).split(QLatin1Char('\n'));
    // After a crash exitCode() has no meaning, so it is replaced by -1.
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    return run;
}

void TestStbHostScript::scripts_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("answers"); // patterns each matching a whole line of standard error, in order

    // First line of most scripts, which is why the rows' own commands are numbered from 2. The
    // title alone would not do: it is set in the head, before the body's script has made
    // window.keys.
    const QByteArray ready = "wait document.title === 'home' && window.keys !== undefined 30000\n";
    // A condition that holds is answered with the time it took, which varies, so the pattern takes
    // any digits.
    QTest::newRow("quit with a status") << ready + "quit 7\n"
                                        << 7 << QStringList{"^stbhost: @SCRIPT@:1: true after \\d+ ms$"};
    QTest::newRow("a wait that runs out fails the run, naming its line")
        << "# a comment\n\n" + ready + "wait window.never === true 200\nquit 0\n"
        << 1
        << QStringList{
               "^stbhost: @SCRIPT@:4: wait timed out after 200 ms: window\\.never === true; last value: false$"};
    // A falsy value, in JSON where it has one.
    QTest::newRow("a wait's last value, undefined")
        << ready + "wait document.title === 'home' && window.never 100\n"
        << 1
        << QStringList{
               "^stbhost: @SCRIPT@:2: wait timed out after 100 ms: document\\.title === 'home' && window\\.never"
               "; last value: undefined$"};
    // The slice starts past the end of "home" and gives an empty text. That is falsy, so the wait
    // goes on, and as JSON it shows as two quotes.
    QTest::newRow("a wait's last value, an empty text")
        << ready + "wait document.title.slice(9) 100\n"
        << 1
        << QStringList{"^stbhost: @SCRIPT@:2: wait timed out after 100 ms: document\\.title\\.slice\\(9\\)"
                       "; last value: \"\"$"};
    // An expression that throws counts as not yet true and is tried again until the time is out,
    // so a script may wait for an object the page has still to create.
    QTest::newRow("a wait that throws until the time is out says why")
        << ready + "wait nothing.here 100\n"
        << 1
        << QStringList{"^stbhost: @SCRIPT@:2: wait timed out after 100 ms: nothing\\.here "
                       "\\(ReferenceError: Can't find variable: nothing\\)$"};
    // The answer is JSON, so the quote inside x"y comes back with a backslash, which the pattern
    // has to escape once more. undefined has no JSON form and is answered as a plain word. With
    // several statements the value of the last one counts: a * 2 gives 6.
    QTest::newRow("eval answers the JSON of its result")
        << ready
            + "eval ({n: 1 + 1, s: 'x\"y', list: [StbMedia.CreatePlayer()]})\neval undefined\n"
              "eval var a = 3; a * 2\neval document.title\nquit\n"
        << 0
        << QStringList{"^stbhost: @SCRIPT@:2: \\{\"n\":2,\"s\":\"x\\\\\"y\",\"list\":\\[1\\]\\}$",
                       "^stbhost: @SCRIPT@:3: undefined$", "^stbhost: @SCRIPT@:4: 6$",
                       "^stbhost: @SCRIPT@:5: \"home\"$"};
    QTest::newRow("an eval that throws is answered; the portal runs on")
        << ready + "eval nothing.here\neval throw new Error('bad')\neval 1 +\neval 'still here'\nquit 4\n"
        << 4
        << QStringList{"^stbhost: @SCRIPT@:2: eval threw: ReferenceError: Can't find variable: nothing$",
                       "^stbhost: @SCRIPT@:3: eval threw: Error: bad$",
                       "^stbhost: @SCRIPT@:4: eval threw: SyntaxError: .*$", "^stbhost: @SCRIPT@:5: \"still here\"$"};
    // Names and codes pair up in order over three key lines: up gives 38, down 40, and so on to
    // mute with 173. A letter, Qt's name Space and a hexadecimal Qt key code, which gives 46, are
    // taken as well.
    QTest::newRow("keys reach the page through the view's key path")
        << ready
            + "key up down left right ok back exit channel-up channel-down 0 9\nkey T Space 0x1000007\n"
              "key red green yellow blue volume-up volume-down mute\n"
              "eval window.keys.join(' ')\nquit\n"
        << 0
        << QStringList{
               "^stbhost: @SCRIPT@:5: \"38 40 37 39 13 8 27 33 34 48 57 84 32 46 113 114 115 116 175 174 173\"$"};
    // With a period of a minute the second "down" is dropped as a repeat. The last one passes,
    // although it falls within the same minute, because "up" came between: down down up down
    // arrives as 40 38 40.
    QTest::newRow("the key-repeat filter drops a repeated key within its period")
        << ready
            + "eval StbDisplay.SetKeyEventPeriod(60000)\nkey down down up down\n"
              "eval window.keys.join(' ')\nquit\n"
        << 0 << QStringList{"^stbhost: @SCRIPT@:2: 0$", "^stbhost: @SCRIPT@:4: \"40 38 40\"$"};
    QTest::newRow("a screenshot has the plug-in's size") << ready + "screenshot @DIR@/shot.png\neval 'taken'\nquit\n"
                                                         << 0 << QStringList{"^stbhost: @SCRIPT@:3: \"taken\"$"};
    // The script stops at the failing line with status 73. Had it gone on, quit would have given
    // 0.
    QTest::newRow("a screenshot that cannot be written fails the run")
        << ready + "screenshot @DIR@/no/such/dir/shot.png\nquit\n"
        << 73 << QStringList{"^stbhost: @SCRIPT@:2: cannot write the screenshot @DIR@/no/such/dir/shot.png$"};
    QTest::newRow("load and reload wait for the page")
        << ready
            + "load @DIR@/other.html\neval document.title\neval window.mark = 1\nreload\n"
              "eval typeof window.mark\nload file://@DIR@/home.html\neval document.title\nquit\n"
        << 0
        << QStringList{"^stbhost: @SCRIPT@:3: \"other\"$", "^stbhost: @SCRIPT@:4: 1$",
                       "^stbhost: @SCRIPT@:6: \"undefined\"$", "^stbhost: @SCRIPT@:8: \"home\"$"};
    // The answers of box commands carry no script name or line, those of eval do. Their order on
    // standard error shows that a command has taken effect before the next line runs.
    QTest::newRow("the box's commands run from a script, in order")
        << ready + "hdmi 0\neval StbDisplay.GetHdmiState()\nmodel MB 9\neval StbDisplay.DeviceModel\nquit\n"
        << 0
        << QStringList{"^stbhost: HDMI unplugged: event 144 of id -128 fired with value 0$", "^stbhost: @SCRIPT@:3: 0$",
                       "^stbhost: model is now \"MB 9\"$", "^stbhost: @SCRIPT@:5: \"MB 9\"$"};
    // The callback leaves out event 3, which would upset the exact list the wait compares with.
    // The second break-stream finds nothing playing, and recording 7 does not run: both are
    // answered without failing the script, which ends with 0.
    QTest::newRow("live faults reach the page") << ready
            + "eval window.ev = []; StbMedia.SetEventCallback(function (v, c) { if (c !== 3) window.ev.push(c); });"
              " StbMedia.PlayStream(StbMedia.CreatePlayer(), 'udp://239.1.1.1:1234')\n"
              "break-stream 1\n"
              "wait window.ev.join() === '11,1,11,1' 5000\n"
              "break-stream 1\nnetwork-down 60000\n"
              "eval [StbMedia.PlayStream(1, 'http://cdn/a.ts'), StbMedia.GetPlayerState(1)]\n"
              "fail-recording 7\nquit\n" << 0
                                                << QStringList{"^stbhost: @SCRIPT@:2: 0$",
                                                               "^stbhost: stream of player 1 broken: event 1$",
                                                               "^stbhost: @SCRIPT@:4: true after \\d+ ms$",
                                                               "^stbhost: player 1 plays nothing$",
                                                               "^stbhost: network down for 60000 ms$",
                                                               "^stbhost: @SCRIPT@:7: \\[0,3\\]$",
                                                               "^stbhost: recording 7 is not running$"};
    // The page's timer is set for 100 ms and must fire during the sleep of 300, turning t from 0
    // to 1. A sleep that blocked the event loop would leave it at 0.
    QTest::newRow("sleep lets time pass in the page") << ready
            + "eval window.t = 0, setTimeout(function () { window.t = 1; }, 100), 0\nsleep 300\n"
              "eval window.t\nquit\n" << 0 << QStringList{"^stbhost: @SCRIPT@:4: 1$"};
    // Status 0 and not 9: the lines after F1 are dropped with the plug-in, and the sleep of a
    // minute is not sat out.
    QTest::newRow("F1 ends the plug-in, and with it the run") << ready + "key F1\nsleep 60000\nquit 9\n"
                                                              << 0 << QStringList{};
}

void TestStbHostScript::scripts()
{
    QFETCH(QByteArray, script);
    QFETCH(int, status);
    QFETCH(QStringList, answers);

    const Run run = runHost(script);
    const QString err = run.err.join(QLatin1Char('\n'));
    QVERIFY2(run.exitCode == status, qPrintable(QString::number(run.exitCode) + "\n" + err));
    int from = 0;
    // Taken by value, because the placeholders are filled in on the copy.
    for (QString answer : answers) {
        // The script's path is escaped, as the dot in its name would otherwise match any
        // character.
        answer = inDir(answer.replace(QLatin1String("@SCRIPT@"), QRegularExpression::escape(scriptFile())));
        // indexOf() wants the pattern to match a whole line, unlike filter(). Searching on from
        // the last match enforces the order of the answers while other lines may stand between
        // them.
        const int at = run.err.indexOf(QRegularExpression(answer), from);
        QVERIFY2(at >= 0, qPrintable(answer + "\n" + err));
        from = at + 1;
    }
    // Tied to the row by its exact name: if the row is renamed, this has to follow, or the picture
    // is silently no longer checked.
    if (QTest::currentDataTag() == QByteArray("a screenshot has the plug-in's size")) {
        const QImage shot(dir_->filePath(QStringLiteral("shot.png")));
        // The size the plug-in fixed for itself, not the 800 by 600 of Qt's offscreen screen;
        // its browser, of the manifest's size, shows the page.
        QCOMPARE(shot.size(), QSize(1920, 1080));
        QCOMPARE(shot.pixelColor(10, 10), QColor(0, 0, 255));
        QCOMPARE(shot.pixelColor(1270, 710), QColor(0, 0, 255));
    }
}

void TestStbHostScript::refusedScript_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("message"); // after "stbhost: SCRIPT:"

    QTest::newRow("unknown command") << QByteArray("quit\n\n# fine\npres ok\n")
                                     << R"(4: unknown command "pres"; help lists the commands)";
    QTest::newRow("unknown key") << QByteArray("key up bogus down\n")
                                 << R"(1: unknown key "bogus"; help keys lists the names)";
    QTest::newRow("key without keys") << QByteArray("key\n")
                                      << "1: usage: key NAME|CODE ... (help keys lists the names)";
    QTest::newRow("key code out of range")
        << QByteArray("key 0\nkey 99999999999\n") << R"(2: unknown key "99999999999"; help keys lists the names)";
    QTest::newRow("wait without a timeout")
        << QByteArray("wait window.ready\n")
        << R"(1: usage: wait JS TIMEOUT_MS (the timeout last, in milliseconds), not "window.ready")";
    // "-5" is not taken as a timeout, so the message quotes the whole text, as it does when the
    // timeout is left out.
    QTest::newRow("wait with a negative timeout")
        << QByteArray("wait ready -5\n")
        << R"(1: usage: wait JS TIMEOUT_MS (the timeout last, in milliseconds), not "ready -5")";
    QTest::newRow("sleep of words") << QByteArray("sleep soon\n") << R"(1: usage: sleep MS (milliseconds), not "soon")";
    // 256 is the first value past the range.
    QTest::newRow("quit with a status too big")
        << QByteArray("quit 256\n") << R"(1: usage: quit [STATUS] (0 to 255), not "256")";
    // Spaces alone after the command count as no argument.
    QTest::newRow("eval of nothing") << QByteArray("eval   \n") << "1: usage: eval JS";
    QTest::newRow("a box command's own usage") << QByteArray("hdmi 2\n") << "1: usage: hdmi 0|1";
    QTest::newRow("load of two words") << QByteArray("load a b\n") << R"(1: not a URL: "a b")";
    QTest::newRow("break-stream of no player")
        << QByteArray("break-stream\n") << "1: usage: break-stream PLAYER [EVENT]";
    QTest::newRow("network-down for a negative time")
        << QByteArray("network-down -1\n") << "1: usage: network-down MS (milliseconds)";
}

void TestStbHostScript::refusedScript()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, message);

    const Run run = runHost(script);
    QCOMPARE(run.exitCode, 65);
    // Compares a whole line, so the text must match exactly. Both values go into one arg() call,
    // so a percent sign in the path is not taken for a place marker.
    QVERIFY2(run.err.contains(QStringLiteral("stbhost: %1:%2").arg(scriptFile(), message)),
             qPrintable(run.err.join('\n')));
    // Refused before the plug-in started: the box was never called.
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("journal"))));
}

void TestStbHostScript::standardInput()
{
    // Typed commands that go wrong are answered and the plug-in runs on.
    const Run run =
        runHost("wait document.title === 'home' 30000\n", "key bogus\nwait false 10\neval nothing.here\nquit 5\n");
    const QString err = run.err.join(QLatin1Char('\n'));
    QVERIFY2(run.exitCode == 5, qPrintable(err));
    for (const char* line : {"stbhost: unknown key \"bogus\"; help keys lists the names",
                             "stbhost: wait timed out after 10 ms: false; last value: false",
                             "stbhost: eval threw: ReferenceError: Can't find variable: nothing"})
        QVERIFY2(run.err.contains(QString::fromLatin1(line)), qPrintable(QString::fromLatin1(line) + "\n" + err));

    // A script that cannot be read.
    QProcess host;
    // Run directly, as runHost() would write the script file first.
    host.start(QStringLiteral(STBHOST), {"--script", dir_->filePath("absent.script"), pluginDir()});
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitCode(), 66);
    // The path is compared as bytes, in the encoding used for file names, because the output is
    // not decoded.
    QVERIFY(host.readAllStandardError().contains(QFile::encodeName(dir_->filePath("absent.script"))));
}

void TestStbHostScript::typedBesideScript()
{
    // What is typed does not queue behind a script that waits for it.
    const Run run = runHost("wait StbDisplay.GetHdmiState() === 0 5000\nquit 3\n", "hdmi 0\n");
    QVERIFY2(run.exitCode == 3, qPrintable(run.err.join('\n')));
}

void TestStbHostScript::homePageOfTheBox()
{
    // The form a box's manifest names a portal on its storage by, found under --root.
    const QString portal = dir_->filePath(QStringLiteral("root/mnt/stb/usb0/portal"));
    QVERIFY(QDir().mkpath(portal));
    QFile page(portal + QStringLiteral("/index.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>on the box</title></head><body></body></html>");
    // Here and for the manifest below the file object is still alive when the host starts, so it
    // has to be closed by hand to get its text to disk.
    page.close();
    QFile manifest(pluginDir() + QStringLiteral("/PluginManifest.xml"));
    QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The URL is an absolute path on the box. It must lead to root/mnt/stb in the test's
    // directory, not to /mnt/stb of the machine running the test.
    manifest.write(TestData::read(QStringLiteral("manifests/homepage-1280x720.xml"),
                                  {{"HOME", "file:///mnt/stb/usb0/portal/index.html"}}));
    manifest.close();

    const Run run = runHost("wait document.title === 'on the box' 30000\nquit 3\n");
    const QString err = run.err.join(QLatin1Char('\n'));
    QVERIFY2(run.exitCode == 3, qPrintable(err));
    // The page loading is not enough: the host must also have had nothing to say about the home
    // page.
    QVERIFY2(!err.contains(QStringLiteral("home page")), qPrintable(err));
}

void TestStbHostScript::reloadAndLoadRunUnload()
{
    // A portal that makes its player at load and closes it in unload, on a box of one player.
    QFile page(dir_->filePath(QStringLiteral("player.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>player</title></head><body><script>"
               "window.player = StbMedia.CreatePlayer();"
               "window.addEventListener('unload', function () { StbMedia.ClosePlayer(window.player); }, false);"
               "</script></body></html>");
    page.close();
    QFile device(dir_->filePath(QStringLiteral("device.json")));
    QVERIFY(device.open(QIODevice::WriteOnly));
    // With room for one player, a second CreatePlayer() can only succeed once the unload handler
    // of the page before has closed the first. A reload or load that skipped unload would show
    // here.
    device.write(R"({"playerLimit": 1})");
    device.close();

    const Run run = runHost("wait document.title === 'home' 30000\nload @DIR@/player.html\neval window.player\n"
                            "reload\neval window.player\nload @DIR@/player.html\neval window.player\nquit\n",
                            QByteArray(), {"--device", dir_->filePath(QStringLiteral("device.json"))});
    const QString err = run.err.join(QLatin1Char('\n'));
    QVERIFY2(run.exitCode == 0, qPrintable(err));
    // Only the first marker is filled here; the line number and the value follow below for each
    // expected answer.
    const QString at = QStringLiteral("stbhost: %1:%2: %3").arg(scriptFile());
    QCOMPARE(run.err.filter(QRegularExpression(QStringLiteral(":\\d+: -?\\d+$"))),
             (QStringList{at.arg(3).arg(1), at.arg(5).arg(2), at.arg(7).arg(3)}));
}

// The pages run in the child process, and QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestStbHostScript)
#include "tst_stbhostscript.moc"

void TestStbHostScript::inspector_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("--inspect starts it, closed to the page") << true;
    QTest::newRow("nothing listens without it") << false;
}

// The inspector runs while the page asks its port for the page list, which no page of
// the box may read (tst_inspector reads it from outside).
void TestStbHostScript::inspector()
{
    QFETCH(bool, on);
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The number is read before close(), after which
    // serverPort() would be 0, and the closing frees the port for the host.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(probe.serverPort());
    probe.close();

    const QByteArray script =
        "wait document.title === 'home' 30000\n"
        "eval window.answer = null; var r = new XMLHttpRequest(); r.onreadystatechange = function () {"
        " if (r.readyState === 4) window.answer = r.status + ' ' + r.responseText; };"
        " r.open('GET', 'http://127.0.0.1:"
        + port.toLatin1()
        + "/'); r.send(); 'asked'\n"
          "wait window.answer !== null 20000\n"
          "eval window.answer === '0 '\n"
          "quit\n";
    const Run run = runHost(script, QByteArray(), on ? QStringList{"--inspect", "127.0.0.1:" + port} : QStringList());
    const QString err = run.err.join(QLatin1Char('\n'));
    QVERIFY2(run.exitCode == 0, qPrintable(err));
    const QString answer = QStringLiteral("stbhost: %1:4: true").arg(scriptFile());
    QVERIFY2(run.err.contains(answer), qPrintable(err));
    // As the page sees the same in both rows, only this line on standard error tells whether the
    // inspector was running. It must be there with --inspect and absent without.
    QCOMPARE(!run.err.filter(QStringLiteral("Inspector: listening on 127.0.0.1:") + port).isEmpty(), on);
}
