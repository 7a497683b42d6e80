// The plug-in's root object loaded from the real module, as the host loads it:
// the start sequence and teardown seen through the call journal, the descriptive
// operations, the splash and the exit key.

#include "httptestserver.h"
#include "platform/stbapi/stbapi_control.h"
#include "plugin/stbinterface.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

namespace {

const char* const kBoxCalls[] = {"KVL_SetCurrentLayout", "KVL_SetChromaKeyEnable",
                                 "KVL_SetResolution",    "KVL_GetDeviceModel",
                                 "KVL_SetGraphicsVisible", "KVL_SetGraphicsAlphaLevel",
                                 "KVL_SetGraphicsViewport"};

// The journal lines of the calls the root object itself makes.
QStringList boxCalls()
{
    QStringList lines;
    for (const std::string& line : kvlemu::journal()) {
        const QString text = QString::fromStdString(line);
        for (const char* name : kBoxCalls) {
            if (text.startsWith(QLatin1String(name) + QLatin1Char('(')))
                lines << text;
        }
    }
    return lines;
}

const QStringList kStart = {"KVL_SetCurrentLayout(0) = 0", "KVL_SetChromaKeyEnable(0) = 0"};
const QStringList kCleanup = {
    "KVL_SetGraphicsVisible(0) = 0",
    "KVL_SetResolution({\"width\":1920,\"height\":1080}) = 0",
    "KVL_SetGraphicsAlphaLevel(255) = 0",
    "KVL_SetGraphicsViewport({\"x\":0,\"y\":0,\"width\":1920,\"height\":1080}) = 0",
    "KVL_SetGraphicsVisible(1) = 0",
    "KVL_SetChromaKeyEnable(0) = 0",
};

QString resolutionLine(const QSize& size)
{
    return QStringLiteral("KVL_SetResolution({\"width\":%1,\"height\":%2}) = 0")
        .arg(size.width()).arg(size.height());
}

QByteArray settings(const QByteArray& guiMode)
{
    return "<settings version=\"0.1\"><system><language>eng</language><gui_mode>" + guiMode
        + "</gui_mode></system></settings>";
}

} // namespace

class PluginWrapperTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportsTheInterface();
    void startAndTeardown_data();
    void startAndTeardown();
    void deviceModel_data();
    void deviceModel();
    void deletedBeforeStart();
    void descriptiveOperations_data();
    void descriptiveOperations();
    void splash_data();
    void splash();
    void f1ExitsOnceThenSwallowsKeys();
    void pageExitsToMenu();

private:
    void writeFile(const QString& boxPath, const QByteArray& content);
    QString pluginDir() const { return root_->filePath("sdk/qt/STBGUI_PLUGIN/stbbrowser"); }
    void writeManifest(const QByteArray& body);
    QUrl pageUrl(const QString& name) { return QUrl::fromLocalFile(root_->filePath(name)); }
    CStbApplication* start(bool run = true);
    QWebView* browser() const { return app_ ? app_->findChild<QWebView*>() : nullptr; }

    QPluginLoader loader_{QStringLiteral(KORVEL_PLUGIN_FILE)};
    QScopedPointer<QTemporaryDir> root_;
    QPointer<QObject> instance_;
    CStbApplication* app_ = nullptr;
};

void PluginWrapperTest::initTestCase()
{
    QVERIFY2(loader_.load(), qPrintable(loader_.errorString()));
}

void PluginWrapperTest::init()
{
    root_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid());
    QVERIFY(QDir().mkpath(pluginDir()));
    using SetRoot = void (*)(const char*);
    auto setRoot = reinterpret_cast<SetRoot>(QLibrary(loader_.fileName()).resolve("korvel_set_box_root"));
    QVERIFY(setRoot);
    setRoot(QFile::encodeName(root_->path()).constData());
    kvlemu::reset();
}

void PluginWrapperTest::cleanup()
{
    delete instance_;
    app_ = nullptr;
}

