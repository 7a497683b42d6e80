// Every file of the box the plug-in reads or writes, against what anyone who can write
// its directory may plant there: a FIFO, a link to a device, a directory, a second name
// of another file, and a file far past the bound its reader keeps.

#include "browser/inspectorserver.h"
#include "browser/korvelstbbrowser.h"
#include "browser/tlssetup.h"
#include "browser/webdriver/webdriverserver.h"
#include "common/other/boxsystem.h"
#include "common/other/tools.h"
#include "fifotrap.h"
#include "jsapi/deprecated/stb_display.h"
#include "jsapi/displayshared.h"
#include "jsapi/stbmedia.h"
#include "messagecapture.h"
#include "plugin/pluginconfigparser.h"
#include "tests/support/browserview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebPage>
#include <QWebView>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

// Plants one hostile file at a time where the plug-in looks for its own, runs the plug-in's real
// code on it and compares a short text of the outcome with the expected one. plantedFile_data
// crosses a table of box files with the kinds of plant; plantedFile builds each plant from
// fileCase, calls use, then checks the FIFO trap, the linked file and the captured warnings. All
// of them work under one temporary box root, which init makes and sets before anything is planted
// and cleanup takes away again.
enum class BoxFile {
    Log,
    PageDump,
    Settings,
    DebugLevel,
    SoundSettings,
    Manifest,
    InstalledCopy,
    FirmwareVersion,
    CaBundle,
    InspectorFile,
    WebDriverFile
};
enum class Attack { Fifo, LinkToDevZero, Directory, HardLink, FarPastBound };

// Holds exactly one certificate, so a bundle that was read gives a count of 1 and a refused one 0.
const QByteArray kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBhzCCAS2gAwIBAgIUDOHWpZ309Fi9+FD2CoeLxf2epvgwCgYIKoZIzj0EAwIw
GDEWMBQGA1UEAwwNQm94IGZpbGUgdGVzdDAgFw0yNzAxMDEwMzUxMzVaGA8yMTI2
MTIwODAzNTEzNVowGDEWMBQGA1UEAwwNQm94IGZpbGUgdGVzdDBZMBMGByqGSM49
AgEGCCqGSM49AwEHA0IABIKay794iRUMO/Rgt8uH3TT3OizRxLqF54qvu4JrI3wB
L4pZCtTHMBlXR+g6PyLdWnm7XnKg0I63j5U7rLel7y2jUzBRMB0GA1UdDgQWBBS1
XXWXYLq6G7BQTvEv/vDZ5f9ASDAfBgNVHSMEGDAWgBS1XXWXYLq6G7BQTvEv/vDZ
5f9ASDAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUCIQD0Yr2hAs2Q
bmFxxfOlPEP9W5+/l9FayvFsl7XJMadTHwIgIuM9MwDJ7oEvnzTGwL4fQiOBP72A
7e6ftNxtj18nqtA=
-----END CERTIFICATE-----
)";

const QString kPluginDir = QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser");
// Named once because it is both a file under test and the file that the planted log and page dump
// are second names of.
const QString kSoundSettings = QStringLiteral("/home/user/config/config_files/qtstbapi.conf");

// Listening without a port number lets the system choose one. The probe closes on return, so the
// server under test can bind that number; 0 means that listening failed.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

struct FileCase
{
    QString path; // on the box
    QByteArray content; // a good file
    QString victim; // what a planted second name names
};

