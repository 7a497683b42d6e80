// The plug-in's root object loaded from the real module, as the host loads it:
// the start sequence and teardown seen through the call journal, the descriptive
// operations, the splash and the exit key.

#include "fifowriter.h"
#include "httptestserver.h"
#include "journallines.h"
#include "messagecapture.h"
#include "platform/stbapi/stbapi_control.h"
#include "plugin/stbinterface.h"
#include "testdata.h"

#include <QApplication>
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
#include <QTimer>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>
#include <QWindow>
#include <QtWebKit/qtwebkitversion.h>
#include <QtWebKit/qwebkitglobal.h>

namespace {

// boxCalls() filters the journal by these names, because players, event handlers and the
// recordings callback write to the same journal. A call the root object makes that is not listed
// here goes unseen by the tests that compare boxCalls(), so a new call at start or teardown needs
// its name added.
const char* const kBoxCalls[] = {"KVL_SetCurrentLayout",   "KVL_SetChromaKeyEnable", "KVL_SetResolution",
                                 "KVL_GetDeviceModel",     "KVL_SetGraphicsVisible", "KVL_SetGraphicsAlphaLevel",
                                 "KVL_SetGraphicsViewport"};

// The journal lines of the calls the root object itself makes.
QStringList boxCalls()
{
    // Lines are kept in journal order, so a comparison with an expected list checks the order and
    // the number of calls as well as their presence.
    QStringList lines;
    for (const std::string& line : kvlemu::journal()) {
        const QString text = QString::fromStdString(line);
        for (const char* name : kBoxCalls) {
            if (JournalLines::isCallOf(text, QLatin1String(name)))
                lines << text;
        }
    }
    return lines;
}

// The start's first two calls, the same whatever the configuration. startAndTeardown() appends the
// resolution line, which varies by row, and the model query.
const QStringList kStart = {"KVL_SetCurrentLayout(0) = 0", "KVL_SetChromaKeyEnable(0) = 0"};
// A reference instead of a copy: binding it reads nothing of the list, so it does not matter which
// of the two static objects is constructed first.
const QStringList& kCleanup = JournalLines::teardown;

// Where the installed copy of the test's plug-in directory lives under the box root.
const QString kInstalledCopy =
    QStringLiteral("/home/user/config/plugins/sdk/qt/STBGUI_PLUGIN/stbbrowser/PluginManifest.xml");

// Spelled exactly as the journal writes the call, since the lists are compared as strings:
// QSize(1280, 720) gives KVL_SetResolution({"width":1280,"height":720}) = 0.
QString resolutionLine(const QSize& size)
{
    return QStringLiteral("KVL_SetResolution({\"width\":%1,\"height\":%2}) = 0").arg(size.width()).arg(size.height());
}

// The mode is put into the template as given, letter case included: the row with "sd" in lower
// case relies on that.
QByteArray settings(const QByteArray& guiMode)
{
    return TestData::read(QStringLiteral("settings/gui-mode.xml"), {{"GUI_MODE", guiMode}});
}

// The keys a page's keydown handler saw; it outlives the page.
class KeyProbe : public QObject
{
    Q_OBJECT
public:
    // Filled from the page's script through key(), but held on the C++ side, so a test can still
    // read it after deleting the plug-in and the page with it.
    QList<int> keys;

public slots:
    void key(int code) { keys << code; }
};

} // namespace

// Runs each test on its own box root and its own root object, while the module stays loaded
// throughout. init() prepares the root and the emulator, a test writes its files and calls start()
// or startAsHost(), and cleanup() deletes the object unless the test has done so itself. Files
// have to be in place before the start, which reads them once the event loop runs.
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
    void startupBanner_data();
    void startupBanner();
    void startupBannerSettings_data();
    void startupBannerSettings();
    void startupBannerCaBundle_data();
    void startupBannerCaBundle();
    void splashStaysAfterAFailedLoad();
    void f1ExitsOnceThenSwallowsKeys();
    void remoteKeysReachThePage();
    void pageIsDrawnOverBlack();
    void localStorageOffAtTeardown();
    void pageExitsToMenu();
    void teardownPressesNoKey_data();
    void teardownPressesNoKey();
    void deletedInsideADialog_data();
    void deletedInsideADialog();
    void noDialogDuringTeardown();
    void unloadHandlerReachesTheObjects_data();
    void unloadHandlerReachesTheObjects();
    void manifestReachesTheViewAndObjects();
    void objectsEndBetweenThePageAndThePlane();

private:
    void writeFile(const QString& boxPath, const QByteArray& content);
    QString pluginDir() const { return root_->filePath("sdk/qt/STBGUI_PLUGIN/stbbrowser"); }
    void writeManifest(const QByteArray& body);
    // Takes a name relative to the box root without a leading slash: pageUrl("keys.html") is the
    // file that writeFile("/keys.html", ...) creates.
    QUrl pageUrl(const QString& name) { return QUrl::fromLocalFile(root_->filePath(name)); }
    // With run false it returns before the event loop has turned, so the object exists and is
    // shown but has no browser yet. It returns null when the object or the browser does not
    // appear, so callers wrap it in QVERIFY.
    CStbApplication* start(bool run = true);
    // As the host starts it: its directory, then name, description, logos and the SD
    // flag, then full screen; returns once the browser exists and the window is active.
    CStbApplication* startAsHost();
    // Looked up afresh at each call; null before the start has created the view. It goes through
    // app_, which a test's own delete of instance_ does not clear, so it must not be called
    // between that delete and the next start.
    QWebView* browser() const { return app_ ? app_->findChild<QWebView*>() : nullptr; }

    QPluginLoader loader_{QStringLiteral(KORVEL_PLUGIN_FILE)};
    QScopedPointer<QTemporaryDir> root_;
    // A QPointer turns null when the object is destroyed, whoever destroys it. That lets a test
    // delete the plug-in in its body and cleanup() delete it again without harm.
    QPointer<QObject> instance_;
    // The same object as instance_, seen as its concrete class. It is a plain pointer and does not
    // notice the object's deletion.
    CStbApplication* app_ = nullptr;
};

void PluginWrapperTest::initTestCase()
{
    // A failure in initTestCase() keeps QTest from running the test functions, which would have no
    // module to work with.
    QVERIFY2(loader_.load(), qPrintable(loader_.errorString()));
}

void PluginWrapperTest::init()
{
    // Replacing the pointer removes the previous test's directory and its files, so no manifest,
    // settings file or bundle carries over from one row to the next. cleanup() has already deleted
    // the object that used them.
    root_.reset(new QTemporaryDir);
    QVERIFY(root_->isValid());
    // writeManifest() only opens its file and creates no directory, so the plug-in's directory has
    // to exist beforehand.
    QVERIFY(QDir().mkpath(pluginDir()));
    using SetRoot = void (*)(const char*);
    // A QLibrary on the same file name refers to the module already loaded, so the function found
    // here sets the root for the code behind loader_.instance(). The temporary QLibrary does not
    // unload the module when it goes. This has to come before the root object is made, so that box
    // paths such as /etc/settings.xml lead into the temporary directory from the outset.
    auto setRoot = reinterpret_cast<SetRoot>(QLibrary(loader_.fileName()).resolve("korvel_set_box_root"));
    QVERIFY(setRoot);
    setRoot(QFile::encodeName(root_->path()).constData());
    // Tests such as deletedBeforeStart() compare the whole journal without clearing it first, and
    // count on this call to begin with an empty one.
    kvlemu::reset();
}

