// The sound a player leaves behind: saved by ClosePlayer and the destructor, given to
// the next player by CreatePlayer, also across a restart; a settings file that is not
// a file is one that cannot be read.

#include "common/other/jsapitracer.h"
#include "mediapage.h"

#include "jsapi/stbmedia.h"
#include "platform/stbapi/stbapi_control.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The path as the box names it. Tests pass it through page_.hostPath() before they touch the disk;
// opened as it stands, it would name a file of the machine that runs the tests.
const QString kSettingsFile = QStringLiteral("/home/user/config/config_files/qtstbapi.conf");

// The lines of the journal that name one of the given functions.
QStringList callsOf(const QStringList& names)
{
    QStringList lines;
    for (const QString& line : journal()) {
        for (const QString& name : names) {
            // The opening parenthesis belongs to the prefix, so a function whose name merely
            // begins with the given one does not match. Matches keep the order of the journal, not
            // the order of names, so expected lists are written in call order.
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

// The keys as the file on disk holds them, read without QSettings: its cache in this
// process would answer from memory what never reached the disk.
QMap<QString, QString> onDisk(const QString& file)
{
    QFile in(file);
    // A file that cannot be opened gives an empty map, the same as a file without keys. Compared
    // with sound(), which has two keys, both cases fail the test.
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, QString> keys;
    QString group;
    for (const QByteArray& raw : in.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Keys after this line belong to the new group: "[volume]" has 8 characters, and the 6
            // from index 1 give "volume".
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // Lines without '=' (index -1) and lines with nothing before it (index 0) are skipped.
        // Under [volume], "mute=1" becomes the key "volume/mute" with the value "1", the same form
        // of key that QSettings uses. The split is at the first '=', so a value may contain more
        // of them.
        if (equals > 0)
            keys.insert(group + QLatin1Char('/') + line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// The complete content expected on disk. The maps are compared as a whole, so an extra key in the
// file fails a test just as a missing one does.
QMap<QString, QString> sound(int volume, int mute)
{
    return {{"volume/volumeValue", QString::number(volume)}, {"volume/mute", QString::number(mute)}};
}

// Tells whether anyone opened a FIFO (the kernel reports every open, however short), and
// lets a reader blocked on it go on: opening the writing end without waiting succeeds only
// while someone has the reading end open, and closing it gives that reader the end of file.
class FifoWatch : public QThread
{
public:
    // The FIFO has to exist already. The watch is in place before the thread starts, so an open
    // made right after construction is queued until sawReader() asks for it.
    explicit FifoWatch(const QString& fifo)
        : fifo_(QFile::encodeName(fifo))
        , opens_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(opens_, fifo_.constData(), IN_OPEN);
    }
    // The order matters: the flag ends the loop in run(), wait() lets the thread finish, and then
    // the descriptor is closed and the members go away. Destroying a QThread that still runs is
    // fatal. The wait lasts about one sleep of the loop.
    ~FifoWatch() override
    {
        stop_ = 1;
        wait();
        ::close(opens_);
    }
    bool sawReader() const
    {
        char events[4096];
        // The descriptor does not block, so with no event queued read() returns -1 and the answer
        // is false. Reading takes the events out of the queue: a second call reports just the
        // opens since the first.
        return ::read(opens_, events, sizeof events) > 0;
    }

protected:
    void run() override
    {
        // This runs in a thread of its own because a plug-in call blocked on the FIFO would hold
        // up the test that made it, leaving nobody to open the writing end.
        while (!stop_.loadAcquire()) {
            // With no reader this open fails and queues no event, so the attempts of this loop do
            // not make sawReader() true by themselves.
            const int fd = ::open(fifo_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            // A blocked reader waits about 20 ms at most before the next attempt releases it.
            msleep(20);
        }
    }

private:
    QByteArray fifo_;
    int opens_;
    // Shared by two threads: the destructor sets it, run() reads it.
    QAtomicInt stop_{0};
};

} // namespace

// Page scripts call the plug-in, which calls the emulated library. Tests then look at three
// places: the journal of library calls, the settings file under hostPath(), and the state of the
// emulated box. page_.restart() ends the plug-in, so its destructor runs and saves what is still
// open. Expected ids such as 1 and 2 rely on init() opening the page anew for each test and data
// row.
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
    void writtenToDiskAtEachChange();
    void notAFile_data();
    void notAFile();

private:
    void writeSettings(const QByteArray& content);
    QVariant stored(const QString& key) const;

    MediaPage page_;
};

// The checks in here return from this helper alone. The calling test is marked as failed but goes
// on with its next line.
void SoundTest::writeSettings(const QByteArray& content)
{
    const QString file = page_.hostPath(kSettingsFile);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile out(file);
    // Opening for writing alone truncates, so earlier content does not survive. The file is closed
    // when the function returns, which puts the content on disk before the plug-in reads it.
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(content), qint64(content.size()));
}

QVariant SoundTest::stored(const QString& key) const
{
    // A missing key gives an invalid variant, which toInt() turns into 0 and toString() into an
    // empty string. Comparing the text therefore tells a stored 0 from a missing key.
    return QSettings(page_.hostPath(kSettingsFile), QSettings::IniFormat).value(key);
}

void SoundTest::firstStartWithoutSettingsFile()
{
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("1"));
    QCOMPARE(soundCalls(), (QStringList{"KVL_SetVolume(1, 0) = 0", "KVL_SetMute(1, 0) = 0"}));
    // Creating a player reads the settings and must not leave a file behind; writing waits for a
    // close.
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
                                      " return StbMedia.ClosePlayer(id);")
                           .arg(volume)
                           .arg(mute)),
             QStringLiteral("0"));
    // Under the box root, as the box names it.
    QCOMPARE(stored("volume/volumeValue").toString(), QString::number(volume));
    QCOMPARE(stored("volume/mute").toString(), QString::number(mute));

    if (restart)
        page_.restart();
    // Cleared after the restart, so the journal holds just the calls made for the new player.
    kvlemu::clearJournal();
    // The id is 2 even after a restart: the emulated box goes on counting while the plug-in starts
    // anew.
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("2"));
    QCOMPARE(soundCalls(),
             (QStringList{QStringLiteral("KVL_SetVolume(2, %1) = 0").arg(volume),
                          QStringLiteral("KVL_SetMute(2, %1) = 0").arg(mute)}));
    // The journal shows what was asked of the library, the state what the player ended up with.
    const kvlemu::DeviceState box = kvlemu::state();
    QCOMPARE(box.players.back().volume, volume);
    QCOMPARE(box.players.back().mute, mute);
}

