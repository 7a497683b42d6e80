#include "mediapage.h"

#include "browser/korvelstbbrowser.h"
#include "common/other/boxsystem.h"
#include "jsapi/stbmedia.h"
#include "platform/stbapi/stbapi_control.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

MediaPage::MediaPage() = default;
MediaPage::~MediaPage()
{
    close();
}

bool MediaPage::open()
{
    root_ = std::make_unique<QTemporaryDir>();
    if (!root_->isValid())
        return false;
    Common::BoxSystem::setRoot(root_->path());
    kvlemu::reset();
    media_ = KorvelJS::StbMedia::instance();
    view_ = std::make_unique<QWebView>();
    view_->setHtml(QStringLiteral("<html><body></body></html>"));
    publish();
    return true;
}

void MediaPage::close()
{
    KorvelStbBrowser::debug_level = -1;
    view_.reset();
    delete media_; // closes what the test left open, under the test's root
    media_ = nullptr;
    Common::BoxSystem::setRoot(QString());
    root_.reset();
}

void MediaPage::restart()
{
    delete media_;
    media_ = KorvelJS::StbMedia::instance();
    reload();
}

void MediaPage::reload()
{
    view_->setHtml(QStringLiteral("<html><body></body></html>"));
    publish();
}

void MediaPage::publish()
{
    // What the browser view does for every page.
    frame()->addToJavaScriptWindowObject(QStringLiteral("StbMedia"), media_);
    frame()->evaluateJavaScript(QStringLiteral(
        "StbMedia.SetEventCallback = function(fun) {StbMedia.eventCallback = fun;};"));
}

QWebFrame* MediaPage::frame() const
{
    return view_->page()->mainFrame();
}

QString MediaPage::hostPath(const QString& boxPath) const
{
    return Common::BoxSystem::hostPath(boxPath);
}

QString MediaPage::run(const QString& body) const
{
    const QString script = QStringLiteral(
        "(function() { try { var r = (function() { %1 })();"
        " return r === undefined ? 'undefined' : JSON.stringify(r); }"
        " catch (e) { return 'throw: ' + e; } })()").arg(body);
    return frame()->evaluateJavaScript(script).toString();
}

QStringList journal()
{
    QStringList lines;
    for (const std::string& line : kvlemu::journal())
        lines << QString::fromStdString(line);
    return lines;
}

void expectTrace(const QString& text)
{
    // The text as the debug stream quotes it.
    QString quoted;
    QDebug(&quoted) << text;
    if (quoted.endsWith(QLatin1Char(' ')))
        quoted.chop(1);
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^\\[ \"[^\"]+\" \"[^\"]+\" \\] ")
                                            + QRegularExpression::escape(quoted) + '$'));
}

void expectTraces(const QStringList& texts)
{
    for (const QString& text : texts)
        expectTrace(text);
}