void PluginWrapperTest::cleanup()
{
    // After a test that deleted the plug-in itself, the pointer is null and this does nothing.
    // Otherwise it is the teardown, and it makes the next loader_.instance() create a new object
    // instead of returning the used one.
    delete instance_;
    app_ = nullptr;
}

void PluginWrapperTest::writeFile(const QString& boxPath, const QByteArray& content)
{
    // The two parts are joined without a separator, so boxPath has to begin with a slash:
    // "/etc/settings.xml" becomes etc/settings.xml under the temporary root.
    const QString path = root_->path() + boxPath;
    // A failed QVERIFY in a helper marks the test as failed but returns only from the helper; the
    // calling test runs on.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The QFile's destructor writes out the buffer and closes the file, so the content is complete
    // on disk when the helper returns.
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
    // Checks that the object answers to the interface the host asks for, before the test goes on
    // to the concrete class.
    if (!instance_ || !qobject_cast<StbInterface*>(instance_))
        return nullptr;
    // qt_metacast() finds the class by its name and returns an untyped pointer, null for a name
    // the object does not know. The static_cast checks nothing, so the type in it and the name in
    // the string have to agree.
    app_ = static_cast<CStbApplication*>(instance_->qt_metacast("CStbApplication"));
    // The directory has to be known before the event loop runs the start, as the manifest is
    // looked for in it.
    app_->setFullPath(pluginDir());
    app_->show(); // as the host does
    // The browser is created from the event loop, not within show(), so the wait both runs the
    // start and notices its end. It gives up after two seconds.
    if (run && !QTest::qWaitFor([this] { return browser() != nullptr; }, 2000))
        return nullptr;
    return app_;
}

CStbApplication* PluginWrapperTest::startAsHost()
{
    instance_ = loader_.instance();
    if (!instance_ || !qobject_cast<StbInterface*>(instance_))
        return nullptr;
    app_ = static_cast<CStbApplication*>(instance_->qt_metacast("CStbApplication"));
    // The answers of the descriptive calls below are dropped. They are made so that the start is
    // also tested after the manifest has been asked for in this way, and not only on an untouched
    // object.
    app_->setFullPath(pluginDir());
    app_->appName();
    app_->appDescription();
    app_->appLogo();
    app_->appLogoSmall();
    app_->supportsSD();
    app_->showFullScreen();
    // Keyboard focus needs an active window. Without this wait a key sent to the window could
    // arrive before there is a focus widget to pass it to.
    if (!QTest::qWaitForWindowActive(app_) || !QTest::qWaitFor([this] { return browser() != nullptr; }, 2000))
        return nullptr;
    return app_;
}

void PluginWrapperTest::exportsTheInterface()
{
    QCOMPARE(loader_.metaData().value("IID").toString(), QStringLiteral("com.Korvel.Plugin.StbInterface/2.0"));
    using Verification = const char* (*)();
    // Qt 4 reads a plug-in's version and build key from this exported function, while metaData()
    // above reads newer metadata. It is therefore resolved by name and called directly, and its
    // text is compared byte for byte, line breaks included.
    auto verification =
        reinterpret_cast<Verification>(QLibrary(loader_.fileName()).resolve("qt_plugin_query_verification_data"));
    QVERIFY(verification);
    QCOMPARE(QByteArray(verification()),
             QByteArray("pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.7.0\ndebug=false\n"
                        "buildkey=mips linux g++-4 full-config"));

    // One root object per load; a deleted one is replaced by a new one.
    QObject* first = loader_.instance();
    // loader_.instance() hands out the same object until it is deleted. start() relies on this,
    // and on getting a new one afterwards.
    QCOMPARE(loader_.instance(), first);
    // For the interface only a non-null answer is checked, since an interface base may lie at
    // another address within the object. The concrete class below has to give the address of the
    // object itself.
    QVERIFY(first->qt_metacast("StbInterface"));
    QVERIFY(first->qt_metacast("com.Korvel.Plugin.StbInterface/2.0"));
    QCOMPARE(first->qt_metacast("CStbApplication"), static_cast<void*>(first));
    delete first;
    // The new object is not compared with the old address, because the allocator may hand out the
    // same memory again.
    QPointer<QObject> second = loader_.instance();
    QVERIFY(second);

    // The revision as a line of strings(1) run on the module file, the field's way to read it.
    const QString revision = qobject_cast<StbInterface*>(second)->vcsVersion();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(revision).hasMatch(), qPrintable(revision));
    QFile module(loader_.fileName());
    QVERIFY(module.open(QIODevice::ReadOnly));
    // The zero bytes on both sides prove that the revision is a string of its own in the module.
    // Joined to other printable text it would still be contained in the file, but strings(1) would
    // not show it on a line by itself.
    QVERIFY(module.readAll().contains('\0' + revision.toLatin1() + '\0'));
    // instance_ was not set in this test, so cleanup() would leave this object alive and the next
    // test would get it instead of a new one.
    delete second;
}

void PluginWrapperTest::startAndTeardown_data()
{
    QTest::addColumn<QByteArray>("manifest"); // empty: no manifest at all
    QTest::addColumn<QByteArray>("installed"); // null: no installed copy
    QTest::addColumn<QByteArray>("guiMode");
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<QSize>("output");

    // Default-constructed, hence null and not merely empty. startAndTeardown() tests isNull() for
    // the installed copy, so QByteArray("") in this column would write an empty file instead of
    // none.
    const QByteArray none;
    const QByteArray systemWide = "<size type=\"resolution\" src=\"systemwide\">"
                                  "<size id=\"HD\" width=\"1920\" height=\"1080\"/>"
                                  "<size id=\"SD\" width=\"720\" height=\"576\"/></size>";
    const QByteArray fixed720 = "<size type=\"resolution\" width=\"1280\" height=\"720\"/>";
    // The mode SD is given on purpose: a fixed size applies whatever the box's display mode is.
    QTest::newRow("fixed 1280x720") << fixed720 << none << QByteArray("SD") << false << QSize(1280, 720);
    QTest::newRow("system-wide, HD mode") << systemWide << none << QByteArray("HD") << false << QSize(1920, 1080);
    // The mode is compared with regard to case. "sd" is not "SD", and what is not SD gets the HD
    // size, 1920x1080.
    QTest::newRow("system-wide, other mode is HD")
        << systemWide << none << QByteArray("sd") << false << QSize(1920, 1080);
    QTest::newRow("system-wide, SD mode") << systemWide << none << QByteArray("SD") << false << QSize(720, 576);
    // A missing manifest gives the same warning as a malformed one. The fallback does not follow
    // the display mode either: the box is in SD here, yet the output is 1920x1080.
    QTest::newRow("no manifest") << QByteArray() << none << QByteArray("SD") << true << QSize(1920, 1080);
    QTest::newRow("malformed manifest") << QByteArray("<size") << none << QByteArray("HD") << true << QSize(1920, 1080);
    // The output is the same as for a malformed manifest, but without the warning: a configuration
    // without a size is still valid.
    QTest::newRow("valid manifest without a size")
        << QByteArray("<x type=\"homepage\" src=\"\"/>") << none << QByteArray("HD") << false << QSize(1920, 1080);
    // Refused before it reaches the DOM, whose parser would overflow the stack.
    QTest::newRow("manifest nested 50,000 levels deep")
        << QByteArray("<a>").repeated(50000) + fixed720 + QByteArray("</a>").repeated(50000) << none << QByteArray("HD")
        << true << QSize(1920, 1080);
    // The manifest's own size is still there, but an invalid configuration starts at 1920x1080.
    QTest::newRow("malformed installed copy over a 1280x720 manifest")
        << fixed720 << QByteArray("<plugin_config><size") << QByteArray("SD") << true << QSize(1920, 1080);
    QTest::newRow("installed copy 720x576 over a 1280x720 manifest")
        << fixed720
        << QByteArray("<plugin_config><size type=\"resolution\" width=\"720\" height=\"576\"/>"
                      "</plugin_config>")
        << QByteArray("HD") << false << QSize(720, 576);
}

