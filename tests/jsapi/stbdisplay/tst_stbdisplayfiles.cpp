// StbDisplay through the page: listings under the storage base and prepared scripts,
// over real trees and scripts made in the test's own box root.

#include "common/other/jsapitracer.h"
#include "displaytestpage.h"

#include <QAtomicInt>
#include <QLocalServer>
#include <QScopeGuard>
#include <QThread>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

using KorvelJS::StbDisplay;

namespace {

// Owner bits only. makeScripts also puts this mode on the directory adir, so a check of the
// execute bit alone can't tell that directory from a script.
const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// A path as the box sees it. page_->host() turns it into the real path below the test's root. The
// closing slash lets names be appended directly, and it also appears in the error messages the
// tests expect.
const QString kScripts = QStringLiteral("/sdk/custom_scripts/");
const QString kCustomScripts = QStringLiteral("/usr/local/bin/custom/");

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test has its own #if inside the #elif because a compiler without __has_feature could not
// parse the call, even in a branch guarded on the same line.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Completes a body into a runnable shell script. The interpreter line has to be the very first
// bytes of the file, and the added newline ends the last command.
QByteArray script(const QByteArray& body)
{
    return "#!/bin/sh\n" + body + "\n";
}

} // namespace

class StbDisplayFilesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row, so every row starts with a new page and
    // no row sees files that another one made.
    void init();
    void cleanup();

    // Qt Test pairs a function with its _data function by name, and runs it once per row that the
    // _data function adds.
    void listings_data();
    void listings();
    void listingWithoutStorage();
    void listingWhileADirectoryIsSwapped_data();
    void listingWhileADirectoryIsSwapped();
    void slotsTraceTheirCalls_data();
    void slotsTraceTheirCalls();

    void execBlocking_data();
    void execBlocking();
    void scriptsDirectoryFollowsModel_data();
    void scriptsDirectoryFollowsModel();
    void missingScriptsDirectory_data();
    void missingScriptsDirectory();
    void boundedOutput_data();
    void boundedOutput();
    void outputCostsNoMoreThanItsLimit();
    void backgroundChildrenOutliveTheScript_data();
    void backgroundChildrenOutliveTheScript();

private:
    bool link(const QString& target, const QString& boxLink) { return QFile::link(target, page_->host(boxLink)); }
    bool makeStorage();
    bool makeScripts();
    // Files that scripts outside what the page may run leave behind when they run.
    QStringList markers() const;

    std::unique_ptr<DisplayTestPage> page_;
    // Kept as a member because the socket has to stay in the listed directory until the test
    // function is over.
    std::unique_ptr<QLocalServer> socket_;
};

void StbDisplayFilesTest::init()
{
    page_.reset(new DisplayTestPage);
    QVERIFY(page_->isValid());
}

void StbDisplayFilesTest::cleanup()
{
    // The server's socket lies below the page's root, so it is closed while the page still exists.
    socket_.reset();
    page_.reset();
}

bool StbDisplayFilesTest::makeStorage()
{
    const QString base = QStringLiteral("/mnt/stb/");
    for (const char* dir : {"usb0", "Alpha", "beta", ".hidden"}) {
        if (!QDir().mkpath(page_->host(base + dir)))
            return false;
    }
    const char* files[] = {"usb0/film.mkv",
                           "a.txt",
                           "B.txt",
                           ".hiddenfile",
                           "name with blanks.ts",
                           "quo\"te.ts",
                           "\xd1\x84\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbc.ts"};
    for (const char* file : files) {
        if (!page_->writeFile(base + QString::fromUtf8(file), "x"))
            return false;
    }
    // Outside the base: a sibling whose name begins with stb, and a directory with a
    // subdirectory that links lead to.
    if (!page_->writeFile(QStringLiteral("/mnt/stbx/leak.txt"), "leak")
        || !page_->writeFile(QStringLiteral("/mnt/stb2/leak.txt"), "leak")
        || !page_->writeFile(QStringLiteral("/etc/secret"), "secret")
        || !QDir().mkpath(page_->host(QStringLiteral("/etc/sub"))))
        return false;
    if (!link(QStringLiteral("a.txt"), base + "link_to_file") || !link(QStringLiteral("usb0"), base + "link_to_dir")
        || !link(QStringLiteral("nowhere"), base + "broken") || !link(QStringLiteral("../../etc"), base + "out_dir")
        || !link(page_->host(QStringLiteral("/etc/secret")), base + "out_file"))
        return false;
    if (::mkfifo(QFile::encodeName(page_->host(base + "fifo")).constData(), 0600) != 0)
        return false;
    socket_.reset(new QLocalServer);
    socket_->setSocketOptions(QLocalServer::UserAccessOption);
    return socket_->listen(page_->host(base + "socket"));
}

