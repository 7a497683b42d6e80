#include "korvelstbbrowser.h"

#include "common/other/boxsystem.h"
#include "plugin/pluginconfigparser.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextStream>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSecurityOrigin>
#include <QWebSettings>

#include <iostream>

#include <netinet/in.h>
#include <resolv.h>

namespace {
// The line edit of the URL dialog that is open, or of the last one opened.
QPointer<QLineEdit> url_;
} // namespace

int KorvelStbBrowser::debug_level = -1;

bool KorvelStbBrowser::isTracingEnabled()
{
    return debug_level > 0;
}

KorvelStbBrowser::KorvelStbBrowser(QWidget* parent)
    : QWebView(parent)
{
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

    connect(this, &QWebView::loadFinished, this, &KorvelStbBrowser::pageLoaded);
    connect(this, &QWebView::loadProgress, this, &KorvelStbBrowser::onLoadProgress);

    retryTimer_ = new QTimer(this);
    retryTimer_->setInterval(1000);
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, &KorvelStbBrowser::reloadPage);
    watchdogTimer_ = new QTimer(this);
    watchdogTimer_->setInterval(5000);
    watchdogTimer_->setSingleShot(true);
    connect(watchdogTimer_, &QTimer::timeout, this, &KorvelStbBrowser::loadErrorPage);

    lastKeyTime_.start();
    installEventFilter(this);
}

KorvelStbBrowser::~KorvelStbBrowser() = default;

void KorvelStbBrowser::loadPage(const QUrl& url)
{
    qDebug() << "Load url: " << url.toString();
    setUrl(url);
    watchdogTimer_->start();
}

void KorvelStbBrowser::setErrorPageUrl(const QUrl& url)
{
    errorPageUrl_ = url;
}

void KorvelStbBrowser::onLoadProgress()
{
    if (!errorPageRequested_)
        watchdogTimer_->start();
}

void KorvelStbBrowser::pageLoaded(bool isLoaded)
{
    if (isTracingEnabled()) {
        qDebug() << "Page loaded: " << isLoaded << "Page: " << url() << " Page size[["
                 << page()->totalBytes() << "]]";
        dumpPage();
    }

    const PluginConfigParser* config = PluginConfigParser::inst_;
    page()->currentFrame()->setTextSizeMultiplier(config ? config->textSizeMultiplier() : 1.0);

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
    QFile file(Common::BoxSystem::path(QStringLiteral("/tmp/page.html")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug() << "Cannot open file to dump html";
        return;
    }
    QTextStream(&file) << page()->currentFrame()->toHtml();
}

void KorvelStbBrowser::reloadPage()
{
    qDebug() << "Try to load page" << url();
    setUrl(url());
}

void KorvelStbBrowser::loadErrorPage()
{
    errorPageRequested_ = true;
    stop();
    watchdogTimer_->stop();
    retryTimer_->stop();
    if (!errorPageUrl_.isEmpty())
        setUrl(errorPageUrl_);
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
    QDialog dialog(this);
    dialog.setFixedSize(400, 100);
    new QLabel(QStringLiteral("Enter URL: "), &dialog);
    auto* edit = new QLineEdit(url().toString(), &dialog);
    edit->setFixedWidth(300);
    edit->move(100, 0);
    url_ = edit;
    auto* go = new QPushButton(QStringLiteral("Go"), &dialog);
    go->move(0, 50);
    connect(go, &QPushButton::clicked, this, &KorvelStbBrowser::goToUrl);
    connect(go, &QPushButton::clicked, &dialog, &QDialog::close);
    dialog.exec();
}

void KorvelStbBrowser::goToUrl()
{
    disconnect(this, &QWebView::loadFinished, this, &KorvelStbBrowser::pageLoaded);
    retryTimer_->stop();
    watchdogTimer_->stop();
    stop();
    res_init();
    errorPageRequested_ = true;
    setUrl(QUrl(url_ ? url_->text() : QString()));
    std::cout << url().toString().toUtf8().constData() << std::endl;
}