void PluginWrapperTest::writeFile(const QString& boxPath, const QByteArray& content)
{
    const QString path = root_->path() + boxPath;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void PluginWrapperTest::writeManifest(const QByteArray& body)
{
    QFile file(pluginDir() + "/PluginManifest.xml");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE korvel_mb420_plugin_configuration><plugin_config>" + body + "</plugin_config>");
}

CStbApplication* PluginWrapperTest::start(bool run)
{
    instance_ = loader_.instance();
    if (!instance_ || !qobject_cast<StbInterface*>(instance_))
        return nullptr;
    app_ = static_cast<CStbApplication*>(instance_->qt_metacast("CStbApplication"));
    app_->setFullPath(pluginDir());
    app_->show(); // as the host does
    if (run && !QTest::qWaitFor([this] { return browser() != nullptr; }, 2000))
        return nullptr;
    return app_;
}

void PluginWrapperTest::exportsTheInterface()
{
    QCOMPARE(loader_.metaData().value("IID").toString(), QStringLiteral("com.Korvel.Plugin.StbInterface/2.0"));
    using Verification = const char* (*)();
    auto verification = reinterpret_cast<Verification>(
        QLibrary(loader_.fileName()).resolve("qt_plugin_query_verification_data"));
    QVERIFY(verification);
    QCOMPARE(QByteArray(verification()),
             QByteArray("pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.7.0\ndebug=false\n"
                        "buildkey=mips linux g++-4 full-config"));

    // One root object per load; a deleted one is replaced by a new one.
    QObject* first = loader_.instance();
    QCOMPARE(loader_.instance(), first);
    QVERIFY(first->qt_metacast("StbInterface"));
    QVERIFY(first->qt_metacast("com.Korvel.Plugin.StbInterface/2.0"));
    QCOMPARE(first->qt_metacast("CStbApplication"), static_cast<void*>(first));
    delete first;
    QPointer<QObject> second = loader_.instance();
    QVERIFY(second);
    delete second;
}

void PluginWrapperTest::startAndTeardown_data()
{
    QTest::addColumn<QByteArray>("manifest"); // empty: no manifest at all
    QTest::addColumn<QByteArray>("guiMode");
    QTest::addColumn<QSize>("output");

    const QByteArray systemWide = "<size type=\"resolution\" src=\"systemwide\">"
                                  "<size id=\"HD\" width=\"1920\" height=\"1080\"/>"
                                  "<size id=\"SD\" width=\"720\" height=\"576\"/></size>";
    QTest::newRow("fixed 1280x720")
        << QByteArray("<size type=\"resolution\" width=\"1280\" height=\"720\"/>") << QByteArray("SD")
        << QSize(1280, 720);
    QTest::newRow("system-wide, HD mode") << systemWide << QByteArray("HD") << QSize(1920, 1080);
    QTest::newRow("system-wide, other mode is HD") << systemWide << QByteArray("sd") << QSize(1920, 1080);
    QTest::newRow("system-wide, SD mode") << systemWide << QByteArray("SD") << QSize(720, 576);
    QTest::newRow("no manifest") << QByteArray() << QByteArray("SD") << QSize(1920, 1080);
    QTest::newRow("malformed manifest") << QByteArray("<size") << QByteArray("HD") << QSize(1920, 1080);
    QTest::newRow("valid manifest without a size") << QByteArray("<x type=\"homepage\" src=\"\"/>")
                                                   << QByteArray("HD") << QSize(1920, 1080);
}

void PluginWrapperTest::startAndTeardown()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, guiMode);
    QFETCH(QSize, output);

    writeFile("/etc/settings.xml", settings(guiMode));
    if (!manifest.isEmpty())
        writeManifest(manifest);
    writeFile("/home.html", "<html><body>home</body></html>");
    if (manifest.isEmpty() || manifest == "<size")
        QTest::ignoreMessage(QtWarningMsg, "Malformed Manifest");

    QVERIFY(start());
    const QStringList expected = kStart + QStringList{resolutionLine(output), "KVL_GetDeviceModel(&) = 0"};
    QCOMPARE(boxCalls(), expected);
    QCOMPARE(app_->size(), QSize(1920, 1080));
    QCOMPARE(browser()->size(), output);
    QVERIFY(browser()->isVisible());

    kvlemu::clearJournal();
    delete instance_;
    QCOMPARE(boxCalls(), kCleanup);
    const kvlemu::DeviceState box = kvlemu::state();
    QCOMPARE(box.resolution.width, 1920);
    QCOMPARE(box.graphicsAlpha, 255);
    QCOMPARE(box.graphicsVisible, 1);
    QCOMPARE(box.chromaKeyEnabled, 0);
}

