// Hostile pages against the real plug-in on the emulated box: every scriptable method
// of the five published objects called with what no portal should pass, and the page
// doing what no portal should do (deleting objects, leaving twice, reloading inside an
// event, creating players without end, recursing from its handlers). After each row the
// plug-in must still answer and its teardown must still restore the graphics plane.
//
// The per-method rows come from the objects' meta-objects as the running plug-in has
// them, so a new slot is covered without a new line here.

#include "hostedplugin.h"
#include "journallines.h"
#include "stbapi_control.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

namespace {

const QStringList kObjects = {"StbMedia", "StbDisplay", "StbPVR", "stb_media", "stb_display"};

// Methods that end the plug-in when called: their rows expect the plug-in gone.
bool endsThePlugin(const QString& object, const QByteArray& name)
{
    return object == QLatin1String("StbDisplay") && (name == "ExitToMenu" || name == "ExitToMenuSignal");
}

struct Method
{
    QString object;
    QByteArray signature;
    QByteArray name;
    int parameterCount = 0;
};

// Receives the published objects from the page, so that their meta-objects are the
// running plug-in's own.
class Probe : public QObject
{
    Q_OBJECT
public:
    QList<Method> methods;

public slots:
    void take(const QString& objectName, QObject* object)
    {
        if (!object)
            return;
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // What the bridge publishes: public slots and invokables, and signals.
            if (method.access() == QMetaMethod::Private)
                continue;
            if (method.methodType() != QMetaMethod::Signal && method.access() != QMetaMethod::Public)
                continue;
            methods.append({objectName, method.methodSignature(), method.name(), method.parameterCount()});
        }
    }
};

// Every value a page could pass where a number, a text, a list or a date is expected.
const char kHostileValues[] = R"JS(
var mb = new Array(1024 * 1024 + 1).join('x');
var values = [undefined, null, NaN, new Date(NaN), new Date('garbage'), new Date(0), 1e308, -1e308,
    Infinity, -Infinity, 9007199254740993, 4294967296, -2147483649, 2147483647, -2147483648,
    -1, 0, -127, -128, 0.5, -0.0, true, false, '', '12abc', '1e400', '\u0000\ud800', mb,
    {}, [], [1, 'a', [null], new Date(NaN)], [new Date(NaN)], ['x', mb], function () { return 1; },
    window.StbDisplay, {length: 1e9}, {valueOf: function () { throw 'valueOf'; }},
    {toString: function () { return mb; }}, /re/g, new Error('e'), document, window];
)JS";

// Calls f with: nothing, every value in every position, too few, too many, and each
// value repeated in all positions.
const char kCallEveryWay[] = R"JS(
var calls = 0, thrown = 0;
function call(args) {
    ++calls;
    try { f.apply(target, args); } catch (e) { ++thrown; }
}
if (typeof f !== 'function')
    return 'not published';
call([]);
for (var k = 0; k < values.length; ++k) {
    var same = [], rotated = [];
    for (var i = 0; i < Math.max(n, 1); ++i) {
        same.push(values[k]);
        rotated.push(values[(k + i) % values.length]);
    }
    call(same);
    call(rotated);
    call(rotated.slice(0, Math.max(n - 1, 0)));
    call(rotated.concat([values[k], mb, new Date(NaN)]));
}
return calls + ' calls';
)JS";

// Five calls, one on each object, and their results as the page sees them.
const char kStillAnswers[] = "return [typeof StbMedia.GetPlayersCount(), typeof StbDisplay.GetAlphaLevel(),"
                             " typeof StbPVR.GetRecordsList(), typeof stb_media.GetPlayersCount(),"
                             " typeof stb_display.getAlphaLevel()].join();";

// How often the journal holds the teardown's calls restoring the graphics plane.
int timesRestored(const QStringList& lines)
{
    const QStringList& teardown = JournalLines::teardown;
    int restored = 0;
    for (int i = 0; i + teardown.size() <= lines.size(); ++i)
        restored += lines.mid(i, teardown.size()) == teardown;
    return restored;
}

} // namespace

class HostilePagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyMethodWithHostileArguments_data();
    void everyMethodWithHostileArguments();
    void hostilePages_data();
    void hostilePages();
    void hostileProperties_data();
    void hostileProperties();
    void dialogsWithEveryWayOut_data();
    void dialogsWithEveryWayOut();

