#include "pluginwrapper.h"

#include "browser/eventnotifier.h"
#include "browser/korvelstbbrowser.h"
#include "browser/modalloops.h"
#include "browser/tlssetup.h"
#include "builtinlogo.h"
#include "common/other/boxpaths.h"
#include "common/other/tools.h"
#include "configsizes.h"
#include "jsapi/nativebuffer.h"
#include "jsapi/scriptobjects.h"
#include "jsapi/stbdisplay.h"
#include "manifestcheck.h"
#include "pluginconfigparser.h"
#include "pluginlog.h"
#include "startupbanner.h"
#include "teardownbound.h"
#include "vcsversion.h"
#include <stbapi.h>

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <QWebInspector>
#include <QWebPage>
#include <QWebSettings>

#include <cstdio>

#include <unistd.h>

namespace {

// The model query's answer is not looked at: the pointer starts null, a null one is a
// model without the text, and what the library left there is released on every path.
bool modelIsMb800()
{
    char* model = nullptr;
    KVL_GetDeviceModel(&model);
    const KorvelJS::NativeBuffer::Owned<char> release(model);
    return model && QLatin1String(model).contains(QLatin1String("MB-800"), Qt::CaseInsensitive);
}

} // namespace

PluginWrapper::PluginWrapper(QWidget* parent)
    : CStbApplication(parent)
    , pluginDir_(Common::BoxPaths::pluginDirectory)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(0, 0, 0, 255)));
    setPalette(pal);
}

