/*
 * Tests PluginConfigParser end to end on real files: a temporary directory stands in for the box's
 * root, a plug-in manifest and an optional installed copy are written below it, and a parser is
 * built on the plug-in directory. The parser reads the plug-in's own manifest first and lays the
 * installed copy over it, and save() writes to the installed place. Tables of manifests paired
 * with a Values record state what a reading must leave behind, and the save tests compare the
 * bytes on disk and then read them again with a second parser. init() sets up root and language
 * before each row, and the parser must be built after both, since its constructor does the
 * reading.
 */
#include "common/other/boxsystem.h"
#include "plugin/pluginconfigparser.h"

#include "fullfilesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

// What a reading leaves in the configuration; the defaults are those of an unread one.
struct Values
{
    bool valid = true;
    QString brief;
    QString longDescr;
    QString smallIcon;
    QString bigIcon;
    QString splash;
    QString home;
    QString error;
    float textSize = 1.0f;
    // QSize's own "invalid" value, so an unread size stays distinct from 0x0, which a size element
    // without usable numbers gives.
    QSize resolution{-1, -1};
    bool systemWide = false;
    QSize hd{-1, -1};
    QSize sd{-1, -1};
    bool supportsSD = false;
};

} // namespace

// The macro specialises a template in the global namespace, so the anonymous namespace is closed
// before it and reopened after it. Without it, Values could not be a column type for addColumn and
// QFETCH.
Q_DECLARE_METATYPE(Values)

namespace {

// Puts the body inside a root element that has no type of its own, so the values read come from
// the body alone.
QByteArray manifest(const QByteArray& body)
{
    return "<!DOCTYPE korvel_mb420_plugin_configuration>\n<plugin_config>\n" + body + "</plugin_config>\n";
}

// Elements nested this many levels deep, the innermost holding the body.
QByteArray nested(int levels, const QByteArray& body)
{
    // There is no further root element: the outermost a is the root. An element in the body adds a
    // level, so nested(999, "<p/>") is 1000 levels deep, while nested(1001, "") is 1001.
    return QByteArray("<a>").repeated(levels) + body + QByteArray("</a>").repeated(levels);
}

// The text that save() must produce: the resolution and nothing else, whatever the parser holds
// besides. It also serves as input wherever an earlier save is assumed. A resolution that was not
// set shows up as width and height -1.
QByteArray savedCopy(int width, int height)
{
    return "<!DOCTYPE korvel_mb420_plugin_configuration>\n<plugin_config>\n"
           "    <size type=\"resolution\" width=\""
        + QByteArray::number(width) + "\" height=\"" + QByteArray::number(height) + "\"/>\n</plugin_config>\n";
}

// The DOM writes attributes in hash order; their order carries no meaning.
QByteArray withSortedAttributes(const QByteArray& text)
{
    // Captures the element name, the whole run of attributes and the optional closing slash. At
    // least one attribute is required, so plain tags and the DOCTYPE line are passed over
    // unchanged.
    static const QRegularExpression tag(QStringLiteral("<(\\w+)((?: \\w+=\"[^\"]*\")+)(/?)>"));
    // The leading space belongs to the match, so the sorted pieces can be joined again without a
    // separator.
    static const QRegularExpression attribute(QStringLiteral(" \\w+=\"[^\"]*\""));
    QString result = QString::fromUtf8(text);
    int from = 0;
    QRegularExpressionMatch match;
    // Example: <size type="resolution" width="1280" height="720"/> becomes <size height="720"
    // type="resolution" width="1280"/>. Both sides of a comparison go through this function, so
    // the order chosen does not matter as long as it is the same for both.
    while ((match = tag.match(result, from)).hasMatch()) {
        QStringList attributes;
        auto it = attribute.globalMatch(match.captured(2));
        while (it.hasNext())
            attributes << it.next().captured();
        attributes.sort();
        const QString sorted =
            QLatin1Char('<') + match.captured(1) + attributes.join(QString()) + match.captured(3) + QLatin1Char('>');
        result.replace(match.capturedStart(), match.capturedLength(), sorted);
        // Goes on behind the rewritten tag. Starting again at its beginning would match the same
        // tag for ever.
        from = match.capturedStart() + sorted.size();
    }
    return result.toUtf8();
}

// Holds one element for each value the parser reads, apart from the systemwide sizes.
// allValuesRead() is its counterpart and has to be changed along with it.
const QByteArray allValues = manifest("  <icon type=\"big_icon\" src=\"images/big.png\"/>\n"
                                      "  <icon type=\"small_icon\" src=\"images/small.png\"/>\n"
                                      "  <image type=\"splash_image\" src=\"images/splash.png\"/>\n"
                                      "  <page type=\"homepage\" src=\"http://portal.example/index.html\"/>\n"
                                      "  <page type=\"errorpage\" src=\"file:///sdk/error.html\"/>\n"
                                      "  <descr type=\"brief_descr\">Portal</descr>\n"
                                      "  <descr type=\"long_descr\">Operator portal browser</descr>\n"
                                      "  <option type=\"supports_sd\" val=\"true\"/>\n"
                                      "  <option type=\"text_size_multiplier\">1.5</option>\n"
                                      "  <size type=\"resolution\" width=\"1920\" height=\"1080\"/>\n");

// What allValues must yield. systemWide, hd and sd keep their defaults because that manifest gives
// a fixed resolution.
Values allValuesRead()
{
    Values v;
    v.bigIcon = QStringLiteral("images/big.png");
    v.smallIcon = QStringLiteral("images/small.png");
    v.splash = QStringLiteral("images/splash.png");
    v.home = QStringLiteral("http://portal.example/index.html");
    v.error = QStringLiteral("file:///sdk/error.html");
    v.brief = QStringLiteral("Portal");
    v.longDescr = QStringLiteral("Operator portal browser");
    v.supportsSD = true;
    v.textSize = 1.5f;
    v.resolution = QSize(1920, 1080);
    return v;
}

// The element name does not matter: type "resolution" with src "systemwide" is what makes the
// parser take sizes from the children instead of from the element itself.
const QByteArray systemWide = manifest("  <res type=\"resolution\" src=\"systemwide\">\n"
                                       "    <size id=\"HD\" width=\"1920\" height=\"1080\"/>\n"
                                       "    <size id=\"SD\" width=\"720\" height=\"576\"/>\n"
                                       "  </res>\n");

// The entry without a language comes first, so a matching one after it replaces it. For "eng" the
// value goes from "Any language" to "English", with the Russian entry skipped in between.
const QByteArray longDescrs = manifest("  <d type=\"long_descr\">Any language</d>\n"
                                       "  <d type=\"long_descr\" lang=\"rus\">Russian</d>\n"
                                       "  <d type=\"long_descr\" lang=\"eng\">English</d>\n");

// The host-side directory that holds a plug-in's installed copy, and the path the
// configuration gives for it, for a plug-in directory below the box root.
const QString boxPluginDir = QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser");
// Written in clean form for use as a host path. The parser itself reports this directory with
// three slashes after "plugins", as installedDirectory_data() shows.
const QString boxInstalledDir = QStringLiteral("/home/user/config/plugins/sdk/qt/STBGUI_PLUGIN/stbbrowser");

} // namespace