private:
    // The plug-in still answers each object, and its library sees the calls.
    void verifyAlive();
    // Ends the plug-in if the row has not, then checks the teardown.
    void verifyTeardown();

    QList<Method> methods_;
    QScopedPointer<HostedPlugin> plugin_;
};

void HostilePagesTest::initTestCase()
{
    HostedPlugin plugin(BROWSER_PLUGIN);
    QVERIFY(plugin.start());
    Probe probe;
    plugin.view()->page()->mainFrame()->addToJavaScriptWindowObject("hostileProbe", &probe);
    for (const QString& object : kObjects)
        QCOMPARE(plugin.js(QString("hostileProbe.take('%1', %1); return 'ok';").arg(object)).toString(),
                 QStringLiteral("ok"));
    methods_ = probe.methods;
    QVERIFY(methods_.size() > 150);
    QVERIFY(plugin.endThroughF1());
}

void HostilePagesTest::init()
{
    plugin_.reset(new HostedPlugin(BROWSER_PLUGIN));
    QVERIFY(plugin_->start());
}

void HostilePagesTest::cleanup()
{
    plugin_.reset();
}

void HostilePagesTest::verifyAlive()
{
    QVERIFY2(plugin_->isRunning(), "the plug-in ended");
    const int before = HostedPlugin::journal().size();
    QCOMPARE(plugin_->js(kStillAnswers).toString(), QStringLiteral("number,number,object,number,number"));
    const QStringList calls = HostedPlugin::journal().mid(before);
    QVERIFY2(calls.filter(QRegularExpression("^KVL_GetPlayersCount\\(\\) = ")).size() == 2,
             qPrintable(calls.join('\n')));
    QVERIFY2(calls.filter(QRegularExpression("^KVL_GetGraphicsAlphaLevel\\(\\) = ")).size() == 2,
             qPrintable(calls.join('\n')));
}

void HostilePagesTest::verifyTeardown()
{
    if (plugin_->isRunning())
        QVERIFY(plugin_->endThroughF1());
    const QStringList lines = HostedPlugin::journal();
    const QStringList& teardown = JournalLines::teardown;
    // The graphics plane is restored once, and nothing calls the library after it.
    QCOMPARE(timesRestored(lines), 1);
    QCOMPARE(lines.mid(lines.size() - teardown.size()), teardown);
    const kvlemu::DeviceState box = kvlemu::state();
    QCOMPARE(QList<int>({box.graphicsViewport.x, box.graphicsViewport.y, box.graphicsViewport.width,
                         box.graphicsViewport.height, box.graphicsAlpha, box.graphicsVisible, box.resolution.width,
                         box.resolution.height, box.chromaKeyEnabled}),
             QList<int>({0, 0, 1920, 1080, 255, 1, 1920, 1080, 0}));
    // Every player the page created and left open was closed.
    QCOMPARE(int(box.players.size()), 0);
}

void HostilePagesTest::everyMethodWithHostileArguments_data()
{
    if (qEnvironmentVariableIsSet("KORVEL_HOSTILE_PAGES_ONLY"))
        QSKIP("The per-method table runs in the native builds only");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("parameterCount");
    for (const Method& m : methods_) {
        // A row per overload; it calls the method by its signature and by its name.
        QTest::addRow("%s.%s", qPrintable(m.object), m.signature.constData())
            << m.object << m.signature << m.name << m.parameterCount;
    }
}

void HostilePagesTest::everyMethodWithHostileArguments()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, name);
    QFETCH(int, parameterCount);

    for (const QByteArray& callee : {signature, name}) {
        const QString script = QString::fromLatin1(kHostileValues)
            + QString("var target = %1, f = target['%2'], n = %3;").arg(object, callee).arg(parameterCount)
            + QString::fromLatin1(kCallEveryWay);
        const QString result = plugin_->js(script).toString();
        QVERIFY2(result.endsWith(" calls"), qPrintable(result));
        // Deferred deletions and queued events the calls caused.
        QTest::qWait(20);
        if (endsThePlugin(object, name))
            break;
    }
    if (endsThePlugin(object, name)) {
        QVERIFY2(plugin_->waitUntilEnded(), "the plug-in did not end");
    } else {
        verifyAlive();
    }
    verifyTeardown();
}

