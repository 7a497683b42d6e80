/*
 * Checks how a box's settings are read from /etc/settings.xml: the language and display mode
 * derived from them, the raw value of a key, the report on the reading and the text left on
 * standard error. A fresh temporary directory becomes the root for box paths before a row runs,
 * and the row then puts a file, directory, link or FIFO where the settings belong. Calls into
 * Common read that node, and their results are compared with the row's expected values. The parser
 * is also fed from memory buffers, and the writing of a QString to a standard stream is checked on
 * its own.
 */
#include "common/other/boxsystem.h"
#include "common/other/fileread.h"
#include "common/other/tools.h"
#include "fifowriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <sstream>

namespace {

// Everything written to std::cerr while the object lives, byte for byte.
class CerrCapture
{
public:
    // rdbuf() with an argument installs the new buffer and returns the old one, so one call both
    // redirects std::cerr and remembers what to put back.
    CerrCapture()
        : saved_(std::cerr.rdbuf(buffer_.rdbuf()))
    {}
    // Runs when a failed QVERIFY or QCOMPARE returns early as well. The old buffer goes back
    // before buffer_ is destroyed, so std::cerr is not left pointing at a dead stream.
    ~CerrCapture() { std::cerr.rdbuf(saved_); }
    // Returns a copy of the text so far and clears nothing: a second call on the same object gives
    // the earlier lines again.
    QByteArray text() const { return QByteArray::fromStdString(buffer_.str()); }

private:
    // Must stay declared before saved_. Members are initialised in declaration order, and the
    // initialiser of saved_ already hands this stream's buffer to std::cerr.
    std::ostringstream buffer_;
    std::streambuf* saved_;
};

// Compared as a whole, so the relative source path, the colour codes, the function signature and
// the final newline all count.
const QByteArray parseErrorLine = "../common/other/tools.cpp: \x1b[0;31m-E-\x1b[0m "
                                  "QString Common::CSettingsParser::parse(QIODevice*, const QString&, const QString&)"
                                  " Error: Not a settings file or version is not 0.1\n";

// The line names settingsValue() even when a test calls getDisplayMode() or getCurrentLanguage(),
// and it shows the box path, not the temporary directory that the file really lies in.
QByteArray openErrorLine(const char* reason)
{
    return QByteArray("../common/other/tools.cpp: \x1b[0;31m-E-\x1b[0m "
                      "QString Common::settingsValue(const QString&, const QString&)"
                      " Error: Can't open /etc/settings.xml ")
        + reason + '\n';
}

// Wraps the sections in a root element of the accepted version. The wrapping adds 37 bytes, 25
// before the sections and 12 after, which counts in the tests of the size bound.
QByteArray settingsFile(const QByteArray& sections)
{
    return "<settings version=\"0.1\">\n" + sections + "</settings>\n";
}

} // namespace

// Lets QtTest keep an Outcome in a data column, which goes through Qt's meta-type system. It has
// to stand at global scope and before the first use of the type in addColumn() or QFETCH.
Q_DECLARE_METATYPE(Common::FileRead::Outcome)

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void interpretedValues_data();
    void interpretedValues();
    void settingsValue_data();
    void settingsValue();
    void directoryInPlaceOfFile();
    void notARegularFile_data();
    void notARegularFile();
    void aFilePastItsBoundIsNotRead_data();
    void aFilePastItsBoundIsNotRead();
    void rereadOnEveryCall();
    void howTheFileWasRead_data();
    void howTheFileWasRead();
    void parseFromDevice();
    void errorString();
    void streamOperator_data();
    void streamOperator();

private:
    // A null text leaves /etc/settings.xml absent.
    void writeSettings(const QByteArray& content);

    // Replaced before each row. The assignment destroys the previous QTemporaryDir, which deletes
    // its directory with all that the row put there.
    std::unique_ptr<QTemporaryDir> root_;
};

// QtTest calls this before each test function and again before each data row, so a row starts with
// an empty etc directory and nothing from the row before it.
void TestSettings::init()
{
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    // From here on the box path /etc/settings.xml stands for etc/settings.xml below the temporary
    // directory, so the machine's own /etc is not what the tests read.
    Common::BoxSystem::setRoot(root_->path());
    QVERIFY(QDir(root_->path()).mkpath(QStringLiteral("etc")));
}

