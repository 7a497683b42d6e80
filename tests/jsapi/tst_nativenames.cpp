// Storage names that are not UTF-8, from a page of the real plug-in on the emulated box:
// a name listed to the page and given back by it names the same entry, byte for byte,
// in the listings, the play slots and the recordings alike. The legacy listings give
// every name as its bytes.

#include "hostedplugin.h"
#include "stbapi_control.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The native calls since the given journal length, as the bytes the library got.
QList<QByteArray> callsSince(size_t start)
{
    QList<QByteArray> lines;
    const std::vector<std::string> journal = kvlemu::journal();
    for (size_t i = start; i < journal.size(); ++i)
        lines << QByteArray::fromStdString(journal[i]);
    return lines;
}

} // namespace

class NativeNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void listedAsStrayBytes();
    void listedNameGivenBack_data();
    void listedNameGivenBack();
    void listedDirectoryListedAgain();
    void legacyListingsGiveBytes();

private:
    QByteArray host(const char* boxPath) const
    {
        return QFile::encodeName(plugin_->hostPath(QStringLiteral("/mnt/stb/n"))) + boxPath;
    }

    QScopedPointer<HostedPlugin> plugin_;
};

void NativeNamesTest::initTestCase()
{
    plugin_.reset(new HostedPlugin(BROWSER_PLUGIN));
    // In /mnt/stb/n: the file "café.ts" in UTF-8, the file 0xE9 ".ts" and the directory
    // "d" 0xE9, holding inner.ts.
    QVERIFY(QDir().mkpath(plugin_->hostPath(QStringLiteral("/mnt/stb/n"))));
    QVERIFY(::mkdir(host("/d\xe9").constData(), 0700) == 0);
    for (const char* file : {"/caf\xc3\xa9.ts", "/\xe9.ts", "/d\xe9/inner.ts"}) {
        const int fd = ::open(host(file).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QVERIFY(plugin_->start());
    QCOMPARE(plugin_->jsJson("return [StbMedia.CreatePlayer(), stb_media.CreatePlayer()];"), QStringLiteral("[1,2]"));
}

void NativeNamesTest::cleanupTestCase()
{
    // Qt's own removal of the root cannot name these entries.
    for (const char* file : {"/caf\xc3\xa9.ts", "/\xe9.ts", "/d\xe9/inner.ts"})
        ::unlink(host(file).constData());
    ::rmdir(host("/d\xe9").constData());
    plugin_.reset();
}

void NativeNamesTest::listedAsStrayBytes()
{
    QCOMPARE(plugin_->jsJson("var f = StbDisplay.ListFiles('n');"
                             "return [f.length, f[0], f[1].length, f[1].charCodeAt(0).toString(16),"
                             "        f[1].slice(1)];"),
             QString::fromUtf8(R"([2,"café.ts",4,"dce9",".ts"])"));
}

void NativeNamesTest::listedNameGivenBack_data()
{
    QTest::addColumn<QString>("call"); // with name, the listed name of 0xE9 ".ts"
    QTest::addColumn<QByteArray>("function"); // the library function it reaches
    QTest::addColumn<QByteArray>("argument"); // as the journal shows it

    const QByteArray path = "\"/mnt/stb/n/\xe9.ts\"";
    QTest::newRow("StbMedia file") << "StbMedia.PlayFile(1, '/n/' + name, 0, 0, 25, '')" << QByteArray("KVL_PlayFile")
                                   << "(1, " + path + ", 0";
    QTest::newRow("StbMedia subtitle file") << "StbMedia.PlayFile(1, '/n/a.ts', 0, 0, 25, '/mnt/stb/n/' + name)"
                                            << QByteArray("KVL_PlayFile") << ", 25, " + path + ", -1";
    QTest::newRow("stb_media file") << "stb_media.PlayFile(2, '/n/' + name, 0, 0, 25, '')" << QByteArray("KVL_PlayFile")
                                    << "(2, " + path + ", 0";
    QTest::newRow("StbPVR recording file")
        << "StbPVR.AddRecord('udp://239.0.0.1:1234', '/mnt/stb/n/' + name, new Date(0), 60)"
        << QByteArray("KVL_AddRecord") << ", " + path + ", ";
}

void NativeNamesTest::listedNameGivenBack()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, function);
    QFETCH(QByteArray, argument);

    const size_t start = kvlemu::journal().size();
    const QString result = plugin_->jsJson("var name = StbDisplay.ListFiles('n')[1]; return " + call + ";");
    QVERIFY2(!result.startsWith(QLatin1String("thrown")), qPrintable(result));
    const QList<QByteArray> calls = callsSince(start);
    bool found = false;
    for (const QByteArray& line : calls)
        found = found || (line.startsWith(function + '(') && line.contains(argument));
    QVERIFY2(found, calls.join('\n').toPercentEncoding(" (),\"/=&").constData());
}

void NativeNamesTest::listedDirectoryListedAgain()
{
    QCOMPARE(plugin_->jsJson("var d = StbDisplay.ListDirs('n')[2];"
                             "return [d.charCodeAt(1).toString(16), StbDisplay.ListFiles('n/' + d),"
                             "        StbDisplay.ListDirs('/n/' + d).length,"
                             "        stb_display.ListFiles('/n/' + d)];"),
             QStringLiteral("[\"dce9\",[\"inner.ts\"],2,\"[\\n\\\"inner.ts\\\",\\n]\"]"));
}

// Each name as its bytes, one 8-bit character each: a UTF-8 name comes back through
// decodeURIComponent(escape(s)), one that is not UTF-8 makes that throw.
void NativeNamesTest::legacyListingsGiveBytes()
{
    QCOMPARE(plugin_->jsJson("return stb_display.ListFiles('/n');"),
             QString::fromUtf8("\"[\\n\\\"caf\u00c3\u00a9.ts\\\",\\n\\\"\u00e9.ts\\\",\\n]\""));
    QCOMPARE(plugin_->jsJson("var f = JSON.parse(stb_display.ListFiles('/n').replace(/,\\n\\]$/, ']'));"
                             "var back = decodeURIComponent(escape(f[0]));"
                             "try { decodeURIComponent(escape(f[1])); } catch (e) {"
                             "  return [back, back === StbDisplay.ListFiles('n')[0], e.name]; }"
                             "return 'no error';"),
             QString::fromUtf8(R"(["café.ts",true,"URIError"])"));
    QCOMPARE(plugin_->jsJson("var d = stb_display.ListDirs('/n');"
                             "return JSON.parse(d.replace(/,\\n\\]$/, ']'))[2].charCodeAt(1);"),
             QStringLiteral("233"));
}

QTEST_MAIN(NativeNamesTest)
#include "tst_nativenames.moc"