void HostilePagesTest::hostilePages_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("hdmiEvents"); // fired on the library's thread after the script
    QTest::addColumn<bool>("ends"); // the row asks the plug-in to end
    QTest::addColumn<bool>("reloads"); // the row loads a page again

    QTest::newRow("deleteLater on every object")
        << "[StbMedia, StbDisplay, StbPVR, stb_media, stb_display].forEach(function (o) {"
           " o.deleteLater(); o.deleteLater(); });"
        << 0 << false << false;
    QTest::newRow("destroyed emitted on every object")
        << "[StbMedia, StbDisplay, StbPVR, stb_media, stb_display].forEach(function (o) {"
           " o.destroyed(); o.destroyed(o); o.destroyed(null); });"
        << 0 << false << false;
    QTest::newRow("destroyed connected on every object")
        << "window.gone = 0; [StbMedia, StbDisplay, StbPVR, stb_media, stb_display].forEach(function (o) {"
           " o.destroyed.connect(function () { ++window.gone; }); o.deleteLater(); });"
        << 0 << false << false;
    QTest::newRow("ExitToMenu twice") << "StbDisplay.ExitToMenu(); StbDisplay.ExitToMenu();" << 0 << true << false;
    QTest::newRow("ExitToMenu from inside an event handler")
        << "StbMedia.SetEventCallback(function (v, t) { StbDisplay.ExitToMenu(); StbDisplay.ExitToMenu(); });" << 5
        << true << false;
    QTest::newRow("ExitToMenu from the legacy handler text")
        << "stb_media.onEvent = 'StbDisplay.ExitToMenu();';" << 3 << true << false;
    QTest::newRow("reload inside an event")
        << "StbMedia.SetEventCallback(function (v, t) { location.reload(); });" << 50 << false << true;
    QTest::newRow("navigate away inside an event")
        << "StbMedia.SetEventCallback(function (v, t) { location.href = location.href + '?' + v; });" << 50 << false
        << true;
    QTest::newRow("document rewritten inside an event")
        << "StbMedia.SetEventCallback(function (v, t) { document.open(); document.write("
           "'<html><head><title>w</title></head><body>' + v + '</body></html>'); document.close(); });"
        << 20 << false << false;
    QTest::newRow("100 players created, playing, never closed")
        << "for (var i = 0; i < 100; ++i) {"
           " var id = StbMedia.CreatePlayer(); StbMedia.PlayStream(id, 'udp://239.0.0.' + i + ':1234');"
           " var old = stb_media.CreatePlayer(); stb_media.PlayFile(old, '/usb0/x.ts', 0, 10, 25, ''); }"
           "return StbMedia.GetPlayersCount();"
        << 10 << false << false;
    QTest::newRow("recursion from onEvent into slots")
        << "var depth = 0;"
           "function deeper(n) { StbMedia.GetPlayersCount(); StbDisplay.SetAlphaLevel(n % 256);"
           " stb_media.getEventDescription(); return deeper(n + 1); }"
           "StbMedia.SetEventCallback(function (v, t) { try { deeper(0); } catch (e) {}"
           " StbMedia.eventCallback = arguments.callee; StbDisplay.Debug('x'); });"
        << 5 << false << false;
    QTest::newRow("handler that calls the callback recursively")
        << "var level = 0;"
           "StbMedia.SetEventCallback(function (v, t) { if (++level < 100000) StbMedia.eventCallback(v, t);"
           " StbMedia.CreatePlayer(); });"
        << 2 << false << false;
    QTest::newRow("handler text that writes the handler text")
        << "stb_media.onEvent = 'stb_media.onEvent = \"StbMedia.onEvent = StbMedia.getEventHandler ? 1 : 2\";"
           " StbMedia.GetEventDescription();';"
        << 5 << false << false;
    QTest::newRow("handler that throws and leaves players")
        << "StbMedia.SetEventCallback(function (v, t) { StbMedia.CreatePlayer(); throw new Error('x'); });" << 20
        << false << false;
    QTest::newRow("events while the page leaves")
        << "StbMedia.SetEventCallback(function (v, t) { StbMedia.CreatePlayer(); });"
           " setTimeout(function () { StbDisplay.ExitToMenu(); }, 0);"
        << 200 << true << false;
}

