#ifndef WEBDRIVERSESSION_H
#define WEBDRIVERSESSION_H

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QWebElement>

#include <functional>

class QWebFrame;
class QWebView;

// One W3C WebDriver session on the plug-in's view, on the GUI thread. A command gets
// its answer through a Reply, at once or, for loads, waits and asynchronous scripts,
// later from the event loop.
class WebDriverSession : public QObject
{
    Q_OBJECT
public:
    // HTTP status and the JSON body's "value".
    using Reply = std::function<void(int status, const QJsonValue& value)>;

    WebDriverSession(QWebView* view, const QString& id, QObject* parent = nullptr);
    ~WebDriverSession() override;

    QString id() const { return id_; }
    QJsonObject capabilities() const;
    // The route below /session/ID; an unknown one answers "unknown command".
    void handle(const QByteArray& method, const QStringList& route, const QJsonObject& body, const Reply& reply);

    static void fail(const Reply& reply, const QString& error, const QString& message,
                     const QJsonObject& data = QJsonObject());

private:
    Q_DISABLE_COPY(WebDriverSession)

    struct Script
    {
        bool ok = false;
        QString error; // W3C error code when not ok
        QString message;
        QJsonValue value;
    };

    QWebFrame* frame() const;
    bool dialogBlocks(const Reply& reply);
    // Runs body (a function body) with the arguments; element references are resolved
    // and the result's elements become references.
    Script run(const QString& body, const QJsonArray& args);
    void runAsync(const QString& body, const QJsonArray& args, const Reply& reply);
    void answerScript(const Script& script, const Reply& reply, const QString& timeoutError = QString());
    QJsonValue toReferences(const QJsonValue& value, const QHash<int, QString>& ids, const QString& token) const;
    bool resolve(QJsonValue* value, const QString& token, QList<QWebElement>* marked, Script* failure);
    QString remember(const QWebElement& element);
    bool element(const QString& id, QWebElement* out, const Reply& reply);

    void navigate(const QUrl& url, const Reply& reply, bool reload);
    void awaitLoad(const Reply& reply);
    void find(const QJsonObject& body, const QString& fromElement, bool all, const Reply& reply);
    void elementCommand(const QByteArray& method, const QString& id, const QStringList& rest, const QJsonObject& body,
                        const Reply& reply);
    void typeKeys(const QString& text, const Reply& reply);
    void actions(const QJsonObject& body, const Reply& reply);
    void pressKey(int key, const QString& text, Qt::KeyboardModifiers modifiers, bool press);
    void alert(const QByteArray& method, const QString& what, const QJsonObject& body, const Reply& reply);
    void cookies(const QByteArray& method, const QStringList& rest, const QJsonObject& body, const Reply& reply);
    void frames(const QString& what, const QJsonObject& body, const Reply& reply);
    void screenshot(const QString& elementId, const Reply& reply);

    QPointer<QWebView> view_;
    QString id_;
    QPointer<QWebFrame> frame_; // the browsing context commands go to; the main frame when null
    QHash<QString, QWebElement> elements_;
    int scriptTimeout_ = 30000;
    int pageLoadTimeout_ = 300000;
    int implicitTimeout_ = 0;
    Qt::KeyboardModifiers held_;
    // The answer of a script that a dialog of the page interrupted.
    Reply* running_ = nullptr;
};

#endif
