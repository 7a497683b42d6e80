// The warnings a user gets for the mistakes a manifest or its installed copy can hold,
// each naming the file (by its box path) the mistake is in.

#include "common/other/boxsystem.h"
#include "plugin/manifestcheck.h"
#include "plugin/pluginconfigparser.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Box paths start with a slash and are appended to the root's path to get the place on this
// machine. The expected warnings use them without the root.
const QString kPluginDir = QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser");
const QString kManifest = kPluginDir + QStringLiteral("/PluginManifest.xml");
// The installed copy lies under the plugins directory at the plugin's full box path, here
// /sdk/qt/STBGUI_PLUGIN/stbbrowser.
const QString kInstalled =
    QStringLiteral("/home/user/config/plugins/sdk/qt/STBGUI_PLUGIN/stbbrowser/PluginManifest.xml");

QByteArray manifest(const QByteArray& body)
{
    return "<!DOCTYPE korvel_mb420_plugin_configuration>\n<plugin_config>\n" + body + "</plugin_config>\n";
}

// An absolute http URL draws no warning, so rows about other mistakes use it to keep "no home
// page" out of their list.
const QByteArray kHome = "<p type=\"homepage\" src=\"http://portal.example/\"/>\n";

} // namespace

class TestManifestCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void warnings_data();
    void warnings();

private:
    void writeFile(const QString& boxPath, const QByteArray& content);
    // Works on its by-value copy, so the caller's string keeps its placeholder.
    QString expand(QString text) const { return text.replace(QLatin1String("%ROOT%"), root_->path()); }

    // New for each row: a manifest or installed copy left by the row before would be read by one
    // that expects none.
    std::unique_ptr<QTemporaryDir> root_;
};

// Lays out the sound files that the rows refer to, each under the temporary root. The manifests
// themselves are written by warnings(), as they differ from row to row.
void TestManifestCheck::init()
{
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    Common::BoxSystem::setRoot(root_->path());
    writeFile(QStringLiteral("/etc/settings.xml"),
              "<settings version=\"0.1\"><system><language>eng</language></system></settings>");
    // QImage::save() does not create directories, so they are made first.
    QVERIFY(QDir().mkpath(root_->path() + kPluginDir));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(root_->path() + kPluginDir + QStringLiteral("/logo.png")));
    QVERIFY(QDir().mkpath(root_->path() + QStringLiteral("/usr/share")));
    QVERIFY(picture.save(root_->path() + QStringLiteral("/usr/share/splash.png")));
    writeFile(QStringLiteral("/page.html"), "<html></html>");
    writeFile(QStringLiteral("/mnt/stb/usb0/portal/index.html"), "<html></html>");
    writeFile(QStringLiteral("/mnt/stb/usb0/portal/error.html"), "<html></html>");
    // It exists and has a picture's name but holds no picture, which sets it apart from a missing
    // file.
    writeFile(kPluginDir + QStringLiteral("/notapicture.png"), "text");
}

void TestManifestCheck::cleanup()
{
    Common::BoxSystem::setRoot(QString());
}