void StbDisplayFilesTest::listings_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("result");

    const QString base = R"([".","..","Alpha","beta","link_to_dir","out_dir","usb0"])";
    const QString empty = R"([".",".."])";
    const auto refused = [](const QString& dir) {
        return QStringLiteral(R"({"code":"45","message":"%1No such directory","status":"FAIL"})").arg(dir);
    };

    QTest::newRow("dirs of the base itself") << "ListDirs"
                                             << "" << base;
    QTest::newRow("dirs, leading slash") << "ListDirs"
                                         << "/" << base;
    QTest::newRow("dirs of a subdirectory") << "ListDirs"
                                            << "usb0" << empty;
    QTest::newRow("dirs, slash before the subdirectory") << "ListDirs"
                                                         << "/usb0" << empty;
    QTest::newRow("dirs, repeated slashes") << "ListDirs"
                                            << "//usb0//" << empty;
    QTest::newRow("dirs, dot dot back into the base") << "ListDirs"
                                                      << "usb0/.." << base;
    QTest::newRow("dirs, link to a directory inside") << "ListDirs"
                                                      << "link_to_dir" << empty;
    QTest::newRow("dirs of a hidden directory named") << "ListDirs"
                                                      << ".hidden" << empty;
    QTest::newRow("dirs, link out and back in by name") << "ListDirs"
                                                        << "out_dir/../usb0" << empty;
    QTest::newRow("dirs, missing directory") << "ListDirs"
                                             << "nothing"
                                             << "[]";
    QTest::newRow("dirs of a file") << "ListDirs"
                                    << "a.txt"
                                    << "[]";
    QTest::newRow("dirs, parent refused") << "ListDirs"
                                          << ".." << refused("..");
    QTest::newRow("dirs, parent after a slash refused") << "ListDirs"
                                                        << "/.." << refused("/..");
    QTest::newRow("dirs, sibling beginning with stb") << "ListDirs"
                                                      << "../stbx" << refused("../stbx");
    QTest::newRow("dirs, sibling reached from below") << "ListDirs"
                                                      << "usb0/../../stb2" << refused("usb0/../../stb2");
    QTest::newRow("dirs, system directory") << "ListDirs"
                                            << "../../etc" << refused("../../etc");
    QTest::newRow("dirs, link leading out") << "ListDirs"
                                            << "out_dir" << refused("out_dir");
    QTest::newRow("dirs, NUL") << "ListDirs"
                               << "usb0\\u0000" << refused("usb0\\u0000");
    QTest::newRow("files, NUL in a segment that dot dot takes back") << "ListFiles"
                                                                     << "usb0\\u0000/.." << refused("usb0\\u0000/..");
    QTest::newRow("dirs, below a link leading out") << "ListDirs"
                                                    << "out_dir/sub" << refused("out_dir/sub");

    QTest::newRow("files of the base") << "ListFiles"
                                       << ""
                                       << "[\"B.txt\",\"a.txt\",\"link_to_file\",\"name with blanks.ts\",\"out_file\","
                                          "\"quo\\\"te.ts\",\"\u0444\u0438\u043b\u044c\u043c.ts\"]";
    QTest::newRow("files of a subdirectory") << "ListFiles"
                                             << "usb0"
                                             << R"(["film.mkv"])";
    QTest::newRow("files, link to a directory inside") << "ListFiles"
                                                       << "link_to_dir"
                                                       << R"(["film.mkv"])";
    QTest::newRow("files, missing directory") << "ListFiles"
                                              << "missing/deeper"
                                              << "[]";
    QTest::newRow("files, parent refused") << "ListFiles"
                                           << ".." << refused("..");
    QTest::newRow("files, link leading out") << "ListFiles"
                                             << "out_dir" << refused("out_dir");
    QTest::newRow("files, sibling beginning with stb") << "ListFiles"
                                                       << "../stb2" << refused("../stb2");
}

