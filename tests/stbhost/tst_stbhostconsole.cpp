// Commands typed into a running stbhost: each reaches the emulated box, whose events
// the fake plug-in receives on the library's thread, and is answered on standard error.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

// Starts stbhost as a child process for a row, types the row's commands into its standard input
// and compares two records with the row: the calls the fake plug-in wrote to calls.txt and the
// lines on standard error. init() makes the directory that serves as working directory and holds
// calls.txt. commands() types only after the plug-in has written its "listening" line, and adds
// "records 0" itself, so the rows of commands_data() leave it out. calls() is used both to poll
// for that line and to read the final result.
class TestStbHostConsole : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void commands_data();
    void commands();

private:
    QStringList calls() const;

    QScopedPointer<QTemporaryDir> dir_;
};

void TestStbHostConsole::init()
{
    // Qt Test runs init() for each data row. The reset deletes the previous row's directory with
    // its calls.txt, so an old "listening" line cannot end the wait in commands() too early.
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    // commands() passes "plugindir" as a relative path, which the host resolves against its
    // working directory, dir_.
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("plugindir")));
}

QStringList TestStbHostConsole::calls() const
{
    QFile file(dir_->filePath(QStringLiteral("calls.txt")));
    // A file that is not there yet gives an empty list, not a failure, because commands() polls
    // from before the plug-in has written anything.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestStbHostConsole::commands_data()
{
    QTest::addColumn<QByteArray>("input"); // "records 0" follows: it ends the fake plug-in
    QTest::addColumn<bool>("lastLineEnd"); // whether that last line has its line end
    QTest::addColumn<QStringList>("received"); // what the fake plug-in's handlers saw, in order
    QTest::addColumn<QStringList>("answers"); // patterns of lines on standard error

    // The plug-in's answer to the closing "records 0" while the box's texts are untouched. Rows
    // that must change nothing compare with it, so a model or serial altered by mistake shows
    // here.
    const QString defaults = QStringLiteral("records event 0, model MB420, firmware 2.4.1, serial SN00001234");
    QTest::newRow("hdmi unplugged and plugged in")
        << QByteArray("hdmi 0\nhdmi 1\n") << true << QStringList{"hdmi event 0", "hdmi event 1", defaults}
        << QStringList{"^stbhost: HDMI unplugged: event 144 of id -128 fired with value 0$",
                       "^stbhost: HDMI plugged in: event 144 of id -128 fired with value 1$"};
    QTest::newRow("boot-parameter sync")
        << QByteArray("sync\n") << true << QStringList{"sync event -128", defaults}
        << QStringList{"^stbhost: boot parameters synchronised: event 137 of id -128 fired with value -128$"};
    // The second line has stray spaces and still parses as id 1, event 6, value 7. No handler
    // hears event 6, so only event 5 is in the received list, yet both are answered.
    QTest::newRow("raw events, heard and unheard")
        << QByteArray("event 1 5 42\n  event   1 6 7  \n") << true << QStringList{"player event 5, value 42", defaults}
        << QStringList{"^stbhost: event 5 of id 1 fired with value 42$",
                       "^stbhost: event 6 of id 1 fired with value 7 \\(nothing is registered for it\\)$"};
    // The text after the command keeps its inner double space. A bare "firmware" makes the query
    // fail, which the plug-in reports as null.
    QTest::newRow("device texts, one failing")
        << QByteArray("model MB 42  x\nfirmware\nserial SN42\n") << true
        << QStringList{"records event 0, model MB 42  x, firmware null, serial SN42"}
        << QStringList{"^stbhost: model is now \"MB 42  x\"$", "^stbhost: firmware query fails from now on$"};
    // The seconds played depend on when the command arrives, so they are matched as digits only.
    QTest::newRow("players") << QByteArray("players\n") << true << QStringList{defaults}
                             << QStringList{
                                    "^stbhost: player 1: playing \"udp://239.1.1.1:1234\", \\d+ s of 0 s, speed 1, "
                                    "volume 50, mute 0, audio pid -1, subtitle pid -1, multicast join 239.1.1.1:1234$"};
    QTest::newRow("help") << QByteArray("help\n") << true << QStringList{defaults}
                          << QStringList{"^stbhost: commands, one per line:$", "^stbhost:   hdmi 0\\|1 ",
                                         "^stbhost:   players "};
    QTest::newRow("mistakes are answered and change nothing")
        << QByteArray("bogus\nhdmi 2\nevent 1 x 3\nrecords\n\n") << true << QStringList{defaults}
        << QStringList{"^stbhost: unknown command \"bogus\"; help lists the commands$", "^stbhost: usage: hdmi 0\\|1$",
                       "^stbhost: usage: event ID EVENT VALUE", "^stbhost: usage: records VALUE$"};
    // The first four lines are accepted without an answer. The count at the end of commands()
    // would catch a second "unknown key".
    QTest::newRow("keys of the remote, by name, by Qt's name, with modifiers")
        << QByteArray("key Return\nkey back ok\nkey Ctrl+L\nkey a\nkey Bogus\n") << true << QStringList{defaults}
        << QStringList{"^stbhost: unknown key \"Bogus\"; help keys lists the names$"};
    // "quit now" is refused and must not end the run, or the plug-in would never see "records 0".
    QTest::newRow("keys that are none")
        << QByteArray("key\nkey NoSuchKey\nquit now\n") << true << QStringList{defaults}
        << QStringList{"^stbhost: usage: key NAME\\|CODE \\.\\.\\. \\(help keys lists the names\\)$",
                       "^stbhost: unknown key \"NoSuchKey\"; help keys lists the names$",
                       "^stbhost: usage: quit \\[STATUS\\] \\(0 to 255\\), not \"now\"$"};
    // Here "records 0" has no line end, so it is complete only once the input is closed. The
    // callback's answer shows that it was still run.
    QTest::newRow("the last line before the end of input counts")
        << QByteArray("sync\n") << false << QStringList{"sync event -128", defaults}
        << QStringList{"^stbhost: recordings callback called with value 0$"};
}

void TestStbHostConsole::commands()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, lastLineEnd);
    QFETCH(QStringList, received);
    QFETCH(QStringList, answers);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FAKESTBAPP_CALLS"), dir_->filePath(QStringLiteral("calls.txt")));
    env.insert(QStringLiteral("FAKESTBAPP_MODE"), QStringLiteral("listen"));
    QProcess host;
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(dir_->path());
    // --quit-after only in case the fake plug-in never hears its last event.
    host.start(QStringLiteral(STBHOST), {"--plugin", FAKE_APP_PLUGIN, "--quit-after", "120000", "plugindir"});
    QVERIFY(host.waitForStarted());
    // An event typed before the plug-in has registered its handlers would go unheard, so nothing
    // is written until this line is there.
    QTRY_VERIFY_WITH_TIMEOUT(calls().contains(QStringLiteral("listening, player 1")), 60000);

    host.write(input + "records 0" + (lastLineEnd ? "\n" : ""));
    host.closeWriteChannel(); // the end of input is ignored; the plug-in runs on
    QVERIFY(host.waitForFinished(120000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);

    const QStringList lines = calls();
    // Lines up to the "listening" one belong to the start and are left out. The wait above has
    // proved that the line exists, so indexOf() does not return -1 here.
    const int from = lines.indexOf(QStringLiteral("listening, player 1")) + 1;
    // "destroyed" must come last: the plug-in was torn down and heard nothing more after "records
    // 0".
    QCOMPARE(lines.mid(from), received + QStringList{"destroyed"});

    const QStringList err = QString::fromUtf8(host.readAllStandardError()).split(QLatin1Char('\n'));
    // A pattern may match anywhere in the output, so the order of the answers is not checked. As
    // the output is split into lines first, ^ and $ stand for the ends of one line.
    for (const QString& answer : answers)
        QVERIFY2(!err.filter(QRegularExpression(answer)).isEmpty(), qPrintable(answer + "\n" + err.join('\n')));
    // Only what the row expects is refused.
    QCOMPARE(err.filter(QRegularExpression(QStringLiteral("unknown key|usage: key"))).size(),
             answers.filter(QRegularExpression(QStringLiteral("unknown key|usage: key"))).size());
    // Standard output stays the plug-in's.
    QCOMPARE(host.readAllStandardOutput(), QByteArray("fake plug-in output\n"));
}

// A QCoreApplication is enough here, as the widgets live in the child process.
QTEST_GUILESS_MAIN(TestStbHostConsole)
#include "tst_stbhostconsole.moc"