void PluginWrapperTest::startAndTeardown()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, installed);
    QFETCH(QByteArray, guiMode);
    QFETCH(bool, malformed);
    QFETCH(QSize, output);

    writeFile("/etc/settings.xml", settings(guiMode));
    if (!manifest.isEmpty())
        writeManifest(manifest);
    if (!installed.isNull())
        writeFile(kInstalledCopy, installed);
    writeFile("/home.html", "<html><body>home</body></html>");
    // ignoreMessage() also demands the message: if the warning does not come, the test fails. It
    // has to be registered before start(), during which the warning is given.
    if (malformed)
        QTest::ignoreMessage(QtWarningMsg, "Malformed Manifest");

    QVERIFY(start());
    // The whole list is compared, so the rows also prove that the start makes no further call
    // named in kBoxCalls and that the model is asked for after the resolution is set.
    const QStringList expected = kStart + QStringList{resolutionLine(output), "KVL_GetDeviceModel(&) = 0"};
    QCOMPARE(boxCalls(), expected);
    // The wrapper covers the full 1920x1080 whatever the output is. Only the browser takes the
    // configured size, for example 1280x720 within it.
    QCOMPARE(app_->size(), QSize(1920, 1080));
    QCOMPARE(browser()->size(), output);
    QVERIFY(browser()->isVisible());

    // Drops the start's lines, so that the comparison after the delete sees the teardown alone.
    kvlemu::clearJournal();
    delete instance_;
    QCOMPARE(boxCalls(), kCleanup);
    // The device state is checked besides the calls: in the 720x576 rows the width has to be back
    // at 1920, with the graphics visible and opaque and the chroma key off, as the host's own
    // screens find it after the plug-in.
    const kvlemu::DeviceState box = kvlemu::state();
    QCOMPARE(box.resolution.width, 1920);
    QCOMPARE(box.graphicsAlpha, 255);
    QCOMPARE(box.graphicsVisible, 1);
    QCOMPARE(box.chromaKeyEnabled, 0);
}

void PluginWrapperTest::deviceModel_data()
{
    QTest::addColumn<QByteArray>("model"); // "null": the query fails
    QTest::addColumn<QByteArray>("leftOnFailure"); // what a failed query leaves; null: null
    QTest::addColumn<bool>("translucent");
    QTest::newRow("MB-800") << QByteArray("MB-800") << QByteArray() << true;
    // The model is searched for "mb-800" without regard to case, so text before and after it does
    // not matter. "MB800" lacks the hyphen and "MB-80" the last digit, so neither matches.
    QTest::newRow("lower case, text around") << QByteArray("korvel mb-800 rev2") << QByteArray() << true;
    QTest::newRow("MB-80") << QByteArray("MB-80") << QByteArray() << false;
    QTest::newRow("MB800") << QByteArray("MB800") << QByteArray() << false;
    QTest::newRow("MB420") << QByteArray("MB420") << QByteArray() << false;
    QTest::newRow("no model") << QByteArray("null") << QByteArray() << false;
    // The start does not look at the answer: what the query left is the model, and is
    // released (unreleased, the leak checker reports it).
    QTest::newRow("failed query leaving an allocated MB-800") << QByteArray("null") << QByteArray("MB-800") << true;
    QTest::newRow("failed query leaving another allocated text") << QByteArray("null") << QByteArray("MB420") << false;
}

void PluginWrapperTest::deviceModel()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, leftOnFailure);
    QFETCH(bool, translucent);
    // The word "null" in the data column becomes a null pointer here, which makes the emulated
    // query fail. The other two texts are the same in each row, as the translucency depends on the
    // model.
    kvlemu::setDeviceTexts(model == "null" ? nullptr : model.constData(), "2.4.1", "SN1");
    kvlemu::setTextLeftOnFailure(leftOnFailure.isNull() ? nullptr : leftOnFailure.constData());
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    QCOMPARE(app_->testAttribute(Qt::WA_TranslucentBackground), translucent);
}

void PluginWrapperTest::deletedBeforeStart()
{
    writeManifest("<size type=\"resolution\" width=\"1280\" height=\"720\"/>");
    QVERIFY(start(false));
    delete instance_;
    // Lets the event loop run after the deletion. A start still queued for the deleted object
    // would now make its calls, and they would show up in the journal beside the teardown's.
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

    // These are the built-in texts and pictures. The test still puts big.png and small.png into
    // the plug-in's directory, so the row also shows that icons are not picked up unless the
    // manifest names them.
    QTest::newRow("no manifest") << QByteArray() << "JS Browser"
                                 << "Middleware browser" << QSize(450, 450) << QSize(300, 300) << false;
    QTest::newRow("texts and icons") << QByteArray(
        "<t type=\"brief_descr\">Portal</t><t type=\"long_descr\">The portal</t>"
        "<i type=\"big_icon\" src=\"big.png\"/><i type=\"small_icon\" src=\"small.png\"/>"
        "<f type=\"supports_sd\" val=\"true\"/>")
                                     << "Portal"
                                     << "The portal" << QSize(64, 48) << QSize(32, 24) << true;
    QTest::newRow("absolute icon paths are box paths")
        << QByteArray("<i type=\"big_icon\" src=\"/usr/share/logos/big.png\"/>"
                      "<i type=\"small_icon\" src=\"/usr/share/logos/small.png\"/>")
        << "JS Browser"
        << "Middleware browser" << QSize(64, 48) << QSize(32, 24) << false;
    // An icon that is named but missing gives a null pixmap, 0x0, and not the built-in logo; the
    // built-in one belongs to the manifest that does not exist.
    QTest::newRow("icons that do not exist")
        << QByteArray("<i type=\"big_icon\" src=\"missing.png\"/><i type=\"small_icon\" src=\"gone.png\"/>")
        << "JS Browser"
        << "Middleware browser" << QSize(0, 0) << QSize(0, 0) << false;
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
    QVERIFY(QDir().mkpath(root_->filePath("usr/share/logos")));
    QImage(64, 48, QImage::Format_ARGB32).save(root_->filePath("usr/share/logos/big.png"));
    QImage(32, 24, QImage::Format_ARGB32).save(root_->filePath("usr/share/logos/small.png"));

    // The descriptive calls have to give their answers before the event loop has run the start,
    // since startAsHost() shows the host asking for them ahead of the display.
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
    QCOMPARE(app_->pluginVersion(), QStringLiteral(KORVEL_PACKAGE_VERSION));
    QVERIFY(QRegularExpression("^[0-9a-f]{40}$").match(app_->vcsVersion()).hasMatch());
    // The day is two characters wide, with a space in place of the tens for a single-digit day.
    // This is the form in which the compiler's __DATE__ macro gives it, hence the class that
    // allows a space or a digit.
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d [A-Z][a-z]{2} [ \\d]\\d \\d{4}$")
                .match(app_->compilationTime())
                .hasMatch());
}