void StbDisplayFilesTest::listings()
{
    QFETCH(QString, slot);
    QFETCH(QString, dir);
    QFETCH(QString, result);
    QVERIFY(makeStorage());
    // dir is pasted into JavaScript source, so escapes in it are interpreted there, and a row must
    // not contain a bare single quote.
    page_->frame()->evaluateJavaScript(QStringLiteral("var dir = '%1';").arg(dir));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.%1(dir)").arg(slot)), result);
}

// makeStorage is not called, so /mnt/stb has not been set up. That gives empty lists, not errors,
// yet a path leaving the base is still refused: the check does not need the base to exist.
void StbDisplayFilesTest::listingWithoutStorage()
{
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.ListDirs('')")), QStringLiteral("[]"));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.ListFiles('usb0')")), QStringLiteral("[]"));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.ListFiles('..')")),
             QStringLiteral(R"({"code":"45","message":"..No such directory","status":"FAIL"})"));
}

void StbDisplayFilesTest::listingWhileADirectoryIsSwapped_data()
{
    QTest::addColumn<QString>("slot");
    QTest::newRow("dirs") << "ListDirs";
    QTest::newRow("files") << "ListFiles";
}

// A share or stick that swaps a directory for a link to /etc while it is listed: the
// listing is of the directory or refused, never of /etc.
void StbDisplayFilesTest::listingWhileADirectoryIsSwapped()
{
    QFETCH(QString, slot);
    const QString base = QStringLiteral("/mnt/stb/");
    QVERIFY(page_->writeFile(base + "held/film.mkv", "x"));
    QVERIFY(QDir().mkpath(page_->host(base + "held/sub")));
    QVERIFY(page_->writeFile(QStringLiteral("/etc/secret"), "secret"));
    QVERIFY(QDir().mkpath(page_->host(QStringLiteral("/etc/secretdir"))));
    QVERIFY(link(page_->host(QStringLiteral("/etc")), base + "planted"));

    const QByteArray name = QFile::encodeName(page_->host(base + "shared"));
    const QByteArray held = QFile::encodeName(page_->host(base + "held"));
    const QByteArray planted = QFile::encodeName(page_->host(base + "planted"));
    QAtomicInt stop(0);
    QAtomicInt swaps(0);
    const std::unique_ptr<QThread> writer(QThread::create([&] {
        while (!stop.loadAcquire()) {
            // shared: the directory, nothing, the link, nothing.
            ::rename(held.constData(), name.constData());
            ::rename(name.constData(), held.constData());
            ::rename(planted.constData(), name.constData());
            ::rename(name.constData(), planted.constData());
            swaps.fetchAndAddRelaxed(1);
        }
    }));
    writer->start();
    const auto stopWriter = qScopeGuard([&] {
        stop.storeRelease(1);
        writer->wait();
    });
    QTRY_VERIFY(swaps.loadRelaxed() > 0);
    const QString result = page_->js(QStringLiteral("(function() { for (var i = 0; i < 400; ++i) {"
                                                    "  var r = JSON.stringify(StbDisplay.%1('shared'));"
                                                    "  if (r.indexOf('secret') >= 0) return 'leaked: ' + r; }"
                                                    "  return 'never leaked'; })()")
                                         .arg(slot));
    QCOMPARE(result, QStringLiteral("\"never leaked\""));
    QVERIFY2(swaps.loadRelaxed() > 10, qPrintable(QString::number(swaps.loadRelaxed())));
}

void StbDisplayFilesTest::slotsTraceTheirCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("trace");
    QTest::newRow("ListDirs") << "ListDirs('a%2')"
                              << "StbDisplay.ListDirs(a%2)";
    QTest::newRow("ListFiles") << "ListFiles('')"
                               << "StbDisplay.ListFiles()";
    QTest::newRow("ExecBlocking") << "ExecBlocking('x', '%1 y')"
                                  << "StbDisplay.ExecBlocking(x, %1 y)";
}

void StbDisplayFilesTest::slotsTraceTheirCalls()
{
    QFETCH(QString, call);
    QFETCH(QString, trace);
    JsApiTracer::setEnabled(true);
    DisplayTestPage::expectTrace(trace);
    QVERIFY(!page_->js(QStringLiteral("StbDisplay.") + call).startsWith(TestPage::thrown));
}

