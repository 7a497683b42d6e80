/*
 * Lets a benchmark drive a web view step by step: load a page and wait, run script in its main
 * frame, and drain leftover work between measurements.
 */
#include "benchpage.h"

#include "platform/stbapi/stbapi_control.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>

namespace Bench {

bool loadPage(QWebView* view, const QString& html, const QUrl& baseUrl)
{
    QEventLoop loop;
    bool ok = false;
    bool done = false;
    const auto connection = QObject::connect(view, &QWebView::loadFinished, &loop, [&](bool loaded) {
        ok = loaded;
        done = true;
        loop.quit();
    });
    // A load that never reports ends here after 30 seconds, with ok still false.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    view->setHtml(html, baseUrl);
    // A load that finishes inside setHtml() has already called quit(), which does nothing to a
    // loop not yet running; exec() would then sit until the timeout.
    if (!done)
        loop.exec();
    QObject::disconnect(connection);
    return ok;
}

QVariant evaluate(QWebView* view, const QString& script)
{
    return view->page()->mainFrame()->evaluateJavaScript(script);
}

void settle()
{
    kvlemu::waitIdle();
    QCoreApplication::processEvents();
    kvlemu::clearJournal();
}

} // namespace Bench