// Null and empty differ here: QByteArray() writes nothing, while QByteArray("") creates a file of
// zero bytes. A failed check returns from this helper alone; the test is marked as failed, but its
// caller runs on.
void TestSettings::writeSettings(const QByteArray& content)
{
    if (content.isNull())
        return;
    QFile file(root_->filePath(QStringLiteral("etc/settings.xml")));
    // WriteOnly truncates, so a second call in the same test replaces the earlier settings rather
    // than adding to them.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// In these rows language gives 96 for exactly "rus" and gui_mode gives 1440 for exactly "SD".
// Other spellings, added blanks and keys that are not found give 31 and 1920.
void TestSettings::interpretedValues_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("displayMode");
    // What getCurrentLanguage() and then getDisplayMode() write to standard error.
    QTest::addColumn<QByteArray>("errors");

    const QByteArray none = "";

    QTest::newRow("rus and SD") << settingsFile("<system><language>rus</language><gui_mode>SD</gui_mode></system>\n")
                                << 96 << 1440 << none;
    QTest::newRow("eng and HD") << settingsFile("<system><language>eng</language><gui_mode>HD</gui_mode></system>\n")
                                << 31 << 1920 << none;
    QTest::newRow("gui_mode lower-case sd")
        << settingsFile("<system><gui_mode>sd</gui_mode></system>\n") << 31 << 1920 << none;
    QTest::newRow("gui_mode empty") << settingsFile("<system><language/><gui_mode/></system>\n") << 31 << 1920 << none;
    QTest::newRow("gui_mode with blanks")
        << settingsFile("<system><gui_mode> SD </gui_mode></system>\n") << 31 << 1920 << none;
    QTest::newRow("language upper-case RUS")
        << settingsFile("<system><language>RUS</language></system>\n") << 31 << 1920 << none;
    QTest::newRow("declaration and comments before the root")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- box settings -->\n"
                      + settingsFile("<system><!-- ui --><language>rus</language>"
                                     "<gui_mode>SD</gui_mode></system>\n"))
        << 96 << 1440 << none;
    // The decoys hold the opposite values: if the ui element inside system were searched, its HD
    // would give 1920 instead of 1440.
    QTest::newRow("other sections and keys skipped with their content")
        << settingsFile("<network><gui_mode>SD</gui_mode><language>rus</language></network>\n"
                        "<system><ui><gui_mode>HD</gui_mode></ui><language>rus</language>"
                        "<gui_mode>SD</gui_mode></system>\n")
        << 96 << 1440 << none;
    // The language is in the first system section and gives 96. The gui_mode is in the second,
    // which is not searched, so the mode stays at 1920.
    QTest::newRow("only the first system section is searched")
        << settingsFile("<system><language>rus</language></system>\n"
                        "<system><gui_mode>SD</gui_mode></system>\n")
        << 96 << 1920 << none;
    QTest::newRow("key nested below the section not found")
        << settingsFile("<system><display><gui_mode>SD</gui_mode></display></system>\n") << 31 << 1920 << none;
    QTest::newRow("section name is case-sensitive")
        << settingsFile("<System><language>rus</language><gui_mode>SD</gui_mode></System>\n") << 31 << 1920 << none;
    QTest::newRow("key name is case-sensitive")
        << settingsFile("<system><Language>rus</Language><GUI_MODE>SD</GUI_MODE></system>\n") << 31 << 1920 << none;
    QTest::newRow("section directly under a wrong nesting level")
        << QByteArray("<settings version=\"0.1\"><group><system><gui_mode>SD</gui_mode>"
                      "</system></group></settings>")
        << 31 << 1920 << none;
    // The search for language ends before the mismatched tag and gives 96. The search for gui_mode
    // runs into it and gives 1920, with nothing written to standard error.
    QTest::newRow("malformed after the language key")
        << QByteArray("<settings version=\"0.1\"><system><language>rus</language><x></y>"
                      "<gui_mode>SD</gui_mode></system></settings>")
        << 96 << 1920 << none;
    // A file that exists but holds nothing gives the defaults silently, unlike the missing file in
    // the last row, which is reported.
    QTest::newRow("empty file") << QByteArray("") << 31 << 1920 << none;
    QTest::newRow("malformed before the first element")
        << QByteArray("<<settings version=\"0.1\"><system><gui_mode>SD</gui_mode></system>") << 31 << 1920 << none;
    // The error line is expected twice because the two calls read and refuse the file separately.
    QTest::newRow("version 0.2") << QByteArray("<settings version=\"0.2\"><system><language>rus</language>"
                                               "<gui_mode>SD</gui_mode></system></settings>")
                                 << 31 << 1920 << parseErrorLine + parseErrorLine;
    QTest::newRow("version missing") << QByteArray("<settings><system><gui_mode>SD</gui_mode></system></settings>")
                                     << 31 << 1920 << parseErrorLine + parseErrorLine;
    // As numbers 0.10 and 0.1 would be equal; the refusal shows that the version is matched as
    // text.
    QTest::newRow("version 0.10") << QByteArray(
        "<settings version=\"0.10\"><system><gui_mode>SD</gui_mode></system></settings>")
                                  << 31 << 1920 << parseErrorLine + parseErrorLine;
    QTest::newRow("root not settings") << QByteArray(
        "<config version=\"0.1\"><system><gui_mode>SD</gui_mode></system></config>")
                                       << 31 << 1920 << parseErrorLine + parseErrorLine;
    QTest::newRow("root name is case-sensitive")
        << QByteArray("<Settings version=\"0.1\"><system><gui_mode>SD</gui_mode></system></Settings>") << 31 << 1920
        << parseErrorLine + parseErrorLine;
    QTest::newRow("missing file") << QByteArray() << 31 << 1920
                                  << openErrorLine("No such file or directory")
            + openErrorLine("No such file or directory");
}

