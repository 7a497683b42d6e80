#include "korvelstbbrowser.h"

#include "browserlog.h"
#include "common/other/boxfile.h"
#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "documenttrust.h"
#include "eventnotifier.h"
#include "eventrelay.h"
#include "inspectorserver.h"
#include "jsapi/deprecated/stb_display.h"
#include "jsapi/deprecated/stb_media.h"
#include "jsapi/scriptobjects.h"
#include "jsapi/stbdisplay.h"
#include "jsapi/stbmedia.h"
#include "jsapi/stbpvr.h"
#include "modalloops.h"
#include "stbwebnam.h"
#include "useragentwebpage.h"
#include "webdriver/webdriverserver.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextStream>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSecurityOrigin>
#include <QWebSettings>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>

#include <netinet/in.h>
#include <resolv.h>
#include <unistd.h>

namespace {
// The line edit of the URL dialog that is open, or of the last one opened.
QPointer<QLineEdit> url_;

// A decimal int with optional leading blanks and nothing after it.
bool parseLevel(const QByteArray& line, int* level)
{
    const char* begin = line.constData();
    const char* end = begin + line.size();
    char* stop = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &stop, 10);
    if (stop == begin || stop != end || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    // strtol skips leading white space of every kind; only blanks are leading blanks here.
    for (const char* c = begin; c < end && !(*c == '-' || *c == '+' || (*c >= '0' && *c <= '9')); ++c) {
        if (*c != ' ' && *c != '\t')
            return false;
    }
    *level = int(value);
    return true;
}

// Published objects belong to the application: a page may not delete them.
class DeletionGuard : public QObject
{
public:
    explicit DeletionGuard(QObject* parent)
        : QObject(parent)
    {}

    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::DeferredDelete; }
};
} // namespace

int KorvelStbBrowser::debug_level = -1;

bool KorvelStbBrowser::isTracingEnabled()
{
    return debug_level > 0;
}

void KorvelStbBrowser::setDebugLevel(int level)
{
    debug_level = level;
    JsApiTracer::setEnabled(isTracingEnabled());
}

KorvelStbBrowser::KorvelStbBrowser(const KorvelJS::ScriptObjects& objects, QWidget* parent)
    : QWebView(parent)
{
    fileWatcher_ = new QFileSystemWatcher(this);
    // Its directory too, where the file appears once it is created.
    const QString debugFile = Common::BoxSystem::hostPath(Common::BoxPaths::debugLevelFile);
    fileWatcher_->addPath(QFileInfo(debugFile).path());
    fileWatcher_->addPath(debugFile);
    connect(fileWatcher_, &QFileSystemWatcher::fileChanged, this, &KorvelStbBrowser::checkDebugFile);
    connect(fileWatcher_, &QFileSystemWatcher::directoryChanged, this, &KorvelStbBrowser::checkDebugFile);
    checkDebugFile();

    QWebSettings* global = QWebSettings::globalSettings();
    global->setAttribute(QWebSettings::XSSAuditingEnabled, false);
    global->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, true);
    global->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, true);
    QWebSecurityOrigin::addLocalScheme(QStringLiteral("http"));

    auto* reload = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_R), this);
    reload->setContext(Qt::WindowShortcut);
    connect(reload, &QShortcut::activated, this, &KorvelStbBrowser::reloadPage);
    auto* enterUrl = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_L), this);
    enterUrl->setContext(Qt::WindowShortcut);
    connect(enterUrl, &QShortcut::activated, this, &KorvelStbBrowser::newUrl);
    auto* cursor = new QShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_C), this);
    cursor->setContext(Qt::WindowShortcut);
    connect(cursor, &QShortcut::activated, this, &KorvelStbBrowser::showCursor);

    EventNotifier* notifier = EventNotifier::instance();

    media_ = objects.media();
    display_ = objects.display();
    pvr_ = objects.pvr();
    legacyMedia_ = objects.legacyMedia();
    legacyDisplay_ = objects.legacyDisplay();
    deletionGuard_ = new DeletionGuard(this);
    for (QObject* object : std::initializer_list<QObject*>{media_, display_, pvr_, legacyMedia_, legacyDisplay_})
        object->installEventFilter(deletionGuard_);

    setPage(new UserAgentWebPage(this));
    InspectorServer::start(page());
    auto* nam = new StbWebNam(this);
    page()->setNetworkAccessManager(nam);
    connect(nam, &QNetworkAccessManager::sslErrors, this, &KorvelStbBrowser::sslErrorHandler);
    connect(nam, &QNetworkAccessManager::finished, this, [](QNetworkReply* reply) {
        // A handshake refused for its protocol or ciphers reports no certificate errors.
        if (reply->error() == QNetworkReply::SslHandshakeFailedError)
            qCDebug(lcBrowser) << "ssl handshake failed: " << reply->url() << reply->errorString();
    });

    // Callbacks post from library threads.
    connect(notifier, &EventNotifier::eventOccured, this, &KorvelStbBrowser::evaluateEvent, Qt::QueuedConnection);

    connect(page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &KorvelStbBrowser::populateJavaScriptWindowObject);
    connect(media_, &KorvelJS::StbMedia::jsCallback, this, &KorvelStbBrowser::setJsCallback);
    connect(legacyMedia_, &KorvelJSDeprecated::stb_media::jsCallback, this, &KorvelStbBrowser::setJsCallback);
    // The view also reports loads that only a child frame started, such as an advertisement
    // frame a script adds; retries, the watchdog and the error page are for the portal itself.
    QWebFrame* mainFrame = page()->mainFrame();
    connect(mainFrame, &QWebFrame::loadStarted, this, [this] { mainFrameLoading_ = true; });
    connect(mainFrame, &QWebFrame::loadFinished, this, [this] { mainFrameLoading_ = false; });
    connect(mainFrame, &QWebFrame::loadFinished, this, &KorvelStbBrowser::pageLoaded);
    connect(this, &QWebView::loadProgress, this, &KorvelStbBrowser::onLoadProgress);

    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, &KorvelStbBrowser::reloadPage);
    watchdogTimer_ = new QTimer(this);
    watchdogTimer_->setSingleShot(true);
    setLoadTimings(LoadTimings());
    connect(watchdogTimer_, &QTimer::timeout, this, &KorvelStbBrowser::loadErrorPage);

    lastKeyTime_.start();
    connect(display_, &KorvelJS::StbDisplay::keyDelayChanged, this, &KorvelStbBrowser::changeKeyDelay);
    installEventFilter(this);
    WebDriverServer::start(this);
}

