/*
 * Installs single CMake components of the build tree into temporary prefixes and checks what
 * arrives there. Each test makes its own prefix, has install() fill it through run(), then looks
 * at the result: readelf's text for the ELF files, and a real configuration parser for the
 * plug-in's manifest. Since a prefix receives one component, a file that turns up there belongs to
 * that component. The build must therefore be complete before these tests start, and readelf must
 * be on the search path.
 */
#include "common/other/boxsystem.h"
#include "plugin/pluginconfigparser.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

const QString pluginDir = QStringLiteral(KORVEL_BOX_DIR);

// Returns the program's output as text, which callers search or show as the failure message. On a
// timeout the text is a short notice instead and *status is left untouched, so callers should
// preset it.
QString run(const QString& program, const QStringList& arguments, int* status = nullptr)
{
    QProcess process;
    // Standard error joins standard output, so that a failed install shows its reason in the
    // test's message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Also false when the program could not be started at all; the limit is two minutes.
    if (!process.waitForFinished(120000))
        return QStringLiteral("%1 did not finish").arg(program);
    // A crash has no usable exit code and counts as -1, which can't be mistaken for success.
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// cmake --install of this build tree, one component, into PREFIX.
bool install(const QString& component, const QString& prefix, QString* output)
{
    // Stays -1 if run() gives up waiting, so a timeout counts as a failed install.
    int status = -1;
    *output = run(QStringLiteral(KORVEL_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(KORVEL_BUILD_DIR), QStringLiteral("--prefix"), prefix,
                   QStringLiteral("--component"), component},
                  &status);
    return status == 0;
}

QStringList filesUnder(const QString& dir)
{
    QStringList files;
    // Hidden lets the walk enter dot directories too, such as .build-id in the debug component.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order, while pluginDirectory() compares whole lists. The sort is
    // case-sensitive: PluginManifest.xml comes before error.html.
    files.sort();
    return files;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void installedFile_data();
    void installedFile();
    void pluginDirectory();
    void debugFileByBuildId();
};

void TestInstall::installedFile_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("path");
    // An expected value is compared with the text inside readelf's brackets, so $ORIGIN is meant
    // literally, not expanded.
    QTest::addColumn<QString>("runpath"); // empty: none at all
    QTest::addColumn<bool>("stripped");
    QTest::addColumn<bool>("debugLink");

    QTest::newRow("box module") << QStringLiteral("plugin") << pluginDir + QStringLiteral("/libkorvelstbbrowser.so")
                                << QString() << true << true;
    // The reverse of the module's row: this file must keep .debug_info and carries no link to
    // another debug file.
    QTest::newRow("box module's debug file")
        << QStringLiteral("debug")
        << QStringLiteral("usr/lib/debug/") + pluginDir + QStringLiteral("/libkorvelstbbrowser.so.debug") << QString()
        << false << false;
    QTest::newRow("emulator's host") << QStringLiteral("emulator") << QStringLiteral("lib/korvel-emulator/stbhost")
                                     << QStringLiteral("$ORIGIN") << true << false;
    QTest::newRow("emulator's stand-in library")
        << QStringLiteral("emulator") << QStringLiteral("lib/korvel-emulator/libstbapi.so.1.1") << QString() << true
        << false;
    // Same file name as the box module, but this one must have no .gnu_debuglink.
    QTest::newRow("emulator's module") << QStringLiteral("emulator")
                                       << QStringLiteral("lib/korvel-emulator/libkorvelstbbrowser.so") << QString()
                                       << true << false;
}