void TestSettings::interpretedValues()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, language);
    QFETCH(int, displayMode);
    QFETCH(QByteArray, errors);

    writeSettings(settings);

    CerrCapture capture;
    // The calls must keep this order, since the errors column holds their output joined as
    // language first, mode second. Results are collected before any comparison, so a wrong
    // language does not keep the second call from running.
    const int gotLanguage = Common::getCurrentLanguage();
    const int gotMode = Common::getDisplayMode();
    const QByteArray gotErrors = capture.text();

    QCOMPARE(gotLanguage, language);
    QCOMPARE(gotMode, displayMode);
    QCOMPARE(gotErrors, errors);
}

void TestSettings::settingsValue_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // QCOMPARE treats a null and an empty QString as equal, so whether a key was found at all
    // needs a column of its own.
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<QByteArray>("errors");

    const QByteArray file = settingsFile("<system><language>rus</language></system>\n"
                                         "<network><proxy>  http://proxy:3128 </proxy>"
                                         "<name>&lt;box&gt; &amp; tv</name><empty></empty></network>\n");

    // The blanks around the address are part of the expected value: the text of an element comes
    // back untrimmed.
    QTest::newRow("value of another section") << file << "network"
                                              << "proxy"
                                              << "  http://proxy:3128 " << false << QByteArray();
    QTest::newRow("entities resolved") << file << "network"
                                       << "name"
                                       << "<box> & tv" << false << QByteArray();
    QTest::newRow("missing key is null") << file << "network"
                                         << "gateway" << QString() << true << QByteArray();
    QTest::newRow("missing section is null") << file << "audio"
                                             << "volume" << QString() << true << QByteArray();
    QTest::newRow("key of another section not found") << file << "system"
                                                      << "proxy" << QString() << true << QByteArray();
    // One error line, not two as in the other table, because the test makes a single call.
    QTest::newRow("wrong version is null")
        << QByteArray("<settings version=\"1.0\"><system><language>rus</language></system></settings>") << "system"
        << "language" << QString() << true << parseErrorLine;
}

void TestSettings::settingsValue()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, isNull);
    QFETCH(QByteArray, errors);

    writeSettings(settings);

    CerrCapture capture;
    const QString got = Common::settingsValue(section, key);
    const QByteArray gotErrors = capture.text();

    QCOMPARE(got, value);
    QCOMPARE(got.isNull(), isNull);
    QCOMPARE(gotErrors, errors);
}