KorvelStbBrowser::~KorvelStbBrowser()
{
    shutDown();
}

void KorvelStbBrowser::shutDown()
{
    // Deleting the page ends the loads still running and reports them finished: to
    // nothing of ours, neither here nor when only the QWebView part of this object is left.
    page()->mainFrame()->disconnect(this);
    page()->networkAccessManager()->disconnect(this);
    disconnect(this, &QWebView::loadProgress, this, &KorvelStbBrowser::onLoadProgress);
    disconnect(EventNotifier::instance(), &EventNotifier::eventOccured, this, &KorvelStbBrowser::evaluateEvent);
    retryTimer_->stop();
    watchdogTimer_->stop();
    // No client drives a page that is going.
    delete findChild<WebDriverServer*>(QString(), Qt::FindDirectChildrenOnly);
    if (auto* webPage = qobject_cast<UserAgentWebPage*>(page()))
        webPage->endDialogs();
    for (QDialog* dialog : findChildren<QDialog*>())
        dialog->reject();
    // The portal's unload handlers still reach the objects (a portal closes its players
    // there): its document goes first. Not while a dialog's loop runs, when a script of
    // the page still stands below; its unload comes with the view then.
    if (media_ && !ModalLoops::running())
        page()->mainFrame()->setHtml(QString());
    media_ = nullptr;
    display_ = nullptr;
    pvr_ = nullptr;
    legacyMedia_ = nullptr;
    legacyDisplay_ = nullptr;
}

void KorvelStbBrowser::populateJavaScriptWindowObject()
{
    if (!media_)
        return;
    QWebFrame* frame = page()->mainFrame();
    frame->addToJavaScriptWindowObject(QStringLiteral("StbMedia"), media_);
    frame->addToJavaScriptWindowObject(QStringLiteral("StbDisplay"), display_);
    frame->addToJavaScriptWindowObject(QStringLiteral("StbPVR"), pvr_);
    frame->addToJavaScriptWindowObject(QStringLiteral("stb_media"), legacyMedia_);
    frame->addToJavaScriptWindowObject(QStringLiteral("stb_display"), legacyDisplay_);
    // The engine hands every document the same wrapper of an object, with what the
    // last document put on it: a new page starts without the old page's handler.
    frame->evaluateJavaScript(QStringLiteral("StbMedia.eventCallback = undefined;"));
    frame->evaluateJavaScript(
        QStringLiteral("StbMedia.SetEventCallback = function(fun) {StbMedia.eventCallback = fun;};"));
    // The old document's relay may be the one emitting (a handler that opens a new
    // document): it goes later, and no pair reaches the old document after this.
    if (relay_)
        relay_->deleteLater();
    relay_ = EventRelay::attach(frame, this);
}