void PluginWrapperTest::deviceModel_data()
{
    QTest::addColumn<QByteArray>("model"); // "null": the query fails
    QTest::addColumn<bool>("translucent");
    QTest::newRow("MB-800") << QByteArray("MB-800") << true;
    QTest::newRow("lower case, text around") << QByteArray("korvel mb-800 rev2") << true;
    QTest::newRow("MB-80") << QByteArray("MB-80") << false;
    QTest::newRow("MB800") << QByteArray("MB800") << false;
    QTest::newRow("MB420") << QByteArray("MB420") << false;
    QTest::newRow("no model") << QByteArray("null") << false;
}

void PluginWrapperTest::deviceModel()
{
    QFETCH(QByteArray, model);
    QFETCH(bool, translucent);
    kvlemu::setDeviceTexts(model == "null" ? nullptr : model.constData(), "2.4.1", "SN1");
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    QCOMPARE(app_->testAttribute(Qt::WA_TranslucentBackground), translucent);
}

void PluginWrapperTest::deletedBeforeStart()
{
    writeManifest("<size type=\"resolution\" width=\"1280\" height=\"720\"/>");
    QVERIFY(start(false));
    delete instance_;
    QTest::qWait(50);
    QCOMPARE(boxCalls(), kCleanup);
}

void PluginWrapperTest::descriptiveOperations_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QSize>("logo");
    QTest::addColumn<QSize>("smallLogo");
    QTest::addColumn<bool>("sd");

    QTest::newRow("no manifest") << QByteArray() << "JS Browser" << "Middleware browser"
                                 << QSize(450, 450) << QSize(300, 300) << false;
    QTest::newRow("texts and icons")
        << QByteArray("<t type=\"brief_descr\">Portal</t><t type=\"long_descr\">The portal</t>"
                      "<i type=\"big_icon\" src=\"big.png\"/><i type=\"small_icon\" src=\"small.png\"/>"
                      "<f type=\"supports_sd\" val=\"true\"/>")
        << "Portal" << "The portal" << QSize(64, 48) << QSize(32, 24) << true;
    QTest::newRow("icons that do not exist")
        << QByteArray("<i type=\"big_icon\" src=\"missing.png\"/><i type=\"small_icon\" src=\"gone.png\"/>")
        << "JS Browser" << "Middleware browser" << QSize(0, 0) << QSize(0, 0) << false;
}

void PluginWrapperTest::descriptiveOperations()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QSize, logo);
    QFETCH(QSize, smallLogo);
    QFETCH(bool, sd);

    if (manifest.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "Malformed Manifest");
    else
        writeManifest(manifest);
    QImage(64, 48, QImage::Format_ARGB32).save(pluginDir() + "/big.png");
    QImage(32, 24, QImage::Format_ARGB32).save(pluginDir() + "/small.png");

    QVERIFY(start(false));
    QCOMPARE(app_->appName(), name);
    QCOMPARE(app_->appDescription(), description);
    QCOMPARE(app_->appLogo().size(), logo);
    QCOMPARE(app_->appLogoSmall().size(), smallLogo);
    QCOMPARE(app_->supportsSD(), sd);
    if (manifest.isEmpty()) {
        QVERIFY(app_->appLogo().hasAlphaChannel());
        // The built-in globe: clear in the corners, an opaque blue in the middle.
        for (const QImage& image : {app_->appLogo().toImage(), app_->appLogoSmall().toImage()}) {
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
            QCOMPARE(qAlpha(middle), 255);
            QVERIFY2(qBlue(middle) > qRed(middle), qPrintable(QString::number(middle, 16)));
        }
    }
    QCOMPARE(app_->type(), 1);
    QVERIFY(app_->needPassword());
    QCOMPARE(app_->relativePath(), QStringLiteral("stbbrowser/"));
    QCOMPARE(app_->pluginVersion(), QStringLiteral("1.1.4"));
    QVERIFY(QRegularExpression("^[0-9a-f]{40}$").match(app_->vcsVersion()).hasMatch());
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d [A-Z][a-z]{2} [ \\d]\\d \\d{4}$")
                .match(app_->compilationTime()).hasMatch());
}

