#ifndef TESTPAGE_H
#define TESTPAGE_H

// A real page in a real view, and the one way the tests run script in a page and read
// what it gives: an exception comes back as the text "thrown: " and the error.

#include <QString>
#include <QVariant>

#include <memory>

class QObject;
class QWebFrame;
class QWebView;

class TestPage
{
public:
    // What a result starts with when the script threw.
    static const QString thrown;

    // A view with an empty document.
    TestPage();
    ~TestPage();

    QWebView* view() const { return view_.get(); }
    QWebFrame* frame() const;

    // A new empty document; what was published is gone with the old one.
    void clear();
    void publish(const QString& name, QObject* object);

    // Runs body as the body of a function: what it returns, or the "thrown: " text.
    QVariant value(const QString& body) const { return value(frame(), body); }
    // The JSON text of what body returns, "undefined" for no value, or the "thrown: " text.
    QString json(const QString& body) const { return json(frame(), body); }
    // The JSON text of the expression's value, as json() gives it.
    QString eval(const QString& expression) const { return eval(frame(), expression); }

    // The same in a frame of a view the test does not own.
    static QVariant value(QWebFrame* frame, const QString& body);
    static QString json(QWebFrame* frame, const QString& body);
    static QString eval(QWebFrame* frame, const QString& expression);

private:
    std::unique_ptr<QWebView> view_;
};

#endif