void KorvelStbBrowser::evaluateEvent(int value, int type)
{
    if (!media_)
        return;
    media_->setLastEvent(value, type);
    legacyMedia_->setLastEvent(value, type);
    QWebFrame* frame = page()->mainFrame();
    if (relay_) {
        relay_->deliver(value, type);
    } else {
        frame->evaluateJavaScript(
            QStringLiteral("if (typeof StbMedia.eventCallback != 'undefined') StbMedia.eventCallback(%1, %2);")
                .arg(value)
                .arg(type));
    }
    if (!callbackScript_.isEmpty())
        frame->evaluateJavaScript(callbackScript_);
}

void KorvelStbBrowser::setJsCallback(QString script)
{
    callbackScript_ = script;
}

void KorvelStbBrowser::setManifest(const Manifest& manifest)
{
    textSizeMultiplier_ = manifest.textSizeMultiplier;
    if (auto* nam = qobject_cast<StbWebNam*>(page()->networkAccessManager()))
        nam->setPluginDirectory(manifest.pluginDirectory);
}

void KorvelStbBrowser::setLoadTimings(const LoadTimings& timings)
{
    retryTimer_->setInterval(timings.retryMs);
    watchdogTimer_->setInterval(timings.watchdogMs);
}

void KorvelStbBrowser::loadPage(const QUrl& url)
{
    qDebug() << "Load url: " << url.toString();
    replaceDocument(url);
    watchdogTimer_->start();
}

void KorvelStbBrowser::setErrorPageUrl(const QUrl& url)
{
    errorPageUrl_ = url;
}

void KorvelStbBrowser::onLoadProgress()
{
    if (!errorPageRequested_ && mainFrameLoading_)
        watchdogTimer_->start();
}

void KorvelStbBrowser::pageLoaded(bool isLoaded)
{
    if (isTracingEnabled()) {
        qDebug() << "Page loaded: " << isLoaded << "Page: " << url() << " Page size[[" << page()->totalBytes() << "]]";
        dumpPage();
    }

    page()->currentFrame()->setTextSizeMultiplier(textSizeMultiplier_);

    if (isLoaded) {
        retryTimer_->stop();
        watchdogTimer_->stop();
        return;
    }

    // Picks up a changed resolver configuration for the next attempt.
    res_init();
    if (errorPageRequested_)
        return;
    if (++failedLoads_ < 6) {
        retryTimer_->start();
    } else {
        errorPageRequested_ = true;
        QMetaObject::invokeMethod(this, "loadErrorPage", Qt::QueuedConnection);
    }
}