// Qt Test runs init() and cleanup() around each data row, not just around each function, so no row
// sees files or an instance left by another.
class TestPluginConfigParser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void read_data();
    void read();
    void installedDirectory_data();
    void installedDirectory();
    void save_data();
    void save();
    void saveFailureIsReported();
    void saveReplacesWhatStandsThere_data();
    void saveReplacesWhatStandsThere();
    void failedWritesKeepTheInstalledCopy_data();
    void failedWritesKeepTheInstalledCopy();
    void singleton();

private:
    void writeFile(const QString& path, const QByteArray& content);
    QByteArray readFile(const QString& path);
    void writeLanguage(const QByteArray& language);
    // Replaces %ROOT%, %OUTER% and %APP% (the test binary's directory).
    QString expand(QString path) const;

    // Assigning a new directory deletes the previous one with its contents. It is the parent of
    // the root, which gives tests a place outside the box that is still cleaned up.
    std::unique_ptr<QTemporaryDir> outer_;
    // The host directory that stands for the box's "/". Box paths such as boxPluginDir begin with
    // a slash and are simply appended to it.
    QString root_;
};

// The root must be set before a parser is built, or box paths would resolve against the root of an
// earlier row, whose directory is gone.
void TestPluginConfigParser::init()
{
    outer_ = std::make_unique<QTemporaryDir>();
    QVERIFY(outer_->isValid());
    root_ = outer_->filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(root_));
    Common::BoxSystem::setRoot(root_);
    writeLanguage("eng");
}

void TestPluginConfigParser::cleanup()
{
    // Runs after a failed test too, so an instance left in inst_ cannot leak into the next one.
    // Having no instance, the usual case, must be harmless; singleton() checks that.
    PluginConfigParser::destroyInstance();
}

