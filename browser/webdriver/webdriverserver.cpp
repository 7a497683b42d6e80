/*
 * Switches the remote end on when a setting asks for it and routes its requests. start() reads and
 * parses the setting, opens the HTTP endpoint and only then registers it with the two guards.
 * onRequest() takes each request in the GUI thread: the guard's verdict first, then the JSON body,
 * then the path, where it handles status and the creating and ending of the session itself and
 * passes the session's other commands to WebDriverSession. Replies go back through
 * HttpEndpoint::answer() under the request's id, possibly long after onRequest() has returned.
 */
#include "webdriverserver.h"

#include "../inspectorserver.h"
#include "../loopbackguard.h"
#include "common/other/boxfile.h"
#include "common/other/boxpaths.h"
#include "webdriverguard.h"
#include "webdriversession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>
#include <QWebView>

Q_LOGGING_CATEGORY(lcWebDriver, "korvel.webdriver")

namespace {
QString g_hostSetting;

// The setting and where it came from; empty when the remote end stays off.
QString setting(QString* source)
{
    return LoopbackGuard::switchSetting(g_hostSetting, Common::BoxPaths::webDriverFile,
                                        Common::BoxFile::Limit::webDriverFile, source);
}

// Wraps the value as the protocol wants it: null becomes {"value":null}.
QByteArray json(const QJsonValue& value)
{
    return QJsonDocument(QJsonObject{{"value", value}}).toJson(QJsonDocument::Compact);
}

// Whether a capabilities object asks for a browser other than this one.
bool asksOtherBrowser(const QJsonObject& capabilities)
{
    // A missing or null name asks for nothing. A name that is not a string reads as empty text and
    // so counts as another browser.
    const QJsonValue name = capabilities.value(QStringLiteral("browserName"));
    return !name.isUndefined() && !name.isNull() && name.toString() != QLatin1String("korvel");
}
} // namespace

void WebDriverServer::setHostSetting(const QString& text)
{
    g_hostSetting = text.trimmed();
}

void WebDriverServer::start(QWebView* view)
{
    QString source;
    const QString value = setting(&source);
    if (value.isEmpty())
        return;
    InspectorServer::Endpoint endpoint;
    if (!InspectorServer::parse(value, &endpoint)) {
        qCWarning(lcWebDriver).noquote()
            << QStringLiteral("WebDriver: %1 gives \"%2\", not PORT or ADDRESS:PORT; WebDriver stays off")
                   .arg(source, value);
        return;
    }
    auto* server = new WebDriverServer(view);
    QString error;
    if (!server->http_->listen(endpoint.address, endpoint.port, &error)) {
        qCWarning(lcWebDriver).noquote() << QStringLiteral(
                                                "WebDriver: cannot listen on %1:%2 (%3): %4; WebDriver stays off")
                                                .arg(endpoint.address.toString())
                                                .arg(endpoint.port)
                                                .arg(source, error);
        delete server;
        return;
    }
    // Requests are queued to this thread, so none is judged between listen() and this call, even
    // if a client is already connected.
    WebDriverGuard::setListening(endpoint.address, endpoint.port);
    server->served_ = endpoint;
    LoopbackGuard::serve(endpoint);
    qCInfo(lcWebDriver).noquote() << QStringLiteral("WebDriver: listening on %1:%2 (%3)")
                                         .arg(endpoint.address.toString())
                                         .arg(endpoint.port)
                                         .arg(source);
}

WebDriverServer::WebDriverServer(QWebView* view)
    : QObject(view)
    , http_(new HttpEndpoint(this))
    , view_(view)
{
    connect(http_, &HttpEndpoint::requested, this, &WebDriverServer::onRequest);
}

WebDriverServer::~WebDriverServer()
{
    WebDriverGuard::setListening(QHostAddress(), 0);
    // A set port marks an endpoint that start() registered; a server deleted after a failed
    // listen() has none to withdraw.
    if (served_.port)
        LoopbackGuard::unserve(served_);
    delete session_;
    session_ = nullptr;
    // Stops the server thread before anything it hands requests to is gone.
    delete http_;
    http_ = nullptr;
}

