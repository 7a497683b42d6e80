// The order of trace lines and native calls, from pages of the real plug-in on the
// emulated box with tracing switched on through the debug-level file: each slot traces
// before its first native call, and the calls a slot makes through other slots (the
// sound CreatePlayer applies, what ClosePlayer saves) trace in between, in order.

#include "hostedplugin.h"
#include "journallines.h"
#include "traceline.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Runs scripts on a page of a hosted plug-in and compares one merged list of trace lines and
// native calls with the expected order. A message handler stores each trace line together with the
// size of the call journal at that moment, and sequence() uses these sizes to put the lines
// between the calls of one script. The handler reaches the list through a global pointer, so
// initTestCase() sets pointer and handler before the plug-in starts and cleanupTestCase() takes
// them away again. The rows share one running plug-in, so players made by one row can outlast it.
struct Trace
{
    int journalSize; // native calls made before the line was written
    QString text;
};

QList<Trace>* g_traces = nullptr;
QtMessageHandler g_previous = nullptr;

// Trace lines are taken in and not shown; every other message goes on as before.
void takeTraces(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const std::optional<QString> text = TraceLine::text(message);
    // Being of debug type is required as well as having the form of a trace line: a warning that
    // looks like a trace still goes to the previous handler.
    if (type == QtDebugMsg && g_traces && text) {
        // The journal size is the index the next native call will get: a line written after 5
        // calls is stored with 5 and so belongs before the call at index 5.
        g_traces->append({int(HostedPlugin::journal().size()), *text});
        return;
    }
    g_previous(type, context, message);
}

} // namespace

class TraceOrderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void tracesBeforeNativeCalls_data();
    void tracesBeforeNativeCalls();

private:
    // Runs the script and gives trace lines ("trace TEXT") and native functions in the
    // order they happened.
    QStringList sequence(const QString& script);

    QScopedPointer<HostedPlugin> plugin_;
    QList<Trace> traces_;
};

void TraceOrderTest::initTestCase()
{
    plugin_.reset(new HostedPlugin(BROWSER_PLUGIN));
    QVERIFY(QDir().mkpath(plugin_->hostPath("/etc")));
    QFile level(plugin_->hostPath("/etc/stbjsapi_debug"));
    QVERIFY(level.open(QIODevice::WriteOnly));
    QCOMPARE(level.write("1\n"), qint64(2));
    // Closing writes the buffered bytes out, so the level is in the file by the time the plug-in
    // starts.
    level.close();
    g_traces = &traces_;
    g_previous = qInstallMessageHandler(takeTraces);
    QVERIFY(plugin_->start());
    // Asks again for up to ten seconds until the script leaves a trace line or a native call,
    // which shows that the page can reach StbMedia. Each try clears the stored lines, so those
    // from the start-up do not pile up.
    QTRY_VERIFY_WITH_TIMEOUT(!sequence("StbMedia.GetPlayersCount();").isEmpty(), 10000);
}

void TraceOrderTest::cleanupTestCase()
{
    // The old handler goes back first, so that messages written while the plug-in is torn down are
    // no longer stored.
    qInstallMessageHandler(g_previous);
    g_traces = nullptr;
    plugin_.reset();
}

QStringList TraceOrderTest::sequence(const QString& script)
{
    traces_.clear();
    // The journal is not emptied; its length marks where this script begins, and calls of earlier
    // scripts stay out of the result.
    const int start = HostedPlugin::journal().size();
    plugin_->js(script);
    const QStringList calls = HostedPlugin::journal();
    QStringList merged;
    int next = 0;
    // The index runs one past the last call, so that lines written after that call are still
    // taken. With start 40 and two calls, lines stored with 40, 41 and 42 come out as line, call
    // 40, line, call 41, line.
    for (int i = start; i <= calls.size(); ++i) {
        while (next < traces_.size() && traces_.at(next).journalSize <= i)
            merged << "trace " + traces_.at(next++).text;
        if (i < calls.size())
            merged << JournalLines::function(calls.at(i));
    }
    return merged;
}