// A failed check returns from this helper alone: the test is marked as failed, but the caller runs
// on. The content reaches the disk when the QFile is destroyed, so it can be read as soon as the
// call is over.
void TestPluginConfigParser::writeFile(const QString& path, const QByteArray& content)
{
    // QFile does not create missing parent directories, so they have to exist before the open.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// A file that cannot be opened gives a null array, which compares equal to an empty one. A
// comparison therefore proves that the file exists only when the expected content is not empty.
QByteArray TestPluginConfigParser::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TestPluginConfigParser::writeLanguage(const QByteArray& language)
{
    // Replaces the whole settings file. read() uses this to change the "eng" written by init(),
    // and does so before it builds the parser.
    writeFile(root_ + QStringLiteral("/etc/settings.xml"),
              "<settings version=\"0.1\"><system><language>" + language + "</language></system></settings>\n");
}

// Qt Test calls a _data function before init(), when this row's temporary directory does not exist
// yet, so the tables hold placeholders that the test function fills in. The directories put in for
// them begin with a slash, which is why "%ROOT%%APP%" needs none in between.
QString TestPluginConfigParser::expand(QString path) const
{
    return path.replace(QLatin1String("%ROOT%"), root_)
        .replace(QLatin1String("%OUTER%"), outer_->path())
        .replace(QLatin1String("%APP%"), QCoreApplication::applicationDirPath());
}

void TestPluginConfigParser::read_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("pluginManifest"); // null: no file
    QTest::addColumn<QByteArray>("installedCopy"); // null: no file
    QTest::addColumn<QString>("debugMessage"); // empty: none
    QTest::addColumn<Values>("expected");

    // A null array means that no file is written, while an empty but non-null one means an empty
    // file; read() tells them apart with isNull().
    const QByteArray none;
    const QString quiet;
    // Shared by the rows below. Each row stores a copy, so later changes do not reach rows already
    // added, but a field stays set until v is assigned afresh.
    Values v;

    QTest::newRow("all values") << QByteArray("eng") << allValues << none << quiet << allValuesRead();
    QTest::newRow("root element only") << QByteArray("eng") << manifest("") << none << quiet << Values();

    v = Values();
    v.longDescr = QStringLiteral("English");
    QTest::newRow("long_descr for eng") << QByteArray("eng") << longDescrs << none << quiet << v;
    v.longDescr = QStringLiteral("Russian");
    QTest::newRow("long_descr for rus") << QByteArray("rus") << longDescrs << none << quiet << v;
    // Only the exact text "rus" selects Russian; "RUS" falls back to "eng". The entry marked "rus"
    // is then skipped and the one without a language stays.
    v.longDescr = QStringLiteral("Any language");
    QTest::newRow("long_descr for upper-case RUS is eng")
        << QByteArray("RUS")
        << manifest("<d type=\"long_descr\">Any language</d><d type=\"long_descr\" lang=\"rus\">R</d>") << none << quiet
        << v;
    QTest::newRow("long_descr lang compared case-sensitively")
        << QByteArray("eng")
        << manifest("<d type=\"long_descr\">Any language</d><d type=\"long_descr\" lang=\"ENG\">E</d>") << none << quiet
        << v;
    // An empty lang counts like a missing one and fits any language. Coming second, it replaces
    // "R" even though "R" matched the language exactly.
    QTest::newRow("long_descr with empty lang taken")
        << QByteArray("rus")
        << manifest("<d type=\"long_descr\" lang=\"rus\">R</d><d type=\"long_descr\" lang=\"\">Any language</d>")
        << none << quiet << v;
    v.longDescr = QString();
    QTest::newRow("long_descr of another language only")
        << QByteArray("eng") << manifest("<d type=\"long_descr\" lang=\"rus\">R</d>") << none << quiet << v;

    // Unlike long_descr, brief_descr pays no heed to lang: both languages end with the last entry,
    // "Russian".
    const QByteArray briefs = manifest("<d type=\"brief_descr\" lang=\"eng\">English</d>"
                                       "<d type=\"brief_descr\" lang=\"rus\">Russian</d>");
    v = Values();
    v.brief = QStringLiteral("Russian");
    QTest::newRow("brief_descr last wins for eng") << QByteArray("eng") << briefs << none << quiet << v;
    QTest::newRow("brief_descr last wins for rus") << QByteArray("rus") << briefs << none << quiet << v;
    // The value is taken from the first child node alone. Here that is the b element, so the text
    // after it is not used and the description stays empty.
    v.brief = QString();
    QTest::newRow("brief_descr first child not text")
        << QByteArray("eng") << manifest("<d type=\"brief_descr\"><b>bold</b> text</d>") << none << quiet << v;

    v = Values();
    QTest::newRow("supports_sd TRUE not taken")
        << QByteArray("eng") << manifest("<o type=\"supports_sd\" val=\"TRUE\"/>") << none << quiet << v;
    // The flag can be set but not cleared: the exact value "true" sets it, and any other value
    // leaves it as it was.
    v.supportsSD = true;
    QTest::newRow("supports_sd false after true keeps the flag")
        << QByteArray("eng")
        << manifest("<o type=\"supports_sd\" val=\"true\"/><o type=\"supports_sd\" val=\"false\"/>") << none << quiet
        << v;

    v = Values();
    v.systemWide = true;
    v.hd = QSize(1920, 1080);
    v.sd = QSize(720, 576);
    QTest::newRow("systemwide HD and SD") << QByteArray("eng") << systemWide << none << quiet << v;
    QTest::newRow("systemwide child without size before SD")
        << QByteArray("eng")
        << manifest("<res type=\"resolution\" src=\"systemwide\"><size id=\"HD\" width=\"1920\" height=\"1080\"/>"
                    "<size id=\"other\"/><size id=\"SD\" width=\"720\" height=\"576\"/></res>")
        << none << quiet << v;
    // A child whose id is not exactly "HD" is stored as the SD size, and missing numbers count as
    // 0. In order: HD gives 1920x1080, SD gives 720x576, then "other" overwrites that with 0x0. In
    // the row before, "other" came ahead of SD, so 720x576 was written last and stayed.
    v.sd = QSize(0, 0);
    QTest::newRow("systemwide child without size after SD")
        << QByteArray("eng")
        << manifest("<res type=\"resolution\" src=\"systemwide\"><size id=\"HD\" width=\"1920\" height=\"1080\"/>"
                    "<size id=\"SD\" width=\"720\" height=\"576\"/><size id=\"other\"/></res>")
        << none << quiet << v;
    // Since "hd" is not "HD", its 1280x720 goes to the SD size and the HD size keeps its default.
    v.hd = QSize(-1, -1);
    v.sd = QSize(1280, 720);
    QTest::newRow("systemwide id compared case-sensitively")
        << QByteArray("eng")
        << manifest("<res type=\"resolution\" src=\"systemwide\"><size id=\"hd\" width=\"1280\" height=\"720\"/></res>")
        << none << quiet << v;
    // The child counts twice. As a child of the systemwide element it is taken for an SD size of
    // 0x0, and the ordinary walk through the document then also reads it as the home page.
    v = Values();
    v.systemWide = true;
    v.sd = QSize(0, 0);
    v.home = QStringLiteral("inner.html");
    QTest::newRow("systemwide children are walked too")
        << QByteArray("eng")
        << manifest("<res type=\"resolution\" src=\"systemwide\"><p type=\"homepage\" src=\"inner.html\"/></res>")
        << none << quiet << v;

    v = Values();
    v.resolution = QSize(1280, 720);
    QTest::newRow("fixed resolution") << QByteArray("eng")
                                      << manifest("<size type=\"resolution\" width=\"1280\" height=\"720\"/>") << none
                                      << quiet << v;
    QTest::newRow("src other than systemwide is fixed")
        << QByteArray("eng") << manifest("<size type=\"resolution\" src=\"SystemWide\" width=\"1280\" height=\"720\"/>")
        << none << quiet << v;
    // Text that is not a number converts to 0, while the valid height beside it is still taken.
    v.resolution = QSize(0, 720);
    QTest::newRow("fixed resolution width not a number")
        << QByteArray("eng") << manifest("<size type=\"resolution\" width=\"wide\" height=\"720\"/>") << none << quiet
        << v;

    // Elements are taken in document order by their type attribute, the root included. The home
    // page goes from "first.html", three levels below the root, to "second.html"; "HomePage" is
    // not a known type, so "third.html" is ignored.
    v = Values();
    v.home = QStringLiteral("second.html");
    v.error = QStringLiteral("root.html");
    QTest::newRow("later element wins, names and depth do not matter")
        << QByteArray("eng")
        << QByteArray("<plugin_config type=\"errorpage\" src=\"root.html\">"
                      "<a><b><c type=\"homepage\" src=\"first.html\"/></b></a>"
                      "<x type=\"homepage\" src=\"second.html\"/><y type=\"HomePage\" src=\"third.html\"/>"
                      "</plugin_config>")
        << none << quiet << v;

    // An element of a known type replaces the default even when it holds nothing usable: "big"
    // converts to a factor of 0 instead of 1, and the missing width and height give 0x0 instead of
    // -1x-1.
    v = Values();
    v.bigIcon = QStringLiteral("");
    v.textSize = 0.0f;
    v.resolution = QSize(0, 0);
    QTest::newRow("known types without their attribute or text")
        << QByteArray("eng")
        << manifest("<i type=\"big_icon\"/><d type=\"brief_descr\"/><t type=\"text_size_multiplier\">big</t>"
                    "<size type=\"resolution\"/>")
        << none << quiet << v;

    // A failed plug-in manifest leaves everything at the defaults; the installed copy
    // is then not looked at.
    v = Values();
    v.valid = false;
    // The installed copy with 1280x720 is there to be ignored: the expected resolution stays at
    // -1x-1. A missing file gives the same message as an empty one.
    QTest::newRow("plug-in manifest missing") << QByteArray("eng") << none << savedCopy(1280, 720)
                                              << QStringLiteral("parse error \"unexpected end of file\"") << v;
    QTest::newRow("plug-in manifest malformed")
        << QByteArray("eng") << QByteArray("<plugin_config><p type=\"homepage\" src=\"x.html\"></plugin_config>")
        << savedCopy(1280, 720) << QStringLiteral("parse error \"tag mismatch\"") << v;
    QTest::newRow("plug-in manifest empty")
        << QByteArray("eng") << QByteArray("") << none << QStringLiteral("parse error \"unexpected end of file\"") << v;

    // Refused before Qt's DOM parser, which recurses once per level and overflows the
    // stack; a limit of 1000 levels is far above any real manifest.
    QTest::newRow("plug-in manifest nested 50,000 levels deep")
        << QByteArray("eng") << nested(50000, "<p type=\"homepage\" src=\"deep.html\"/>") << savedCopy(1280, 720)
        << QStringLiteral("parse error \"elements nested more than 1000 levels deep\"") << v;
    QTest::newRow("plug-in manifest nested 1001 levels deep")
        << QByteArray("eng") << nested(1001, "") << none
        << QStringLiteral("parse error \"elements nested more than 1000 levels deep\"") << v;
    // The message proves that the depth limit is what stops the reading. Had the parser gone on to
    // the end of the text, it would have complained about the unclosed elements instead.
    QTest::newRow("plug-in manifest nested 50,000 levels deep, never closed")
        << QByteArray("eng") << QByteArray("<a>").repeated(50000) << none
        << QStringLiteral("parse error \"elements nested more than 1000 levels deep\"") << v;
    // 999 wrapping elements plus the p element make exactly 1000 levels, the deepest manifest
    // still accepted.
    v = Values();
    v.home = QStringLiteral("deep.html");
    QTest::newRow("plug-in manifest nested 1000 levels deep is read")
        << QByteArray("eng") << nested(1000 - 1, "<p type=\"homepage\" src=\"deep.html\"/>") << none << quiet << v;

    // The plug-in's own manifest has been read by the time the copy is refused, so its values
    // stay, including 1920x1080, and only the validity changes.
    v = allValuesRead();
    v.valid = false;
    QTest::newRow("installed copy nested 50,000 levels deep keeps values, invalid")
        << QByteArray("eng") << allValues << nested(50000, "<size type=\"resolution\" width=\"1\" height=\"1\"/>")
        << QStringLiteral("parse error \"elements nested more than 1000 levels deep\"") << v;

    v = allValuesRead();
    v.resolution = QSize(1280, 720);
    QTest::newRow("saved copy overrides only the resolution")
        << QByteArray("eng") << allValues << savedCopy(1280, 720) << quiet << v;
    // Overlaying follows the same rules as reading one file: the Russian description is skipped
    // under "eng", and supports_sd "false" does not clear the flag set by the plug-in's manifest.
    v = allValuesRead();
    v.home = QStringLiteral("http://other.example/");
    v.longDescr = QStringLiteral("Installed");
    QTest::newRow("installed copy overrides what it holds")
        << QByteArray("eng") << allValues
        << manifest("<p type=\"homepage\" src=\"http://other.example/\"/>"
                    "<d type=\"long_descr\" lang=\"eng\">Installed</d><d type=\"long_descr\" lang=\"rus\">R</d>"
                    "<o type=\"supports_sd\" val=\"false\"/>")
        << quiet << v;

    // The size element in the broken copy is not applied, although it stands before the error: the
    // resolution stays 1920x1080, so a copy counts as a whole or not at all.
    v = allValuesRead();
    v.valid = false;
    QTest::newRow("installed copy malformed keeps values, invalid")
        << QByteArray("eng") << allValues
        << QByteArray("<plugin_config><size type=\"resolution\" width=\"1280\" height=\"720\"></plugin_config>")
        << QStringLiteral("parse error \"tag mismatch\"") << v;
    QTest::newRow("installed copy empty keeps values, invalid")
        << QByteArray("eng") << allValues << QByteArray("") << QStringLiteral("parse error \"unexpected end of file\"")
        << v;

    // The fixed resolution is kept next to the systemwide flag and sizes; the two settings do not
    // reset each other.
    v = allValuesRead();
    v.systemWide = true;
    v.hd = QSize(1920, 1080);
    v.sd = QSize(720, 576);
    QTest::newRow("installed copy sets systemwide over a fixed resolution")
        << QByteArray("eng") << allValues << systemWide << quiet << v;
    // A saved copy carries a resolution but nothing to switch systemwide off, so after the next
    // reading both are present.
    v = Values();
    v.systemWide = true;
    v.hd = QSize(1920, 1080);
    v.sd = QSize(720, 576);
    v.resolution = QSize(1280, 720);
    QTest::newRow("installed copy cannot clear systemwide")
        << QByteArray("eng") << systemWide << savedCopy(1280, 720) << quiet << v;
}