void KorvelStbBrowser::dumpPage()
{
    // Anyone may plant an entry in /tmp: a link, a second name of another file or a FIFO
    // is refused before anything is truncated.
    QFile file;
    Common::BoxFile::Descriptor fd;
    const Common::BoxFile::Result result = Common::BoxFile::openForWriting(
        Common::BoxSystem::hostPath(Common::BoxPaths::pageDumpFile), Common::BoxFile::Write::Truncate, &fd);
    if (!result.ok() || !fd.handTo(&file, QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug() << "Cannot open file to dump html";
        qCDebug(lcBrowser).noquote() << Common::BoxPaths::pageDumpFile
                                     << (result.ok() ? file.errorString() : result.error);
        return;
    }
    QTextStream(&file) << page()->currentFrame()->toHtml();
}

void KorvelStbBrowser::checkDebugFile()
{
    const QString path = Common::BoxSystem::hostPath(Common::BoxPaths::debugLevelFile);
    hasDebugFile_ = QFile::exists(path);
    if (!hasDebugFile_) {
        if (debug_level >= 0)
            setDebugLevel(-1);
        return;
    }
    // A watcher drops a file that was removed or replaced; watch the new one again.
    if (!fileWatcher_->files().contains(path))
        fileWatcher_->addPath(path);
    QByteArray line;
    const Common::BoxFile::Result result =
        Common::BoxFile::read(path, Common::BoxFile::Limit::debugLevelFile, Common::BoxFile::Links::Follow, &line);
    if (result.reason == Common::BoxFile::Result::Reason::TooLarge)
        qWarning().noquote() << Common::BoxPaths::debugLevelFile << "cannot be read:" << result.error;
    debugFileRejection_.clear();
    if (!result.ok()) {
        debugFileRejection_ = QStringLiteral("cannot be read: ") + result.error;
        return;
    }
    const int lineFeed = line.indexOf('\n');
    if (lineFeed >= 0)
        line.truncate(lineFeed);
    int level = 0;
    if (parseLevel(line, &level)) {
        qDebug() << "Set level to " << level;
        setDebugLevel(level);
    } else {
        qDebug() << "ERROR! Wrong debug level: " << line;
        debugFileRejection_ = QStringLiteral("holds no level: \"%1\"").arg(QString::fromLatin1(line.left(40)));
    }
}

void KorvelStbBrowser::sslErrorHandler(QNetworkReply*, const QList<QSslError>& errors)
{
    qDebug() << "--->sslErrorHandler: ";
    for (const QSslError& error : errors)
        qDebug() << "ssl error: " << error;
}

void KorvelStbBrowser::reloadPage()
{
    qDebug() << "Try to load page" << url();
    if (auto* webPage = qobject_cast<UserAgentWebPage*>(page()))
        webPage->trust()->reloading(url());
    // A reload after an edit runs the edited scripts: nothing of the old page's comes
    // from the engine's memory (file: resources are read again, http ones asked for).
    QWebSettings::clearMemoryCaches();
    replaceDocument(url());
}

void KorvelStbBrowser::replaceDocument(const QUrl& url)
{
    // QWebFrame::setUrl empties the frame without the old document's unload handlers: a
    // portal closes its players there. They run in a blank document first, one the
    // frame's listeners never hear of (it is no page of the portal's). Not while a
    // dialog's loop runs, when a script of the page still stands below.
    QWebFrame* frame = page()->mainFrame();
    if (media_ && !ModalLoops::running() && !frame->url().isEmpty()) {
        const QSignalBlocker quiet(frame);
        frame->setHtml(QString());
    }
    setUrl(url);
}

void KorvelStbBrowser::loadErrorPage()
{
    errorPageRequested_ = true;
    stop();
    watchdogTimer_->stop();
    retryTimer_->stop();
    if (!errorPageUrl_.isEmpty())
        replaceDocument(errorPageUrl_);
}

bool KorvelStbBrowser::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || object != this)
        return QWebView::eventFilter(object, event);

    const int key = static_cast<QKeyEvent*>(event)->key();
    if (keyDelay_ > 0 && key == lastKey_ && lastKeyTime_.elapsed() < keyDelay_)
        return true;
    lastKeyTime_.restart();
    lastKey_ = key;
    return false;
}

void KorvelStbBrowser::changeKeyDelay(int ms)
{
    keyDelay_ = ms < 1 ? 0 : ms;
}

void KorvelStbBrowser::showCursor()
{
    QApplication::setOverrideCursor(Qt::ArrowCursor);
}

void KorvelStbBrowser::newUrl()
{
    // On the heap and guarded: the plug-in may be ended while it runs, which deletes
    // the view's children.
    const QPointer<QDialog> dialog(new QDialog(this));
    dialog->setFixedSize(400, 100);
    new QLabel(QStringLiteral("Enter URL: "), dialog);
    auto* edit = new QLineEdit(url().toString(), dialog);
    edit->setFixedWidth(300);
    edit->move(100, 0);
    url_ = edit;
    auto* go = new QPushButton(QStringLiteral("Go"), dialog);
    go->move(0, 50);
    connect(go, &QPushButton::clicked, this, &KorvelStbBrowser::goToUrl);
    connect(go, &QPushButton::clicked, dialog, &QDialog::close);
    ModalLoops::exec(dialog);
    delete dialog.data();
}

void KorvelStbBrowser::goToUrl()
{
    disconnect(page()->mainFrame(), &QWebFrame::loadFinished, this, &KorvelStbBrowser::pageLoaded);
    retryTimer_->stop();
    watchdogTimer_->stop();
    stop();
    res_init();
    errorPageRequested_ = true;
    replaceDocument(QUrl(url_ ? url_->text() : QString()));
    std::cout << url().toString().toUtf8().constData() << std::endl;
}