void PluginWrapperTest::splash_data()
{
    QTest::addColumn<bool>("pageStalls");
    QTest::addColumn<QString>("splashSrc"); // in the manifest; the picture is at the box path
    QTest::addColumn<bool>("splashShown");
    QTest::newRow("page loads at once") << false << "splash.png" << false;
    QTest::newRow("page is slow") << true << "splash.png" << true;
    QTest::newRow("page is slow, absolute splash path is a box path") << true << "/usr/share/splash/splash.png" << true;
}

void PluginWrapperTest::splash()
{
    QFETCH(bool, pageStalls);
    QFETCH(QString, splashSrc);
    QFETCH(bool, splashShown);
    HttpTestServer server;
    QVERIFY(server.listen());
    server.setPage("/home", "<html><body>home</body></html>",
                   pageStalls ? HttpTestServer::Mode::Stall : HttpTestServer::Mode::Serve);
    QImage splash(200, 100, QImage::Format_RGB32);
    splash.fill(Qt::red);
    // Mirrors how the wrapper resolves the source: an absolute path is taken under the box root, a
    // relative one from the plug-in's directory. Were the picture saved elsewhere, the slow rows
    // would find no label.
    const QString splashFile = splashSrc.startsWith('/') ? root_->path() + splashSrc : pluginDir() + '/' + splashSrc;
    QVERIFY(QDir().mkpath(QFileInfo(splashFile).path()));
    QVERIFY(splash.save(splashFile));
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>"
                  "<i type=\"splash_image\" src=\""
                  + splashSrc.toUtf8()
                  + "\"/>"
                    "<p type=\"homepage\" src=\""
                  + server.url("/home").toEncoded() + "\"/>");
    QVERIFY(start());
    // A fixed wait, because one row has to show that no splash appears, which a wait for a
    // condition cannot prove. It has to stay longer than the time after which a slow page gets its
    // splash.
    QTest::qWait(900);
    QLabel* label = app_->findChild<QLabel*>();
    QCOMPARE(label != nullptr, splashShown);
    if (label) {
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(200, 100));
        QCOMPARE(label->pos(), QPoint(0, 0));
        // The first successful load takes it away.
        server.setMode("/home", HttpTestServer::Mode::Serve);
        // The first request is still stalled, so the page is asked for again now that the server
        // answers it.
        browser()->setUrl(server.url("/home"));
        // Polled, since both the load and the removal of the label need the event loop.
        QTRY_VERIFY(!app_->findChild<QLabel*>());
    }
}

void PluginWrapperTest::startupBanner_data()
{
    QTest::addColumn<QByteArray>("manifest"); // empty: none
    QTest::addColumn<QByteArray>("installed"); // null: none
    QTest::addColumn<QByteArray>("guiMode"); // null: no settings file at all
    QTest::addColumn<QByteArray>("debugLevel"); // null: no debug-level file
    QTest::addColumn<QStringList>("expected"); // the banner's lines after the Qt line
    QTest::addColumn<QStringList>("warnings"); // the plug-in's warnings before it

    // Box paths as the banner prints them, without the temporary root in front. The expected lines
    // are therefore the same on each run.
    const QString own = QStringLiteral("/sdk/qt/STBGUI_PLUGIN/stbbrowser/PluginManifest.xml");
    const QString installed = kInstalledCopy;
    const QByteArray home = "<p type=\"homepage\" src=\"http://127.0.0.1:1/\"/>";
    const QByteArray fixed = "<size type=\"resolution\" width=\"1280\" height=\"720\"/>";
    const QByteArray systemWide = "<size type=\"resolution\" src=\"systemwide\">"
                                  "<size id=\"HD\" width=\"1920\" height=\"1080\"/>"
                                  "<size id=\"SD\" width=\"720\" height=\"576\"/></size>";
    const QString settingsHd = QStringLiteral("settings: /etc/settings.xml: language eng, display mode HD (1920)");
    const QString noDebug = QStringLiteral("debug level: -1 (no /etc/stbjsapi_debug), tracing off");
    // No row writes a bundle, so this line is the same throughout; startupBannerCaBundle() covers
    // the others. KORVEL_CA_BUNDLE has to be a string literal, as it is joined to its neighbours
    // by the compiler.
    const QString noBundle = QStringLiteral("CA bundle: " KORVEL_CA_BUNDLE ", none: no HTTPS server is trusted");

    QTest::newRow("fixed size of the manifest, tracing on")
        << home + fixed << QByteArray() << QByteArray("HD") << QByteArray("2")
        << QStringList{"manifest: " + own + ", read",
                       "installed copy: " + installed + ", none",
                       settingsHd,
                       "resolution: 1280x720, the fixed size of " + own,
                       noBundle,
                       "debug level: 2 (/etc/stbjsapi_debug), tracing on"}
        << QStringList();
    QTest::newRow("fixed size of the installed copy")
        << home + fixed
        << QByteArray("<plugin_config><size type=\"resolution\" width=\"720\" height=\"576\"/></plugin_config>")
        << QByteArray("HD") << QByteArray()
        << QStringList{"manifest: " + own + ", read",
                       "installed copy: " + installed + ", read",
                       settingsHd,
                       "resolution: 720x576, the fixed size of " + installed,
                       noBundle,
                       noDebug}
        << QStringList();
    QTest::newRow("system-wide SD size")
        << home + systemWide << QByteArray() << QByteArray("SD") << QByteArray()
        << QStringList{"manifest: " + own + ", read",
                       "installed copy: " + installed + ", none",
                       "settings: /etc/settings.xml: language eng, display mode SD (1440)",
                       "resolution: 720x576, the system-wide SD size of " + own,
                       noBundle,
                       noDebug}
        << QStringList();
    // -1x-1 is how an unset QSize reads. It is printed as the size that could not be used, beside
    // the fallback taken in its place.
    QTest::newRow("a valid manifest without a size")
        << home << QByteArray() << QByteArray("HD") << QByteArray()
        << QStringList{"manifest: " + own + ", read",
                       "installed copy: " + installed + ", none",
                       settingsHd,
                       "resolution: 1920x1080, the fallback: -1x-1, no size in the configuration, cannot be used",
                       noBundle,
                       noDebug}
        << QStringList();
    // Bad input is named, and the banner shows the fallback taken for it.
    QTest::newRow("no manifest, no settings file")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray()
        << QStringList{"manifest: " + own + ", cannot be read: No such file or directory",
                       "installed copy: not looked at, the manifest was not read",
                       "settings: /etc/settings.xml cannot be read (no such file): language eng, display mode HD "
                       "(1920) by default",
                       "resolution: 1920x1080, the fallback: the configuration is not valid",
                       noBundle,
                       noDebug}
        << QStringList{own + ": cannot be read: No such file or directory"};
    QTest::newRow("malformed installed copy over a manifest with a size")
        << home + fixed << QByteArray("<plugin_config>") << QByteArray("HD") << QByteArray()
        << QStringList{"manifest: " + own + ", read",
                       "installed copy: " + installed + ", not well-formed: unexpected end of file",
                       settingsHd,
                       "resolution: 1920x1080, the fallback: the configuration is not valid",
                       noBundle,
                       noDebug}
        << QStringList{installed + ": not a well-formed manifest: unexpected end of file (line 1, column 16)"};
    // A file whose content is not a number leaves the level at -1, as if there were no file. The
    // banner quotes the content, without the newline that startupBanner() appends to it.
    QTest::newRow("a debug-level file without a level")
        << home + fixed << QByteArray() << QByteArray("HD") << QByteArray("verbose")
        << QStringList{"manifest: " + own + ", read",
                       "installed copy: " + installed + ", none",
                       settingsHd,
                       "resolution: 1280x720, the fixed size of " + own,
                       noBundle,
                       "debug level: -1 (/etc/stbjsapi_debug holds no level: \"verbose\"), tracing off"}
        << QStringList();
    // Neither mistake invalidates the manifest, so its 1280x720 still holds. The type "splash" is
    // unknown, as the splash picture is declared with splash_image, and the icon's warning gives
    // both the path as written and the path tried.
    QTest::newRow("manifest mistakes") << home + fixed
            + "<x type=\"splash\" src=\"s.png\"/><i type=\"big_icon\" src=\"/no/logo.png\"/>"
                                       << QByteArray() << QByteArray("HD") << QByteArray()
                                       << QStringList{"manifest: " + own + ", read",
                                                      "installed copy: " + installed + ", none",
                                                      settingsHd,
                                                      "resolution: 1280x720, the fixed size of " + own,
                                                      noBundle,
                                                      noDebug}
                                       << QStringList{
                                              own + " line 1: unknown type \"splash\"",
                                              own + ": big icon \"/no/logo.png\" cannot be read (/no/logo.png)"};
}