void TestSettings::directoryInPlaceOfFile()
{
    // mkpath() makes a directory named settings.xml, so something exists at the path but cannot be
    // read as a file.
    QVERIFY(QDir(root_->path()).mkpath(QStringLiteral("etc/settings.xml")));

    CerrCapture capture;
    QVERIFY(Common::settingsValue(QStringLiteral("system"), QStringLiteral("language")).isNull());
    QCOMPARE(Common::getDisplayMode(), 1920);
    QCOMPARE(capture.text(),
             openErrorLine("file to open is a directory") + openErrorLine("file to open is a directory"));
}

void TestSettings::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a FIFO") << "link to fifo";
    QTest::newRow("link to /dev/zero") << "/dev/zero";
    QTest::newRow("link to /dev/null") << "/dev/null";
}

// A regular file with this content would give 1440 and 96. Getting 1920 and 31 together with the
// error lines shows that the node was turned down and its content was not used.
void TestSettings::notARegularFile()
{
    QFETCH(QString, kind);
    const QString settings = root_->filePath(QStringLiteral("etc/settings.xml"));
    // What a stuck reader would get: the settings of an SD box in Russian.
    const QByteArray content = settingsFile("<system><language>rus</language><gui_mode>SD</gui_mode></system>");
    QScopedPointer<FifoWriter> fifo;
    if (kind == QLatin1String("fifo")) {
        fifo.reset(new FifoWriter(settings, content));
    } else if (kind == QLatin1String("link to fifo")) {
        fifo.reset(new FifoWriter(root_->filePath(QStringLiteral("fifo")), content));
        // The first argument is the target and the second the link's own name. The FIFO lies
        // outside etc, so the settings path reaches it through the link alone.
        QVERIFY(QFile::link(root_->filePath(QStringLiteral("fifo")), settings));
    } else {
        // A test elsewhere that writes through a planted link can replace the machine's node.
        struct stat node;
        QVERIFY2(::stat(QFile::encodeName(kind).constData(), &node) == 0 && S_ISCHR(node.st_mode),
                 qPrintable(kind + " of this machine is no longer a device"));
        QVERIFY(QFile::link(kind, settings));
    }
    QVERIFY(!fifo || fifo->isValid());

    CerrCapture capture;
    QCOMPARE(Common::getDisplayMode(), 1920);
    QCOMPARE(Common::getCurrentLanguage(), 31);
    QCOMPARE(capture.text(),
             openErrorLine("file to open is not a regular file") + openErrorLine("file to open is not a regular file"));
    // The right values are not enough: the row also fails if a reader ever turned up at the FIFO.
    QVERIFY(!fifo || !fifo->metAReader());
}

void TestSettings::aFilePastItsBoundIsNotRead_data()
{
    QTest::addColumn<int>("padding"); // bytes of comment after the section
    QTest::addColumn<int>("displayMode");
    QTest::addColumn<QByteArray>("error");
    // The file without padding has 78 bytes, so the first row pads with 1048576 - 78 = 1048498
    // bytes and lands exactly on the bound. One byte more gives 1048577, and the file is refused.
    const int section = int(settingsFile("<system><gui_mode>SD</gui_mode></system>\n").size());
    QTest::newRow("exactly the bound") << 1024 * 1024 - section << 1440 << QByteArray();
    // Read whole or not at all: a section within the first MiB is not taken either.
    QTest::newRow("one byte past it") << 1024 * 1024 - section + 1 << 1920
                                      << openErrorLine("file is larger than 1048576 bytes");
    QTest::newRow("2 MiB past it") << 2 * 1024 * 1024 << 1920 << openErrorLine("file is larger than 1048576 bytes");
}

void TestSettings::aFilePastItsBoundIsNotRead()
{
    QFETCH(int, padding);
    QFETCH(int, displayMode);
    QFETCH(QByteArray, error);
    const QByteArray content = settingsFile("<system><gui_mode>SD</gui_mode></system>\n");
    // The comment marks take 4 bytes in front and 4 behind, newline included, so padding - 8
    // blanks make the addition exactly padding bytes long. A row's padding must therefore be at
    // least 8.
    writeSettings(content + "<!--" + QByteArray(padding - 8, ' ') + "-->\n");
    // Confirms the size on disk first; if it were off by one, the rows at the bound would test
    // something else than they say.
    QCOMPARE(QFileInfo(root_->filePath(QStringLiteral("etc/settings.xml"))).size(), content.size() + padding);

    CerrCapture capture;
    QCOMPARE(Common::getDisplayMode(), displayMode);
    QCOMPARE(capture.text(), error);
}