void HostilePagesTest::hostilePages()
{
    QFETCH(QString, script);
    QFETCH(int, hdmiEvents);
    QFETCH(bool, ends);
    QFETCH(bool, reloads);

    const QString result = plugin_->js(script + "\nreturn 'done';").toString();
    QVERIFY2(!result.startsWith("thrown:"), qPrintable(result));
    for (int i = 0; i < hdmiEvents; ++i)
        kvlemu::fireEvent(-128, 144, i);
    kvlemu::waitIdle();
    QTest::qWait(200);
    if (ends) {
        QVERIFY2(plugin_->waitUntilEnded(), "the plug-in did not end");
    } else {
        if (reloads)
            QVERIFY(plugin_->waitForLoad());
        verifyAlive();
    }
    verifyTeardown();
}

void HostilePagesTest::hostileProperties_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::newRow("StbMedia.onEvent") << "StbMedia.onEvent = v;";
    QTest::newRow("stb_media.onEvent") << "stb_media.onEvent = v;";
    QTest::newRow("read-only properties") << "StbDisplay.APIVersion = v; stb_display.model = v;"
                                             " StbDisplay.SerialNumber = v;";
    QTest::newRow("eventCallback") << "StbMedia.eventCallback = v;";
}

void HostilePagesTest::hostileProperties()
{
    QFETCH(QString, assignment);
    const QString script = QString::fromLatin1(kHostileValues) + "var count = 0; values.forEach(function (v) { try { "
        + assignment + " } catch (e) {} ++count; }); return count;";
    QVERIFY(plugin_->js(script).toInt() > 40);
    // The handler texts run with every event.
    for (int i = 0; i < 3; ++i)
        kvlemu::fireEvent(-128, 144, i);
    kvlemu::waitIdle();
    QTest::qWait(100);
    verifyAlive();
    verifyTeardown();
}

// A page's dialog, or the URL dialog, open when the plug-in is ended: stbhost as a
// program, driven through its console, must still leave with status 0 and the graphics
// plane restored. The dialog's text in the output shows that it is open.
void HostilePagesTest::dialogsWithEveryWayOut_data()
{
    QTest::addColumn<QString>("script");
    // Console lines, each sent once the output holds the text before it.
    QTest::addColumn<QStringList>("steps");

    const QString ready = QStringLiteral("console.log('ready');");
    const QString onEvent = QStringLiteral("StbMedia.SetEventCallback(function (v, t) { %1 });");
    const QString inTimer = QStringLiteral("setTimeout(function () { %1 }, 300);");
    const QString exitInTimer = QStringLiteral("setTimeout(function () { StbDisplay.ExitToMenu(); %1 }, 300);");
    const QString exitOnBlur =
        QStringLiteral("window.onblur = function () { setTimeout(function () { StbDisplay.ExitToMenu(); }, 100); };");
    const QStringList hdmi = {"js console.log: .*ready", "hdmi 1"};
    const QStringList urlDialog = {"js console.log: .*ready", "key Ctrl+L"};

    QTest::newRow("alert from the page, F1")
        << ready + "alert('from the page');" << QStringList{"js alert: from the page", "key F1"};
    QTest::newRow("alert, ExitToMenu from a timer") << ready + exitInTimer.arg("alert('leaving');") << QStringList{};
    QTest::newRow("alert from an event callback, host deletes the plug-in")
        << ready + onEvent.arg("alert('event ' + t);") << hdmi + QStringList{"js alert: event 144", "quit"};
    QTest::newRow("confirm from a timer, F1")
        << ready + inTimer.arg("confirm('sure?');") << QStringList{"js confirm: sure\\?", "key F1"};
    QTest::newRow("confirm, ExitToMenu from a timer")
        << ready + exitInTimer.arg("if (confirm('stay?')) console.log('stays');") << QStringList{};
    QTest::newRow("confirm from the page, host deletes the plug-in")
        << ready + "confirm('from the page');" << QStringList{"js confirm: from the page", "quit"};
    QTest::newRow("prompt from an event callback, F1")
        << ready + onEvent.arg("prompt('name?', 'x');") << hdmi + QStringList{"js prompt: name", "key F1"};
    QTest::newRow("prompt, ExitToMenu from a timer")
        << ready + exitInTimer.arg("var n = prompt('name?', 'x'); console.log('got ' + n);") << QStringList{};
    QTest::newRow("prompt from a timer, host deletes the plug-in")
        << ready + inTimer.arg("prompt('name?');") << QStringList{"js prompt: name", "quit"};
    // Dialogs after the end are answered at once: a loop of them must end, not spin.
    const QString alertLoop = QStringLiteral("setTimeout(function () { while (true) alert('x'); }, 100);");
    QTest::newRow("a loop of alerts, F1") << ready + alertLoop << QStringList{"js alert: x", "key F1"};
    QTest::newRow("ExitToMenu, then a loop of alerts")
        << ready + exitInTimer.arg("while (true) alert('x');") << QStringList{};
    QTest::newRow("a loop of alerts, host deletes the plug-in")
        << ready + alertLoop << QStringList{"js alert: x", "quit"};
    QTest::newRow("a loop of confirms and prompts, F1")
        << ready + "setTimeout(function () { while (true) { confirm('c'); prompt('p'); } }, 100);"
        << QStringList{"js confirm: c", "key F1"};
    // An unload handler that never returns has its bound; the box ends all the same.
    const QString unloadLoop = QStringLiteral("window.onunload = function () { while (true) {} };");
    QTest::newRow("an unload handler that never returns, F1")
        << ready + unloadLoop << QStringList{"js console.log: .*ready", "key F1"};
    QTest::newRow("an unload handler that never returns, ExitToMenu")
        << ready + unloadLoop + "setTimeout(function () { StbDisplay.ExitToMenu(); }, 300);" << QStringList{};
    QTest::newRow("an unload handler that never returns, host deletes the plug-in")
        << ready + unloadLoop << QStringList{"js console.log: .*ready", "quit"};
    QTest::newRow("URL dialog, F1") << ready << urlDialog + QStringList{"key Ctrl\\+L pressed", "key F1"};
    QTest::newRow("URL dialog, ExitToMenu from a timer") << ready + exitOnBlur << urlDialog;
    QTest::newRow("URL dialog, host deletes the plug-in")
        << ready << urlDialog + QStringList{"key Ctrl\\+L pressed", "quit"};
}