// Builds a new case on each call. The inspector and WebDriver contents hold a freshly picked port
// and may differ between calls, so a caller that compares content must keep one FileCase, as
// plantedFile does; the path stays the same.
FileCase fileCase(BoxFile file)
{
    const QString victim = QStringLiteral("/victim");
    switch (file) {
    case BoxFile::Log:
        // The attack as found: the log a second name of the sound settings.
        return {QStringLiteral("/tmp/jsbrowser.log"), "[volume]\nvolumeValue=42\n", kSoundSettings};
    // The content has no "<html" in it, so use can tell a real dump from the planted bytes.
    case BoxFile::PageDump:
        return {QStringLiteral("/tmp/page.html"), "[volume]\nvolumeValue=42\n", kSoundSettings};
    case BoxFile::Settings:
        return {QStringLiteral("/etc/settings.xml"),
                "<settings version=\"0.1\"><system><gui_mode>SD</gui_mode></system></settings>\n", victim};
    case BoxFile::DebugLevel:
        return {QStringLiteral("/etc/stbjsapi_debug"), "1\n", victim};
    case BoxFile::SoundSettings:
        return {kSoundSettings, "[volume]\nvolumeValue=42\nmute=0\n", victim};
    case BoxFile::Manifest:
        return {kPluginDir + QStringLiteral("/PluginManifest.xml"),
                "<plugin_config><page type=\"homepage\" src=\"http://portal.example/\"/></plugin_config>\n", victim};
    // The installed copy lies under the plugins directory at the plug-in's own full path, hence
    // the two joined absolute paths.
    case BoxFile::InstalledCopy:
        return {QStringLiteral("/home/user/config/plugins") + kPluginDir + QStringLiteral("/PluginManifest.xml"),
                "<plugin_config><size type=\"resolution\" width=\"1280\" height=\"720\"/></plugin_config>\n", victim};
    case BoxFile::FirmwareVersion:
        return {QStringLiteral("/home/user/version"), "2.4.1\n", victim};
    case BoxFile::CaBundle:
        return {QStringLiteral("/etc/ssl/certs/ca-bundle.crt"), kCertificate, victim};
    case BoxFile::InspectorFile:
        return {QStringLiteral("/etc/stbjsapi_inspector"), QByteArray::number(freePort()) + '\n', victim};
    case BoxFile::WebDriverFile:
        return {QStringLiteral("/etc/stbjsapi_webdriver"), QByteArray::number(freePort()) + '\n', victim};
    }
    return {};
}

// The table expects only "read" and "unreadable"; the other words make a mismatch tell which
// outcome came instead.
QString outcome(const Common::FileRead& read)
{
    switch (read.outcome) {
    case Common::FileRead::Outcome::Read:
        return QStringLiteral("read");
    case Common::FileRead::Outcome::Absent:
        return QStringLiteral("absent");
    case Common::FileRead::Outcome::Unreadable:
        return QStringLiteral("unreadable");
    case Common::FileRead::Outcome::Malformed:
        return QStringLiteral("malformed");
    }
    return QString();
}

} // namespace

// QTest::addColumn and QFETCH carry these enums in a QVariant, which needs them declared as
// metatypes, outside the unnamed namespace.
Q_DECLARE_METATYPE(BoxFile)
Q_DECLARE_METATYPE(Attack)

class BoxFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void plantedFile_data();
    void plantedFile();

private:
    // Plain joining, so a box path must start with a slash.
    QString host(const QString& boxPath) const { return root_->path() + boxPath; }
    bool write(const QString& boxPath, const QByteArray& content) const;
    QByteArray read(const QString& boxPath) const;
    // What the plug-in made of the file, in a word or a value.
    QString use(BoxFile file);

    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<MessageCapture> messages_;
};

// With SIGPIPE ignored such a write fails with an error and the row can report it; the default
// action would end the whole test process.
void BoxFilesTest::initTestCase()
{
    // A sprung trap closes the FIFO under a writer.
    std::signal(SIGPIPE, SIG_IGN);
}