void WebDriverServer::onRequest(quint64 id, const HttpEndpoint::Request& request)
{
    // Held weakly because a session may reply long after this call, for instance when a page load
    // ends; a reply after the endpoint went is dropped.
    const QPointer<HttpEndpoint> http(http_);
    const WebDriverSession::Reply reply = [http, id](int status, const QJsonValue& value) {
        if (http)
            http->answer(id, status, json(value), "application/json; charset=utf-8");
    };
    const QString refusal = WebDriverGuard::refusal(request.host, request.hasOrigin);
    if (!refusal.isEmpty()) {
        qCWarning(lcWebDriver).noquote() << QStringLiteral("WebDriver: refused %1 %2: %3")
                                                .arg(QString::fromLatin1(request.method),
                                                     QString::fromLatin1(request.path), refusal);
        if (http)
            http->answer(id, 403, refusal.toUtf8(), "text/plain; charset=utf-8");
        return;
    }
    QJsonObject body;
    // Only POST carries arguments, and its body must be an object, at least {}. Text that does not
    // parse gives a null document and fails the same test; other methods go on with an empty body.
    if (request.method == "POST") {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        if (!document.isObject()) {
            WebDriverSession::fail(reply, QStringLiteral("invalid argument"),
                                   QStringLiteral("the body is not a JSON object: %1").arg(error.errorString()));
            return;
        }
        body = document.object();
    }
    // Empty parts are dropped: "/session/ID/url" gives session, ID, url, and a trailing slash
    // changes nothing.
    QStringList route = QString::fromUtf8(request.path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (route == QStringList{QStringLiteral("status")} && request.method == "GET") {
        reply(200,
              QJsonObject{{"ready", !session_},
                          {"message",
                           session_ ? QStringLiteral("a session is running") : QStringLiteral("ready for a session")}});
        return;
    }
    if (route.value(0) != QLatin1String("session")) {
        WebDriverSession::fail(reply, QStringLiteral("unknown command"),
                               QStringLiteral("no such command: %1").arg(QString::fromUtf8(request.path)));
        return;
    }
    if (route.size() == 1 && request.method == "POST") {
        const QJsonObject capabilities = body.value(QStringLiteral("capabilities")).toObject();
        const QJsonObject always = capabilities.value(QStringLiteral("alwaysMatch")).toObject();
        // alwaysMatch must fit in any case; of firstMatch one fitting entry is enough, and an
        // empty or absent list adds no condition. [{browserName: "other"}, {}] fits through its
        // second entry.
        bool matched = !asksOtherBrowser(always);
        const QJsonArray first = capabilities.value(QStringLiteral("firstMatch")).toArray();
        if (matched && !first.isEmpty()) {
            matched = false;
            for (const QJsonValue& choice : first)
                matched = matched || !asksOtherBrowser(choice.toObject());
        }
        if (!matched || !view_) {
            WebDriverSession::fail(reply, QStringLiteral("session not created"),
                                   QStringLiteral("this remote end is the box's browser, \"korvel\""));
            return;
        }
        if (session_) {
            WebDriverSession::fail(reply, QStringLiteral("session not created"),
                                   QStringLiteral("the box runs one session at a time"));
            return;
        }
        session_ = new WebDriverSession(view_, QUuid::createUuid().toString(QUuid::WithoutBraces), this);
        reply(200, QJsonObject{{"sessionId", session_->id()}, {"capabilities", session_->capabilities()}});
        return;
    }
    // value(1) is empty text for a path that ends at "session", so such a request with a method
    // other than POST lands here as well.
    if (!session_ || route.value(1) != session_->id()) {
        WebDriverSession::fail(reply, QStringLiteral("invalid session id"),
                               QStringLiteral("no session %1").arg(route.value(1)));
        return;
    }
    if (route.size() == 2 && request.method == "DELETE") {
        // Later answers of the ended session go nowhere harmful: its replies hold the server weakly.
        session_->deleteLater();
        // Cleared at once, so status reports ready and a new session can start before the deferred
        // deletion has run.
        session_ = nullptr;
        reply(200, QJsonValue());
        return;
    }
    // The session gets the path without "session" and the id: element, E, click for a click on
    // element E.
    session_->handle(request.method, route.mid(2), body, reply);
}
