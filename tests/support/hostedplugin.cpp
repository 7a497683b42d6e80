/*
 * Runs a plug-in module inside the test process and drives its web view. The constructor lays out
 * a temporary box root with a manifest that points at a generated home page; start() then parses
 * host options for that root and launches the host. No pointer to the view is kept: each operation
 * looks it up among the top-level widgets, so a plug-in that has ended shows as a null view.
 */
#include "hostedplugin.h"

#include "hostoptions.h"
#include "pluginhost.h"
#include "stbapi_control.h"
#include "stdoutcapture.h"
#include "testdata.h"
#include "testpage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebFrame>
#include <QWebView>

namespace {

// Must stay relative: QTemporaryDir::filePath() does not join an absolute path to the root.
const char kPluginBoxDir[] = "sdk/qt/STBGUI_PLUGIN/stbbrowser";

} // namespace

HostedPlugin::HostedPlugin(const QString& pluginFile, const QByteArray& homeBody)
    : pluginFile_(pluginFile)
    , root_(new QTemporaryDir)
    , work_(new QTemporaryDir)
{
    QDir().mkpath(root_->filePath(kPluginBoxDir));
    QDir().mkpath(root_->filePath("tmp"));
    // Written before the manifest, which takes the page's file URL in place of HOME.
    const QString home = writePage("home.html", homeBody);
    QFile manifest(root_->filePath(QString(kPluginBoxDir) + "/PluginManifest.xml"));
    if (manifest.open(QIODevice::WriteOnly)) {
        manifest.write(TestData::read(QStringLiteral("manifests/homepage-1280x720.xml"), {{"HOME", home.toUtf8()}}));
    }
}

HostedPlugin::~HostedPlugin() = default;

QString HostedPlugin::writePage(const QString& name, const QByteArray& body)
{
    QFile page(work_->filePath(name));
    if (page.open(QIODevice::WriteOnly)) {
        page.write("<html><head><title>" + name.toUtf8() + "</title></head><body>" + body + "</body></html>");
    }
    return QUrl::fromLocalFile(page.fileName()).toString();
}

bool HostedPlugin::start()
{
    kvlemu::reset();
    HostOptions options;
    if (options.parse({"stbhost", "--root", root_->path(), "--plugin", pluginFile_, root_->filePath(kPluginBoxDir)})
        != HostOptions::Result::Run)
        return false;
    host_.reset(new PluginHost(options));
    if (host_->start() != 0)
        return false;
    // The two waits follow each other, each with its own 10 seconds, so a failing start can take
    // about 20.
    return QTest::qWaitFor([this] { return view() != nullptr; }, 10000) && waitForLoad();
}

bool HostedPlugin::waitForLoad(int timeoutMs)
{
    return QTest::qWaitFor(
        [this] {
            // Looked up again at every poll, since the plug-in may go away during the wait. The
            // title must be set too, because an empty document can also report "complete"; a page
            // without a title therefore runs into the timeout. writePage() uses the file name as
            // title.
            QWebView* v = view();
            return v && !v->page()->mainFrame()->title().isEmpty()
                && v->page()->mainFrame()->evaluateJavaScript("document.readyState").toString()
                == QLatin1String("complete");
        },
        timeoutMs);
}

QWebView* HostedPlugin::view() const
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("CStbApplication") && top->isVisible())
            return top->findChild<QWebView*>();
    }
    return nullptr;
}

bool HostedPlugin::isRunning() const
{
    return view() != nullptr;
}

bool HostedPlugin::endThroughF1()
{
    QWebView* v = view();
    // With nothing running the answer is false, although waitUntilEnded() would report success at
    // once.
    if (!v)
        return false;
    QTest::keyClick(v, Qt::Key_F1);
    return waitUntilEnded();
}

bool HostedPlugin::waitUntilEnded(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !isRunning(); }, timeoutMs);
}

QVariant HostedPlugin::js(const QString& script)
{
    QWebView* v = view();
    if (!v)
        return TestPage::thrown + QStringLiteral("no plug-in");
    // Lives until the return expression has been evaluated, so the script's whole run is covered.
    const StdoutCapture quiet(work_->filePath(QStringLiteral("discarded-stdout")));
    return TestPage::value(v->page()->mainFrame(), script);
}

QString HostedPlugin::jsJson(const QString& script)
{
    QWebView* v = view();
    if (!v)
        return TestPage::thrown + QStringLiteral("no plug-in");
    const StdoutCapture quiet(work_->filePath(QStringLiteral("discarded-stdout")));
    return TestPage::json(v->page()->mainFrame(), script);
}

QString HostedPlugin::hostPath(const QString& path) const
{
    // Plain joining, so the box path needs its leading slash: "/tmp/x" becomes the root followed
    // by "/tmp/x".
    return root_->path() + path;
}

QString HostedPlugin::workFile(const QString& name) const
{
    return work_->filePath(name);
}

QStringList HostedPlugin::journal()
{
    QStringList lines;
    for (const std::string& line : kvlemu::journal())
        lines << QString::fromStdString(line);
    return lines;
}
