#ifndef BENCHPAGE_H
#define BENCHPAGE_H

#include <QString>
#include <QUrl>
#include <QVariant>

class QWebView;

namespace Bench {

// Sets the page and returns once it has loaded; false if it did not load.
bool loadPage(QWebView* view, const QString& html, const QUrl& baseUrl);
QVariant evaluate(QWebView* view, const QString& script);
// What a measurement leaves behind goes before the next: the emulated box's pending
// work, the page's events, the library's journal.
void settle();

} // namespace Bench

#endif