PluginWrapper::~PluginWrapper()
{
    if (running_) {
        QWebSettings::globalSettings()->setAttribute(QWebSettings::LocalStorageEnabled, false);
        // A focused view that is hidden passes the focus on, which the engine hands the
        // page as a Tab key press.
        browser_->clearFocus();
        browser_->hide();
        inspector_->hide();
        // Before the events below: a queued native event must not reach the page now and
        // open a dialog that nobody answers any more.
        {
            // The portal's unload handlers run in there; one that never returns must not
            // keep the box from its menu with the plug-in's plane on the screen.
            const TeardownBound bound(kUnloadBound, [] {
                qCWarning(lcPlugin).noquote() << QStringLiteral("the page's unload handlers did not end within %1 ms: "
                                                                "the graphics plane is restored and the process ends")
                                                     .arg(kUnloadBound.count());
                cleanupStbApi();
                std::fflush(nullptr);
                _exit(0);
            });
            browser_->shutDown();
            objects_.reset();
        }
        emit resize(QSize(1920, 1080));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (ModalLoops::running()) {
            // Deleted from inside a dialog's loop: the dialog's caller still stands on the
            // view, which therefore leaves with the loop, not with us.
            browser_->setParent(nullptr);
            ModalLoops::deleteWhenUnwound(browser_);
        } else {
            delete browser_;
        }
        browser_ = nullptr;
        delete inspector_;
        inspector_ = nullptr;
        running_ = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
    cleanupStbApi();
    sizes_.reset();
    PluginConfigParser::destroyInstance();
    config_ = nullptr;
}

QString PluginWrapper::appName()
{
    // config_ is null until setFullPath has run, so a name asked for earlier is the default.
    if (config_ && !config_->briefDescription().isEmpty())
        return config_->briefDescription();
    return tr("JS Browser");
}

QString PluginWrapper::appDescription()
{
    if (config_ && !config_->longDescription().isEmpty())
        return config_->longDescription();
    return tr("Middleware browser");
}

// An empty name selects the built-in picture. A configured picture that cannot be loaded yields a
// null pixmap, not the built-in one.
QPixmap PluginWrapper::logo(const QString& configured, const QString& builtIn, int builtInSide) const
{
    if (configured.isEmpty())
        return builtInLogo(builtIn, builtInSide);
    return QPixmap(config_->filePath(configured));
}

QPixmap PluginWrapper::appLogo()
{
    return logo(config_ ? config_->bigIcon() : QString(), QStringLiteral(":/images/korvelstbbrowser_b.bgra"), 450);
}

QPixmap PluginWrapper::appLogoSmall()
{
    return logo(config_ ? config_->smallIcon() : QString(), QStringLiteral(":/images/korvelstbbrowser_s.bgra"), 300);
}

QString PluginWrapper::relativePath() const
{
    return QStringLiteral("stbbrowser/");
}

QString PluginWrapper::pluginVersion() const
{
    return QStringLiteral(KORVEL_VERSION); // project(VERSION), which the packages carry too
}

// As text in the module file, so that strings(1) finds it there.
static const char kRevision[] = KORVEL_VCS_REVISION;

QString PluginWrapper::vcsVersion() const
{
    return QString::fromLatin1(kRevision);
}

QString PluginWrapper::compilationTime() const
{
    // The preprocessor stamps the moment this one source file was compiled, so a build that reuses
    // its object file keeps the older time.
    return QStringLiteral(__TIME__ " " __DATE__);
}

bool PluginWrapper::supportsSD() const
{
    return config_ && config_->supportsSD();
}

void PluginWrapper::setFullPath(const QString& path)
{
    pluginDir_ = QDir(path);
    if (!PluginConfigParser::inst_)
        PluginConfigParser::inst_ = new PluginConfigParser(pluginDir_);
    config_ = PluginConfigParser::inst_;
    if (!sizes_)
        sizes_ = std::make_unique<ConfigSizes>(*config_);
    if (!config_->isValid())
        qWarning("Malformed Manifest");
    for (const QString& warning : ManifestCheck::warnings(*config_))
        qCWarning(lcPlugin).noquote() << warning;
    QTimer::singleShot(10, this, SLOT(runApplication()));
}

QSize PluginWrapper::chooseResolution(QString* why) const
{
    if (!config_->isValid()) {
        *why = QStringLiteral("the fallback: the configuration is not valid");
        return QSize(1920, 1080);
    }
    // The box's own debug output of the choice ("true"/"false", then the display mode): kept
    // as the box has always written it.
    qDebug() << config_->isSystemWide();
    int mode = 0;
    const QSize size = sizes_->requestedSize(&mode);
    if (config_->isSystemWide()) {
        qDebug() << mode; // the bare "1920" or "720" line, as the box writes it
        *why = QStringLiteral("the system-wide %1 size of %2")
                   .arg(mode == 1920 ? QStringLiteral("HD") : QStringLiteral("SD"),
                        config_->origin(QStringLiteral("systemwide")));
    } else {
        const QString origin = config_->origin(QStringLiteral("resolution"));
        *why = origin.isEmpty() ? QStringLiteral("no size in the configuration")
                                : QStringLiteral("the fixed size of ") + origin;
    }
    // A manifest without the size it needs must not leave the box without a picture.
    if (size.isEmpty()) {
        *why = QStringLiteral("the fallback: %1x%2, %3, cannot be used").arg(size.width()).arg(size.height()).arg(*why);
        return QSize(1920, 1080);
    }
    return size;
}

void PluginWrapper::runApplication()
{
    connect(this, &PluginWrapper::resize, this, &PluginWrapper::doFixedSize);
    KVL_SetCurrentLayout(0);
    KVL_SetChromaKeyEnable(0);
    QCoreApplication::instance()->installEventFilter(this);
    Common::FileRead settings;
    const int displayMode = Common::getDisplayMode(&settings);
    qDebug() << displayMode;

    QString why;
    const QSize size = chooseResolution(&why);
    const KVL_Resolution resolution = {size.width(), size.height()};
    KVL_SetResolution(&resolution);
    setFixedSize(1920, 1080);

    splashTimer_.setInterval(500);
    splashTimer_.setSingleShot(true);
    splashTimer_.start();
    connect(&splashTimer_, &QTimer::timeout, this, &PluginWrapper::showSplash);

    // Before any native callback is installed, so no library thread creates it.
    EventNotifier::instance();
    objects_ = std::make_unique<KorvelJS::ScriptObjects>(sizes_.get());
    browser_ = new KorvelStbBrowser(*objects_, this);
    browser_->setManifest({config_->textSizeMultiplier(), config_->pluginDirectory().absolutePath()});
    browser_->setBackgroundRole(QPalette::Dark);
    QPalette pal = browser_->palette();
    pal.setBrush(QPalette::All, QPalette::Base, QBrush(Qt::transparent));
    browser_->page()->setPalette(pal);
    browser_->setAttribute(Qt::WA_OpaquePaintEvent, false);

    if (modelIsMb800())
        setAttribute(Qt::WA_TranslucentBackground);

    browser_->settings()->setAttribute(QWebSettings::DeveloperExtrasEnabled, true);
    browser_->loadPage(PluginConfigParser::pageUrl(config_->homePage()));
    browser_->setErrorPageUrl(PluginConfigParser::pageUrl(config_->errorPage()));
    browser_->setFixedSize(size);
    browser_->show();
    browser_->setFocus(Qt::OtherFocusReason);
    connect(browser_, &QWebView::loadFinished, this, &PluginWrapper::onPageLoadFinished);

    inspector_ = new QWebInspector();
    inspector_->setPage(browser_->page());
    QFont font = inspector_->font();
    font.setPixelSize(30);
    inspector_->setFont(font);

    connect(objects_->display(), &KorvelJS::StbDisplay::ExitToMenuSignal, this, &PluginWrapper::shutdownApplication);

    running_ = true;

    StartupBanner::Facts facts;
    facts.version = pluginVersion();
    facts.revision = vcsVersion();
    facts.built = compilationTime();
    facts.config = config_;
    facts.displayMode = displayMode;
    facts.settings = settings;
    facts.resolution = size;
    facts.resolutionReason = why;
    QByteArray pem;
    facts.caBundle = TlsSetup::readBundle(&pem);
    facts.certificates = TlsSetup::countCertificates(pem);
    facts.debugLevel = KorvelStbBrowser::debug_level;
    facts.hasDebugFile = browser_->hasDebugFile();
    facts.debugFileRejection = browser_->debugFileRejection();
    for (const QString& line : StartupBanner::lines(facts))
        qCInfo(lcPlugin).noquote() << line;
}

// Reached when no load has succeeded in time. The label is created after the view, so as the newer
// child it lies on top of it.
void PluginWrapper::showSplash()
{
    if (config_->splashImage().isEmpty())
        return;
    splashImage_ = QPixmap(config_->filePath(config_->splashImage()));
    splashLabel_ = new QLabel(this);
    splashLabel_->setPixmap(splashImage_);
    splashLabel_->adjustSize();
    splashLabel_->show();
}

// A failed load leaves the timer and the splash alone, so the picture stays until some load
// succeeds. The label is null when the page was quick or no picture is configured.
void PluginWrapper::onPageLoadFinished(bool ok)
{
    if (!ok)
        return;
    splashTimer_.stop();
    splashImage_ = QPixmap();
    if (splashLabel_) {
        splashLabel_->deleteLater();
        splashLabel_ = nullptr;
    }
}

// Installed on the application object, so it sees key presses before the widget they are meant
// for. Returning true swallows a key: F1, and each key once shutdown has begun, so the page gets
// no more input while the host closes us.
bool PluginWrapper::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CStbApplication::eventFilter(object, event);
    if (shuttingDown_)
        return true;
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        shutdownApplication();
        return true;
    }
    return false;
}