void HostilePagesTest::dialogsWithEveryWayOut()
{
    QFETCH(QString, script);
    QFETCH(QStringList, steps);

    HostedPlugin box(BROWSER_PLUGIN, "<script>" + script.toUtf8() + "</script>");
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    // The host's deletion is the console's quit, sent once the dialog is up.
    host.start(STBHOST,
               {"--root", box.hostPath(""), "--journal", box.workFile("journal"),
                box.hostPath("/sdk/qt/STBGUI_PLUGIN/stbbrowser")});
    QVERIFY(host.waitForStarted());

    QString output;
    const auto seen = [&](const QString& pattern) {
        output += QString::fromUtf8(host.readAll());
        return output.contains(QRegularExpression(pattern));
    };
    for (int i = 0; i + 1 < steps.size(); i += 2) {
        QVERIFY2(QTest::qWaitFor([&] { return seen(steps[i]); }, 60000), qPrintable(steps[i] + "\n" + output));
        host.write(steps[i + 1].toUtf8() + "\n");
    }
    const bool finished = host.waitForFinished(60000);
    output += QString::fromUtf8(host.readAll());
    QVERIFY2(finished, qPrintable(output.right(3000)));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QVERIFY2(host.exitCode() == 0, qPrintable(output.right(3000)));
    const int dialogLines = output.count(QRegularExpression("js (alert|confirm|prompt):"));
    QVERIFY2(dialogLines < 10, qPrintable(QString::number(dialogLines)));
    // The bound ended only the rows whose unload handler never returns.
    QCOMPARE(output.contains("unload handlers did not end within 2000 ms"), script.contains("onunload"));

    QFile file(box.workFile("journal"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList& teardown = JournalLines::teardown;
    QVERIFY2(lines.mid(lines.size() - teardown.size()) == teardown, qPrintable(lines.join('\n') + "\n" + output));
    QCOMPARE(timesRestored(lines), 1);
}

QTEST_MAIN(HostilePagesTest)
#include "tst_hostilepages.moc"