void TestPluginConfigParser::read()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, pluginManifest);
    QFETCH(QByteArray, installedCopy);
    QFETCH(QString, debugMessage);
    QFETCH(Values, expected);

    writeLanguage(language);
    if (!pluginManifest.isNull())
        writeFile(root_ + boxPluginDir + QStringLiteral("/PluginManifest.xml"), pluginManifest);
    if (!installedCopy.isNull())
        writeFile(root_ + boxInstalledDir + QStringLiteral("/PluginManifest.xml"), installedCopy);

    // Has to be announced before the constructor runs, because the message is logged during the
    // reading. Qt Test fails the row if an announced message does not appear.
    if (!debugMessage.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(debugMessage));
    const PluginConfigParser config(QDir(root_ + boxPluginDir));

    // Any language other than the exact "rus" is expected to come out as "eng", which covers the
    // "RUS" row.
    QCOMPARE(config.languageCode(), language == "rus" ? QStringLiteral("rus") : QStringLiteral("eng"));
    QCOMPARE(config.isValid(), expected.valid);
    QCOMPARE(config.briefDescription(), expected.brief);
    QCOMPARE(config.longDescription(), expected.longDescr);
    QCOMPARE(config.smallIcon(), expected.smallIcon);
    QCOMPARE(config.bigIcon(), expected.bigIcon);
    QCOMPARE(config.splashImage(), expected.splash);
    QCOMPARE(config.homePage(), expected.home);
    QCOMPARE(config.errorPage(), expected.error);
    QCOMPARE(config.textSizeMultiplier(), expected.textSize);
    QCOMPARE(config.resolution(), expected.resolution);
    QCOMPARE(config.isSystemWide(), expected.systemWide);
    QCOMPARE(config.hdSize(), expected.hd);
    QCOMPARE(config.sdSize(), expected.sd);
    QCOMPARE(config.supportsSD(), expected.supportsSD);
}

