// The sound a player leaves behind: saved by ClosePlayer and the destructor, given to
// the next player by CreatePlayer, also across a restart.

#include "mediapage.h"

#include "browser/korvelstbbrowser.h"
#include "jsapi/stbmedia.h"
#include "platform/stbapi/stbapi_control.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

namespace {

const QString kSettingsFile = QStringLiteral("/home/user/config/config_files/qtstbapi.conf");

// The lines of the journal that name one of the given functions.
QStringList callsOf(const QStringList& names)
{
    QStringList lines;
    for (const QString& line : journal()) {
        for (const QString& name : names) {
            if (line.startsWith(name + QLatin1Char('(')))
                lines << line;
        }
    }
    return lines;
}

QStringList soundCalls()
{
    return callsOf({"KVL_SetVolume", "KVL_SetMute"});
}

} // namespace

class SoundTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(page_.open()); }
    void cleanup() { page_.close(); }

    void firstStartWithoutSettingsFile();
    void carriedToTheNextPlayer_data();
    void carriedToTheNextPlayer();
    void lastClosedPlayerWins();
    void destructorSavesOpenPlayers();
    void closingAnUnknownId();
    void failedCreateStillAppliesSound();
    void storedValuesReadBack_data();
    void storedValuesReadBack();
    void otherKeysStay();

private:
    void writeSettings(const QByteArray& content);
    QVariant stored(const QString& key) const;

    MediaPage page_;
};

void SoundTest::writeSettings(const QByteArray& content)
{
    const QString file = page_.hostPath(kSettingsFile);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(content), qint64(content.size()));
}

QVariant SoundTest::stored(const QString& key) const
{
    return QSettings(page_.hostPath(kSettingsFile), QSettings::IniFormat).value(key);
}

void SoundTest::firstStartWithoutSettingsFile()
{
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("1"));
    QCOMPARE(soundCalls(), (QStringList{"KVL_SetVolume(1, 0) = 0", "KVL_SetMute(1, 0) = 0"}));
    QVERIFY(!QFileInfo::exists(page_.hostPath(kSettingsFile)));
}

void SoundTest::carriedToTheNextPlayer_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("mute");
    QTest::addColumn<bool>("restart");

    QTest::newRow("volume 35, mute off") << 35 << 0 << false;
    QTest::newRow("volume 80, muted") << 80 << 1 << false;
    QTest::newRow("volume 35, mute off, restart") << 35 << 0 << true;
    QTest::newRow("volume 5, muted, restart") << 5 << 1 << true;
}

void SoundTest::carriedToTheNextPlayer()
{
    QFETCH(int, volume);
    QFETCH(int, mute);
    QFETCH(bool, restart);

    QCOMPARE(page_.run(QStringLiteral("var id = StbMedia.CreatePlayer();"
                                      " StbMedia.SetVolume(id, %1); StbMedia.SetMute(id, %2);"
                                      " return StbMedia.ClosePlayer(id);").arg(volume).arg(mute)),
             QStringLiteral("0"));
    // Under the box root, as the box names it.
    QCOMPARE(stored("volume/volumeValue").toString(), QString::number(volume));
    QCOMPARE(stored("volume/mute").toString(), QString::number(mute));

    if (restart)
        page_.restart();
    kvlemu::clearJournal();
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("2"));
    QCOMPARE(soundCalls(), (QStringList{QStringLiteral("KVL_SetVolume(2, %1) = 0").arg(volume),
                                        QStringLiteral("KVL_SetMute(2, %1) = 0").arg(mute)}));
    const kvlemu::DeviceState box = kvlemu::state();
    QCOMPARE(box.players.back().volume, volume);
    QCOMPARE(box.players.back().mute, mute);
}

void SoundTest::lastClosedPlayerWins()
{
    QCOMPARE(page_.run("var a = StbMedia.CreatePlayer(), b = StbMedia.CreatePlayer();"
                       " StbMedia.SetVolume(a, 10); StbMedia.SetVolume(b, 70); StbMedia.SetMute(b, 1);"
                       " return [StbMedia.ClosePlayer(b), StbMedia.ClosePlayer(a)];"),
             QStringLiteral("[0,0]"));
    QCOMPARE(stored("volume/volumeValue").toInt(), 10);
    QCOMPARE(stored("volume/mute").toInt(), 0);
}

