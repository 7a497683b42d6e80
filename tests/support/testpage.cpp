#include "testpage.h"

#include <QWebFrame>
#include <QWebView>

const QString TestPage::thrown = QStringLiteral("thrown: ");

TestPage::TestPage()
    : view_(std::make_unique<QWebView>())
{
    clear();
}

TestPage::~TestPage() = default;

QWebFrame* TestPage::frame() const
{
    return view_->page()->mainFrame();
}

void TestPage::clear()
{
    view_->setHtml(QStringLiteral("<html><body></body></html>"));
}

void TestPage::publish(const QString& name, QObject* object)
{
    frame()->addToJavaScriptWindowObject(name, object);
}

QVariant TestPage::value(QWebFrame* frame, const QString& body)
{
    // The line feeds keep a trailing line comment of body from taking the rest.
    return frame->evaluateJavaScript(QStringLiteral("(function() { try { return (function() {\n") + body
                                     + QStringLiteral("\n})(); } catch (e) { return '") + thrown
                                     + QStringLiteral("' + e; } })()"));
}

QString TestPage::json(QWebFrame* frame, const QString& body)
{
    return value(frame,
                 QStringLiteral("var r = (function() {\n") + body
                     + QStringLiteral("\n})(); return r === undefined ? 'undefined' : String(JSON.stringify(r));"))
        .toString();
}

QString TestPage::eval(QWebFrame* frame, const QString& expression)
{
    // The expression 1 + 1 gives 2, and 'a' gives "a" with the quotes.
    return json(frame, QStringLiteral("return (\n") + expression + QStringLiteral("\n);"));
}
