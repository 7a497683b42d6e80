/*
 * Sets up what a StbMedia test stands on, in this order: a temporary directory as box root, a
 * reset emulator, the StbMedia object and a page that has the object published in it. close()
 * takes these down again, and the destructor relies on it. restart() and reload() replace parts of
 * a set-up page, so they need an open() that returned true; both go through publish(), because a
 * cleared page no longer has the object.
 */
#include "mediapage.h"
#include "common/other/jsapitracer.h"

#include "common/other/boxsystem.h"
#include "jsapi/stbmedia.h"
#include "platform/stbapi/stbapi_control.h"
#include "testpage.h"
#include "traceline.h"

#include <QTemporaryDir>
#include <QWebFrame>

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
    page_ = std::make_unique<TestPage>();
    publish();
    return true;
}

void MediaPage::close()
{
    JsApiTracer::setEnabled(false);
    // The page goes before the object that its scripts can reach.
    page_.reset();
    delete media_; // closes what the test left open, under the test's root
    media_ = nullptr;
    Common::BoxSystem::setRoot(QString());
    root_.reset();
}

void MediaPage::restart()
{
    // The emulated box is not reset here, so its players' ids run on into the new object's life.
    delete media_;
    media_ = KorvelJS::StbMedia::instance();
    reload();
}

void MediaPage::reload()
{
    page_->clear();
    publish();
}

void MediaPage::publish()
{
    // What the browser view does for every page.
    page_->publish(QStringLiteral("StbMedia"), media_);
    frame()->evaluateJavaScript(
        QStringLiteral("StbMedia.SetEventCallback = function(fun) {StbMedia.eventCallback = fun;};"));
}

QWebFrame* MediaPage::frame() const
{
    return page_->frame();
}

QString MediaPage::hostPath(const QString& boxPath) const
{
    return Common::BoxSystem::hostPath(boxPath);
}

QString MediaPage::run(const QString& body) const
{
    return page_->json(body);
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
    TraceLine::expect(text);
}

void expectTraces(const QStringList& texts)
{
    TraceLine::expect(texts);
}