// The same getters are called before and after the file changes, so a value cached from the first
// reading would show up as 1440 or 96 in the second group.
void TestSettings::rereadOnEveryCall()
{
    writeSettings(settingsFile("<system><gui_mode>SD</gui_mode><language>rus</language></system>"));
    QCOMPARE(Common::getDisplayMode(), 1440);
    QCOMPARE(Common::getCurrentLanguage(), 96);

    writeSettings(settingsFile("<system><gui_mode>HD</gui_mode><language>eng</language></system>"));
    QCOMPARE(Common::getDisplayMode(), 1920);
    QCOMPARE(Common::getCurrentLanguage(), 31);

    // With the file gone the mode falls back to the default with an error line; the last value
    // read is not kept.
    QVERIFY(QFile::remove(root_->filePath(QStringLiteral("etc/settings.xml"))));
    CerrCapture capture;
    QCOMPARE(Common::getDisplayMode(), 1920);
    QCOMPARE(capture.text(), openErrorLine("No such file or directory"));
}

// Absent covers a missing file, a link without a target and a parent that is no directory.
// Unreadable means that something is there but cannot be read as a file, and Malformed that it was
// read and then refused.
void TestSettings::howTheFileWasRead_data()
{
    using Outcome = Common::FileRead::Outcome;
    QTest::addColumn<QString>("node"); // what stands at /etc/settings.xml
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("error");

    QTest::newRow("settings") << "settings" << Outcome::Read << QString();
    // The reader's concern, not the file's: it holds no key.
    // Read, but refused as a whole: its values are the defaults.
    QTest::newRow("not a settings file") << "not settings" << Outcome::Malformed << "root element config, not settings";
    QTest::newRow("another version") << "version 0.2" << Outcome::Malformed << "version 0.2, not 0.1";
    QTest::newRow("nothing") << "nothing" << Outcome::Absent << "No such file or directory";
    QTest::newRow("a link to nowhere") << "dangling link" << Outcome::Absent << "No such file or directory";
    QTest::newRow("/etc a file") << "etc file" << Outcome::Absent << "Not a directory";
    QTest::newRow("a link to itself") << "link loop" << Outcome::Unreadable << "Too many levels of symbolic links";
    QTest::newRow("a directory") << "directory" << Outcome::Unreadable << "file to open is a directory";
    QTest::newRow("a FIFO") << "fifo" << Outcome::Unreadable << "file to open is not a regular file";
}

void TestSettings::howTheFileWasRead()
{
    using Outcome = Common::FileRead::Outcome;
    QFETCH(QString, node);
    QFETCH(Outcome, outcome);
    QFETCH(QString, error);

    const QString settings = root_->filePath(QStringLiteral("etc/settings.xml"));
    QScopedPointer<FifoWriter> fifo;
    // "nothing" has no branch of its own, as init() leaves etc empty. A new kind of node needs a
    // branch here, or it silently tests the absent file.
    if (node == QLatin1String("settings")) {
        writeSettings(settingsFile("<system><gui_mode>SD</gui_mode></system>"));
    } else if (node == QLatin1String("not settings")) {
        writeSettings("<config/>");
    } else if (node == QLatin1String("version 0.2")) {
        writeSettings("<settings version=\"0.2\"><system><gui_mode>SD</gui_mode></system></settings>");
    } else if (node == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(root_->filePath(QStringLiteral("nowhere")), settings));
    } else if (node == QLatin1String("etc file")) {
        // rmdir() removes empty directories alone, which etc still is at this point. A plain file
        // then takes its name, so the path below it fails with "Not a directory".
        QVERIFY(QDir(root_->path()).rmdir(QStringLiteral("etc")));
        QFile etc(root_->filePath(QStringLiteral("etc")));
        QVERIFY(etc.open(QIODevice::WriteOnly));
    } else if (node == QLatin1String("link loop")) {
        QVERIFY(QFile::link(settings, settings));
    } else if (node == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(settings));
    } else if (node == QLatin1String("fifo")) {
        fifo.reset(new FifoWriter(settings, settingsFile("<system><gui_mode>SD</gui_mode></system>")));
        QVERIFY(fifo->isValid());
    }

    // What an earlier reading left is not kept.
    const Common::FileRead stale{QStringLiteral("/stale"), Outcome::Malformed, QStringLiteral("stale"), 3, 4};
    // Both reports start with wrong values in all five fields, so a field that a call leaves
    // untouched fails a comparison below.
    Common::FileRead byValue = stale;
    Common::FileRead byMode = stale;
    CerrCapture capture;
    // The value returned is not needed here. The call checks that settingsValue() fills in the
    // same report as getDisplayMode() does.
    Common::settingsValue(QStringLiteral("system"), QStringLiteral("gui_mode"), &byValue);
    QCOMPARE(Common::getDisplayMode(&byMode), node == QLatin1String("settings") ? 1440 : 1920);
    for (const Common::FileRead& read : {byValue, byMode}) {
        QCOMPARE(read.path, QStringLiteral("/etc/settings.xml"));
        QCOMPARE(read.outcome, outcome);
        QCOMPARE(read.error, error);
        // Line and column are 0 in the Malformed rows too, where the root element or its version
        // is refused rather than the XML syntax.
        QCOMPARE(read.line, 0);
        QCOMPARE(read.column, 0);
    }
}