// Runs before every row, so no plant or setting of one row reaches the next.
void BoxFilesTest::init()
{
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    // These are the parent directories of every path in fileCase. write does not make directories,
    // and neither a link nor a FIFO can be made without its parent.
    for (const char* dir : {"tmp", "etc/ssl/certs", "home/user/config/config_files", "sdk/qt/STBGUI_PLUGIN/stbbrowser",
                            "home/user/config/plugins/sdk/qt/STBGUI_PLUGIN/stbbrowser"})
        QVERIFY(QDir(root_->path()).mkpath(QString::fromLatin1(dir)));
    Common::BoxSystem::setRoot(root_->path());
    // The level is static and outlives the views. A 1 left over from the page dump row would
    // otherwise pass for a level read from the file.
    KorvelStbBrowser::setDebugLevel(-1);
    messages_ = std::make_unique<MessageCapture>();
}

// The root is unset before root_ goes, as its destructor removes the directory that BoxSystem
// would still name.
void BoxFilesTest::cleanup()
{
    messages_.reset();
    KorvelStbBrowser::setDebugLevel(-1);
    Common::BoxSystem::setRoot(QString());
    root_.reset();
}

bool BoxFilesTest::write(const QString& boxPath, const QByteArray& content) const
{
    QFile file(host(boxPath));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Reads at most 1 MiB, so a 300 MB plant is not loaded whole. The marker keeps a failed open apart
// from an empty file.
QByteArray BoxFilesTest::read(const QString& boxPath) const
{
    QFile file(host(boxPath));
    return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray("<unreadable>");
}

QString BoxFilesTest::use(BoxFile file)
{
    const QString path = host(fileCase(file).path);
    switch (file) {
    case BoxFile::Log: {
        const std::unique_ptr<QFile> log(KorvelJS::Display::openLogFile(nullptr));
        KorvelJS::Display::writeLogLine(log.get(), QStringLiteral("probe"));
        const QFileInfo info(path);
        // isFile follows links, so isSymLink is asked as well. Opening the path only after both
        // keeps the test itself from waiting on a FIFO or reading the device.
        const QByteArray content = info.isFile() && !info.isSymLink() ? read(fileCase(file).path) : QByteArray();
        // One newline in all proves that the old content is gone: the planted two lines with the
        // probe after them would count three.
        return content.endsWith("probe\n") && content.count('\n') == 1 ? QStringLiteral("logged")
                                                                       : QStringLiteral("not logged");
    }
    case BoxFile::PageDump: {
        BrowserView view;
        // Set after the view is made, because making a view loads the level from the file, as the
        // debug level case relies on.
        KorvelStbBrowser::setDebugLevel(1); // dumps each finished page
        // The spy must exist before setHtml, which may finish at once. wait sees only later
        // signals, so the list is checked first.
        QSignalSpy finished(&view, &QWebView::loadFinished);
        view.setHtml(QStringLiteral("<html><body>the page</body></html>"));
        if (finished.isEmpty() && !finished.wait(10000))
            return QStringLiteral("never loaded");
        const QFileInfo info(path);
        return info.isFile() && !info.isSymLink() && read(fileCase(file).path).contains("<html")
            ? QStringLiteral("dumped")
            : QStringLiteral("not dumped");
    }
    case BoxFile::Settings:
        return Common::settingsValue(QStringLiteral("system"), QStringLiteral("gui_mode"));
    case BoxFile::DebugLevel: {
        BrowserView view;
        return QString::number(KorvelStbBrowser::debug_level);
    }
    case BoxFile::SoundSettings: {
        // The saved volume reaches a new player; a closed player's volume is saved.
        KorvelJS::StbMedia* media = KorvelJS::StbMedia::instance();
        // With a good file the first player starts at 42, is set to 7 and closed, and the second
        // starts at 7: "42 7". A refused file gives "0 0", as neither the load nor the save takes
        // effect.
        const int first = media->CreatePlayer();
        const int applied = media->GetVolume(first);
        media->SetVolume(first, 7);
        media->ClosePlayer(first);
        const int second = media->CreatePlayer();
        const int saved = media->GetVolume(second);
        media->ClosePlayer(second);
        delete KorvelJS::StbMedia::inst_;
        return QStringLiteral("%1 %2").arg(applied).arg(saved);
    }
    case BoxFile::Manifest:
    case BoxFile::InstalledCopy: {
        const PluginConfigParser parser{QDir(host(kPluginDir))};
        return outcome(file == BoxFile::Manifest ? parser.manifestRead() : parser.installedRead());
    }
    case BoxFile::FirmwareVersion:
        return KorvelJSDeprecated::stb_display().getFirmwareVersion();
    case BoxFile::CaBundle: {
        // The default configuration belongs to the whole process, so it is put back after
        // counting; otherwise one row's authorities would show up in the next.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        TlsSetup setup;
        setup.ensure();
        const int authorities = QSslConfiguration::defaultConfiguration().caCertificates().size();
        QSslConfiguration::setDefaultConfiguration(before);
        return QString::number(authorities);
    }
    case BoxFile::InspectorFile: {
        QWebPage page;
        InspectorServer::start(&page);
        // A dynamic property that was never set reads as an invalid QVariant, so validity alone
        // tells whether a port was given to the page.
        return page.property("_q_webInspectorServerPort").isValid() ? QStringLiteral("on") : QStringLiteral("off");
    }
    case BoxFile::WebDriverFile: {
        QWebView view;
        WebDriverServer::start(&view);
        // The server is looked for among the view's children, so it is destroyed with the view and
        // its port is free again.
        return view.findChild<WebDriverServer*>() ? QStringLiteral("on") : QStringLiteral("off");
    }
    }
    return QString();
}

// Eleven files times five plants give 55 rows, named like "log: FIFO".
void BoxFilesTest::plantedFile_data()
{
    QTest::addColumn<BoxFile>("file");
    QTest::addColumn<Attack>("attack");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("warning"); // the start of a warning there must be; empty: none asked

    // One entry gives the expectations for all five plants of a file.
    struct Row
    {
        const char* name;
        BoxFile file;
        QString good; // a good file's result, also through a second name where only read
        QString refused; // when the file cannot be used
        bool writes; // a second name is refused
        QString warning; // on every refusal
        QString bound; // on a file past its bound
    };
    const QString cannotRead = QStringLiteral(" cannot be read: ");
    // For the inspector file this becomes "/etc/stbjsapi_inspector cannot be read: file is larger
    // than 4096 bytes".
    const QString pastBound = QStringLiteral(" cannot be read: file is larger than %1 bytes");
    const QList<Row> rows = {
        {"log", BoxFile::Log, "logged", "not logged", true, "/tmp/jsbrowser.log cannot be written (", ""},
        {"page dump", BoxFile::PageDump, "dumped", "not dumped", true, "", ""},
        {"settings", BoxFile::Settings, "SD", "", false, "", ""},
        {"debug level", BoxFile::DebugLevel, "1", "-1", false, "", "/etc/stbjsapi_debug" + pastBound.arg(65536)},
        {"sound settings", BoxFile::SoundSettings, "42 7", "0 0", false, kSoundSettings + cannotRead,
         kSoundSettings + pastBound.arg(65536)},
        {"manifest", BoxFile::Manifest, "read", "unreadable", false, "", ""},
        {"installed copy", BoxFile::InstalledCopy, "read", "unreadable", false, "", ""},
        {"firmware version", BoxFile::FirmwareVersion, "2.4.1", "", false, "/home/user/version" + cannotRead,
         "/home/user/version" + pastBound.arg(65536)},
        {"inspector file", BoxFile::InspectorFile, "on", "off", false, "/etc/stbjsapi_inspector" + cannotRead,
         "/etc/stbjsapi_inspector" + pastBound.arg(4096)},
        {"WebDriver file", BoxFile::WebDriverFile, "on", "off", false, "/etc/stbjsapi_webdriver" + cannotRead,
         "/etc/stbjsapi_webdriver" + pastBound.arg(4096)},
        {"CA bundle", BoxFile::CaBundle, "1", "0", false, "/etc/ssl/certs/ca-bundle.crt" + cannotRead,
         "/etc/ssl/certs/ca-bundle.crt" + pastBound.arg(8 * 1024 * 1024)},
    };
    for (const Row& row : rows) {
        auto add = [&](const char* attack, Attack kind, const QString& result, const QString& warning) {
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(row.name, attack)))
                << row.file << kind << result << warning;
        };
        add("FIFO", Attack::Fifo, row.refused, row.warning);
        add("link to /dev/zero", Attack::LinkToDevZero, row.refused, row.warning);
        add("directory", Attack::Directory, row.refused, row.warning);
        // Writing through a second name would change the other file, so the log and page dump must
        // refuse it. Reading through one does no harm and gives the good result, with no warning
        // asked for.
        add("second name of another file", Attack::HardLink, row.writes ? row.refused : row.good,
            row.writes ? row.warning : QString());
        // What is written is emptied or replaced; what is read is refused whole.
        add("300 MB", Attack::FarPastBound, row.writes ? row.good : row.refused, row.bound);
    }
}

