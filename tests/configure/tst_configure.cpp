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
    // Without the Subdirectories flag the iterator lists one level, and the function calls itself
    // for the rest. NoDotAndDotDot keeps it from descending into the directory itself or its
    // parent; Hidden takes dot files along.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        // Applies at the top level alone: build or build-mips there is left out, but a deeper
        // folder whose name starts with build belongs to the source and is copied.
        if (top && (name == QLatin1String(".git") || name.startsWith(QLatin1String("build"))))
            continue;
        const QString target = to + QLatin1Char('/') + name;
        if (it.fileInfo().isDir()) {
            // The directory must exist before its content is copied, because QFile::copy() does
            // not create missing parents.
            if (!QDir().mkpath(target) || !copySourceTree(path, target, false))
                return false;
        } else if (!QFile::copy(path, target)) {
            // QFile::copy() also fails when the target exists, so the destination has to start out
            // empty.
            return false;
        }
    }
    return true;
}

// A file that cannot be opened gives a null string. A check that some text is absent would pass on
// that, so check first for a text that must be present.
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
    void recordLayouts_data();
    void recordLayouts();
};

// configure() replaces the @ marks in the arguments with paths of its own run. A null output or
// define is found in any text, so it checks nothing.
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
    // No CA bundle is passed here, so the define shows the default path. The backslash before each
    // quote is part of the generated file, where the flags are written for a shell.
    QTest::newRow("vendor library, tests on")
        << vendor << QString() << true << QStringLiteral("only the configuration tests are built")
        << QStringLiteral("-DKORVEL_CA_BUNDLE=\\\"/etc/ssl/certs/ca-bundle.crt\\\"");
    QTest::newRow("vendor library, tests off") << (vendor + QStringList{QStringLiteral("-DKORVEL_BUILD_TESTS=OFF")})
                                               << QString() << true << QString() << QString();
    QTest::newRow("no vendor library") << QStringList{QStringLiteral("-DKORVEL_BUILD_PLATFORM=OFF")} << QString()
                                       << false << QStringLiteral("-DKORVEL_STBAPI_LIBRARY=") << QString();
    // The include directory gets stbapi.h alone. The file with this library name lies one level
    // higher, so the path really leads nowhere.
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
    // A file that exists but starts with header text instead of the ELF mark, so a check for
    // existence alone would let it pass.
    QTest::newRow("vendor library is no ELF file") << library("@INC@/stbapi.h") << QString() << false
                                                   << QStringLiteral("which is not an ELF shared library") << QString();
    QTest::newRow("vendor library of the box's CPU")
        << library("@MIPS@") << QString() << false
        << QStringLiteral("a library for MIPS 32-bit little-endian, not for the") << QString();
    // The build directory exists and is still empty when CMake starts, so it is the missing header
    // that is reported and not a missing directory.
    QTest::newRow("include directory without stbapi.h")
        << QStringList{QStringLiteral("-DKORVEL_BUILD_PLATFORM=OFF"), QStringLiteral("-DKORVEL_STBAPI_LIBRARY=@LIB@"),
                       QStringLiteral("-DKORVEL_STBAPI_INCLUDE_DIR=@BUILD@")}
        << QString() << false << QStringLiteral("which holds no stbapi.h") << QString();
    // A Debian-based firmware keeps its bundle elsewhere; the path goes into a C string.
    QTest::newRow("CA bundle of the firmware")
        << (vendor + QStringList{QStringLiteral("-DKORVEL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt")}) << QString()
        << true << QString() << QStringLiteral("-DKORVEL_CA_BUNDLE=\\\"/etc/ssl/certs/ca-certificates.crt\\\"");
    QTest::newRow("CA bundle, relative") << (vendor + QStringList{QStringLiteral("-DKORVEL_CA_BUNDLE=ssl/ca.crt")})
                                         << QString() << false
                                         << QStringLiteral("it must be the absolute box path of a file") << QString();
    QTest::newRow("CA bundle with a quote")
        << (vendor + QStringList{QStringLiteral("-DKORVEL_CA_BUNDLE=/etc/ca\".crt")}) << QString() << false
        << QStringLiteral("without quotes or backslashes") << QString();
    // The presets the scripts configure with; the tree given wins over the preset's own.
    QTest::newRow("native preset") << (QStringList{QStringLiteral("--preset"), QStringLiteral("native")} + vendor)
                                   << QString() << true << QStringLiteral("CMAKE_BUILD_TYPE=\"RelWithDebInfo\"")
                                   << QStringLiteral("-O2 -g -DNDEBUG");
    // CMake prints the variables a preset sets, which is where the quoted build type is found; the
    // define column then shows that its optimisation flags reach the compile line.
    QTest::newRow("benchmark preset") << (QStringList{QStringLiteral("--preset"), QStringLiteral("bench")} + vendor)
                                      << QString() << true << QStringLiteral("CMAKE_BUILD_TYPE=\"Release\"")
                                      << QStringLiteral("-O3 -DNDEBUG");
    const QStringList lean{QStringLiteral("-DKORVEL_BUILD_BENCHMARKS=OFF")};
    // These rows do not turn KORVEL_BUILD_PLATFORM off and name no vendor library. The configure
    // must fail with a message that names the missing piece.
    QTest::newRow("source fragment of an object missing")
        << lean << QStringLiteral("jsapi/stbpvr.cmake") << false << QStringLiteral("stbpvr.cmake") << QString();
    QTest::newRow("test folder of an object missing") << lean << QStringLiteral("tests/jsapi/stbpvr/CMakeLists.txt")
                                                      << false << QStringLiteral("tests/jsapi/stbpvr") << QString();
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
    // The copy gives the header a directory that exists in this run alone. When that path turns up
    // in the compile flags, it can only have come from the argument.
    QVERIFY(QFile::copy(QStringLiteral(KORVEL_SOURCE_DIR "/jsapi/stbapi.h"), include + QStringLiteral("/stbapi.h")));
    // The ELF header of a mipsel shared library, as the box's vendor ships it.
    QByteArray mips(52, '\0');
    mips.replace(0, 7, QByteArray::fromHex("7f454c46010101"));
    // Both fields are 16 bits wide and little-endian, so the value goes in the lower byte and the
    // next one, 17 or 19, stays zero.
    mips[16] = 3; // ET_DYN
    mips[18] = 8; // EM_MIPS
    QFile mipsLibrary(dir.filePath(QStringLiteral("vendor/libstbapi.so.1.1")));
    QVERIFY(mipsLibrary.open(QIODevice::WriteOnly) && mipsLibrary.write(mips) == mips.size());
    // Closing writes out what QFile still buffers; otherwise CMake could find an incomplete
    // header.
    mipsLibrary.close();
    const QString build = dir.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(build));

    QString source = QStringLiteral(KORVEL_SOURCE_DIR);
    // Rows that remove nothing configure the real source tree. The others work on a copy, so that
    // the removal does not touch the real one.
    if (!removed.isEmpty()) {
        source = dir.filePath(QStringLiteral("source"));
        QVERIFY(QDir().mkpath(source));
        QVERIFY(copySourceTree(QStringLiteral(KORVEL_SOURCE_DIR), source));
        // Fails when the file is not in the copy, so a row whose path went out of date is noticed.
        QVERIFY(QFile::remove(source + QLatin1Char('/') + removed));
    }

    // The generator is fixed because the checks below read link.txt and flags.make, which the
    // Makefile generators write.
    QStringList command{QStringLiteral("-S"), source,
                        QStringLiteral("-B"), build,
                        QStringLiteral("-G"), QStringLiteral("Unix Makefiles")};
    // Taken by value, since replace() changes the string in place and the row's list must stay as
    // it is.
    for (QString argument : arguments) {
        argument.replace(QLatin1String("@LIB@"), QStringLiteral(KORVEL_STBAPI_FILE));
        argument.replace(QLatin1String("@INC@"), include);
        argument.replace(QLatin1String("@BUILD@"), build);
        argument.replace(QLatin1String("@MIPS@"), mipsLibrary.fileName());
        command << argument;
    }
    QProcess cmake;
    // CMake writes status lines to standard output and errors to standard error; merged, one text
    // serves for both kinds of row.
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(KORVEL_CMAKE), command);
    // Four minutes, as the default of 30 seconds can be too short for a configure that tries out
    // the compiler.
    QVERIFY(cmake.waitForFinished(240000));
    const QString text = QString::fromLocal8Bit(cmake.readAll());
    // Generator expressions that name targets of the emulated box fail here, not at a build.
    QVERIFY2((cmake.exitCode() == 0) == succeeds, qPrintable(text));
    // CMake wraps its messages at blanks.
    QVERIFY2(text.simplified().contains(output), qPrintable(text));
    // After a configure that was meant to fail there are no generated files to look into.
    if (!succeeds)
        return;

    // The module links the vendor's file itself, never a -lstbapi the linker would look up.
    const QString link = readFile(build + QStringLiteral("/plugin/CMakeFiles/korvelstbbrowser.dir/link.txt"));
    QVERIFY2(link.contains(QStringLiteral(KORVEL_STBAPI_FILE)), qPrintable(link));
    // Comes after the check for the library's path, which has already failed if link.txt could not
    // be read.
    QVERIFY2(!link.contains(QStringLiteral("-lstbapi")), qPrintable(link));
    // The plug-in's sources see the vendor's header.
    const QString flags = readFile(build + QStringLiteral("/jsapi/CMakeFiles/korvel_jsapi.dir/flags.make"));
    QVERIFY2(flags.contains(include), qPrintable(flags));
    QVERIFY2(flags.contains(define), qPrintable(flags));
    // The rows that get this far all pass KORVEL_BUILD_PLATFORM=OFF, so neither directory may
    // appear in the build tree.
    QVERIFY(!QFile::exists(build + QStringLiteral("/platform")));
    QVERIFY(!QFile::exists(build + QStringLiteral("/tests/stbhost")));
}