void TestInstall::installedFile()
{
    QFETCH(QString, component);
    QFETCH(QString, path);
    QFETCH(QString, runpath);
    QFETCH(bool, stripped);
    QFETCH(bool, debugLink);

    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QString output;
    QVERIFY2(install(component, prefix.path(), &output), qPrintable(output));
    const QString file = prefix.filePath(path);
    QVERIFY2(QFileInfo(file).isFile(), qPrintable(filesUnder(prefix.path()).join(QLatin1Char('\n'))));

    const QString dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    const QString sections = run(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), file});
    // The build tree's library search path must never reach a box.
    QVERIFY2(!dynamic.contains(QStringLiteral("(RPATH)")), qPrintable(dynamic));
    // Empty means that the tag itself must be absent, not that it is present with an empty path.
    if (runpath.isEmpty())
        QVERIFY2(!dynamic.contains(QStringLiteral("(RUNPATH)")), qPrintable(dynamic));
    else
        QVERIFY2(dynamic.contains(QStringLiteral("Library runpath: [%1]").arg(runpath)), qPrintable(dynamic));
    // Stripped is the absence of .debug_info, hence the negation: a file without that section
    // gives true.
    QCOMPARE(!sections.contains(QStringLiteral(".debug_info")), stripped);
    QCOMPARE(sections.contains(QStringLiteral(".gnu_debuglink")), debugLink);
    // The section's presence isn't enough: a debugger looks up the file by the name stored in it.
    if (debugLink) {
        const QString link = run(QStringLiteral("readelf"), {QStringLiteral("--string-dump=.gnu_debuglink"), file});
        QVERIFY2(link.contains(QStringLiteral("libkorvelstbbrowser.so.debug")), qPrintable(link));
    }
}

// The plug-in directory as the host finds it, and a manifest the plug-in reads as valid.
void TestInstall::pluginDirectory()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QString output;
    QVERIFY2(install(QStringLiteral("plugin"), prefix.path(), &output), qPrintable(output));
    // The whole list is compared, so an extra installed file fails the test just as a missing one
    // does.
    QCOMPARE(filesUnder(prefix.path()),
             QStringList({pluginDir + QStringLiteral("/PluginManifest.xml"), pluginDir + QStringLiteral("/error.html"),
                          pluginDir + QStringLiteral("/libkorvelstbbrowser.so")}));

    // The installed tree is the box's root (without a settings file: English, HD).
    Common::BoxSystem::setRoot(prefix.path());
    const PluginConfigParser config(QDir(prefix.filePath(pluginDir)));
    // Reset before the checks, because a failing QVERIFY returns at once and would leave the root
    // set for the next test.
    Common::BoxSystem::setRoot(QString());
    QVERIFY(config.isValid());
    const QUrl home(config.homePage());
    const QUrl error(config.errorPage());
    QVERIFY2(!home.isRelative() && !error.isRelative(), qPrintable(config.homePage()));
    QCOMPARE(error.toString(), QStringLiteral("file:///") + pluginDir + QStringLiteral("/error.html"));
    // The URL's path is the one seen on the box, without the prefix. mid(1) drops its leading
    // slash, as filePath() takes relative names.
    QVERIFY(QFileInfo(prefix.filePath(error.path().mid(1))).isFile());
    QCOMPARE(config.resolution(), QSize(1920, 1080));
}

// Where gdb looks first: usr/lib/debug/.build-id/XX/REST.debug for the module's build-id.
void TestInstall::debugFileByBuildId()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QString output;
    QVERIFY2(install(QStringLiteral("debug"), prefix.path(), &output), qPrintable(output));
    // Read from the build tree, as this prefix holds the debug component without the module.
    const QString notes = run(QStringLiteral("readelf"),
                              {QStringLiteral("-n"), QStringLiteral(KORVEL_BUILD_DIR "/bin/libkorvelstbbrowser.so")});
    // The first two digits name the directory and the rest the file: an id of ab12cd leads to
    // .build-id/ab/12cd.debug.
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("Build ID: ([0-9a-f]{2})([0-9a-f]+)")).match(notes);
    QVERIFY2(id.hasMatch(), qPrintable(notes));
    const QFileInfo link(
        prefix.filePath(QStringLiteral("usr/lib/debug/.build-id/%1/%2.debug").arg(id.captured(1), id.captured(2))));
    QVERIFY2(link.isSymLink(), qPrintable(filesUnder(prefix.path()).join(QLatin1Char('\n'))));
    // Both sides are resolved, so a temporary directory that itself lies behind a symbolic link
    // does not upset the comparison.
    QCOMPARE(link.canonicalFilePath(),
             QFileInfo(prefix.filePath(QStringLiteral("usr/lib/debug/") + pluginDir
                                       + QStringLiteral("/libkorvelstbbrowser.so.debug")))
                 .canonicalFilePath());
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