void PluginWrapperTest::splash_data()
{
    QTest::addColumn<bool>("pageStalls");
    QTest::addColumn<bool>("splashShown");
    QTest::newRow("page loads at once") << false << false;
    QTest::newRow("page is slow") << true << true;
}

void PluginWrapperTest::splash()
{
    QFETCH(bool, pageStalls);
    QFETCH(bool, splashShown);
    HttpTestServer server;
    QVERIFY(server.listen());
    server.setPage("/home", "<html><body>home</body></html>",
                   pageStalls ? HttpTestServer::Mode::Stall : HttpTestServer::Mode::Serve);
    QImage splash(200, 100, QImage::Format_RGB32);
    splash.fill(Qt::red);
    splash.save(pluginDir() + "/splash.png");
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>"
                  "<i type=\"splash_image\" src=\"splash.png\"/>"
                  "<p type=\"homepage\" src=\"" + server.url("/home").toEncoded() + "\"/>");
    QVERIFY(start());
    QTest::qWait(900);
    QLabel* label = app_->findChild<QLabel*>();
    QCOMPARE(label != nullptr, splashShown);
    if (label) {
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(200, 100));
        QCOMPARE(label->pos(), QPoint(0, 0));
        // The first successful load takes it away.
        server.setMode("/home", HttpTestServer::Mode::Serve);
        browser()->setUrl(server.url("/home"));
        QTRY_VERIFY(!app_->findChild<QLabel*>());
    }
}

void PluginWrapperTest::f1ExitsOnceThenSwallowsKeys()
{
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    browser()->setHtml("<html><body><script>var keys = 0;"
                       "document.onkeydown = function() { ++keys; };</script></body></html>");
    QSignalSpy exits(instance_, SIGNAL(exit()));
    auto pageKeys = [this] { return browser()->page()->mainFrame()->evaluateJavaScript("keys").toInt(); };

    QTest::keyClick(browser(), Qt::Key_A);
    QCOMPARE(pageKeys(), 1);
    QTest::keyClick(browser(), Qt::Key_F1);
    QCOMPARE(exits.count(), 1);
    QTest::keyClick(browser(), Qt::Key_F1);
    QTest::keyClick(browser(), Qt::Key_A);
    QTest::keyClick(app_, Qt::Key_B);
    QCOMPARE(exits.count(), 1);
    QCOMPARE(pageKeys(), 1);
}

void PluginWrapperTest::pageExitsToMenu()
{
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    browser()->setHtml("<html><body><script>var keys = 0;"
                       "document.onkeydown = function() { ++keys; };</script></body></html>");
    QSignalSpy exits(instance_, SIGNAL(exit()));
    // The exit request is delivered within the call: exit() has gone out before it returns.
    const QVariant result = browser()->page()->mainFrame()->evaluateJavaScript(
        "var r = StbDisplay.ExitToMenu(); r");
    QCOMPARE(result.toInt(), 0);
    QCOMPARE(exits.count(), 1);
    QTest::keyClick(browser(), Qt::Key_A);
    QCOMPARE(browser()->page()->mainFrame()->evaluateJavaScript("keys").toInt(), 0);
    // Asking again emits again; the host deletes the object once.
    browser()->page()->mainFrame()->evaluateJavaScript("StbDisplay.ExitToMenu()");
    QCOMPARE(exits.count(), 2);
}

QTEST_MAIN(PluginWrapperTest)
#include "tst_pluginwrapper.moc"

