#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The source tree without build trees and version control, for rows that take a piece away.
bool copySourceTree(const QString& from, const QString& to, bool top = true)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (top && (name == QLatin1String(".git") || name.startsWith(QLatin1String("build"))))
            continue;
        const QString target = to + QLatin1Char('/') + name;
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target) || !copySourceTree(path, target, false))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestConfigure : public QObject
{
    Q_OBJECT

private slots:
    void configure_data();
    void configure();
};

void TestConfigure::configure_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("removed"); // taken out of a copy of the source tree
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("output"); // a text the configure output must hold
    QTest::addColumn<QString>("define"); // a text the plug-in's compile flags must hold

    // @LIB@ is a library posing as the vendor's; @INC@ a directory with its stbapi.h.
    const QStringList vendor{QStringLiteral("-DKORVEL_BUILD_PLATFORM=OFF"),
                             QStringLiteral("-DKORVEL_STBAPI_LIBRARY=@LIB@"),
                             QStringLiteral("-DKORVEL_STBAPI_INCLUDE_DIR=@INC@")};
    QTest::newRow("vendor library, tests on")
        << vendor << QString() << true << QStringLiteral("only the configuration tests are built")
        << QStringLiteral("-DKORVEL_CA_BUNDLE=\\\"/etc/ssl/certs/ca-bundle.crt\\\"");
    QTest::newRow("vendor library, tests off")
        << (vendor + QStringList{QStringLiteral("-DKORVEL_BUILD_TESTS=OFF")}) << QString() << true
        << QString() << QString();
    QTest::newRow("no vendor library")
        << QStringList{QStringLiteral("-DKORVEL_BUILD_PLATFORM=OFF")} << QString() << false
        << QStringLiteral("-DKORVEL_STBAPI_LIBRARY=") << QString();
    QTest::newRow("vendor library that does not exist")
        << QStringList{QStringLiteral("-DKORVEL_BUILD_PLATFORM=OFF"),
                       QStringLiteral("-DKORVEL_STBAPI_LIBRARY=@INC@/libstbapi.so.1.1"),
                       QStringLiteral("-DKORVEL_STBAPI_INCLUDE_DIR=@INC@")}
        << QString() << false << QStringLiteral("libstbapi.so.1.1, which does not exist") << QString();
    // What a wrong path gives, said at the configure rather than at the link or on the box.
    const auto library = [](const char* path) {
        return QStringList{QStringLiteral("-DKORVEL_BUILD_PLATFORM=OFF"),
                           QStringLiteral("-DKORVEL_STBAPI_LIBRARY=") + QLatin1String(path),
                           QStringLiteral("-DKORVEL_STBAPI_INCLUDE_DIR=@INC@")};
    };
    QTest::newRow("vendor library is a directory")
        << library("@INC@") << QString() << false << QStringLiteral("a directory: give the library file itself")
        << QString();
    QTest::newRow("vendor library is no ELF file")
        << library("@INC@/stbapi.h") << QString() << false << QStringLiteral("which is not an ELF shared library")
        << QString();
    QTest::newRow("vendor library of the box's CPU")
        << library("@MIPS@") << QString() << false
        << QStringLiteral("a library for MIPS 32-bit little-endian, not for the") << QString();
    QTest::newRow("include directory without stbapi.h")
        << QStringList{QStringLiteral("-DKORVEL_BUILD_PLATFORM=OFF"),
                       QStringLiteral("-DKORVEL_STBAPI_LIBRARY=@LIB@"),
                       QStringLiteral("-DKORVEL_STBAPI_INCLUDE_DIR=@BUILD@")}
        << QString() << false << QStringLiteral("which holds no stbapi.h") << QString();
    // A Debian-based firmware keeps its bundle elsewhere; the path goes into a C string.
    QTest::newRow("CA bundle of the firmware")
        << (vendor + QStringList{QStringLiteral("-DKORVEL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt")})
        << QString() << true << QString()
        << QStringLiteral("-DKORVEL_CA_BUNDLE=\\\"/etc/ssl/certs/ca-certificates.crt\\\"");
    QTest::newRow("CA bundle, relative")
        << (vendor + QStringList{QStringLiteral("-DKORVEL_CA_BUNDLE=ssl/ca.crt")}) << QString() << false
        << QStringLiteral("it must be the absolute box path of a file") << QString();
    QTest::newRow("CA bundle with a quote")
        << (vendor + QStringList{QStringLiteral("-DKORVEL_CA_BUNDLE=/etc/ca\".crt")}) << QString() << false
        << QStringLiteral("without quotes or backslashes") << QString();
    const QStringList lean{QStringLiteral("-DKORVEL_BUILD_BENCHMARKS=OFF")};
    QTest::newRow("source fragment of an object missing")
        << lean << QStringLiteral("jsapi/stbpvr.cmake") << false << QStringLiteral("stbpvr.cmake") << QString();
    QTest::newRow("test folder of an object missing")
        << lean << QStringLiteral("tests/jsapi/stbpvr/CMakeLists.txt") << false
        << QStringLiteral("tests/jsapi/stbpvr") << QString();
}