// One parser object reads two devices in turn. The second result must come from the second buffer,
// with nothing carried over from the first.
void TestSettings::parseFromDevice()
{
    QBuffer first;
    first.setData(settingsFile("<system><language>rus</language></system>"));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QBuffer second;
    second.setData(settingsFile("<system><gui_mode>SD</gui_mode></system>"));
    QVERIFY(second.open(QIODevice::ReadOnly));

    // The reader takes its device from each call.
    Common::CSettingsParser parser;
    QCOMPARE(parser.parse(&first, QStringLiteral("system"), QStringLiteral("language")), QStringLiteral("rus"));
    QCOMPARE(parser.parse(&second, QStringLiteral("system"), QStringLiteral("gui_mode")), QStringLiteral("SD"));
    QCOMPARE(parser.device(), &second);

    QBuffer empty;
    QVERIFY(empty.open(QIODevice::ReadOnly));
    CerrCapture capture;
    // An empty device gives a null value and no error line, in keeping with the empty file in
    // interpretedValues_data().
    QVERIFY(Common::CSettingsParser().parse(&empty, QStringLiteral("system"), QStringLiteral("language")).isNull());
    QCOMPARE(capture.text(), QByteArray());
}

void TestSettings::errorString()
{
    QBuffer buffer;
    buffer.setData("<settings version=\"0.1\">\n<system>\n<a></b>\n</system></settings>");
    QVERIFY(buffer.open(QIODevice::ReadOnly));

    // The captured text is not checked in this test; errorString() is asked after parse() has
    // failed, on the same object.
    Common::CSettingsParser parser;
    QVERIFY(parser.parse(&buffer, QStringLiteral("system"), QStringLiteral("language")).isNull());
    QCOMPARE(parser.errorString(), QStringLiteral("Opening and ending tag mismatch.\nLine 3, column 7"));
}

// A QString is expected to come out as UTF-8: the six Cyrillic letters take two bytes each, 12 in
// all.
void TestSettings::streamOperator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ascii") << QStringLiteral("/etc/settings.xml") << QByteArray("/etc/settings.xml");
    QTest::newRow("cyrillic") << QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82")
                              << QByteArray("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
    // The last character is a surrogate pair in the QString and must become one sequence of four
    // bytes, not two separate ones.
    QTest::newRow("outside the basic plane")
        << QString::fromUtf8("a\xf0\x9f\x93\xba") << QByteArray("a\xf0\x9f\x93\xba");
    // The length 3 is given on both sides because a plain literal would end at the nul. The
    // operator must write by length, too.
    QTest::newRow("embedded nul") << QString::fromLatin1("a\0b", 3) << QByteArray("a\0b", 3);
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestSettings::streamOperator()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    std::ostringstream out;
    // The brackets mark where the text starts and ends, so bytes lost or added at either end show
    // up, and the empty row still has something to compare.
    out << '[' << text << ']';
    QCOMPARE(QByteArray::fromStdString(out.str()), '[' + bytes + ']');
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