void PluginWrapperTest::startupBanner()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, installed);
    QFETCH(QByteArray, guiMode);
    QFETCH(QByteArray, debugLevel);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, warnings);

    if (!manifest.isEmpty())
        writeManifest(manifest);
    // Null and empty differ here: an empty but non-null value would create an empty file, which is
    // another case than no file at all.
    if (!installed.isNull())
        writeFile(kInstalledCopy, installed);
    if (!guiMode.isNull())
        writeFile("/etc/settings.xml", settings(guiMode));
    if (!debugLevel.isNull())
        writeFile("/etc/stbjsapi_debug", debugLevel + '\n');

    // Has to exist before start(), as both the warnings and the banner are logged while the
    // plug-in starts.
    const MessageCapture log(MessageCapture::Forward::Yes);
    QVERIFY(start());
    const QStringList plugin = log.ofCategory(QStringLiteral("korvel.plugin"));
    int first = 0;
    // Finds the banner's header. The messages ahead of it are the warnings, and they are compared
    // as a whole, so in a row without warnings the header has to be the first message of the
    // category.
    while (first < plugin.size() && !plugin[first].startsWith(QLatin1String("Korvel STB browser plug-in ")))
        ++first;
    QVERIFY2(first < plugin.size(), qPrintable(plugin.join('\n')));
    QCOMPARE(plugin.mid(0, first), warnings);

    // One block: the header, the versions, then what was read and chosen.
    const QStringList banner = plugin.mid(first);
    // The version is written out, so this pattern has to change together with the package version.
    QVERIFY2(QRegularExpression(QStringLiteral("^Korvel STB browser plug-in 1\\.1\\.4, revision [0-9a-f]{40}, "
                                               "built \\d\\d:\\d\\d:\\d\\d [A-Z][a-z]{2} [ \\d]\\d \\d{4}$"))
                 .match(banner.value(0))
                 .hasMatch(),
             qPrintable(banner.value(0)));
    // qVersion() and qWebKitVersion() report what is loaded at run time, the macros what the test
    // was compiled against. value() gives an empty string if the line is missing, so the test
    // fails with a comparison instead of an assertion.
    QCOMPARE(banner.value(1),
             QStringLiteral("Qt %1 (built with %2), QtWebKit %3 (WebKit %4)")
                 .arg(qVersion(), QT_VERSION_STR, QTWEBKIT_VERSION_STR, qWebKitVersion()));
    // Runs to the end of the captured messages, so a message of this category logged after the
    // banner during the start fails the test too.
    QCOMPARE(banner.mid(2), expected);
}

void PluginWrapperTest::startupBannerSettings_data()
{
    QTest::addColumn<QString>("node"); // what stands at /etc/settings.xml
    QTest::addColumn<QByteArray>("content"); // of a file
    QTest::addColumn<QString>("expected"); // the banner's settings line

    const QString byDefault = QStringLiteral("language eng, display mode HD (1920) by default");
    QTest::newRow("Russian SD settings")
        << "file"
        << QByteArray("<settings version=\"0.1\"><system><language>rus</language><gui_mode>SD</gui_mode>"
                      "</system></settings>")
        << "settings: /etc/settings.xml: language rus, display mode SD (1440)";
    // Read, but refused as a whole: the line says why the defaults stand.
    QTest::newRow("not a settings file")
        << "file" << QByteArray("<config/>")
        << "settings: /etc/settings.xml read but not used (root element config, not settings): " + byDefault;
    QTest::newRow("another version")
        << "file" << QByteArray("<settings version=\"0.2\"><system><gui_mode>SD</gui_mode></system></settings>")
        << "settings: /etc/settings.xml read but not used (version 0.2, not 0.1): " + byDefault;
    QTest::newRow("not well-formed before the key")
        << "file" << QByteArray("<settings version=\"0.1\"><system>\n<language>")
        << "settings: /etc/settings.xml read but not used (line 2: Premature end of document.): " + byDefault;
    QTest::newRow("a link to nowhere") << "dangling link" << QByteArray()
                                       << "settings: /etc/settings.xml cannot be read (no such file): " + byDefault;
    QTest::newRow("a directory") << "directory" << QByteArray()
                                 << "settings: /etc/settings.xml cannot be read (file to open is a directory): "
            + byDefault;
    QTest::newRow("a FIFO") << "fifo" << QByteArray()
                            << "settings: /etc/settings.xml cannot be read (file to open is not a regular file): "
            + byDefault;
}

void PluginWrapperTest::startupBannerSettings()
{
    QFETCH(QString, node);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    writeManifest("<p type=\"homepage\" src=\"http://127.0.0.1:1/\"/>"
                  "<size type=\"resolution\" width=\"1280\" height=\"720\"/>");
    const QString settings = root_->filePath(QStringLiteral("etc/settings.xml"));
    // Only the directory is created here. The node at settings.xml itself is made by one of the
    // branches below, and a link or a FIFO could not be made over an existing file.
    QVERIFY(QDir().mkpath(root_->filePath(QStringLiteral("etc"))));
    QScopedPointer<FifoWriter> fifo;
    if (node == QLatin1String("file"))
        writeFile("/etc/settings.xml", content);
    else if (node == QLatin1String("dangling link"))
        QVERIFY(QFile::link(root_->filePath(QStringLiteral("nowhere")), settings));
    else if (node == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(settings));
    else
        fifo.reset(new FifoWriter(settings, "<settings version=\"0.1\"/>"));
    // The pointer is null in the rows without a FIFO, and those pass. With one, the row makes
    // sense only if the FIFO could be set up.
    QVERIFY(!fifo || fifo->isValid());

    const MessageCapture log(MessageCapture::Forward::Yes);
    QVERIFY(start());
    const QStringList lines =
        log.ofCategory(QStringLiteral("korvel.plugin")).filter(QRegularExpression(QStringLiteral("^settings: ")));
    // Compared as a list, so the settings line has to appear exactly once.
    QCOMPARE(lines, QStringList{expected});
    // Nobody waited on the FIFO for a writer.
    QVERIFY(!fifo || !fifo->metAReader());
}