// The box path is the fixed prefix "/home/user/config/plugins//" followed by the plug-in directory
// with the root and the application directory taken out. As that rest begins with a slash, three
// stand in a row; the host path is the same place below the root with the extra slashes gone.
void TestPluginConfigParser::installedDirectory_data()
{
    QTest::addColumn<QString>("pluginDir");
    QTest::addColumn<QString>("installedDir"); // box path, as the configuration gives it
    QTest::addColumn<QString>("hostDir"); // where its copy lives under the root

    QTest::newRow("below the box root") << QStringLiteral("%ROOT%/sdk/qt/STBGUI_PLUGIN/stbbrowser")
                                        << QStringLiteral("/home/user/config/plugins///sdk/qt/STBGUI_PLUGIN/stbbrowser")
                                        << QStringLiteral(
                                               "%ROOT%/home/user/config/plugins/sdk/qt/STBGUI_PLUGIN/stbbrowser");
    QTest::newRow("application directory removed")
        << QStringLiteral("%ROOT%%APP%/plugins/stbbrowser")
        << QStringLiteral("/home/user/config/plugins///plugins/stbbrowser")
        << QStringLiteral("%ROOT%/home/user/config/plugins/plugins/stbbrowser");
    QTest::newRow("every occurrence of the application directory removed")
        << QStringLiteral("%ROOT%%APP%/x%APP%") << QStringLiteral("/home/user/config/plugins///x")
        << QStringLiteral("%ROOT%/home/user/config/plugins/x");
    QTest::newRow("dot segments in the given directory")
        << QStringLiteral("%ROOT%/sdk/qt/STBGUI_PLUGIN/../STBGUI_PLUGIN/./stbbrowser/")
        << QStringLiteral("/home/user/config/plugins///sdk/qt/STBGUI_PLUGIN/stbbrowser")
        << QStringLiteral("%ROOT%/home/user/config/plugins/sdk/qt/STBGUI_PLUGIN/stbbrowser");
    // With no root to take out, the full host path of the plug-in directory is appended to the
    // prefix.
    QTest::newRow("outside the box root")
        << QStringLiteral("%OUTER%/plugin") << QStringLiteral("/home/user/config/plugins//%OUTER%/plugin")
        << QStringLiteral("%ROOT%/home/user/config/plugins/%OUTER%/plugin");
    // Enough ".." to climb from the installed directory above the root onto the
    // plug-in's own manifest, were they not stopped at the box's "/".
    const int depth = 4 + QDir::cleanPath(QDir::tempPath()).count(QLatin1Char('/')) + 2;
    const QString up = QStringLiteral("/..").repeated(depth);
    // The dots stay in the box path as given and take effect when it is resolved. The first four
    // climb over plugins, config, user and home; the rest stay at the box's "/", which leaves the
    // plug-in path directly below the root.
    QTest::newRow("dot-dot cannot leave the root")
        << up + QStringLiteral("%OUTER%/plugin")
        << QStringLiteral("/home/user/config/plugins//") + up + QStringLiteral("%OUTER%/plugin")
        << QStringLiteral("%ROOT%%OUTER%/plugin");
}