void SoundTest::lastClosedPlayerWins()
{
    // Closing b stores 70 and 1, then closing a stores 10 and 0 over them. A close writes both
    // keys, so the mute of b does not survive beside the volume of a.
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
    JsApiTracer::setEnabled(true);
    // No trace of StbMedia.ClosePlayer is expected, although the journal below has
    // KVL_ClosePlayer.
    expectTraces({"StbMedia.GetVolume(1)", "StbMedia.IsMute(1)"});
    page_.restart();
    JsApiTracer::setEnabled(false);
    // Volume and mute have to be read before the close. Afterwards the id is unknown to the
    // library, and its failure code would be stored in place of 20 and 1.
    QCOMPARE(journal(), (QStringList{"KVL_GetVolume(1) = 20", "KVL_IsMute(1) = 1", "KVL_ClosePlayer(1) = 0"}));
    QCOMPARE(stored("volume/volumeValue").toInt(), 20);
    QCOMPARE(stored("volume/mute").toInt(), 1);
    QVERIFY(kvlemu::state().players.empty());
}

void SoundTest::closingAnUnknownId()
{
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("1"));
    kvlemu::clearJournal();
    // Closing twice shows that the first failure changes nothing for the second: both calls reach
    // the library and return its answer.
    QCOMPARE(page_.eval("[StbMedia.ClosePlayer(99), StbMedia.ClosePlayer(99)]"), QStringLiteral("[-127,-127]"));
    QCOMPARE(callsOf({"KVL_ClosePlayer"}), (QStringList{"KVL_ClosePlayer(99) = -127", "KVL_ClosePlayer(99) = -127"}));
    // The library's failure is what gets stored, and reads back as muted.
    QCOMPARE(stored("volume/volumeValue").toInt(), -127);
    QCOMPARE(stored("volume/mute").toInt(), -127);
    QCOMPARE(int(kvlemu::state().players.size()), 1);

    kvlemu::clearJournal();
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("2"));
    // The stored -127 goes to KVL_SetVolume unchanged, which refuses it with -1, while for mute it
    // counts as non-zero and becomes 1.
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
    JsApiTracer::setEnabled(true);
    expectTraces({"StbMedia.CreatePlayer()", "StbMedia.SetVolume(-3, 0)", "StbMedia.SetMute(-3, 0)"});
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("-3"));
    JsApiTracer::setEnabled(false);
    // The failed result -3 is used as a player id all the same, so the library answers both sound
    // calls with -127.
    QCOMPARE(journal(),
             (QStringList{"KVL_CreatePlayer() = -3", "KVL_SetVolume(-3, 0) = -127", "KVL_SetMute(-3, 0) = -127"}));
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
    // Mute is read as zero or non-zero: 2 here and -1 in the next row both reach the library as 1.
    QTest::newRow("mute any number") << QByteArray("[volume]\nvolumeValue=42\nmute=2\n") << 42 << 1;
    QTest::newRow("negative mute") << QByteArray("[volume]\nvolumeValue=42\nmute=-1\n") << 42 << 1;
    // Text that is no number gives 0, just as a missing key does.
    QTest::newRow("volume not a number") << QByteArray("[volume]\nvolumeValue=loud\nmute=0\n") << 0 << 0;
    QTest::newRow("keys missing") << QByteArray("[other]\nkey=1\n") << 0 << 0;
    QTest::newRow("empty file") << QByteArray() << 0 << 0;
}