void PluginWrapperTest::startupBannerCaBundle_data()
{
    QTest::addColumn<QString>("node"); // what stands at the bundle's path
    QTest::addColumn<QByteArray>("content"); // of a file
    QTest::addColumn<QString>("expected"); // the banner's line after the path

    // Certificates are counted by their PEM blocks, not decoded: the short body here is no
    // complete certificate and still counts.
    const QByteArray pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
    const QString untrusted = QStringLiteral(": no HTTPS server is trusted");
    // A comment line before the first block and an empty line between two blocks must not disturb
    // the count of three.
    QTest::newRow("three authorities") << "file" << QByteArray("# Root CA\n" + pem + pem + "\n" + pem)
                                       << "3 certificates";
    QTest::newRow("one authority") << "file" << pem << "1 certificate";
    // Qt's PEM reader takes neither OpenSSL's trusted form nor DER.
    QTest::newRow("no PEM certificate")
        << "file" << QByteArray("-----BEGIN TRUSTED CERTIFICATE-----\nMIIB\n-----END TRUSTED CERTIFICATE-----\n")
        << "read, but holds no PEM certificate" + untrusted;
    QTest::newRow("empty") << "file" << QByteArray() << "read, but holds no PEM certificate" + untrusted;
    QTest::newRow("none") << "none" << QByteArray() << "none" + untrusted;
    QTest::newRow("a directory") << "directory" << QByteArray()
                                 << "cannot be read: file to open is a directory" + untrusted;
    QTest::newRow("a FIFO") << "fifo" << QByteArray()
                            << "cannot be read: file to open is not a regular file" + untrusted;
}

// Which bundle the TLS connections will trust, said at start though it is read later.
void PluginWrapperTest::startupBannerCaBundle()
{
    QFETCH(QString, node);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    writeManifest("<p type=\"homepage\" src=\"http://127.0.0.1:1/\"/>"
                  "<size type=\"resolution\" width=\"1280\" height=\"720\"/>");
    const QString bundle = root_->path() + QStringLiteral(KORVEL_CA_BUNDLE);
    QVERIFY(QDir().mkpath(QFileInfo(bundle).path()));
    QScopedPointer<FifoWriter> fifo;
    // The row "none" matches no branch, so the directory exists but nothing stands at the bundle's
    // path.
    if (node == QLatin1String("file"))
        writeFile(QStringLiteral(KORVEL_CA_BUNDLE), content);
    else if (node == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(bundle));
    else if (node == QLatin1String("fifo"))
        fifo.reset(new FifoWriter(bundle, "-----BEGIN CERTIFICATE-----\n"));
    QVERIFY(!fifo || fifo->isValid());

    const MessageCapture log(MessageCapture::Forward::Yes);
    QVERIFY(start());
    const QStringList lines =
        log.ofCategory(QStringLiteral("korvel.plugin")).filter(QRegularExpression(QStringLiteral("^CA bundle: ")));
    QCOMPARE(lines, QStringList{QStringLiteral("CA bundle: " KORVEL_CA_BUNDLE ", ") + expected});
    QVERIFY(!fifo || !fifo->metAReader());
}

void PluginWrapperTest::splashStaysAfterAFailedLoad()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    server.setPage("/home", "<html><body>home</body></html>", HttpTestServer::Mode::Stall);
    QImage splash(200, 100, QImage::Format_RGB32);
    splash.fill(Qt::red);
    QVERIFY(splash.save(pluginDir() + "/splash.png"));
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>"
                  "<i type=\"splash_image\" src=\"splash.png\"/>"
                  "<p type=\"homepage\" src=\""
                  + server.url("/home").toEncoded() + "\"/>");
    QVERIFY(start());
    // The stalled homepage is what brings up the splash. The label has to be there before the
    // failing load begins, or there would be nothing for that load to leave in place.
    QTRY_VERIFY(app_->findChild<QLabel*>());
    // Turns null if the label is deleted, so its survival can be checked without touching freed
    // memory.
    QPointer<QLabel> label = app_->findChild<QLabel*>();

    // Created before the failing load is started, so that its loadFinished(false) cannot be
    // missed.
    QSignalSpy loads(browser(), &QWebView::loadFinished);
    server.setMode("/home", HttpTestServer::Mode::Fail);
    browser()->setUrl(server.url("/home"));
    QTRY_VERIFY(loads.contains(QVariantList{false}));
    // A label given to deleteLater() would still exist at this point. Carrying out the pending
    // deletions first makes the check below prove that the label was really kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(200, 100));
}