bool StbDisplayFilesTest::makeScripts()
{
    const QString marker = page_->host(QStringLiteral("/ran-"));
    const struct
    {
        const char* name;
        QByteArray content;
        QFile::Permissions permissions;
    } entries[] = {
        {"report", script("echo out\necho err >&2\nexit 3"), kExecutable},
        {"lines", script("printf 'a\\n\\nb\\n'"), kExecutable},
        {"silent", script("exit 0"), kExecutable},
        {"nul", script("printf 'ab\\000cd\\nef\\n'\nprintf 'e1\\000e2\\n' >&2"), kExecutable},
        {"crlf", script("printf 'a\\r\\nb\\r\\n'"), kExecutable},
        {"args", script("for a in \"$@\"; do echo \"[$a]\"; done"), kExecutable},
        {"reader", script("read line\necho \"got:$line\""), kExecutable},
        {"name with blanks", script("echo blanks \"$@\""), kExecutable},
        {"name", script("touch '" + QFile::encodeName(marker) + "name'"), kExecutable},
        {"quo\"te", script("echo quote"), kExecutable},
        {"\xd1\x81\xd0\xba\xd1\x80\xd0\xb8\xd0\xbf\xd1\x82", script("echo cyr"), kExecutable},
        {"notexec", script("echo no"), QFile::ReadOwner | QFile::WriteOwner},
        {".hidden", script("touch '" + QFile::encodeName(marker) + "hidden'"), kExecutable},
        {"noprogram", QByteArray("\x01\x02\x03 no program\n"), kExecutable},
        {"adir/x", script("touch '" + QFile::encodeName(marker) + "adir'"), kExecutable},
    };
    for (const auto& entry : entries) {
        if (!page_->writeFile(kScripts + QString::fromUtf8(entry.name), entry.content, entry.permissions))
            return false;
    }
    if (!QFile::setPermissions(page_->host(kScripts + "adir"), kExecutable)
        || !page_->writeFile(QStringLiteral("/sdk/escape"), script("touch '" + QFile::encodeName(marker) + "escape'"),
                             kExecutable)
        || !page_->writeFile(QStringLiteral("/outside/tool"), script("echo outside"), kExecutable))
        return false;
    return link(QStringLiteral("adir"), kScripts + "dirlink") && link(QStringLiteral("report"), kScripts + "inlink")
        && link(page_->host(QStringLiteral("/outside/tool")), kScripts + "outlink")
        && page_->writeFile(QStringLiteral("/outside/plain"), script("echo plain"))
        && link(QStringLiteral("../../outside/plain"), kScripts + "outplain")
        && link(page_->host(QStringLiteral("/outside")), kScripts + "outdirlink")
        && link(QStringLiteral("outlink"), kScripts + "viainlink")
        && link(QStringLiteral("/bin/true"), kScripts + "true") && link(QStringLiteral("nowhere"), kScripts + "broken");
}

// An empty list means that no script which leaves a marker has run.
QStringList StbDisplayFilesTest::markers() const
{
    return QDir(page_->host(QStringLiteral("/"))).entryList({QStringLiteral("ran-*")});
}