void SoundTest::storedValuesReadBack()
{
    QFETCH(QByteArray, content);
    QFETCH(int, volume);
    QFETCH(int, mute);

    // The page is already open at this point, so the plug-in has to read the file no earlier than
    // the creation of the player.
    writeSettings(content);
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("1"));
    QCOMPARE(soundCalls(),
             (QStringList{QStringLiteral("KVL_SetVolume(1, %1) = 0").arg(volume),
                          QStringLiteral("KVL_SetMute(1, %1) = 0").arg(mute)}));
}

void SoundTest::otherKeysStay()
{
    // The file has no mute key and an old volume of 1. Closing replaces that volume with 64 and
    // must leave balance, in the same group, and the other group alone.
    writeSettings("[other]\nkey=kept\n\n[volume]\nbalance=3\nvolumeValue=1\n");
    QCOMPARE(page_.run("var id = StbMedia.CreatePlayer(); StbMedia.SetVolume(id, 64);"
                       " return StbMedia.ClosePlayer(id);"),
             QStringLiteral("0"));
    QCOMPARE(stored("other/key").toString(), QStringLiteral("kept"));
    QCOMPARE(stored("volume/balance").toInt(), 3);
    QCOMPARE(stored("volume/volumeValue").toInt(), 64);
    QCOMPARE(stored("volume/mute").toInt(), 0);
}

