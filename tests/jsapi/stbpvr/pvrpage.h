#ifndef PVRPAGE_H
#define PVRPAGE_H

// A real page with StbPVR published in it, as the browser publishes it.

#include "jsapi/stbpvr.h"
#include "testpage.h"
#include "traceline.h"

#include <QString>
#include <QWebFrame>

class PvrPage
{
public:
    explicit PvrPage(KorvelJS::StbPVR* pvr)
    {
        QWebFrame* frame = page_.frame();
        QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, frame,
                         [frame, pvr] { frame->addToJavaScriptWindowObject("StbPVR", pvr); });
        page_.clear();
    }

    // The value of a page expression as JSON text, "undefined" for no value, or
    // "thrown: " and the error when the expression throws.
    QString json(const QString& expression) { return page_.eval(expression); }

    // The value of a page expression as the bridge hands it back.
    QVariant value(const QString& expression) { return page_.frame()->evaluateJavaScript(expression); }

private:
    TestPage page_;
};

// The trace line of a call, whatever the date and time.
inline QRegularExpression traceLine(const QString& text)
{
    return TraceLine::pattern(text);
}

#endif