void TraceOrderTest::tracesBeforeNativeCalls_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // Native calls are listed by function name without arguments, so the twelve registrations look
    // alike and just their number and place are checked.
    QStringList create{"trace StbMedia.CreatePlayer()", "KVL_CreatePlayer"};
    for (int i = 0; i < 12; ++i)
        create << "KVL_RegisterEventHandler";
    // The player's id is not known until the row runs; %1 holds its place, and the test fills it
    // in before comparing.
    create << "trace StbMedia.SetVolume(%1, 0)"
           << "KVL_SetVolume"
           << "trace StbMedia.SetMute(%1, 0)"
           << "KVL_SetMute";
    // The setup is empty because the script under test makes the player itself. Rows that make it
    // in the setup keep these calls out of their comparison.
    QTest::newRow("CreatePlayer, then the sound it applies") << ""
                                                             << "window.id = StbMedia.CreatePlayer();" << create;
    // Volume and mute state must be read while the player still exists, so the native close comes
    // last.
    QTest::newRow("ClosePlayer saves the sound first") << "window.id = StbMedia.CreatePlayer();"
                                                       << "StbMedia.ClosePlayer(id);"
                                                       << QStringList{"trace StbMedia.ClosePlayer(%1)",
                                                                      "trace StbMedia.GetVolume(%1)",
                                                                      "KVL_GetVolume",
                                                                      "trace StbMedia.IsMute(%1)",
                                                                      "KVL_IsMute",
                                                                      "KVL_ClosePlayer"};
    QTest::newRow("StbMedia transport")
        << "window.id = StbMedia.CreatePlayer();"
        << "StbMedia.PlayStream(id, 'udp://239.0.0.1:1234'); StbMedia.Pause(id); StbMedia.SetSpeed(id, 2);"
        << QStringList{"trace StbMedia.PlayStream(%1, udp://239.0.0.1:1234)",
                       "KVL_PlayStream",
                       "trace StbMedia.Pause(%1)",
                       "KVL_Pause",
                       "trace StbMedia.SetSpeed(%1, 2)",
                       "KVL_SetSpeed"};
    QTest::newRow("StbMedia track list and view port")
        << "window.id = StbMedia.CreatePlayer();"
        << "StbMedia.GetAudioTrackList(id); StbMedia.SetPlayerViewPort(id, 0, 0, 720, 576);"
        << QStringList{"trace StbMedia.GetAudioTrackList(%1)", "KVL_GetAudioTrackList",
                       "trace StbMedia.SetPlayerViewPort(%1, 0, 0, 720, 576)", "KVL_SetPlayerViewPort"};
    QTest::newRow("stb_media playback") << "window.id = stb_media.CreatePlayer();"
                                        << "stb_media.PlayStream(id, 'udp://239.0.0.1:1234'); stb_media.Stop(id);"
                                        << QStringList{"trace stb_media.PlayStream(%1, udp://239.0.0.1:1234)",
                                                       "KVL_PlayStream", "trace stb_media.Stop(%1)", "KVL_Stop"};
    // No entry of this row holds %1; the id is set to 0 so that reading window.id later does not
    // give one left by another row.
    QTest::newRow("StbPVR") << "window.id = 0;"
                            << "StbPVR.GetRecordsList(); StbPVR.SetRecordDuration(1, 5); StbPVR.DeleteRecord(1);"
                            << QStringList{"trace StbPVR.GetRecordsList()",        "KVL_GetRecordsList",
                                           "trace StbPVR.SetRecordDuration(1, 5)", "KVL_SetRecordDuration",
                                           "trace StbPVR.DeleteRecord(1)",         "KVL_DeleteRecord"};
    QTest::newRow("StbDisplay") << "window.id = 0;"
                                << "StbDisplay.SetAlphaLevel(128); StbDisplay.GetAlphaLevel();"
                                << QStringList{"trace StbDisplay.SetAlphaLevel(128)", "KVL_SetGraphicsAlphaLevel",
                                               "trace StbDisplay.GetAlphaLevel()", "KVL_GetGraphicsAlphaLevel"};
    QTest::newRow("stb_display") << "window.id = 0;"
                                 << "stb_display.setAlphaLevel(64); stb_display.getAlphaLevel();"
                                 << QStringList{"trace stb_display.setAlphaLevel(64)", "KVL_SetGraphicsAlphaLevel",
                                                "trace stb_display.getAlphaLevel()", "KVL_GetGraphicsAlphaLevel"};
}

void TraceOrderTest::tracesBeforeNativeCalls()
{
    QFETCH(QString, setup);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);

    // The result is dropped on purpose: this run just brings the page into the state the script
    // needs, and the next one starts counting after it.
    sequence(setup);
    const QStringList actual = sequence(script);
    // Read after the script, as the CreatePlayer row sets window.id there. Whatever this read adds
    // to the traces comes too late to change the merged list.
    const QString id = plugin_->js("return String(window.id);").toString();
    // replace() leaves entries without %1 as they are, where arg() would warn about a missing
    // placeholder.
    for (QString& entry : expected)
        entry.replace(QLatin1String("%1"), id);
    QCOMPARE(actual, expected);
}

QTEST_MAIN(TraceOrderTest)
#include "tst_traceorder.moc"
