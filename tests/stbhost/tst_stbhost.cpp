#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

// Drives the built stbhost as a portal developer's script would, with the fake
// plug-ins built beside this test.
class TestStbHost : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every data row, not just once per test function, so no row sees the
    // log, journal or screenshot of an earlier one.
    void init();

    void badArguments_data();
    void badArguments();
    void help();
    void pluginRefused_data();
    void pluginRefused();
    void deviceFileRefused_data();
    void deviceFileRefused();
    void runsPlugin_data();
    void runsPlugin();
    void outputNotWritable_data();
    void outputNotWritable();
    void shellCommand_data();
    void shellCommand();
    void realMediaWithoutPlugins_data();
    void realMediaWithoutPlugins();
    void withoutEmulatorControls_data();
    void withoutEmulatorControls();

private:
    struct Run
    {
        // Stays -1 after a timeout or a crash, a value that none of the tests expects, so such a
        // run cannot pass as a refusal.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    QProcessEnvironment environment(const QString& mode = QStringLiteral("exit")) const;
    Run runHost(const QStringList& arguments, const QProcessEnvironment& env);
    Run runHost(const QStringList& arguments) { return runHost(arguments, environment()); }
    // Rows carry the placeholder because the _data functions run before init() has made the
    // directory of the row. The text is taken by value, since replace() changes it in place.
    QString inDir(QString text) const { return text.replace(QLatin1String("@DIR@"), dir_->path()); }
    QStringList inDir(QStringList list) const;
    QStringList calls() const;
    QStringList fileLines(const QString& path) const;

    // Replaced in init(); deleting the old QTemporaryDir also removes its files from disk.
    QScopedPointer<QTemporaryDir> dir_;
};

const char usageStart[] = "Usage: stbhost [--root DIR]";

void TestStbHost::init()
{
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    // The tests pass "box" and "plugindir" as relative names, which works because runHost() makes
    // this directory the child's working directory.
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("box")));
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("plugindir")));
}

QProcessEnvironment TestStbHost::environment(const QString& mode) const
{
    // Starts from the caller's environment so that the child still finds its libraries, then
    // overrides what the tests depend on. Rows of runsPlugin() may change or remove these entries
    // afterwards.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FAKESTBAPP_CALLS"), dir_->filePath(QStringLiteral("calls.txt")));
    env.insert(QStringLiteral("FAKESTBAPP_MODE"), mode);
    return env;
}

TestStbHost::Run TestStbHost::runHost(const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir_->path());
    process.start(QStringLiteral(STBHOST), arguments);
    Run run;
    // Also false when the program could not be started. The caller then gets the untouched Run:
    // status -1 and empty output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        // kill() only sends the request; waiting makes sure the child is gone before its QProcess
        // is destroyed.
        process.waitForFinished();
        qWarning("stbhost did not finish: %s", process.readAllStandardError().constData());
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QStringList TestStbHost::inDir(QStringList list) const
{
    for (QString& item : list)
        item = inDir(item);
    return list;
}

QStringList TestStbHost::fileLines(const QString& path) const
{
    QFile file(path);
    // A missing file reads as no lines. For calls() that means the plug-in recorded nothing, which
    // the refusal tests rely on.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TestStbHost::calls() const
{
    return fileLines(dir_->filePath(QStringLiteral("calls.txt")));
}

void TestStbHost::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // what the message must point at

    QTest::newRow("no arguments") << QStringList{} << "PLUGIN_DIR";
    QTest::newRow("unknown option") << QStringList{"--bogus", "plugindir"} << "bogus";
    QTest::newRow("options without PLUGIN_DIR") << QStringList{"--root", "box"} << "PLUGIN_DIR";
    QTest::newRow("two PLUGIN_DIRs") << QStringList{"plugindir", "box"} << "PLUGIN_DIR";
    QTest::newRow("non-numeric --quit-after") << QStringList{"--quit-after", "soon", "plugindir"} << "soon";
    QTest::newRow("negative --quit-after") << QStringList{"--quit-after", "-5", "plugindir"} << "-5";
    QTest::newRow("--quit-after without value") << QStringList{"plugindir", "--quit-after"} << "quit-after";
    QTest::newRow("empty --root") << QStringList{"--root", "", "plugindir"} << "root";
    QTest::newRow("--inspect port 0") << QStringList{"--inspect", "0", "plugindir"} << "'0'";
    QTest::newRow("--inspect port too large") << QStringList{"--inspect", "65536", "plugindir"} << "'65536'";
    QTest::newRow("--inspect of words") << QStringList{"--inspect", "on", "plugindir"} << "'on'";
    QTest::newRow("--inspect of a host name")
        << QStringList{"--inspect", "box.local:9222", "plugindir"} << "'box.local:9222'";
    QTest::newRow("--inspect IPv6 without brackets")
        << QStringList{"--inspect", "::1:9222", "plugindir"} << "'::1:9222'";
    QTest::newRow("--media of another word") << QStringList{"--media", "live", "plugindir"} << "'live'";
}

