#ifndef DISPLAYTESTPAGE_H
#define DISPLAYTESTPAGE_H

// What every StbDisplay test needs: a box root of its own, a fresh emulated device,
// the object published in a real page, and the page's view of results and events.

#include "browser/eventnotifier.h"
#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "jsapi/stbdisplay.h"
#include "stbapi_control.h"
#include "testpage.h"
#include "traceline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

#include <memory>
#include <string>
#include <vector>

class DisplayTestPage
{
public:
    // The root (with the /tmp every box has) is set and the device reset before the
    // object is created, so the object sees the fresh device and opens its log there.
    DisplayTestPage()
    {
        Common::BoxSystem::setRoot(root_.path());
        QDir(root_.path()).mkpath(QStringLiteral("tmp"));
        kvlemu::reset();
        KorvelJS::StbDisplay::instance();
        page_.reset(new TestPage);
        publish();
        // Stands in for the browser view's event delivery, queued as there.
        QObject::connect(
            EventNotifier::instance(), &EventNotifier::eventOccured, page_->view(),
            [this](int value, int type) {
                frame()->evaluateJavaScript(QStringLiteral("pairs.push([%1, %2]);").arg(value).arg(type));
            },
            Qt::QueuedConnection);
    }

    ~DisplayTestPage()
    {
        page_.reset();
        delete KorvelJS::StbDisplay::inst_;
        KorvelJS::StbDisplay::inst_ = nullptr;
        JsApiTracer::setEnabled(false);
        kvlemu::reset();
        Common::BoxSystem::setRoot(QString());
    }

    bool isValid() const { return root_.isValid(); }

    // Publishes the current instance again, e.g. after a test replaced it.
    void publish()
    {
        frame()->addToJavaScriptWindowObject(QStringLiteral("StbDisplay"), KorvelJS::StbDisplay::inst_);
        frame()->evaluateJavaScript(QStringLiteral("var pairs = [];"));
    }

    // The expression's value as JSON text, or "thrown: " and the error.
    QString js(const QString& expression) { return page_->eval(expression); }

    // Event pairs the page received so far, as JSON.
    QString pairs() { return js(QStringLiteral("pairs")); }

    QWebFrame* frame() const { return page_->frame(); }
    QWebView* view() const { return page_->view(); }

    // The host-side path of a box path.
    QString host(const QString& boxPath) const { return Common::BoxSystem::hostPath(boxPath); }

    bool writeFile(const QString& boxPath, const QByteArray& content,
                   QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        const QString path = host(boxPath);
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size()
            && file.setPermissions(permissions);
    }

    QByteArray readFile(const QString& boxPath) const
    {
        QFile file(host(boxPath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static QStringList journal()
    {
        QStringList lines;
        for (const std::string& line : kvlemu::journal())
            lines << QString::fromStdString(line);
        return lines;
    }

    // A trace line that must be written, as the tracer formats it.
    static void expectTrace(const QString& text) { TraceLine::expect(text); }

private:
    QTemporaryDir root_;
    std::unique_ptr<TestPage> page_;
};

#endif