// A failed QVERIFY returns from this function only: the row is marked as failed, but the caller
// runs on. The file is closed on return, so its content is there for the parser.
void TestManifestCheck::writeFile(const QString& boxPath, const QByteArray& content)
{
    const QString path = root_->path() + boxPath;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void TestManifestCheck::warnings_data()
{
    QTest::addColumn<QByteArray>("own"); // null: no manifest
    QTest::addColumn<QByteArray>("installed"); // null: no installed copy; "dir": a directory there
    QTest::addColumn<QStringList>("expected"); // %ROOT%: the box root on the machine

    // A null array means no file. manifest("") is not null: it gives a file with an empty body,
    // which the "no home page" row needs.
    const QByteArray none;
    const QString own = kManifest;
    const QString installed = kInstalled;

    // Covers each kind of value in its right form: a file URL, pictures relative to the plugin
    // directory, a picture by its box path and the systemwide marker. Any warning here is a false
    // one.
    QTest::newRow("sound manifest") << manifest(
        kHome
        + "<p type=\"errorpage\" src=\"file://%ROOT%/page.html\"/>"
          "<i type=\"big_icon\" src=\"logo.png\"/><i type=\"small_icon\" src=\"logo.png\"/>"
          "<i type=\"splash_image\" src=\"/usr/share/splash.png\"/>"
          "<r type=\"resolution\" src=\"systemwide\"><s id=\"HD\" width=\"1\" height=\"1\"/></r>"
          "<d type=\"brief_descr\">x</d><x id=\"no type is no mistake\"/>")
                                    << none << QStringList();
    QTest::newRow("no manifest") << none << none << QStringList{own + ": cannot be read: No such file or directory"};
    // Column 35 is the end of the closing tag that does not match: 19 characters of the p tag and
    // 16 of </plugin_config>.
    QTest::newRow("malformed manifest") << QByteArray("<plugin_config>\n<p type=\"homepage\"></plugin_config>") << none
                                        << QStringList{
                                               own + ": not a well-formed manifest: tag mismatch (line 2, column 35)"};
    // 1001 nested elements are the smallest number over the limit of 1000.
    QTest::newRow("manifest nested too deep")
        << QByteArray("<a>").repeated(1001) + QByteArray("</a>").repeated(1001) << none
        << QStringList{own + ": not a well-formed manifest: elements nested more than 1000 levels deep"};
    // The text is 20 characters long, so the end is met at column 21. The plugin's own manifest is
    // sound and adds no warning.
    QTest::newRow("malformed installed copy")
        << manifest(kHome) << QByteArray("<plugin_config><size")
        << QStringList{installed + ": not a well-formed manifest: unexpected end of file (line 1, column 21)"};
    // "dir" is not content: warnings() creates a directory in the file's place.
    QTest::newRow("installed copy that cannot be read")
        << manifest(kHome) << QByteArray("dir")
        << QStringList{installed + ": cannot be read: file to open is a directory"};
    // "Resolution" is unknown although "resolution" is a type, so the comparison minds case. The
    // warnings come in the order of their lines.
    QTest::newRow("unknown types, by line")
        << manifest(kHome + "<p type=\"homepgae\" src=\"x\"/>\n<s type=\"Resolution\"/>\n") << none
        << QStringList{own + " line 4: unknown type \"homepgae\"", own + " line 5: unknown type \"Resolution\""};
    QTest::newRow("resolution src that is not the marker")
        << manifest(kHome + "<s type=\"resolution\" src=\"SystemWide\" width=\"1\" height=\"1\"/>\n") << none
        << QStringList{own + " line 4: resolution src \"SystemWide\" is not \"systemwide\": read as a fixed size"};
    QTest::newRow("no home page") << manifest("") << none << QStringList{own + ": no home page"};
    // Differs from the next row in its message: without a scheme the value could be a URL or a
    // file, while a file URL can only lack its file.
    QTest::newRow("home page: a relative file that does not exist")
        << manifest("<p type=\"homepage\" src=\"portal/index.html\"/>") << none
        << QStringList{own + ": home page \"portal/index.html\" is neither an absolute URL nor an existing file"};
    QTest::newRow("home page: a file URL that does not exist")
        << manifest("<p type=\"homepage\" src=\"file:///nowhere/index.html\"/>") << none
        << QStringList{own + ": home page \"file:///nowhere/index.html\" does not exist"};
    // Neither path exists on the machine itself, only below the box root where init() wrote them.
    // The error page is given as a plain box path and has to be found the same way.
    QTest::newRow("home page: a file URL of the box, under its root")
        << manifest("<p type=\"homepage\" src=\"file:///mnt/stb/usb0/portal/index.html\"/>"
                    "<p type=\"errorpage\" src=\"/mnt/stb/usb0/portal/error.html\"/>")
        << none << QStringList();
    // The counterpart of the row above: a path that already includes the root is accepted as it
    // is.
    QTest::newRow("home page: an existing file by its path")
        << manifest("<p type=\"homepage\" src=\"%ROOT%/page.html\"/>") << none << QStringList();
    QTest::newRow("home page: an existing file URL")
        << manifest("<p type=\"homepage\" src=\"file://%ROOT%/page.html\"/>") << none << QStringList();
    QTest::newRow("error page that does not exist")
        << manifest(kHome + "<p type=\"errorpage\" src=\"file:///nowhere/error.html\"/>") << none
        << QStringList{own + ": error page \"file:///nowhere/error.html\" does not exist"};
    QTest::newRow("remote error page is not looked at")
        << manifest(kHome + "<p type=\"errorpage\" src=\"http://portal.example/error.html\"/>") << none
        << QStringList();
    // One picture is missing, one does not decode and one names nothing in the plugin directory.
    // The parentheses give the path that was tried, so a relative src is shown resolved against
    // that directory.
    QTest::newRow("pictures that cannot be read")
        << manifest(kHome
                    + "<i type=\"splash_image\" src=\"/usr/share/missing.png\"/>"
                      "<i type=\"big_icon\" src=\"notapicture.png\"/>"
                      "<i type=\"small_icon\" src=\"images\"/>")
        << none
        << QStringList{own + ": splash image \"/usr/share/missing.png\" cannot be read (/usr/share/missing.png)",
                       own + ": big icon \"notapicture.png\" cannot be read (" + kPluginDir + "/notapicture.png)",
                       own + ": small icon \"images\" cannot be read (" + kPluginDir + "/images)"};
    QTest::newRow("a value of the installed copy names the installed copy")
        << manifest(kHome) << manifest("<p type=\"homepage\" src=\"gone.html\"/><x type=\"bogus\"/>")
        << QStringList{installed + " line 3: unknown type \"bogus\"",
                       installed + ": home page \"gone.html\" is neither an absolute URL nor an existing file"};
    // Nothing of a manifest that was not read is in use: its reading is the one warning.
    QTest::newRow("a malformed manifest's values are not looked at")
        << QByteArray("<plugin_config><p type=\"bogus\"/><i type=\"big_icon\" src=\"x.png\"/>") << none
        << QStringList{own + ": not a well-formed manifest: unexpected end of file (line 1, column 65)"};
}

void TestManifestCheck::warnings()
{
    QFETCH(QByteArray, own);
    QFETCH(QByteArray, installed);
    QFETCH(QStringList, expected);

    // Tests for null rather than empty, as an empty file would be a malformed manifest and not a
    // missing one.
    if (!own.isNull())
        writeFile(kManifest, expand(QString::fromUtf8(own)).toUtf8());
    if (installed == "dir")
        QVERIFY(QDir().mkpath(root_->path() + kInstalled));
    else if (!installed.isNull())
        writeFile(kInstalled, installed);

    // Built only after both files are in place, since it reads them from the plugin directory and
    // the box root.
    const PluginConfigParser config{QDir(root_->path() + kPluginDir)};
    for (QString& line : expected)
        line = expand(line);
    // Compares the whole list, so an extra warning or another order fails the row as much as a
    // missing one.
    QCOMPARE(ManifestCheck::warnings(config), expected);
}

// QImage works without a GUI application, so this runs where there is no display.
QTEST_GUILESS_MAIN(TestManifestCheck)
#include "tst_manifestcheck.moc"
