#ifndef PVRPAGE_H
#define PVRPAGE_H

// A real page with StbPVR published in it, as the browser publishes it.

#include "jsapi/stbpvr.h"

#include <QRegularExpression>
#include <QString>
#include <QWebFrame>
#include <QWebView>

#include <memory>

class PvrPage
{
public:
    explicit PvrPage(KorvelJS::StbPVR* pvr)
    {
        QWebFrame* frame = view_.page()->mainFrame();
        QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, frame,
                         [frame, pvr] { frame->addToJavaScriptWindowObject("StbPVR", pvr); });
        view_.setHtml(QStringLiteral("<html><body></body></html>"));
    }

    // The value of a page expression as JSON text, "undefined" for no value, or
    // "thrown: " and the error when the expression throws.
    QString json(const QString& expression)
    {
        const QString script = QStringLiteral(
            "(function() { try { return String(JSON.stringify((function() { return (\n%1\n); })())); }"
            " catch (e) { return 'thrown: ' + e; } })()").arg(expression);
        return view_.page()->mainFrame()->evaluateJavaScript(script).toString();
    }

    // The value of a page expression as the bridge hands it back.
    QVariant value(const QString& expression)
    {
        return view_.page()->mainFrame()->evaluateJavaScript(expression);
    }

private:
    QWebView view_;
};

// The trace line of a call, whatever the date and time.
inline QRegularExpression traceLine(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QRegularExpression(QStringLiteral("^\\[ \"[^\"]+\" \"[0-9:]+\" \\] \"")
                              + QRegularExpression::escape(quoted) + QStringLiteral("\"$"));
}

#endif