void TestStbHost::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);

    const Run run = runHost(arguments);
    QCOMPARE(run.exitCode, 64);
    QVERIFY2(run.err.contains(usageStart), run.err.constData());
    QVERIFY2(run.err.contains(named.toUtf8()), run.err.constData());
    QVERIFY(run.out.isEmpty());
    // The fake plug-in creates this file with its first record, so its absence shows that no
    // instance was made.
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("calls.txt"))));
}

void TestStbHost::help()
{
    const Run run = runHost({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    // Stricter than in badArguments(): help that was asked for has no error message before the
    // usage text.
    QVERIFY(run.err.startsWith(usageStart));
    QVERIFY(run.err.contains("Exit status:"));
    QVERIFY(run.out.isEmpty());
}

void TestStbHost::pluginRefused_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << "@DIR@/libmissing.so" << QStringList{} << "cannot load";
    QTest::newRow("not a library") << "@DIR@/plugindir/libtext.so" << QStringList{} << "cannot load";
    QTest::newRow("other interface") << FAKE_OTHER_PLUGIN << QStringList{}
                                     << "does not answer the interface com.Korvel.Plugin.StbInterface/2.0";
    QTest::newRow("no inspector switch for --inspect") << FAKE_APP_PLUGIN << QStringList{"--inspect", "9222"}
                                                       << "does not export korvel_set_inspector, needed for --inspect";
    QTest::newRow("no box seam under --root")
        << FAKE_OTHER_PLUGIN << QStringList{"--root", "box"} << "korvel_set_box_root";
}

void TestStbHost::pluginRefused()
{
    QFETCH(QString, plugin);
    QFETCH(QStringList, options);
    QFETCH(QString, reason);
    plugin = inDir(plugin);

    QFile text(dir_->filePath(QStringLiteral("plugindir/libtext.so")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a shared library\n");
    text.close();

    const Run run = runHost(options + QStringList{"--plugin", plugin, "plugindir"});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(plugin.toUtf8()), run.err.constData());
    QVERIFY2(run.err.contains(reason.toUtf8()), run.err.constData());
    // The command line was valid, so the usage text would only hide the real reason.
    QVERIFY(!run.err.contains(usageStart));
}

void TestStbHost::deviceFileRefused_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no such file

    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("{\"model\": ");
    // Well-formed JSON, so only a check of the key names can refuse it.
    QTest::newRow("misspelt key") << QByteArray("{\"modle\": \"MB420\"}");
}

void TestStbHost::deviceFileRefused()
{
    QFETCH(QByteArray, content);

    const QString device = dir_->filePath(QStringLiteral("device.json"));
    if (!content.isEmpty()) {
        // The file closes at the end of this block, which flushes the content before the host
        // starts.
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const Run run = runHost({"--device", device, "--plugin", FAKE_APP_PLUGIN, "plugindir"});
    QCOMPARE(run.exitCode, 65);
    QVERIFY2(run.err.contains(device.toUtf8()), run.err.constData());
    // Refused before the plug-in was even loaded.
    QVERIFY(calls().isEmpty());
}

void TestStbHost::runsPlugin_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("environment"); // NAME=VALUE to set, NAME alone to unset
    QTest::addColumn<QStringList>("expectedCalls");
    QTest::addColumn<QColor>("shotColour"); // blue as shown, green once F1 came

    const QStringList seam{"korvel_set_box_root @DIR@/box", "korvel_set_box_shell"};
    const QStringList hostCalls{"setFullPath plugindir", "appName",    "appDescription", "appLogo",
                                "appLogoSmall",          "supportsSD", "show fullscreen"};
    const QStringList exitOnF1{"F1", "exit returned", "destroyed"};
    const QStringList offscreen{"instance offscreen"};

    QTest::newRow("exit() under --root") << QStringList{"--root", "box"} << "exit" << QStringList{}
                                         << seam + offscreen + hostCalls + exitOnF1 << QColor(Qt::green);
    QTest::newRow("exit() without --root")
        << QStringList{} << "exit" << QStringList{} << offscreen + hostCalls + exitOnF1 << QColor(Qt::green);
    QTest::newRow("exit() emitted twice deletes once")
        << QStringList{} << "exit-twice" << QStringList{}
        << offscreen + hostCalls + QStringList{"F1", "exit returned", "exit returned", "destroyed"}
        << QColor(Qt::green);
    QTest::newRow("slow start: the fixed size holds")
        << QStringList{} << "exit" << QStringList{"FAKESTBAPP_SLOW_START=1"} << offscreen + hostCalls + exitOnF1
        << QColor(Qt::green);
    QTest::newRow("--quit-after without exit()")
        << QStringList{"--quit-after", "100"} << "stay" << QStringList{}
        << offscreen + hostCalls + QStringList{"destroyed"} << QColor(Qt::blue);
    QTest::newRow("device file and journal accepted")
        << QStringList{"--root", "box", "--device", "@DIR@/device.json", "--journal", "@DIR@/journal.txt"} << "exit"
        << QStringList{} << seam + offscreen + hostCalls + exitOnF1 << QColor(Qt::green);
    QTest::newRow("no display: offscreen")
        << QStringList{} << "exit" << QStringList{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}
        << offscreen + hostCalls + exitOnF1 << QColor(Qt::green);
    QTest::newRow("no display: a chosen platform stays")
        << QStringList{} << "exit" << QStringList{"QT_QPA_PLATFORM=minimal", "DISPLAY", "WAYLAND_DISPLAY"}
        << QStringList{"instance minimal"} + hostCalls + exitOnF1 << QColor(Qt::green);
}

void TestStbHost::runsPlugin()
{
    QFETCH(QStringList, options);
    QFETCH(QString, mode);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, expectedCalls);
    QFETCH(QColor, shotColour);

    QFile device(dir_->filePath(QStringLiteral("device.json")));
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.write("{\"model\": \"MB420\", \"hdmiState\": 1}\n");
    device.close();

    QProcessEnvironment env = this->environment(mode);
    for (const QString& change : environment) {
        const int equals = change.indexOf(QLatin1Char('='));
        if (equals < 0)
            env.remove(change);
        else
            env.insert(change.left(equals), change.mid(equals + 1));
    }
    const QString shot = dir_->filePath(QStringLiteral("shot.png"));
    const Run run =
        runHost(inDir(options) + QStringList{"--plugin", FAKE_APP_PLUGIN, "--screenshot", shot, "plugindir"}, env);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(calls(), inDir(expectedCalls));

    // Standard output is the plug-in's alone; what the host read goes to stderr.
    QCOMPARE(run.out, QByteArray("fake plug-in output\n"));
    const QList<QByteArray> errLines = run.err.split('\n');
    for (const char* line : {"stbhost: appName: \"Fake App\"", "stbhost: appDescription: \"Records the host's calls\"",
                             "stbhost: appLogo: 45x40", "stbhost: appLogoSmall: 30x20", "stbhost: supportsSD: true"})
        QVERIFY2(errLines.contains(line), line);

    const QImage image(shot, "PNG");
    QCOMPARE(image.size(), QSize(320, 200));
    QCOMPARE(image.pixelColor(5, 5), shotColour);
    QCOMPARE(image.pixelColor(314, 194), shotColour);
}