void SoundTest::writtenToDiskAtEachChange()
{
    const QString file = page_.hostPath(kSettingsFile);
    QCOMPARE(page_.run("var a = StbMedia.CreatePlayer(), b = StbMedia.CreatePlayer();"
                       " StbMedia.SetVolume(a, 30); StbMedia.SetMute(a, 1);"
                       " StbMedia.SetVolume(b, 55); StbMedia.SetMute(b, 0);"
                       " return StbMedia.ClosePlayer(a);"),
             QStringLiteral("0"));
    QCOMPARE(onDisk(file), sound(30, 1));
    // Player b is still open after the first close, and its id is 2. Its 55 and 0 replace the 30
    // and 1 of player a.
    QCOMPARE(page_.eval("StbMedia.ClosePlayer(2)"), QStringLiteral("0"));
    QCOMPARE(onDisk(file), sound(55, 0));

    QCOMPARE(page_.run("var c = StbMedia.CreatePlayer(); StbMedia.SetVolume(c, 12);"
                       " return StbMedia.SetMute(c, 1);"),
             QStringLiteral("0"));
    // The page's own changes stay with the player until it is closed.
    QCOMPARE(onDisk(file), sound(55, 0));
    page_.restart();
    QCOMPARE(onDisk(file), sound(12, 1));
}

void SoundTest::notAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("closes"); // ClosePlayer is called, so a write is due

    QTest::newRow("FIFO") << "fifo" << true;
    QTest::newRow("link to a FIFO") << "link to fifo" << true;
    QTest::newRow("directory") << "directory" << true;
    QTest::newRow("larger than any settings") << "large" << true;
    // Reading only: nothing may be written next to the machine's own device.
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << false;
    // Making a device node needs root, so other users do not get this row.
    if (::geteuid() == 0)
        QTest::newRow("device of the test's own") << "device" << true;
}

void SoundTest::notAFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, closes);

    const QString file = page_.hostPath(kSettingsFile);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    const QString fifo = page_.hostPath("/home/user/fifo");
    // Made for each kind, also where the settings path has nothing to do with it, so that the
    // watch below has an existing FIFO to look at.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    if (kind == "fifo") {
        QVERIFY(QFile::rename(fifo, file));
    } else if (kind == "link to fifo") {
        QVERIFY(QFile::link(fifo, file));
    } else if (kind == "directory") {
        QVERIFY(QDir().mkpath(file));
    } else if (kind == "large") {
        // Readable keys in front, so only the size sets it apart.
        writeSettings("[volume]\nvolumeValue=42\nmute=1\n[padding]\nx=" + QByteArray(1024 * 1024, 'x') + "\n");
    } else if (kind == "link to /dev/zero") {
        QVERIFY(QFile::link("/dev/zero", file));
    } else if (kind == "device") {
        QVERIFY(::mknod(QFile::encodeName(file).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0);
    }
    const QFileInfo before(file);
    // QFileInfo fetches details when asked for them, so the size and the link state are kept as
    // plain values before the plug-in runs.
    const qint64 sizeBefore = before.size();
    const bool wasLink = before.isSymLink();

    // In the "fifo" row the FIFO was renamed to the settings path, so the watch follows it there.
    // In the other rows it still has its first name.
    FifoWatch watch(kind == "fifo" ? file : fifo);
    watch.start();
    QCOMPARE(page_.eval("StbMedia.CreatePlayer()"), QStringLiteral("1"));
    // The defaults are expected for every kind. In the "large" row the file holds 42 and 1, so
    // zeros here show that it was not used.
    QCOMPARE(soundCalls(), (QStringList{"KVL_SetVolume(1, 0) = 0", "KVL_SetMute(1, 0) = 0"}));
    if (closes)
        QCOMPARE(page_.eval("StbMedia.ClosePlayer(1)"), QStringLiteral("0"));
    QVERIFY2(!watch.sawReader(), "the plug-in opened a FIFO");

    // Left as it was found.
    const QFileInfo after(file);
    // A save that put a new file in place of the link would show here.
    QCOMPARE(after.isSymLink(), wasLink);
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.size(), sizeBefore);
}

QTEST_MAIN(SoundTest)
#include "tst_stbmedia_sound.moc"
