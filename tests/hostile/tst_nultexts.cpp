// Paths and addresses holding a NUL, from a page of the real plug-in on the emulated
// box: the library would read such a text only up to the NUL, so what it played,
// recorded or fetched would not be what the page passed and the checks saw. Each is
// refused before the library is called; the same call without the NUL reaches it.

#include "hostedplugin.h"
#include "journallines.h"

#include <QTest>

namespace {

// The native calls since the given journal length.
QStringList callsSince(int start)
{
    return HostedPlugin::journal().mid(start);
}

} // namespace

class NulTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void refusedBeforeTheLibrary_data();
    void refusedBeforeTheLibrary();

private:
    QScopedPointer<HostedPlugin> plugin_;
};

void NulTextsTest::initTestCase()
{
    plugin_.reset(new HostedPlugin(BROWSER_PLUGIN));
    QVERIFY(plugin_->start());
    QCOMPARE(plugin_->jsJson("return [StbMedia.CreatePlayer(), stb_media.CreatePlayer()];"), QStringLiteral("[1,2]"));
}

void NulTextsTest::cleanupTestCase()
{
    plugin_.reset();
}

void NulTextsTest::refusedBeforeTheLibrary_data()
{
    QTest::addColumn<QString>("call"); // "@" stands for the NUL, or for nothing
    QTest::addColumn<QString>("function"); // the library function it would reach

    // The storage rule sees "/mnt/stb" in the text; the library would open /etc/shadow.
    QTest::newRow("StbMedia file outside the storage") << "StbMedia.PlayFile(1, '/etc/shadow@/mnt/stb', 0, 0, 25, '')"
                                                       << "KVL_PlayFile";
    QTest::newRow("StbMedia subtitle file") << "StbMedia.PlayFile(1, '/usb0/a.ts', 0, 0, 25, '/etc/shadow@.srt')"
                                            << "KVL_PlayFile";
    QTest::newRow("StbMedia stream") << "StbMedia.PlayStream(1, 'udp://239.0.0.1:1234@x')"
                                     << "KVL_PlayStream";
    QTest::newRow("StbMedia HTTP") << "StbMedia.PlayHttp(1, 'http://127.0.0.1/a@b', '')"
                                   << "KVL_PlayHttp";
    QTest::newRow("StbMedia RTSP") << "StbMedia.PlayRtsp(1, 'rtsp://127.0.0.1/a@b', 0, 0)"
                                   << "KVL_PlayRtsp";
    QTest::newRow("StbMedia magnet") << "StbMedia.PlayMagnet(1, 'magnet:?xt=urn:btih:a@b', 'n', 0, 0, 0, 25)"
                                     << "KVL_PlayMagnet";
    QTest::newRow("StbMedia HTTP options") << "StbMedia.PlayHttp(1, 'http://127.0.0.1/a', 'x@y')"
                                           << "KVL_PlayHttp";
    QTest::newRow("StbMedia magnet name") << "StbMedia.PlayMagnet(1, 'magnet:?xt=urn:btih:a', 'n@m', 0, 0, 0, 25)"
                                          << "KVL_PlayMagnet";
    QTest::newRow("stb_media file outside the storage") << "stb_media.PlayFile(2, '/etc/shadow@/mnt/stb', 0, 0, 25, '')"
                                                        << "KVL_PlayFile";
    QTest::newRow("stb_media subtitle file") << "stb_media.PlayFile(2, '/usb0/a.ts', 0, 0, 25, '/etc/shadow@.srt')"
                                             << "KVL_PlayFile";
    QTest::newRow("stb_media stream") << "stb_media.PlayStream(2, 'udp://239.0.0.1:1234@x')"
                                      << "KVL_PlayStream";
    QTest::newRow("stb_media HTTP") << "stb_media.PlayHttp(2, 'http://127.0.0.1/a@b', '')"
                                    << "KVL_PlayHttp";
    QTest::newRow("stb_media RTSP") << "stb_media.PlayRtsp(2, 'rtsp://127.0.0.1/a@b', 0)"
                                    << "KVL_PlayRtsp";
    QTest::newRow("stb_media magnet") << "stb_media.PlayMagnet(2, 'magnet:?xt=urn:btih:a@b', 'n', 0, 0, 0, 25)"
                                      << "KVL_PlayMagnet";
    QTest::newRow("stb_media HTTP options") << "stb_media.PlayHttp(2, 'http://127.0.0.1/a', 'x@y')"
                                            << "KVL_PlayHttp";
    QTest::newRow("stb_media magnet name") << "stb_media.PlayMagnet(2, 'magnet:?xt=urn:btih:a', 'n@m', 0, 0, 0, 25)"
                                           << "KVL_PlayMagnet";
    QTest::newRow("StbPVR recording address") << "StbPVR.AddRecord('udp://239.0.0.1:1234@x', 'a.ts', new Date(0), 60)"
                                              << "KVL_AddRecord";
    QTest::newRow("StbPVR recording file")
        << "StbPVR.AddRecord('udp://239.0.0.1:1234', '/etc/passwd@a.ts', new Date(0), 60)"
        << "KVL_AddRecord";
    QTest::newRow("StbPVR file of a recording")
        << "StbPVR.SetRecordFilename(StbPVR.AddRecord('udp://239.0.0.1:1', 'b.ts', new Date(0), 1),"
           " '/etc/passwd@b.ts')"
        << "KVL_SetRecordFilename";
    QTest::newRow("StbPVR address of a recording")
        << "StbPVR.SetRecordUrl(StbPVR.AddRecord('udp://239.0.0.1:1', 'c.ts', new Date(0), 1),"
           " 'udp://239.0.0.1:1234@x')"
        << "KVL_SetRecordUrl";
    QTest::newRow("StbDisplay firmware address") << "StbDisplay.UpgradeFirmware('http://127.0.0.1/fw@.img')"
                                                 << "KVL_UpgradeFirmware";
    QTest::newRow("stb_display firmware address") << "stb_display.UpgradeFirmware('http://127.0.0.1/fw@.img')"
                                                  << "KVL_UpgradeFirmware";
    // The library would keep "auto" and the number 2, as if the page had asked for them.
    QTest::newRow("StbDisplay boot parameter value") << "StbDisplay.SetBootParamValue('hdmi_config', 'auto@;reset')"
                                                     << "KVL_SetBootParamValue";
    QTest::newRow("StbDisplay output order item") << "StbDisplay.SetOrder(['1', '2@7'])"
                                                  << "KVL_SetOrder";
}

void NulTextsTest::refusedBeforeTheLibrary()
{
    QFETCH(QString, call);
    QFETCH(QString, function);

    int start = HostedPlugin::journal().size();
    QString withNul = call;
    withNul.replace(QLatin1Char('@'), QLatin1String("\\u0000"));
    QCOMPARE(plugin_->jsJson("return " + withNul + ";"), QStringLiteral("-128"));
    const QStringList refused = callsSince(start);
    QVERIFY2(!JournalLines::calls(refused, function), qPrintable(refused.join('\n')));

    start = HostedPlugin::journal().size();
    QString clean = call;
    clean.remove(QLatin1Char('@'));
    const QString result = plugin_->jsJson("return " + clean + ";");
    QVERIFY2(!result.startsWith(QLatin1String("thrown")), qPrintable(result));
    const QStringList passed = callsSince(start);
    QVERIFY2(JournalLines::calls(passed, function), qPrintable(passed.join('\n')));
}

QTEST_MAIN(NulTextsTest)
#include "tst_nultexts.moc"
