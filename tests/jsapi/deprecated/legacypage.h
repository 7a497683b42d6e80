#ifndef LEGACYPAGE_H
#define LEGACYPAGE_H

// What every test of the legacy objects needs: a box root of its own (with the /tmp
// every box has), a fresh emulated device, stb_media and stb_display published in a
// real page as the browser view publishes them, event delivery as the view does it,
// and the page's view of results, trace lines and standard output.

#include "browser/eventnotifier.h"
#include "common/other/boxsystem.h"
#include "common/other/jsapitracer.h"
#include "jsapi/deprecated/stb_display.h"
#include "jsapi/deprecated/stb_media.h"
#include "messagecapture.h"
#include "stbapi_control.h"
#include "testpage.h"
#include "traceline.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

class LegacyPage
{
public:
    // The root is set and the device reset before the objects exist, so they see the
    // fresh device and open their log file there.
    LegacyPage()
    {
        Common::BoxSystem::setRoot(root_.path());
        QDir(root_.path()).mkpath(QStringLiteral("tmp"));
        kvlemu::reset();
        media_ = std::make_unique<KorvelJSDeprecated::stb_media>();
        display_ = std::make_unique<KorvelJSDeprecated::stb_display>();
        page_ = std::make_unique<TestPage>();
        publish();
        // As the browser view delivers a pair: the last event first, then the page.
        QObject::connect(
            EventNotifier::instance(), &EventNotifier::eventOccured, page_->view(),
            [this](int value, int type) {
                if (media_)
                    media_->setLastEvent(value, type);
                frame()->evaluateJavaScript(QStringLiteral("pairs.push([%1, %2]);").arg(value).arg(type));
            },
            Qt::QueuedConnection);
        kvlemu::clearJournal();
    }

    ~LegacyPage()
    {
        page_.reset();
        media_.reset();
        display_.reset();
        JsApiTracer::setEnabled(false);
        kvlemu::reset();
        Common::BoxSystem::setRoot(QString());
    }

    bool isValid() const { return root_.isValid(); }

    KorvelJSDeprecated::stb_media* media() const { return media_.get(); }
    KorvelJSDeprecated::stb_display* display() const { return display_.get(); }
    // Deletes the media object as the browser view does at its end.
    void deleteMedia() { media_.reset(); }

    void publish()
    {
        if (media_)
            frame()->addToJavaScriptWindowObject(QStringLiteral("stb_media"), media_.get());
        frame()->addToJavaScriptWindowObject(QStringLiteral("stb_display"), display_.get());
        frame()->evaluateJavaScript(QStringLiteral("var pairs = [];"));
    }

    // Publishes a further object, such as a current twin.
    void publish(const QString& name, QObject* object) { frame()->addToJavaScriptWindowObject(name, object); }

    // The type of the expression's value and the value: "number 0", "string [\n]",
    // or "thrown: " and the error.
    QString typed(const QString& expression)
    {
        return run(QStringLiteral("return typeof r + ' ' + (typeof r == 'string' ? r : "
                                  "JSON.stringify(r));"),
                   expression);
    }

    // The expression's value as JSON text, or "thrown: " and the error.
    QString js(const QString& expression)
    {
        return run(QStringLiteral("return r === undefined ? 'undefined' : JSON.stringify(r);"), expression);
    }

    // The page's own JSON reader over the text the expression gives, with the trailing
    // comma of a listing taken out; what it read, as JSON text.
    QString parsed(const QString& expression)
    {
        return run(QStringLiteral("return JSON.stringify(JSON.parse(withoutTrailingComma(r)));"), expression);
    }

    // Event pairs the page received so far, as JSON.
    QString pairs() { return js(QStringLiteral("pairs")); }

    // Delivers what the library and the GUI thread have posted so far.
    static void deliverEvents()
    {
        kvlemu::waitIdle();
        QCoreApplication::processEvents();
    }

    QWebFrame* frame() const { return page_->frame(); }

    QString host(const QString& boxPath) const { return Common::BoxSystem::hostPath(boxPath); }

    bool writeFile(const QString& boxPath, const QByteArray& content)
    {
        const QString path = host(boxPath);
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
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

    // The text without the comma that ends a listing's last entry.
    static QString withoutTrailingComma(QString text)
    {
        if (text.endsWith(QLatin1String(",\n]")))
            text.remove(text.size() - 3, 1);
        return text;
    }

    // True when the text, its listing comma taken out, is one JSON document.
    static bool isJson(const QString& text)
    {
        QJsonParseError error{};
        QJsonDocument::fromJson(withoutTrailingComma(text).toUtf8(), &error);
        return error.error == QJsonParseError::NoError;
    }

private:
    QString run(const QString& tail, const QString& expression)
    {
        return page_
            ->value(QStringLiteral("function withoutTrailingComma(t) {"
                                   " return t.replace(/,\\n\\]$/, '\\n]'); }"
                                   " var r = (%1); %2")
                        .arg(expression, tail))
            .toString();
    }

    QTemporaryDir root_;
    std::unique_ptr<KorvelJSDeprecated::stb_media> media_;
    std::unique_ptr<KorvelJSDeprecated::stb_display> display_;
    std::unique_ptr<TestPage> page_;
};

// The trace texts written while it lives (or until stop()), in order; other messages are
// kept apart.
class TraceCapture
{
public:
    TraceCapture()
        : capture_(std::make_unique<MessageCapture>())
    {
        JsApiTracer::setEnabled(true);
    }
    ~TraceCapture() { stop(); }

    void stop()
    {
        if (!capture_)
            return;
        kept_ = capture_->messages();
        capture_.reset();
        JsApiTracer::setEnabled(false);
    }

    // The texts of the trace lines, as the tracer was handed them.
    QStringList traces() const { return split(true); }
    QStringList others() const { return split(false); }

private:
    QStringList split(bool traces) const
    {
        QStringList texts;
        for (const MessageCapture::Message& message : capture_ ? capture_->messages() : kept_) {
            const std::optional<QString> quoted = TraceLine::quotedText(message.text);
            const bool trace = message.type == QtDebugMsg && quoted;
            if (trace == traces)
                texts << (trace ? *quoted : message.text);
        }
        return texts;
    }

    std::unique_ptr<MessageCapture> capture_;
    QList<MessageCapture::Message> kept_;
};

// A text as a trace line shows it: quoted as the debug stream quotes it.
inline QString quotedTrace(const QString& text)
{
    return TraceLine::quoted(text);
}

inline QStringList quotedTraces(const QStringList& texts)
{
    return TraceLine::quoted(texts);
}

#endif