void PluginWrapperTest::remoteKeysReachThePage()
{
    writeFile("/keys.html",
              "<html><body><script>var keys = [];"
              "document.onkeydown = function(e) { keys.push(e.keyCode); };</script></body></html>");
    writeManifest("<size type=\"resolution\" width=\"1280\" height=\"720\"/>"
                  "<p type=\"homepage\" src=\""
                  + pageUrl("keys.html").toEncoded() + "\"/>");
    QVERIFY(startAsHost());
    // Until the page's script has run, typeof keys is "undefined"; then it is "object", as keys is
    // an array. A key pressed earlier would find no handler.
    QTRY_VERIFY(browser()->page()->mainFrame()->evaluateJavaScript("typeof keys").toString() == "object");

    // Pressed on the window, as the remote's keys arrive: they go to the focus widget.
    QWindow* window = app_->windowHandle();
    QVERIFY(window);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    // The DOM key codes for Down and Return, in the order pressed. Polled, as the keys pass
    // through the window to the focus widget.
    QTRY_COMPARE(browser()->page()->mainFrame()->evaluateJavaScript("keys.join(',')").toString(),
                 QStringLiteral("40,13"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(browser()));
}

void PluginWrapperTest::pageIsDrawnOverBlack()
{
    // Only a red square of its own; elsewhere the page is transparent.
    writeFile("/square.html",
              "<html><head><title>square</title></head><body style=\"margin:0\">"
              "<div style=\"width:100px; height:100px; background:#ff0000\"></div></body></html>");
    writeManifest("<size type=\"resolution\" width=\"1280\" height=\"720\"/>"
                  "<p type=\"homepage\" src=\""
                  + pageUrl("square.html").toEncoded() + "\"/>");
    QVERIFY(startAsHost());
    QTRY_COMPARE(browser()->page()->mainFrame()->title(), QStringLiteral("square"));
    QTRY_COMPARE(browser()->page()->mainFrame()->evaluateJavaScript("document.readyState").toString(),
                 QStringLiteral("complete"));

    // grab() renders the wrapper with its child widgets into a picture of its own, so the result
    // does not depend on what the screen shows.
    const QImage picture = app_->grab().toImage();
    QCOMPARE(picture.size(), QSize(1920, 1080));
    QCOMPARE(picture.pixelColor(50, 50), QColor(255, 0, 0));
    // Where the page draws nothing the plane shows through the browser onto the
    // wrapper's black, inside the browser's 1280x720 as outside it.
    QCOMPARE(picture.pixelColor(600, 400), QColor(0, 0, 0));
    // Pixels count from zero, so (1279, 719) is the last one inside the 1280x720 browser, while
    // (1600, 900) below lies outside it.
    QCOMPARE(picture.pixelColor(1279, 719), QColor(0, 0, 0));
    QCOMPARE(picture.pixelColor(1600, 900), QColor(0, 0, 0));
}

void PluginWrapperTest::localStorageOffAtTeardown()
{
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    browser()->setHtml("<html><body></body></html>");
    browser()->page()->mainFrame()->evaluateJavaScript("StbDisplay.EnableHtml5LocalStorage(true)");
    // These settings belong to QtWebKit and hold for the whole process, so they outlive the
    // plug-in and would go on applying to the host's other web views. The pointer stays valid
    // after the delete.
    QWebSettings* global = QWebSettings::globalSettings();
    // Shows that the page really switched the storage on; otherwise the check after the delete
    // would pass without proving anything.
    QVERIFY(global->testAttribute(QWebSettings::LocalStorageEnabled));

    delete instance_;
    QVERIFY(!global->testAttribute(QWebSettings::LocalStorageEnabled));
}

void PluginWrapperTest::f1ExitsOnceThenSwallowsKeys()
{
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    browser()->setHtml("<html><body><script>var keys = 0;"
                       "document.onkeydown = function() { ++keys; };</script></body></html>");
    // The signal is given by name because instance_ is a plain QObject pointer; it is looked up at
    // run time in the object from the module.
    QSignalSpy exits(instance_, SIGNAL(exit()));
    auto pageKeys = [this] { return browser()->page()->mainFrame()->evaluateJavaScript("keys").toInt(); };

    QTest::keyClick(browser(), Qt::Key_A);
    // Shows that a key reaches the page before the exit, so the unchanged count at the end means
    // that keys are swallowed and not that they never arrived.
    QCOMPARE(pageKeys(), 1);
    QTest::keyClick(browser(), Qt::Key_F1);
    QCOMPARE(exits.count(), 1);
    QTest::keyClick(browser(), Qt::Key_F1);
    QTest::keyClick(browser(), Qt::Key_A);
    QTest::keyClick(app_, Qt::Key_B);
    // One A before the exit gave one page key. F1 gave one exit(); the second F1, the A and the B
    // sent to the wrapper itself add nothing to either count, and neither F1 is seen by the page.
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
    const QVariant result = browser()->page()->mainFrame()->evaluateJavaScript("var r = StbDisplay.ExitToMenu(); r");
    QCOMPARE(result.toInt(), 0);
    QCOMPARE(exits.count(), 1);
    // After ExitToMenu() keys are swallowed just as after F1, so the page's counter stays at 0.
    QTest::keyClick(browser(), Qt::Key_A);
    QCOMPARE(browser()->page()->mainFrame()->evaluateJavaScript("keys").toInt(), 0);
    // Asking again emits again; the host deletes the object once.
    browser()->page()->mainFrame()->evaluateJavaScript("StbDisplay.ExitToMenu()");
    // Here a second request counts again, while a second F1 in f1ExitsOnceThenSwallowsKeys() does
    // not, as the swallowed key no longer reaches the exit.
    QCOMPARE(exits.count(), 2);
}

void PluginWrapperTest::teardownPressesNoKey_data()
{
    QTest::addColumn<QString>("before"); // what ends the plug-in before the host deletes it
    QTest::newRow("host deletes it") << QString();
    QTest::newRow("F1") << "F1";
    QTest::newRow("ExitToMenu") << "StbDisplay.ExitToMenu()";
}

void PluginWrapperTest::teardownPressesNoKey()
{
    QFETCH(QString, before);

    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    KeyProbe probe;
    QWebFrame* frame = browser()->page()->mainFrame();
    // The window object is cleared for each new document, and objects added to it go with it. The
    // probe is therefore added in this signal, and the connection has to be made before setHtml()
    // for the page's handler to find it.
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, &probe,
            [&] { frame->addToJavaScriptWindowObject("probe", &probe); });
    browser()->setHtml("<html><body><script>"
                       "document.onkeydown = function(e) { probe.key(e.keyCode); };</script></body></html>");
    QTRY_VERIFY(browser()->hasFocus());
    QTest::keyClick(browser(), Qt::Key_A);
    QCOMPARE(probe.keys, QList<int>{65});

    if (before == QLatin1String("F1"))
        QTest::keyClick(browser(), Qt::Key_F1);
    else if (!before.isEmpty())
        frame->evaluateJavaScript(before);
    delete instance_;
    // Still just the A from before, 65. The teardown sends the page no key of its own, and in the
    // F1 row the F1 did not reach the page either.
    QCOMPARE(probe.keys, QList<int>{65});
}

// A host that deletes the plug-in from inside a dialog's loop and runs on, as the box's
// host does: the dialog ends as cancelled, its caller returns, the teardown is complete
// and the view goes once the loop has returned.
void PluginWrapperTest::deletedInsideADialog_data()
{
    QTest::addColumn<QString>("script"); // empty: the URL dialog, through Ctrl+L
    QTest::addColumn<QString>("answer"); // what the page's dialog returned
    QTest::addColumn<QString>("returned"); // what the script returned

    QTest::newRow("alert") << "alert('x'); window.answer = 'went on';"
                           << "went on"
                           << "returned";
    QTest::newRow("confirm") << "window.answer = String(confirm('x'));"
                             << "false"
                             << "returned";
    QTest::newRow("prompt") << "window.answer = String(prompt('x', 'given'));"
                            << "null"
                            << "returned";
    // The first is answered at once; it stops the page's scripts, so the next one throws
    // and nothing of the page runs any more.
    QTest::newRow("a dialog after the teardown stops the page's scripts")
        << "alert('x'); window.answer = [confirm('y'), prompt('z', 'given')].join();" << QString() << QString();
    QTest::newRow("URL dialog") << QString() << QString() << QString();
}

void PluginWrapperTest::deletedInsideADialog()
{
    QFETCH(QString, script);
    QFETCH(QString, answer);
    QFETCH(QString, returned);

    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    browser()->setHtml("<html><body>page</body></html>");
    // Held apart from browser(), because app_ points to a deleted object once the timer has run.
    // The view outlives the wrapper until the dialog's loop has returned, and the pointer turning
    // null shows when it goes.
    const QPointer<QWebView> view = browser();
    QStringList journalAtDeletion;
    bool deleted = false;
    QTimer host;
    host.setInterval(10);
    connect(&host, &QTimer::timeout, this, [&] {
        // The timer fires inside the dialog's own event loop, which is how the deletion gets into
        // it. Ticks without an open dialog wait for the next one, and after the deletion nothing
        // more is done.
        if (deleted || !QApplication::activeModalWidget())
            return;
        // Set before the delete, so that a tick delivered while the delete is running cannot
        // delete a second time.
        deleted = true;
        kvlemu::clearJournal();
        delete instance_;
        // Taken right after the delete. Compared with the final journal below, it shows that the
        // teardown was complete when the delete returned, and that the later end of the view adds
        // no call.
        journalAtDeletion = boxCalls();
    });
    host.start();

    if (script.isEmpty()) {
        // Returns once the URL dialog's loop has ended, that is, after the timer has deleted the
        // plug-in.
        QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
    } else {
        // The appended 'returned' is the value of the last expression, so it comes back only if
        // the script ran to its end. In the row with further dialogs after the teardown the script
        // is stopped before that, and both the result and window.answer are empty.
        QCOMPARE(view->page()->mainFrame()->evaluateJavaScript(script + " 'returned'").toString(), returned);
        QCOMPARE(view->page()->mainFrame()->evaluateJavaScript("window.answer").toString(), answer);
    }
    // Also proves that a dialog was opened at all, as nothing is deleted without one.
    QVERIFY(deleted);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(journalAtDeletion, kCleanup);
    QTRY_VERIFY(!view);
    QCOMPARE(boxCalls(), kCleanup);
}