// A vendor's header of its own spelling: the records the plug-in passes, nothing pinned.
const char kVendorHeader[] = R"(#include <stdint.h>
typedef int32_t KVL_ID;
typedef struct { int32_t x, y, width, height; } KVL_Rect;
typedef struct { int32_t width, height; } KVL_Resolution;
typedef struct { uint8_t r, g, b, a; } KVL_ChromaKey;
typedef struct { int32_t id; char descr[128]; int32_t supported; int32_t encoding; } KVL_TrackInfo;
typedef struct { char ip_port[32]; int32_t state; } KVL_MulticastEvent;
typedef struct { KVL_ID id; uint32_t reserved; char addr[128]; int32_t duration; char file[256];
                 uint32_t start; int32_t state; } KVL_RecordInfo;
)";

// A row changes one spot of the header and names the differences that the check program must
// print. Offsets follow from the field sizes before them.
void TestConfigure::recordLayouts_data()
{
    QTest::addColumn<QByteArray>("from"); // replaced in the vendor's header
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<QStringList>("output");

    // The header's records have 4 + 2 + 4 + 4 + 2 + 7 = 23 fields. The number changes with each
    // field added or removed.
    QTest::newRow("the same layout") << QByteArray() << QByteArray() << true
                                     << QStringList{QStringLiteral("The native records agree: 23 fields")};
    // supported follows a 4-byte id and the description: 4 + 64 = 68 in the changed header against
    // 4 + 128 = 132 in the plug-in's declaration.
    QTest::newRow("a shorter description")
        << QByteArray("char descr[128]") << QByteArray("char descr[64]") << false
        << QStringList{QStringLiteral("KVL_TrackInfo.descr: size 64 in the header built against, 128 in the "
                                      "plug-in's declaration"),
                       QStringLiteral("KVL_TrackInfo.descr: array length 64 in the header built against, 128"),
                       QStringLiteral("KVL_TrackInfo.supported: offset 68 in the header built against, 132")};
    // Both fields are 4 bytes wide, so the size of the record stays the same and the offsets alone
    // give the swap away.
    QTest::newRow("two fields swapped") << QByteArray("int32_t supported; int32_t encoding;")
                                        << QByteArray("int32_t encoding; int32_t supported;") << false
                                        << QStringList{QStringLiteral(
                                               "KVL_TrackInfo.encoding: offset 132 in the header built against, 136")};
    QTest::newRow("a wider start time")
        << QByteArray("uint32_t start;") << QByteArray("uint64_t start;") << false
        << QStringList{QStringLiteral("KVL_RecordInfo.start: size 8 in the header built against, 4"),
                       QStringLiteral("differences in the native records: the plug-in does not fit this libstbapi")};
}