void StbDisplayFilesTest::execBlocking_data()
{
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("exitCode"); // -1: no process

    const auto ok = [](int exitCode, const QString& out, const QString& err) {
        return QStringLiteral(R"({"exit":%1,"status":"OK","stderr":%3,"stdout":%2})").arg(exitCode).arg(out, err);
    };
    const auto failed = [](const QString& code, const QString& message) {
        return QStringLiteral(R"({"code":%1,"message":"%2","status":"FAIL"})").arg(code, message);
    };

    QTest::newRow("exit code and both outputs") << "report"
                                                << "" << ok(3, R"(["out"])", R"(["err"])") << 3;
    QTest::newRow("empty lines left out") << "lines"
                                          << "" << ok(0, R"(["a","b"])", "[]") << 0;
    QTest::newRow("no output") << "silent"
                               << "" << ok(0, "[]", "[]") << 0;
    QTest::newRow("output ends at a NUL byte") << "nul"
                                               << "" << ok(0, R"(["ab"])", R"(["e1"])") << 0;
    QTest::newRow("carriage returns stay") << "crlf"
                                           << "" << ok(0, R"(["a\r","b\r"])", "[]") << 0;
    QTest::newRow("arguments with quotes")
        << "args"
        << R"(one "two three" x"""y)" << ok(0, R"(["[one]","[two three]","[x\"y]"])", "[]") << 0;
    QTest::newRow("shell syntax stays arguments")
        << "args"
        << "$(id) ; | *" << ok(0, R"(["[$(id)]","[;]","[|]","[*]"])", "[]") << 0;
    QTest::newRow("standard input closed") << "reader"
                                           << "" << ok(0, R"(["got:"])", "[]") << 0;
    QTest::newRow("name with blanks runs that entry") << "name with blanks"
                                                      << "x" << ok(0, R"(["blanks x"])", "[]") << 0;
    QTest::newRow("name with a quotation mark") << "quo\"te"
                                                << "" << ok(0, R"(["quote"])", "[]") << 0;
    QTest::newRow("non-ASCII name") << "\u0441\u043a\u0440\u0438\u043f\u0442"
                                    << "" << ok(0, R"(["cyr"])", "[]") << 0;
    QTest::newRow("cannot be started, still OK") << "noprogram"
                                                 << "" << ok(0, "[]", "[]") << 0;
    // A link is judged by what it leads to, inside the scripts directory or not.
    QTest::newRow("link to a script inside") << "inlink"
                                             << "" << ok(3, R"(["out"])", R"(["err"])") << 3;
    QTest::newRow("link to a program of the system") << "true"
                                                     << "" << ok(0, "[]", "[]") << 0;
    QTest::newRow("link to a script outside") << "outlink"
                                              << "" << ok(0, R"(["outside"])", "[]") << 0;
    QTest::newRow("link to a link leading out") << "viainlink"
                                                << "" << ok(0, R"(["outside"])", "[]") << 0;

    const QString noFile = QStringLiteral(": No such file in /sdk/custom_scripts/");
    QTest::newRow("missing") << "missing"
                             << "" << failed("40", "missing" + noFile) << -1;
    QTest::newRow("other letter case") << "REPORT"
                                       << "" << failed("40", "REPORT" + noFile) << -1;
    QTest::newRow("empty name") << ""
                                << "" << failed("40", noFile) << -1;
    QTest::newRow("path separator") << "adir/x"
                                    << "" << failed("40", "adir/x" + noFile) << -1;
    QTest::newRow("parent path") << "../escape"
                                 << "" << failed("40", "../escape" + noFile) << -1;
    QTest::newRow("hidden entry") << ".hidden"
                                  << "" << failed("40", ".hidden" + noFile) << -1;
    QTest::newRow("dangling link") << "broken"
                                   << "" << failed("40", "broken" + noFile) << -1;
    QTest::newRow("NUL in the name") << "report\\u0000x"
                                     << "" << failed("40", "report\\u0000x" + noFile) << -1;
    QTest::newRow("NUL in the arguments") << "args"
                                          << "a\\u0000b" << failed("40", "args" + noFile) << -1;
    QTest::newRow("not executable") << "notexec"
                                    << "" << failed("42", "notexec: Permission Denied") << -1;
    QTest::newRow("link to a file outside that is not executable")
        << "outplain"
        << "" << failed("42", "outplain: Permission Denied") << -1;
    const QString notFile = QStringLiteral(": Is not a file or symlink to file");
    QTest::newRow("directory") << "adir"
                               << "" << failed("43", "adir" + notFile) << -1;
    QTest::newRow("link to a directory") << "dirlink"
                                         << "" << failed("43", "dirlink" + notFile) << -1;
    QTest::newRow("link to a directory outside") << "outdirlink"
                                                 << "" << failed("43", "outdirlink" + notFile) << -1;
    QTest::newRow("dot dot") << ".."
                             << "" << failed("43", ".." + notFile) << -1;
    QTest::newRow("dot") << "."
                         << "" << failed("43", "." + notFile) << -1;
}

void StbDisplayFilesTest::execBlocking()
{
    QFETCH(QString, cmd);
    QFETCH(QString, args);
    QFETCH(QString, result);
    QFETCH(int, exitCode);
    QVERIFY(makeScripts());
    // A model without 800 in it selects /sdk/custom_scripts, where makeScripts puts its files.
    kvlemu::setDeviceTexts("MB420", "1", "2");
    page_->frame()->evaluateJavaScript(QStringLiteral("var cmd = '%1', args = '%2';")
                                           .arg(QString(cmd).replace(QLatin1Char('\''), QLatin1String("\\'")),
                                                QString(args).replace(QLatin1Char('\''), QLatin1String("\\'"))));
    // A run writes its exit code as a warning. Qt Test fails a test whose announced message does
    // not arrive, so this also proves that the run got as far as reporting. Rows with -1 announce
    // nothing.
    if (exitCode >= 0)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QString::number(exitCode)));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.ExecBlocking(cmd, args)")), result);
    QCOMPARE(markers(), QStringList());
}