// An event still queued when the host deletes the plug-in must not open a page dialog
// inside the teardown, where nobody answers it any more.
void PluginWrapperTest::noDialogDuringTeardown()
{
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    browser()->setHtml("<html><body><script>"
                       "StbMedia.SetEventCallback(function (v, t) { alert('event ' + t); });</script></body></html>");
    bool dialogShown = false;
    QTimer rescue;
    rescue.setInterval(10);
    connect(&rescue, &QTimer::timeout, this, [&] {
        // A dialog opened by mistake would wait for an answer and hang the test. Closing it from
        // the timer lets the test go on and fail at dialogShown.
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialogShown = true;
            dialog->close();
        }
    });
    rescue.start();
    kvlemu::fireEvent(-128, 144, 1);
    kvlemu::waitIdle(); // the event now waits in the GUI thread's queue
    kvlemu::clearJournal();
    // No event loop has run since the event was queued, so it is still waiting when the teardown
    // begins.
    delete instance_;
    QVERIFY(!dialogShown);
    QCOMPARE(boxCalls(), kCleanup);
}

// A portal closes its player in its unload handler: on every way out the page goes
// before the objects it uses, so the handler's calls reach the box, ahead of the plane.
void PluginWrapperTest::unloadHandlerReachesTheObjects_data()
{
    QTest::addColumn<QString>("before"); // what ends the plug-in before the host deletes it
    QTest::newRow("host deletes it") << QString();
    QTest::newRow("F1") << "F1";
    QTest::newRow("ExitToMenu") << "StbDisplay.ExitToMenu()";
}

void PluginWrapperTest::unloadHandlerReachesTheObjects()
{
    QFETCH(QString, before);

    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    QSignalSpy loaded(browser(), &QWebView::loadFinished);
    browser()->setHtml("<html><body><script>"
                       "window.addEventListener('unload', function () {"
                       " StbDisplay.SetAlphaLevel(77); }, false);</script></body></html>");
    // setHtml() may have finished loading already, and wait() looks only for a further signal. The
    // count is therefore checked first.
    QVERIFY(loaded.count() || loaded.wait(10000));
    if (before == QLatin1String("F1"))
        QTest::keyClick(browser(), Qt::Key_F1);
    else if (!before.isEmpty())
        browser()->page()->mainFrame()->evaluateJavaScript(before);

    const MessageCapture log(MessageCapture::Forward::Yes);
    kvlemu::clearJournal();
    delete instance_;
    // The handler's call comes first and the teardown's lines follow unbroken. If the page went
    // after the objects, the first line would be missing.
    QCOMPARE(boxCalls(), QStringList{"KVL_SetGraphicsAlphaLevel(77) = 0"} + kCleanup);
    // A handler that ran but no longer found StbDisplay would throw, and the error would appear in
    // this category.
    QCOMPARE(log.ofCategory(QStringLiteral("korvel.page")).filter(QStringLiteral("js error")), QStringList());
}

// The wrapper reads the manifest and hands what the view and the display objects need
// of it to them: one manifest behind both objects.
void PluginWrapperTest::manifestReachesTheViewAndObjects()
{
    writeManifest("<size type=\"resolution\" width=\"1280\" height=\"720\"/>"
                  "<option type=\"text_size_multiplier\">2</option>");
    QVERIFY(start());
    QSignalSpy loaded(browser(), &QWebView::loadFinished);
    browser()->setHtml("<html><body><span id=\"t\" style=\"font-size: 10px\">text</span></body></html>");
    QVERIFY(loaded.count() || loaded.wait(10000));
    QWebFrame* frame = browser()->page()->mainFrame();
    auto js = [frame](const char* script) { return frame->evaluateJavaScript(QString::fromLatin1(script)).toString(); };
    // The multiplier 2 from the manifest turns the page's 10px into 20px, which shows that the
    // option has reached the view.
    QCOMPARE(js("getComputedStyle(document.getElementById('t')).fontSize"), QStringLiteral("20px"));
    QCOMPARE(js("StbDisplay.GetBootParamValue('dfbres')"), QStringLiteral("1280x720"));
    QCOMPARE(js("stb_display.GetBootParamValue('dfbres')"), QStringLiteral("1280x720"));
    // The value is set through one object and read back through the other on the next line, so the
    // two share it. String() turns the returned number into the text "0".
    QCOMPARE(js("String(stb_display.SetBootParamValue('dfbres', '1024x576'))"), QStringLiteral("0"));
    QCOMPARE(js("StbDisplay.GetBootParamValue('dfbres')"), QStringLiteral("1024x576"));
}

// The wrapper owns the objects and ends them after the view's shutdown: the page's unload
// handler still reaches them, then each object ends in turn (players closed, native
// handlers given back, the recordings callback removed), and the plane comes last.
void PluginWrapperTest::objectsEndBetweenThePageAndThePlane()
{
    writeManifest("<size type=\"resolution\" width=\"1920\" height=\"1080\"/>");
    QVERIFY(start());
    QSignalSpy loaded(browser(), &QWebView::loadFinished);
    browser()->setHtml("<html><body><script>"
                       "window.current = StbMedia.CreatePlayer(); window.legacy = stb_media.CreatePlayer();"
                       "window.addEventListener('unload', function () {"
                       " StbDisplay.SetAlphaLevel(77); }, false);</script></body></html>");
    QVERIFY(loaded.count() || loaded.wait(10000));
    QWebFrame* frame = browser()->page()->mainFrame();
    const QString current = frame->evaluateJavaScript("String(window.current)").toString();
    const QString legacy = frame->evaluateJavaScript("String(window.legacy)").toString();
    // Each object has made a player of its own. The numbers have to differ, or the KVL_ClosePlayer
    // lines could not tell which object closed which.
    QVERIFY(current != legacy);

    kvlemu::clearJournal();
    delete instance_;
    // Up to the plane's first call: the unload handler's call, what each object's end
    // calls first, and each player closed.
    QStringList ends;
    for (const std::string& line : kvlemu::journal()) {
        const QString text = QString::fromStdString(line);
        const QString function = JournalLines::function(text);
        // The whole line is compared with the teardown's first one, not just the function name.
        // The rest of the teardown is left to the other tests.
        if (text == kCleanup.first()) {
            ends << function;
            break;
        }
        // Keeps the text up to the first space: "KVL_SetGraphicsAlphaLevel(77) = 0" becomes
        // "KVL_SetGraphicsAlphaLevel(77)". The argument is needed to tell the two players apart.
        if (function == QLatin1String("KVL_ClosePlayer") || function == QLatin1String("KVL_SetGraphicsAlphaLevel"))
            ends << text.section(QLatin1Char(' '), 0, 0);
        else if (text.startsWith(QLatin1String("KVL_DeleteEventHandler(-128, 137)"))
                 || function == QLatin1String("KVL_CleanRecordsSharedCallback"))
            ends << function;
    }
    // The expected order is the unload handler, the player of StbMedia, the native handler, the
    // recordings callback, the player of stb_media and then the plane. Ending the objects in
    // another order changes this list.
    QCOMPARE(
        ends,
        (QStringList{"KVL_SetGraphicsAlphaLevel(77)", "KVL_ClosePlayer(" + current + ")", "KVL_DeleteEventHandler",
                     "KVL_CleanRecordsSharedCallback", "KVL_ClosePlayer(" + legacy + ")", "KVL_SetGraphicsVisible"}));
}

// Creates a QApplication before the tests run, which the widgets and web views need. The .moc file
// is included because the classes with Q_OBJECT are defined in a source file and not in a header.
QTEST_MAIN(PluginWrapperTest)
#include "tst_pluginwrapper.moc"