void TestPluginConfigParser::installedDirectory()
{
    QFETCH(QString, pluginDir);
    QFETCH(QString, installedDir);
    QFETCH(QString, hostDir);
    pluginDir = expand(pluginDir);
    installedDir = expand(installedDir);
    hostDir = expand(hostDir);

    // Each file holds something the other lacks or contradicts: the home page can come only from
    // the plug-in's manifest, and 720x576 only from the copy in hostDir. Together they show that
    // both places were found.
    const QByteArray own = manifest("<p type=\"homepage\" src=\"own.html\"/>"
                                    "<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    writeFile(QDir(pluginDir).absoluteFilePath(QStringLiteral("PluginManifest.xml")), own);
    writeFile(hostDir + QStringLiteral("/PluginManifest.xml"), savedCopy(720, 576));

    // Braces are needed here: with parentheses the line would declare a function that takes a
    // parameter named pluginDir.
    PluginConfigParser config{QDir(pluginDir)};
    // Compared as text, so the run of slashes counts as well.
    QCOMPARE(config.installedDirectory().path(), installedDir);
    QVERIFY(config.isValid());
    QCOMPARE(config.homePage(), QStringLiteral("own.html"));
    QCOMPARE(config.resolution(), QSize(720, 576));

    // Saving must go to the very directory the copy was read from and leave the plug-in's own
    // manifest byte for byte as it was.
    QVERIFY(config.setResolution(QSize(1280, 720)));
    QVERIFY(config.save());
    QCOMPARE(withSortedAttributes(readFile(hostDir + QStringLiteral("/PluginManifest.xml"))),
             withSortedAttributes(savedCopy(1280, 720)));
    QCOMPARE(readFile(QDir(pluginDir).absoluteFilePath(QStringLiteral("PluginManifest.xml"))), own);
}

void TestPluginConfigParser::save_data()
{
    QTest::addColumn<QByteArray>("pluginManifest");
    QTest::addColumn<QByteArray>("installedCopy"); // null: none yet
    QTest::addColumn<QSize>("newResolution"); // invalid: setResolution not called
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<Values>("readBack");

    Values v = allValuesRead();
    v.resolution = QSize(1280, 720);
    QTest::newRow("first save") << allValues << QByteArray() << QSize(1280, 720) << savedCopy(1280, 720) << v;
    // The old copy is longer and names another home page. Leftover bytes would spoil the
    // comparison of the text, and reading back must give the home page of the plug-in's manifest,
    // since the saved copy no longer holds one.
    QTest::newRow("replaces a longer copy")
        << allValues
        << manifest("<p type=\"homepage\" src=\"http://installed.example/a/very/long/path/index.html\"/>"
                    "<size type=\"resolution\" width=\"3840\" height=\"2160\"/>")
        << QSize(1280, 720) << savedCopy(1280, 720) << v;

    v = Values();
    v.systemWide = true;
    v.hd = QSize(1920, 1080);
    v.sd = QSize(720, 576);
    v.resolution = QSize(1280, 720);
    QTest::newRow("systemwide flag and sizes untouched")
        << systemWide << QByteArray() << QSize(1280, 720) << savedCopy(1280, 720) << v;
    // The unset resolution is written out as -1 by -1 and reads back as the same invalid size.
    v.resolution = QSize(-1, -1);
    QTest::newRow("without setResolution") << systemWide << QByteArray() << QSize() << savedCopy(-1, -1) << v;
}

void TestPluginConfigParser::save()
{
    QFETCH(QByteArray, pluginManifest);
    QFETCH(QByteArray, installedCopy);
    QFETCH(QSize, newResolution);
    QFETCH(QByteArray, written);
    QFETCH(Values, readBack);

    const QString pluginDir = root_ + boxPluginDir;
    const QString installedFile = root_ + boxInstalledDir + QStringLiteral("/PluginManifest.xml");
    writeFile(pluginDir + QStringLiteral("/PluginManifest.xml"), pluginManifest);
    if (!installedCopy.isNull())
        writeFile(installedFile, installedCopy);

    {
        // The block ends this parser's life before the next one is built, so what the second one
        // reports can come only from the files.
        PluginConfigParser config{QDir(pluginDir)};
        QVERIFY(config.isValid());
        // Taken before setResolution() so that the checks below can show it changes the resolution
        // alone.
        const bool systemWideBefore = config.isSystemWide();
        const QSize hdBefore = config.hdSize();
        const QSize sdBefore = config.sdSize();
        if (newResolution.isValid()) {
            QVERIFY(config.setResolution(newResolution));
            QCOMPARE(config.resolution(), newResolution);
        }
        QCOMPARE(config.isSystemWide(), systemWideBefore);
        QCOMPARE(config.hdSize(), hdBefore);
        QCOMPARE(config.sdSize(), sdBefore);

        QVERIFY(config.save());
        QCOMPARE(withSortedAttributes(readFile(installedFile)), withSortedAttributes(written));
        QCOMPARE(readFile(pluginDir + QStringLiteral("/PluginManifest.xml")), pluginManifest);
    }

    // Takes effect at the next start.
    const PluginConfigParser next{QDir(pluginDir)};
    QCOMPARE(next.isValid(), readBack.valid);
    QCOMPARE(next.briefDescription(), readBack.brief);
    QCOMPARE(next.longDescription(), readBack.longDescr);
    QCOMPARE(next.bigIcon(), readBack.bigIcon);
    QCOMPARE(next.homePage(), readBack.home);
    QCOMPARE(next.textSizeMultiplier(), readBack.textSize);
    QCOMPARE(next.resolution(), readBack.resolution);
    QCOMPARE(next.isSystemWide(), readBack.systemWide);
    QCOMPARE(next.hdSize(), readBack.hd);
    QCOMPARE(next.sdSize(), readBack.sd);
    QCOMPARE(next.supportsSD(), readBack.supportsSD);
}

// The parser itself is valid, as an absent installed copy is no error. The failure has to come
// from save(), which cannot create a directory below a plain file.
void TestPluginConfigParser::saveFailureIsReported()
{
    const QString pluginDir = root_ + boxPluginDir;
    writeFile(pluginDir + QStringLiteral("/PluginManifest.xml"), allValues);
    // A plain file where the installed directory's parents should be.
    writeFile(root_ + QStringLiteral("/home/user"), "not a directory");

    PluginConfigParser config{QDir(pluginDir)};
    QVERIFY(config.isValid());
    QVERIFY(config.setResolution(QSize(1280, 720)));
    QVERIFY(!config.save());
    // The obstacle must survive: save() may not clear the way by removing what is there.
    QCOMPARE(readFile(root_ + QStringLiteral("/home/user")), QByteArray("not a directory"));
    QCOMPARE(readFile(pluginDir + QStringLiteral("/PluginManifest.xml")), allValues);
}

void TestPluginConfigParser::saveReplacesWhatStandsThere_data()
{
    QTest::addColumn<bool>("symlink"); // else a second name
    QTest::newRow("link to a file elsewhere") << true;
    QTest::newRow("second name of a file elsewhere") << false;
}

// Writing through the existing name would change the other file, by way of the symbolic link or of
// the shared content behind a second name. save() must put a new file in place of the directory
// entry instead.
void TestPluginConfigParser::saveReplacesWhatStandsThere()
{
    QFETCH(bool, symlink);
    const QString pluginDir = root_ + boxPluginDir;
    const QString installedFile = root_ + boxInstalledDir + QStringLiteral("/PluginManifest.xml");
    const QString elsewhere = outer_->filePath(QStringLiteral("elsewhere"));
    writeFile(pluginDir + QStringLiteral("/PluginManifest.xml"), allValues);
    writeFile(elsewhere, "a file the copy must never touch\n");
    QVERIFY(QDir().mkpath(root_ + boxInstalledDir));
    if (symlink)
        QVERIFY(QFile::link(elsewhere, installedFile));
    else
        QVERIFY(QFile::copy(elsewhere, installedFile) && QFile::remove(installedFile)
                && ::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(installedFile).constData()) == 0);

    PluginConfigParser config{QDir(pluginDir)};
    QVERIFY(config.setResolution(QSize(1280, 720)));
    QVERIFY(config.save());
    QCOMPARE(readFile(elsewhere), QByteArray("a file the copy must never touch\n"));
    QVERIFY(!QFileInfo(installedFile).isSymLink());
    QCOMPARE(withSortedAttributes(readFile(installedFile)), withSortedAttributes(savedCopy(1280, 720)));
    // Hidden files are listed too, so a temporary file left beside the manifest would be noticed.
    QCOMPARE(QDir(root_ + boxInstalledDir).entryList(QDir::Files | QDir::Hidden), QStringList{"PluginManifest.xml"});
}