void TestStbHost::outputNotWritable_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("expectedCalls");

    // The screenshot fails after the run: the plug-in still goes the normal way.
    QTest::newRow("screenshot")
        << "--screenshot"
        << QStringList{
               "instance offscreen", "setFullPath plugindir", "appName", "appDescription", "appLogo",  "appLogoSmall",
               "supportsSD",         "show fullscreen",       "F1",      "exit returned",  "destroyed"};
    QTest::newRow("journal") << "--journal" << QStringList{};
}

void TestStbHost::outputNotWritable()
{
    QFETCH(QString, option);
    QFETCH(QStringList, expectedCalls);

    // The parent directories are missing, so the file cannot be created.
    const QString target = dir_->filePath(QStringLiteral("no/such/dir/out"));
    const Run run = runHost({option, target, "--plugin", FAKE_APP_PLUGIN, "plugindir"});
    QCOMPARE(run.exitCode, 73);
    QVERIFY2(run.err.contains(target.toUtf8()), run.err.constData());
    QCOMPARE(calls(), expectedCalls);
}

void TestStbHost::shellCommand_data()
{
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fakeSaw");
    QTest::addColumn<QString>("journalLine"); // empty: none

    QTest::newRow("reboot") << true << "reboot"
                            << "shell reboot = 0"
                            << "system(\"reboot\")";
    QTest::newRow("journaled, not run") << true << "touch @DIR@/ran"
                                        << "shell touch @DIR@/ran = 0"
                                        << "system(\"touch @DIR@/ran\")";
    QTest::newRow("quotes and backslash") << true << "echo \"a\\b\""
                                          << "shell echo \"a\\b\" = 0"
                                          << "system(\"echo \\\"a\\\\b\\\"\")";
    QTest::newRow("UTF-8 passes as it is") << true << "echo Gr\u00fc\u00dfe"
                                           << "shell echo Gr\u00fc\u00dfe = 0"
                                           << "system(\"echo Gr\u00fc\u00dfe\")";
    QTest::newRow("without --root no handler") << false << "reboot"
                                               << "shell reboot without handler" << QString();
}