void TestConfigure::configure()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, removed);
    QFETCH(bool, succeeds);
    QFETCH(QString, output);
    QFETCH(QString, define);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString include = dir.filePath(QStringLiteral("vendor/include"));
    QVERIFY(QDir().mkpath(include));
    QVERIFY(QFile::copy(QStringLiteral(KORVEL_SOURCE_DIR "/jsapi/stbapi.h"), include + QStringLiteral("/stbapi.h")));
    // The ELF header of a mipsel shared library, as the box's vendor ships it.
    QByteArray mips(52, '\0');
    mips.replace(0, 7, QByteArray::fromHex("7f454c46010101"));
    mips[16] = 3; // ET_DYN
    mips[18] = 8; // EM_MIPS
    QFile mipsLibrary(dir.filePath(QStringLiteral("vendor/libstbapi.so.1.1")));
    QVERIFY(mipsLibrary.open(QIODevice::WriteOnly) && mipsLibrary.write(mips) == mips.size());
    mipsLibrary.close();
    const QString build = dir.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(build));

    QString source = QStringLiteral(KORVEL_SOURCE_DIR);
    if (!removed.isEmpty()) {
        source = dir.filePath(QStringLiteral("source"));
        QVERIFY(QDir().mkpath(source));
        QVERIFY(copySourceTree(QStringLiteral(KORVEL_SOURCE_DIR), source));
        QVERIFY(QFile::remove(source + QLatin1Char('/') + removed));
    }

    QStringList command{QStringLiteral("-S"), source, QStringLiteral("-B"), build,
                        QStringLiteral("-G"), QStringLiteral("Unix Makefiles")};
    for (QString argument : arguments) {
        argument.replace(QLatin1String("@LIB@"), QStringLiteral(KORVEL_STBAPI_FILE));
        argument.replace(QLatin1String("@INC@"), include);
        argument.replace(QLatin1String("@BUILD@"), build);
        argument.replace(QLatin1String("@MIPS@"), mipsLibrary.fileName());
        command << argument;
    }
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(KORVEL_CMAKE), command);
    QVERIFY(cmake.waitForFinished(240000));
    const QString text = QString::fromLocal8Bit(cmake.readAll());
    // Generator expressions that name targets of the emulated box fail here, not at a build.
    QVERIFY2((cmake.exitCode() == 0) == succeeds, qPrintable(text));
    // CMake wraps its messages at blanks.
    QVERIFY2(text.simplified().contains(output), qPrintable(text));
    if (!succeeds)
        return;

    // The module links the vendor's file itself, never a -lstbapi the linker would look up.
    const QString link = readFile(build + QStringLiteral("/plugin/CMakeFiles/korvelstbbrowser.dir/link.txt"));
    QVERIFY2(link.contains(QStringLiteral(KORVEL_STBAPI_FILE)), qPrintable(link));
    QVERIFY2(!link.contains(QStringLiteral("-lstbapi")), qPrintable(link));
    // The plug-in's sources see the vendor's header.
    const QString flags = readFile(build + QStringLiteral("/CMakeFiles/korvelcore.dir/flags.make"));
    QVERIFY2(flags.contains(include), qPrintable(flags));
    QVERIFY2(flags.contains(define), qPrintable(flags));
    QVERIFY(!QFile::exists(build + QStringLiteral("/platform")));
    QVERIFY(!QFile::exists(build + QStringLiteral("/tests/stbhost")));
}

QTEST_GUILESS_MAIN(TestConfigure)
#include "tst_configure.moc"