void SoundTest::destructorSavesOpenPlayers()
{
    QCOMPARE(page_.run("var id = StbMedia.CreatePlayer(); StbMedia.SetVolume(id, 20);"
                       " return StbMedia.SetMute(id, 1);"),
             QStringLiteral("0"));
    kvlemu::clearJournal();
    KorvelStbBrowser::debug_level = 1;
    expectTraces({"StbMedia.GetVolume(1)", "StbMedia.IsMute(1)"});
    page_.restart();
    KorvelStbBrowser::debug_level = -1;
    QCOMPARE(journal(), (QStringList{"KVL_GetVolume(1) = 20", "KVL_IsMute(1) = 1",
                                     "KVL_ClosePlayer(1) = 0"}));
    QCOMPARE(stored("volume/volumeValue").toInt(), 20);
    QCOMPARE(stored("volume/mute").toInt(), 1);
    QVERIFY(kvlemu::state().players.empty());
}

void SoundTest::closingAnUnknownId()
{
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("1"));
    kvlemu::clearJournal();
    QCOMPARE(page_.eval("[StbMedia.ClosePlayer(99), StbMedia.ClosePlayer(99)]"),
             QStringLiteral("[-127,-127]"));
    QCOMPARE(callsOf({"KVL_ClosePlayer"}),
             (QStringList{"KVL_ClosePlayer(99) = -127", "KVL_ClosePlayer(99) = -127"}));
    // The library's failure is what gets stored, and reads back as muted.
    QCOMPARE(stored("volume/volumeValue").toInt(), -127);
    QCOMPARE(stored("volume/mute").toInt(), -127);
    QCOMPARE(int(kvlemu::state().players.size()), 1);

    kvlemu::clearJournal();
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("2"));
    QCOMPARE(soundCalls(), (QStringList{"KVL_SetVolume(2, -127) = -1", "KVL_SetMute(2, 1) = 0"}));

    // Player 1 was never closed, so the destructor still closes it (in no set order).
    kvlemu::clearJournal();
    page_.restart();
    QStringList closed = callsOf({"KVL_ClosePlayer"});
    closed.sort();
    QCOMPARE(closed, (QStringList{"KVL_ClosePlayer(1) = 0", "KVL_ClosePlayer(2) = 0"}));
}

void SoundTest::failedCreateStillAppliesSound()
{
    QVERIFY(kvlemu::forceResult("KVL_CreatePlayer", -3));
    KorvelStbBrowser::debug_level = 1;
    expectTraces({"StbMedia.CreatePlayer()", "StbMedia.SetVolume(-3, 0)", "StbMedia.SetMute(-3, 0)"});
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("-3"));
    KorvelStbBrowser::debug_level = -1;
    QCOMPARE(journal(), (QStringList{"KVL_CreatePlayer() = -3", "KVL_SetVolume(-3, 0) = -127",
                                     "KVL_SetMute(-3, 0) = -127"}));
    // Nothing is held for it, so nothing is closed later.
    kvlemu::clearJournal();
    page_.restart();
    QCOMPARE(journal(), QStringList{});
}

void SoundTest::storedValuesReadBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("mute");

    QTest::newRow("numbers") << QByteArray("[volume]\nvolumeValue=42\nmute=0\n") << 42 << 0;
    QTest::newRow("mute any number") << QByteArray("[volume]\nvolumeValue=42\nmute=2\n") << 42 << 1;
    QTest::newRow("negative mute") << QByteArray("[volume]\nvolumeValue=42\nmute=-1\n") << 42 << 1;
    QTest::newRow("volume not a number") << QByteArray("[volume]\nvolumeValue=loud\nmute=0\n") << 0 << 0;
    QTest::newRow("keys missing") << QByteArray("[other]\nkey=1\n") << 0 << 0;
    QTest::newRow("empty file") << QByteArray() << 0 << 0;
}

void SoundTest::storedValuesReadBack()
{
    QFETCH(QByteArray, content);
    QFETCH(int, volume);
    QFETCH(int, mute);

    writeSettings(content);
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("1"));
    QCOMPARE(soundCalls(), (QStringList{QStringLiteral("KVL_SetVolume(1, %1) = 0").arg(volume),
                                        QStringLiteral("KVL_SetMute(1, %1) = 0").arg(mute)}));
}

void SoundTest::otherKeysStay()
{
    writeSettings("[other]\nkey=kept\n\n[volume]\nbalance=3\nvolumeValue=1\n");
    QCOMPARE(page_.run("var id = StbMedia.CreatePlayer(); StbMedia.SetVolume(id, 64);"
                       " return StbMedia.ClosePlayer(id);"),
             QStringLiteral("0"));
    QCOMPARE(stored("other/key").toString(), QStringLiteral("kept"));
    QCOMPARE(stored("volume/balance").toInt(), 3);
    QCOMPARE(stored("volume/volumeValue").toInt(), 64);
    QCOMPARE(stored("volume/mute").toInt(), 0);
}

QTEST_MAIN(SoundTest)
#include "tst_stbmedia_sound.moc"