void PluginWrapper::keyPressEvent(QKeyEvent*)
{
    // Kept here: keys that reach the root widget do not travel on to the host.
}

void PluginWrapper::resizeEvent(QResizeEvent* event)
{
    CStbApplication::resizeEvent(event);
    // The host's full-screen geometry (the screen's size) may arrive after the start
    // fixed our size; the fixed size is the one the box's picture has, so it wins.
    // (QWidget's resize: our own signal of that name hides it.)
    const QSize fixed = maximumSize();
    // The two limits differ until setFixedSize has run, so earlier host sizes pass. With 1920x1080
    // fixed, an event of 1280x720 is answered by a resize back; the event that follows carries
    // 1920x1080 and ends the exchange.
    if (minimumSize() == fixed && event->size() != fixed)
        QWidget::resize(fixed);
}

// The flag goes first, so that keys are already swallowed while the host reacts to exit().
void PluginWrapper::shutdownApplication()
{
    shuttingDown_ = true;
    emit exit();
}

void PluginWrapper::doFixedSize(QSize size)
{
    setFixedSize(size);
}

// Graphics are hidden while resolution, alpha and viewport change, so the steps in between are not
// seen, and shown again once all three are set.
void PluginWrapper::cleanupStbApi()
{
    KVL_SetGraphicsVisible(0);
    const KVL_Resolution full = {1920, 1080};
    KVL_SetResolution(&full);
    KVL_SetGraphicsAlphaLevel(255);
    const KVL_Rect viewport = {0, 0, 1920, 1080};
    KVL_SetGraphicsViewport(&viewport);
    KVL_SetGraphicsVisible(1);
    KVL_SetChromaKeyEnable(0);
}