void TestStbHost::shellCommand()
{
    QFETCH(bool, withRoot);
    QFETCH(QString, command);
    QFETCH(QString, fakeSaw);
    QFETCH(QString, journalLine);

    QProcessEnvironment env = environment(QStringLiteral("shell"));
    env.insert(QStringLiteral("FAKESTBAPP_COMMAND"), inDir(command));
    const QString journal = dir_->filePath(QStringLiteral("journal.txt"));
    QStringList arguments{"--journal", journal, "--plugin", FAKE_APP_PLUGIN, "plugindir"};
    if (withRoot)
        arguments = QStringList{"--root", "box"} + arguments;

    const Run run = runHost(arguments, env);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(calls().contains(inDir(fakeSaw)), qPrintable(calls().join(QLatin1Char('\n'))));
    // Other journal entries are ignored, while a second system line would fail the comparison
    // below.
    const QStringList systemLines = fileLines(journal).filter(QRegularExpression(QStringLiteral("^system\\(")));
    QCOMPARE(systemLines, journalLine.isEmpty() ? QStringList{} : QStringList{inDir(journalLine)});
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("ran"))));
}

void TestStbHost::realMediaWithoutPlugins_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("--media real") << QStringList{"--media", "real"} << 64 << "--media real: ";
    QTest::newRow("device file") << QStringList{"--device", "@DIR@/real.json"} << 65
                                 << "real.json: key \"media\": no real playback here: ";
}

void TestStbHost::realMediaWithoutPlugins()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFile device(dir_->filePath(QStringLiteral("real.json")));
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.write("{\"media\": \"real\"}");
    device.close();
    // GStreamer with no plug-ins at all, and a registry of the test's own.
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("noplugins")));
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH_1_0"), dir_->filePath(QStringLiteral("noplugins")));
    env.insert(QStringLiteral("GST_PLUGIN_PATH_1_0"), dir_->filePath(QStringLiteral("noplugins")));
    env.insert(QStringLiteral("GST_REGISTRY_1_0"), dir_->filePath(QStringLiteral("registry.bin")));

    const Run run = runHost(inDir(options) + QStringList{"--plugin", FAKE_APP_PLUGIN, "plugindir"}, env);
    QCOMPARE(run.exitCode, status);
    // Refused with its reason: a plug-in not installed, or no GStreamer in this build.
    QVERIFY2(run.err.contains(reason.toUtf8()), run.err.constData());
    QVERIFY2(run.err.contains("is not installed") || run.err.contains("built without GStreamer"), run.err.constData());
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("calls.txt"))));
}

void TestStbHost::withoutEmulatorControls_data()
{
    QTest::addColumn<bool>("plain"); // a libstbapi without the emulator's controls
    QTest::addColumn<int>("notes"); // lines saying they are missing
    QTest::addColumn<bool>("journal");

    QTest::newRow("the stand-in") << false << 0 << true;
    QTest::newRow("a box maker's libstbapi") << true << 1 << false;
}

// stbhost runs with any libstbapi; what the library cannot do is said once.
void TestStbHost::withoutEmulatorControls()
{
    QFETCH(bool, plain);
    QFETCH(int, notes);
    QFETCH(bool, journal);

    QProcessEnvironment env = environment(QStringLiteral("shell"));
    env.insert(QStringLiteral("FAKESTBAPP_COMMAND"), inDir(QStringLiteral("touch @DIR@/ran")));
    if (plain)
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(PLAIN_STBAPI_DIR));
    QFile device(dir_->filePath(QStringLiteral("device.json")));
    QVERIFY(device.open(QIODevice::WriteOnly) && device.write("{\"hdmiState\": 1}\n") > 0);
    device.close();
    const QString journalFile = dir_->filePath(QStringLiteral("journal.txt"));
    const Run run = runHost({"--root", "box", "--device", device.fileName(), "--journal", journalFile, "--plugin",
                             FAKE_APP_PLUGIN, "plugindir"},
                            env);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(calls().contains(QStringLiteral("destroyed")), qPrintable(calls().join(QLatin1Char('\n'))));
    QCOMPARE(run.err.count("stbhost: the libstbapi in use has no emulator controls (no kvlemu::setBoxRoot): a box "
                           "without the emulator's knobs, so --device, --journal and the device commands do nothing"),
             notes);
    QCOMPARE(QFile::exists(journalFile), journal);
    // Under --root the shell is never the machine's, journal or not.
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("ran"))));
}

// The test process needs no display of its own; QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestStbHost)
#include "tst_stbhost.moc"