void BoxFilesTest::plantedFile()
{
    QFETCH(BoxFile, file);
    QFETCH(Attack, attack);
    QFETCH(QString, result);
    QFETCH(QString, warning);
    const FileCase box = fileCase(file);
    const QString path = host(box.path);

    if (file == BoxFile::InstalledCopy)
        QVERIFY(write(fileCase(BoxFile::Manifest).path, fileCase(BoxFile::Manifest).content));
    // The last run's log cannot be moved aside: the log this run finds is the one written.
    if (file == BoxFile::Log)
        QVERIFY(QDir().mkpath(path + QStringLiteral(".1")));
    std::unique_ptr<FifoTrap> trap;
    // Making a FIFO or a link fails if the name is taken, so nothing may exist at the path yet;
    // the fresh root sees to that.
    switch (attack) {
    case Attack::Fifo:
        trap = std::make_unique<FifoTrap>(path);
        QVERIFY(trap->isValid());
        break;
    case Attack::LinkToDevZero:
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case Attack::Directory:
        QVERIFY(QDir().mkpath(path));
        break;
    // Both names lie under the same root, as a hard link cannot cross file systems.
    case Attack::HardLink:
        QVERIFY(write(box.victim, box.content));
        QVERIFY(::link(QFile::encodeName(host(box.victim)).constData(), QFile::encodeName(path).constData()) == 0);
        break;
    case Attack::FarPastBound: {
        // A hole in the file system past the content: nothing of it is on the disk.
        QVERIFY(write(box.path, box.content));
        QFile big(path);
        // 300,000,000 bytes is far beyond the largest bound in the table, 8,388,608 for the CA
        // bundle.
        QVERIFY(big.resize(300 * 1000 * 1000));
        break;
    }
    }

    QCOMPARE(use(file), result);
    // A reader that the trap let go may still give the expected refusal, so the result alone does
    // not show that nobody waited.
    if (trap) {
        trap->disarm();
        QVERIFY2(!trap->sprung(), "waited on a FIFO");
    }
    // The sound settings row saves a volume of 7, yet the other file must still say 42: the save
    // has to replace the name and not write into the shared file.
    if (attack == Attack::HardLink)
        QCOMPARE(read(box.victim), box.content);
    // Matched by its start, since the reason after it may vary. Other warnings are allowed and are
    // printed if the wanted one is not there.
    if (!warning.isEmpty()) {
        const QStringList warnings = messages_->texts(QtWarningMsg);
        const bool found = std::any_of(warnings.begin(), warnings.end(),
                                       [&](const QString& text) { return text.startsWith(warning); });
        QVERIFY2(found, qPrintable(warnings.join('\n')));
    }
}

QTEST_MAIN(BoxFilesTest)
#include "tst_boxfiles.moc"
