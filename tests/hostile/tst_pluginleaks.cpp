// LeakSanitizer over the plug-in's own allocations: one start of the real module, one
// page that uses every object, one teardown; then nothing the plug-in allocated may be
// left unreachable. Built in the sanitizer build only; the engine's own blocks are
// suppressed by tests/sanitizers/lsan.supp, nothing of ours.

#include "hostedplugin.h"
#include "journallines.h"
#include "stbapi_control.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sanitizer/lsan_interface.h>

namespace {

// A portal's page: players of both media objects with their lists and records, the
// display's plane, order, boot parameters, texts, log and listings, recordings, and
// native events reaching the page's handler.
const QByteArray kPage = R"(<script>
var got = [];
StbMedia.SetEventCallback(function (v, t) { got.push(v + ':' + t); });
stb_media.onEvent = 'window.legacyEvents = (window.legacyEvents || 0) + 1;';
function use() {
    var a = StbMedia.CreatePlayer(), b = stb_media.CreatePlayer(), kept = StbMedia.CreatePlayer();
    StbMedia.PlayStream(a, 'udp://239.1.1.1:1234');
    stb_media.PlayFile(b, '/usb0/film.mkv', 0, 100, 25, 'sub.srt');
    StbMedia.PlayFile(kept, '/usb0/film.mkv', 0, 100, 25, 'x');
    var lists = [StbMedia.GetVideoTrackList(a), StbMedia.GetAudioTrackList(a), StbMedia.GetSubtitleTrackList(a),
                 StbMedia.GetTeletextTrackList(a), StbMedia.GetPlayerViewPort(a), StbMedia.GetLastMulticastEvent(a),
                 StbMedia.GetEventDescription(), stb_media.GetAudioTrackList(b), stb_media.GetSubtitleTrackList(b),
                 stb_media.GetPlayerViewPort(b), stb_media.GetLastMulticastEvent(b), stb_media.getEventDescription()];
    StbMedia.SetVolume(a, 30); StbMedia.SetMute(a, 1); StbMedia.SetZoom(a, 1.5);
    StbMedia.SetPlayerViewPort(a, 10, 10, 640, 360);
    StbMedia.ClosePlayer(a); stb_media.ClosePlayer(b);
    StbDisplay.SetGraphicsViewport(0, 0, 1280, 720); StbDisplay.SetAlphaLevel(200);
    StbDisplay.SetChromaKey(0x123456); StbDisplay.SetOrder(['1', '0']);
    lists.push(StbDisplay.GetGraphicsViewport(), StbDisplay.GetOrder(), StbDisplay.GetBootParamValue('hdmi_config'),
               StbDisplay.DeviceModel, StbDisplay.FirmwareVersion, StbDisplay.SerialNumber, StbDisplay.IpAddress,
               StbDisplay.ListDirs(''), StbDisplay.ListFiles('usb0'), StbDisplay.ExecBlocking('none', 'a b'),
               stb_display.getGraphicsViewport(), stb_display.ListDirs('/usb0'), stb_display.ListFiles(''),
               stb_display.FirmwareVersion, stb_display.model);
    StbDisplay.SetBootParamValue('hdmi_config', 'auto'); StbDisplay.SetBootParamValue('dfbres', '1280x720');
    StbDisplay.Log('a line'); stb_display.log('another'); StbDisplay.SetKeyEventPeriod(200);
    StbDisplay.EnableHtml5LocalStorage(true); StbDisplay.Reboot();
    var r = StbPVR.AddRecord('udp://239.1.1.1:1234', 'news.ts', '2030-01-01T10:00:00', 60);
    lists.push(StbPVR.GetRecordsList(), StbPVR.GetRecordStatus(r), StbPVR.GetRecordFilename(r));
    StbPVR.SetRecordDuration(r, 120); StbPVR.SetRecordStartTime(r, '2030-01-02T10:00:00');
    StbPVR.SetRecordFilename(r, 'n.ts'); StbPVR.DeleteRecord(r);
    StbPVR.AddRecord('udp://239.1.1.2:1234', 'left.ts', '2031-01-01T10:00:00', 60);
    return JSON.stringify(lists).length;
}
</script>)";

} // namespace

class PluginLeaksTest : public QObject
{
    Q_OBJECT

private slots:
    void startPageTeardownLeavesNothing();
};

void PluginLeaksTest::startPageTeardownLeavesNothing()
{
    {
        HostedPlugin plugin(BROWSER_PLUGIN, kPage);
        QVERIFY(QDir().mkpath(plugin.hostPath("/mnt/stb/usb0/sub")));
        QFile film(plugin.hostPath("/mnt/stb/usb0/film.mkv"));
        QVERIFY(film.open(QIODevice::WriteOnly));
        film.close();
        QVERIFY(plugin.start());
        QVERIFY(plugin.js("return use();").toInt() > 100);
        for (int i = 0; i < 10; ++i)
            kvlemu::fireEvent(-128, 144, i);
        kvlemu::waitIdle();
        QTRY_COMPARE(plugin.js("return got.filter(function (e) { return /:144$/.test(e); }).length;").toInt(), 10);
        QVERIFY(plugin.endThroughF1());
        QCOMPARE(HostedPlugin::journal().mid(HostedPlugin::journal().size() - JournalLines::teardown.size()),
                 JournalLines::teardown);
    }
    // The plug-in is gone; what it allocated must be too.
    QCOMPARE(__lsan_do_recoverable_leak_check(), 0);
}

QTEST_MAIN(PluginLeaksTest)
#include "tst_pluginleaks.moc"