void StbDisplayFilesTest::scriptsDirectoryFollowsModel_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QString>("directory");
    // The rows show that the digits 800 anywhere in the model select the custom directory. 80
    // alone, letters in place of zeros, or a failed query fall back to the sdk one.
    QTest::newRow("other model") << QByteArray("MB420") << "sdk";
    QTest::newRow("MB-800") << QByteArray("MB-800") << "custom";
    QTest::newRow("800 in lower-case text") << QByteArray("mb800 rev2") << "custom";
    QTest::newRow("80 only") << QByteArray("MB-80") << "sdk";
    QTest::newRow("letters O, not zeros") << QByteArray("MB-8OO") << "sdk";
    QTest::newRow("model query fails") << QByteArray() << "sdk";
}

void StbDisplayFilesTest::scriptsDirectoryFollowsModel()
{
    QFETCH(QByteArray, model);
    QFETCH(QString, directory);
    QVERIFY(page_->writeFile(kScripts + "where", script("echo sdk; pwd"), kExecutable));
    QVERIFY(page_->writeFile(kCustomScripts + "where", script("echo custom; pwd"), kExecutable));
    kvlemu::setDeviceTexts(model.isNull() ? nullptr : model.constData(), "1", "2");
    kvlemu::clearJournal();
    const QString workingDir =
        QDir(page_->host(directory == QLatin1String("sdk") ? kScripts : kCustomScripts)).canonicalPath();
    QTest::ignoreMessage(QtWarningMsg, "0");
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.ExecBlocking('where', '')")),
             QStringLiteral(R"({"exit":0,"status":"OK","stderr":[],"stdout":["%1","%2"]})").arg(directory, workingDir));
    QCOMPARE(DisplayTestPage::journal(),
             QStringList{model.isNull() ? "KVL_GetDeviceModel(&) = -1" : "KVL_GetDeviceModel(&) = 0"});
}

void StbDisplayFilesTest::missingScriptsDirectory_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<bool>("fileInItsPlace");
    QTest::addColumn<QString>("directory");
    QTest::newRow("other model") << QByteArray("MB420") << false << kScripts;
    QTest::newRow("MB-800") << QByteArray("MB-800") << false << kCustomScripts;
    QTest::newRow("a file where the directory should be") << QByteArray("MB420") << true << kScripts;
}

void StbDisplayFilesTest::missingScriptsDirectory()
{
    QFETCH(QByteArray, model);
    QFETCH(bool, fileInItsPlace);
    QFETCH(QString, directory);
    kvlemu::setDeviceTexts(model.constData(), "1", "2");
    // The other model's directory is there, with the script.
    QVERIFY(page_->writeFile((directory == kScripts ? kCustomScripts : kScripts) + "report", script("exit 3"),
                             kExecutable));
    if (fileInItsPlace)
        QVERIFY(page_->writeFile(QStringLiteral("/sdk/custom_scripts"), "x", kExecutable));
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.ExecBlocking('report', '')")),
             QStringLiteral(R"({"code":"41","message":"%1: No such directory","status":"FAIL"})").arg(directory));
}

void StbDisplayFilesTest::boundedOutput_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result");
    // Lines of 11 bytes: 1 MiB holds 95325 of them and the first byte of the next.
    const QByteArray flood = "yes 0123456789 | head -c ";
    QTest::newRow("standard output past the limit") << flood + "3000000"
                                                    << "OK 0 out 95326 1048576 cut err 0 0";
    QTest::newRow("standard error past the limit") << flood + "3000000 >&2; echo done"
                                                   << "OK 0 out 1 4 err 95326 1048576 cut";
    QTest::newRow("exactly the limit") << flood + "1048576; " + flood + "1048576 >&2"
                                       << "OK 0 out 95326 1048576 err 95326 1048576";
    QTest::newRow("both past the limit, written in turn")
        << "i=0; while [ $i -lt 40 ]; do " + flood + "99990; " + flood + "99990 >&2; i=$((i+1)); done; exit 4"
        << "OK 4 out 95326 1048576 cut err 95326 1048576 cut";
}