// The check program built against a vendor's header, as an integrator's build runs it.
void TestConfigure::recordLayouts()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(bool, agree);
    QFETCH(QStringList, output);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray header(kVendorHeader);
    if (!from.isEmpty()) {
        // If the text were not in the header, replace() would do nothing and the row would test
        // the unchanged layout.
        QVERIFY(header.contains(from));
        header.replace(from, to);
    }
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("include"))));
    QFile file(dir.filePath(QStringLiteral("include/stbapi.h")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(header) == header.size());
    file.close();

    const QString build = dir.filePath(QStringLiteral("build"));
    // Gives the exit code, or -1 when the program did not start, ran out of time or crashed. The
    // output is handed back in all these cases, for the message of a failed check.
    const auto run = [](const QString& program, const QStringList& arguments, QString* text) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        const bool finished = process.waitForFinished(240000);
        *text = QString::fromLocal8Bit(process.readAll());
        return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QString text;
    // The library is the same in all rows; the include directory alone differs. Tests are off, so
    // the inner build does not contain this test again.
    QVERIFY2(run(QStringLiteral(KORVEL_CMAKE),
                 {QStringLiteral("-S"), QStringLiteral(KORVEL_SOURCE_DIR), QStringLiteral("-B"), build,
                  QStringLiteral("-DKORVEL_BUILD_PLATFORM=OFF"), QStringLiteral("-DKORVEL_BUILD_TESTS=OFF"),
                  QStringLiteral("-DKORVEL_STBAPI_LIBRARY=" KORVEL_STBAPI_FILE),
                  QStringLiteral("-DKORVEL_STBAPI_INCLUDE_DIR=") + dir.filePath(QStringLiteral("include"))},
                 &text)
                 == 0,
             qPrintable(text));
    // Builds the one target and what it depends on, not the whole plug-in.
    QVERIFY2(run(QStringLiteral(KORVEL_CMAKE),
                 {QStringLiteral("--build"), build, QStringLiteral("--target"), QStringLiteral("korvel_layoutcheck")},
                 &text)
                 == 0,
             qPrintable(text));
    // Exit code 0 means that the layouts agree. A crash gives -1 and looks like a disagreement
    // here, so the expected lines checked next are what shows that the comparison took place.
    QCOMPARE(run(build + QStringLiteral("/bin/korvel_layoutcheck"), {}, &text) == 0, agree);
    for (const QString& line : output)
        QVERIFY2(text.contains(line), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestConfigure)
#include "tst_configure.moc"