void TestPluginConfigParser::failedWritesKeepTheInstalledCopy_data()
{
    QTest::addColumn<int>("bytesThatFit");
    QTest::newRow("nothing fits") << 0;
    // Less than the document type line, which is 44 characters long, so a file cut off here would
    // not even be well-formed XML.
    QTest::newRow("a part fits") << 40;
}

void TestPluginConfigParser::failedWritesKeepTheInstalledCopy()
{
    QFETCH(int, bytesThatFit);
    const QString pluginDir = root_ + boxPluginDir;
    const QString installedFile = root_ + boxInstalledDir + QStringLiteral("/PluginManifest.xml");
    writeFile(pluginDir + QStringLiteral("/PluginManifest.xml"), allValues);
    writeFile(installedFile, savedCopy(720, 576));

    PluginConfigParser config{QDir(pluginDir)};
    QVERIFY(config.setResolution(QSize(1280, 720)));
    {
        // Lives only for the block, so that the files are examined after its destructor has run.
        const FullFileSystem full{rlim_t(bytesThatFit)};
        QVERIFY(full.isValid());
        QVERIFY(!config.save());
    }
    // No sorting is needed: these are the bytes the test wrote itself, and they must be unchanged.
    QCOMPARE(readFile(installedFile), savedCopy(720, 576));
    QCOMPARE(QDir(root_ + boxInstalledDir).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("PluginManifest.xml")});
    // Takes a new parser, because config was itself given 1280x720 and could not show what is on
    // disk.
    QCOMPARE(PluginConfigParser(QDir(pluginDir)).resolution(), QSize(720, 576));
}

// Destroying is tried first without an instance and then with one, and the pointer must be null
// after both. cleanup() then calls it once more on the null pointer.
void TestPluginConfigParser::singleton()
{
    QVERIFY(!PluginConfigParser::inst_);
    PluginConfigParser::destroyInstance();
    QVERIFY(!PluginConfigParser::inst_);

    writeFile(root_ + boxPluginDir + QStringLiteral("/PluginManifest.xml"), allValues);
    PluginConfigParser::inst_ = new PluginConfigParser(QDir(root_ + boxPluginDir));
    QCOMPARE(PluginConfigParser::inst_->homePage(), QStringLiteral("http://portal.example/index.html"));
    PluginConfigParser::destroyInstance();
    QVERIFY(!PluginConfigParser::inst_);
}

// Runs the tests under a QCoreApplication, so no display is needed, and expand() gets its
// application directory from it. The moc output is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestPluginConfigParser)
#include "tst_pluginconfigparser.moc"