// Output beyond the limit is read and dropped, and the answer says so.
void StbDisplayFilesTest::boundedOutput()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    QVERIFY(page_->writeFile(kScripts + "flood", script(body), kExecutable));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\d+$")));
    QCOMPARE(page_->js(QStringLiteral("(function() { var r = StbDisplay.ExecBlocking('flood', '');"
                                      "  return [r.status, r.exit, 'out', r.stdout.length, r.stdout.join('\\n').length]"
                                      "    .concat(r.stdoutTruncated === true ? ['cut'] : [])"
                                      "    .concat(['err', r.stderr.length, r.stderr.join('\\n').length])"
                                      "    .concat(r.stderrTruncated === true ? ['cut'] : []).join(' '); })()")),
             QStringLiteral("\"%1\"").arg(result));
}

namespace {

// On Linux ru_maxrss is in KiB and is a high-water mark that does not fall when memory is freed,
// so a short peak during a call is caught too. RUSAGE_SELF leaves out the script's own processes.
qint64 peakMemoryKiB()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// What is dropped is never held: 120 MB of output raise the peak by far less.
void StbDisplayFilesTest::outputCostsNoMoreThanItsLimit()
{
    const QByteArray flood = "yes 0123456789 | head -c 60000000";
    QVERIFY(page_->writeFile(kScripts + "flood", script(flood + "; " + flood + " >&2"), kExecutable));
    const qint64 before = peakMemoryKiB();
    QTest::ignoreMessage(QtWarningMsg, "0");
    QCOMPARE(
        page_->js(QStringLiteral("(function() { var r = StbDisplay.ExecBlocking('flood', '');"
                                 "  return [r.stdout.length, r.stdoutTruncated, r.stderr.length, r.stderrTruncated]"
                                 "    .join(' '); })()")),
        QStringLiteral("\"95326 true 95326 true\""));
    const qint64 grown = peakMemoryKiB() - before;
    // AddressSanitizer keeps freed memory in quarantine: there the peak says nothing.
    if (!kAddressSanitizer)
        QVERIFY2(grown < 32 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
}

namespace {

// Signal 0 sends nothing and only asks whether the process exists. ESRCH is the one error that
// means it is gone; another, such as missing permission, means it still exists.
bool hasEnded(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    // Ended but not yet collected by whoever inherited it.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The state letter follows the command name in parentheses, and Z marks a zombie. If the file
    // can't be read, the answer is no, and a polling caller asks again.
    return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
}

} // namespace

void StbDisplayFilesTest::backgroundChildrenOutliveTheScript_data()
{
    QTest::addColumn<QByteArray>("start"); // how the script starts its child
    QTest::newRow("holding both output pipes") << QByteArray("sleep 30 &");
    QTest::newRow("holding standard error") << QByteArray("sleep 30 > /dev/null &");
    QTest::newRow("a nohup service") << QByteArray("nohup sleep 30 > /dev/null 2>&1 &");
}

// The answer comes when the script ends, and what it started keeps running: had the
// call waited for the child's pipes, the child would have ended before it answered.
void StbDisplayFilesTest::backgroundChildrenOutliveTheScript()
{
    QFETCH(QByteArray, start);
    const QByteArray pidFile = QFile::encodeName(page_->host(QStringLiteral("/child.pid")));
    QVERIFY(page_->writeFile(kScripts + "spawn", script(start + "\necho $! > '" + pidFile + "'\necho started"),
                             kExecutable));
    QTest::ignoreMessage(QtWarningMsg, "0");
    QCOMPARE(page_->js(QStringLiteral("StbDisplay.ExecBlocking('spawn', '')")),
             QStringLiteral(R"({"exit":0,"status":"OK","stderr":[],"stdout":["started"]})"));
    bool ok = false;
    const qint64 child = page_->readFile(QStringLiteral("/child.pid")).trimmed().toLongLong(&ok);
    QVERIFY(ok && child > 0);
    const auto guard = qScopeGuard([child] {
        if (!hasEnded(child))
            ::kill(pid_t(child), SIGKILL);
    });
    // A kill sent to it at the script's end would take a moment to take effect.
    QTest::qWait(200);
    QVERIFY(!hasEnded(child));
    QVERIFY(::kill(pid_t(child), SIGKILL) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(hasEnded(child), 10000);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(StbDisplayFilesTest)
#include "tst_stbdisplayfiles.moc"
