/*
 * Carries out the commands of one WebDriver session against the plug-in's web view. handle() picks
 * the command by its path; page scripts go through run() or runAsync(), which swap element
 * references for marked elements and back, and input goes through pressKey() or posted mouse
 * events. A command is answered through its Reply, at once or later from a timer or a load signal.
 * Kept between commands are the chosen frame, the known elements, the held modifiers and the
 * timeouts. A script that opens a dialog is answered early through running_.
 */
#include "webdriversession.h"

#include "../pagedialog.h"
#include "../useragentwebpage.h"
#include "remotekeys.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QShortcut>
#include <QTimer>
#include <QUuid>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebPage>
#include <QWebView>

namespace {

// The key the WebDriver standard fixes for an element reference: an object holding it stands for
// the element whose id is its value.
const QString kElementKey = QStringLiteral("element-6066-11e4-a52e-4f735466cecf");

// Serves both as an attribute name and as a property of window. The letters in front make it a
// valid attribute name, and Id128 gives 32 hex digits without braces or hyphens, so it also fits
// an attribute selector unquoted.
QString newToken()
{
    return QStringLiteral("korvelwd") + QUuid::createUuid().toString(QUuid::Id128);
}

// JSON text of any value, fit to be pasted into a script. The value is put in an array and the
// brackets are cut off again, since QJsonDocument holds only arrays and objects: "a" becomes
// ["a"], then "a".
QString jsonText(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Runs the page's function body with revived arguments; marks the result's elements
// with the token's attribute and answers the JSON text of {kind, value}. An
// asynchronous script leaves its answer in window[token].
const char kWrapper[] = R"JS((function () {
var T = %1, body = %2, async = %4;
var marked = {}, found = document.querySelectorAll('[' + T + ']');
for (var i = 0; i < found.length; ++i) { marked[found[i].getAttribute(T)] = found[i]; found[i].removeAttribute(T); }
function revive(v) {
  if (v === null || typeof v !== 'object') return v;
  if (Array.isArray(v)) return v.map(revive);
  if (Object.prototype.hasOwnProperty.call(v, T)) return marked[v[T]];
  var o = {}; for (var k in v) o[k] = revive(v[k]); return o;
}
var out = [];
function ser(v, depth) {
  if (depth > 100) throw new Error('the result is cyclic or too deep');
  if (v === undefined || v === null || typeof v === 'function') return null;
  if (typeof v !== 'object') return v;
  if (v instanceof Element) { var n = out.indexOf(v); if (n < 0) { n = out.length; out.push(v); } var r = {}; r[T] = n; return r; }
  if (Array.isArray(v) || v instanceof NodeList || v instanceof HTMLCollection)
    return Array.prototype.map.call(v, function (x) { return ser(x, depth + 1); });
  if (typeof v.toJSON === 'function') return v.toJSON();
  var o = {}; for (var k in v) o[k] = ser(v[k], depth + 1); return o;
}
function finish(kind, v) {
  var text;
  try { text = JSON.stringify({kind: kind, value: kind === 'ok' ? ser(v, 0) : (v && v.name ? v.name + ': ' + v.message : String(v))}); }
  catch (e) { text = JSON.stringify({kind: 'error', value: String(e)}); out = []; }
  for (var j = 0; j < out.length; ++j) out[j].setAttribute(T, String(j));
  return text;
}
var args = revive(%3);
try {
  var fn = new Function(body);
  if (!async) return finish('ok', fn.apply(window, args));
  window[T] = null;
  args.push(function (v) { if (window[T] === null) window[T] = finish('ok', v); });
  fn.apply(window, args);
  return '';
} catch (e) {
  if (!async) return finish('error', e);
  window[T] = finish('error', e);
  return '';
}
})())JS";

// Body of the search, run through run(). A null root means the whole document. Link texts are
// compared trimmed, so "partial link text" with "page" finds "Next page". XPath hits that are not
// elements are left out. A malformed selector throws, which find() reports as an invalid selector.
const char kFind[] = R"JS(var root = arguments[0] || document, using = arguments[1], value = arguments[2], list;
if (using === 'css selector') list = root.querySelectorAll(value);
else if (using === 'tag name') list = root.getElementsByTagName(value);
else if (using === 'link text' || using === 'partial link text')
  list = Array.prototype.filter.call(root.getElementsByTagName('a'), function (a) {
    var t = (a.innerText || a.textContent || '').trim();
    return using === 'link text' ? t === value : t.indexOf(value) >= 0; });
else {
  var r = document.evaluate(value, root, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
  list = [];
  for (var i = 0; i < r.snapshotLength; ++i) if (r.snapshotItem(i).nodeType === 1) list.push(r.snapshotItem(i));
}
return Array.prototype.slice.call(list);)JS";

// An ancestor's display or opacity does not show in the element's own computed style, so each
// ancestor is looked at. visibility is inherited there and a child may override it, so the
// element's own value decides. An element without width or height counts as not shown.
const char kDisplayed[] = R"JS(var e = arguments[0];
for (var n = e; n && n.nodeType === 1; n = n.parentNode) {
  var s = window.getComputedStyle(n);
  if (s.display === 'none' || s.opacity === '0') return false;
}
var st = window.getComputedStyle(e);
if (st.visibility === 'hidden' || st.visibility === 'collapse') return false;
var r = e.getBoundingClientRect();
return r.width > 0 && r.height > 0;)JS";

// kFind treats any name it does not test for as XPath, so find() checks against this list first.
const QStringList kStrategies{QStringLiteral("css selector"), QStringLiteral("link text"),
                              QStringLiteral("partial link text"), QStringLiteral("tag name"), QStringLiteral("xpath")};

// HTTP status for a WebDriver error name. Names missing from the table, such as "javascript error"
// or "timeout", get 500.
int statusOf(const QString& error)
{
    static const QHash<QString, int> statuses{{QStringLiteral("element click intercepted"), 400},
                                              {QStringLiteral("element not interactable"), 400},
                                              {QStringLiteral("invalid argument"), 400},
                                              {QStringLiteral("invalid selector"), 400},
                                              {QStringLiteral("invalid session id"), 404},
                                              {QStringLiteral("no such alert"), 404},
                                              {QStringLiteral("no such cookie"), 404},
                                              {QStringLiteral("no such element"), 404},
                                              {QStringLiteral("no such frame"), 404},
                                              {QStringLiteral("no such window"), 404},
                                              {QStringLiteral("stale element reference"), 404},
                                              {QStringLiteral("unknown command"), 404},
                                              {QStringLiteral("unknown method"), 405}};
    return statuses.value(error, 500);
}

} // namespace

WebDriverSession::WebDriverSession(QWebView* view, const QString& id, QObject* parent)
    : QObject(parent)
    , view_(view)
    , id_(id)
{
    // A page of another class has no dialogOpened(), so scripts are then answered only when they
    // return.
    if (auto* page = qobject_cast<UserAgentWebPage*>(view->page())) {
        // A script that opened a dialog is answered now, as a browser's would be: the
        // client goes on to handle the dialog while the page's call waits on it.
        connect(page, &UserAgentWebPage::dialogOpened, this, [this] {
            if (running_) {
                // The reply is emptied through running_ before it is used, which tells handle()
                // not to answer again when the script returns. A second dialog of the same script
                // finds it empty already.
                Reply reply = *running_;
                *running_ = Reply();
                if (reply)
                    reply(200, QJsonValue());
            }
        });
    }
}

// Posts releases for the modifiers that earlier actions left in held_. pressKey() needs the view's
// window, so nothing is done once the view is gone.
WebDriverSession::~WebDriverSession()
{
    if (!view_)
        return;
    for (Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        if (held_ & modifier)
            pressKey(modifier == Qt::ShiftModifier         ? Qt::Key_Shift
                         : modifier == Qt::ControlModifier ? Qt::Key_Control
                         : modifier == Qt::AltModifier     ? Qt::Key_Alt
                                                           : Qt::Key_Meta,
                     QString(), held_, false);
    }
}

// Builds the standard's error object and takes the HTTP status from the error name, so a misspelt
// name ends up as 500. data is added only when there is some.
void WebDriverSession::fail(const Reply& reply, const QString& error, const QString& message, const QJsonObject& data)
{
    QJsonObject value{{"error", error}, {"message", message}, {"stacktrace", QString()}};
    if (!data.isEmpty())
        value.insert(QStringLiteral("data"), data);
    reply(statusOf(error), value);
}

QJsonObject WebDriverSession::capabilities() const
{
    return QJsonObject{
        {"browserName", "korvel"},
        {"browserVersion", QStringLiteral(KORVEL_VERSION)},
        {"platformName", "linux"},
        {"acceptInsecureCerts", false},
        {"pageLoadStrategy", "normal"},
        {"setWindowRect", false},
        {"strictFileInteractability", false},
        {"unhandledPromptBehavior", "dismiss and notify"},
        {"timeouts",
         QJsonObject{{"script", scriptTimeout_}, {"pageLoad", pageLoadTimeout_}, {"implicit", implicitTimeout_}}},
        {"korvel:remoteKeys", RemoteKeys::names()},
    };
}

// The frame that commands go to; frame_ unset stands for the main frame. It needs the view to
// exist.
QWebFrame* WebDriverSession::frame() const
{
    return frame_ ? frame_.data() : view_->page()->mainFrame();
}

// True when a dialog was open: it is then cancelled, the command is answered with an error
// carrying the dialog's text, and the caller must do nothing more. This is the "dismiss and
// notify" of capabilities().
bool WebDriverSession::dialogBlocks(const Reply& reply)
{
    auto* page = qobject_cast<UserAgentWebPage*>(view_->page());
    PageDialog* dialog = page ? page->openDialog() : nullptr;
    if (!dialog)
        return false;
    // Read before reject(), which ends the dialog.
    const QString text = dialog->text();
    dialog->reject();
    fail(reply, QStringLiteral("unexpected alert open"), QStringLiteral("a dialog of the page was open: ") + text,
         QJsonObject{{"text", text}});
    return true;
}

// The same element must keep the same id across commands, so the known ones are searched before a
// new id is made. The cost grows with the number of elements handed out, none of which is removed
// here.
QString WebDriverSession::remember(const QWebElement& element)
{
    for (auto it = elements_.cbegin(); it != elements_.cend(); ++it) {
        if (it.value() == element)
            return it.key();
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    elements_.insert(id, element);
    return id;
}

// On failure it has already answered through reply, and the caller only returns; answering again
// would be a second reply. An id that was not handed out is "no such element"; one whose element
// left the document or belongs to another frame is stale.
bool WebDriverSession::element(const QString& id, QWebElement* out, const Reply& reply)
{
    if (!elements_.contains(id)) {
        fail(reply, QStringLiteral("no such element"), QStringLiteral("no element is known by %1").arg(id));
        return false;
    }
    QWebElement element = elements_.value(id);
    // Of the document the commands go to, and still in it.
    if (element.isNull() || element.webFrame() != frame()
        || !element
                .evaluateJavaScript(
                    QStringLiteral("this.ownerDocument === document && document.documentElement.contains(this)"))
                .toBool()) {
        fail(reply, QStringLiteral("stale element reference"),
             QStringLiteral("the element %1 is no longer in the page's document").arg(id));
        return false;
    }
    *out = element;
    return true;
}

// Replaces each element reference in value, at any depth, with {token: index} and collects the
// elements in marked, where the index is the position. Arguments [A, 5, A] with one element A
// become [{token: 0}, 5, {token: 0}], and marked holds A once. No attribute is set yet, so a
// failure leaves nothing to undo in the page.
bool WebDriverSession::resolve(QJsonValue* value, const QString& token, QList<QWebElement>* marked, Script* failure)
{
    if (value->isArray()) {
        QJsonArray array = value->toArray();
        for (int i = 0; i < array.size(); ++i) {
            // JSON containers hand out copies, so the converted item has to be written back.
            QJsonValue item = array.at(i);
            if (!resolve(&item, token, marked, failure))
                return false;
            array[i] = item;
        }
        *value = array;
        return true;
    }
    if (!value->isObject())
        return true;
    QJsonObject object = value->toObject();
    if (object.contains(kElementKey)) {
        const QString id = object.value(kElementKey).toString();
        QWebElement found;
        QString error;
        bool ok = true;
        // element() reports errors through a reply; this one keeps the error for the caller, who
        // decides how to send it. It runs before element() returns, so the variables it captures
        // by reference are still alive.
        const Reply capture = [&](int, const QJsonValue& v) {
            ok = false;
            error = v.toObject().value(QStringLiteral("error")).toString();
            failure->message = v.toObject().value(QStringLiteral("message")).toString();
        };
        if (!element(id, &found, capture)) {
            failure->error = error;
            return false;
        }
        int index = marked->indexOf(found);
        if (index < 0) {
            index = marked->size();
            marked->append(found);
        }
        *value = QJsonObject{{token, index}};
        return ok;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        QJsonValue item = it.value();
        if (!resolve(&item, token, marked, failure))
            return false;
        it.value() = item;
    }
    *value = object;
    return true;
}

// The way back from resolve(): {token: 0} becomes an element reference with the id that ids holds
// for 0, at any depth. An object counts as a marker only if the token is its sole key; others are
// copied key by key.
QJsonValue WebDriverSession::toReferences(const QJsonValue& value, const QHash<int, QString>& ids,
                                          const QString& token) const
{
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(toReferences(item, ids, token));
        return array;
    }
    if (!value.isObject())
        return value;
    const QJsonObject object = value.toObject();
    if (object.size() == 1 && object.contains(token))
        return QJsonObject{{kElementKey, ids.value(object.value(token).toInt())}};
    QJsonObject converted;
    for (auto it = object.begin(); it != object.end(); ++it)
        converted.insert(it.key(), toReferences(it.value(), ids, token));
    return converted;
}

// Runs a function body in the current frame and waits for its result. Elements cannot pass through
// JSON, so arguments are marked in the page with a numbered attribute named by the token, which
// kWrapper looks up; elements in the result come back marked the same way and are turned into ids
// here.
WebDriverSession::Script WebDriverSession::run(const QString& body, const QJsonArray& args)
{
    Script script;
    const QString token = newToken();
    QJsonValue arguments = args;
    QList<QWebElement> marked;
    if (!resolve(&arguments, token, &marked, &script))
        return script;
    for (int i = 0; i < marked.size(); ++i)
        marked[i].setAttribute(token, QString::number(i));
    // All four values go in with one arg() call, which does not look at the inserted text again: a
    // script containing "%1" stays as written. Chained calls would replace it.
    const QString wrapper = QString::fromLatin1(kWrapper).arg(jsonText(token), jsonText(body), jsonText(arguments),
                                                              QStringLiteral("false"));
    const QPointer<QWebFrame> target(frame());
    // The frame may also go while the script runs (a script that removes its own frame).
    const QString text = target ? target->evaluateJavaScript(wrapper).toString() : QString();
    if (!target) {
        script.error = QStringLiteral("no such frame");
        script.message = QStringLiteral("the frame went while the script ran");
        return script;
    }
    const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
    QHash<int, QString> ids;
    // The attribute's number is the marker's number in the answer, so ids links the two. The
    // attribute is then removed, to leave the page as the script did.
    for (QWebElement element : target->findAllElements(QLatin1Char('[') + token + QLatin1Char(']'))) {
        ids.insert(element.attribute(token).toInt(), remember(element));
        element.removeAttribute(token);
    }
    if (answer.value(QStringLiteral("kind")).toString() != QLatin1String("ok")) {
        script.error = QStringLiteral("javascript error");
        script.message = answer.isEmpty() ? QStringLiteral("the script gave no answer")
                                          : answer.value(QStringLiteral("value")).toString();
        return script;
    }
    script.ok = true;
    script.value = toReferences(answer.value(QStringLiteral("value")), ids, token);
    return script;
}

void WebDriverSession::answerScript(const Script& script, const Reply& reply, const QString&)
{
    if (script.ok)
        reply(200, script.value);
    else
        fail(reply, script.error, script.message);
}

// As run(), but the result is what the script passes to the callback added as its last argument.
// kWrapper stores it in window[token], and a timer here looks for it until it is there, the script
// timeout is over or the frame is gone.
void WebDriverSession::runAsync(const QString& body, const QJsonArray& args, const Reply& reply)
{
    Script script;
    const QString token = newToken();
    QJsonValue arguments = args;
    QList<QWebElement> marked;
    if (!resolve(&arguments, token, &marked, &script)) {
        answerScript(script, reply);
        return;
    }
    for (int i = 0; i < marked.size(); ++i)
        marked[i].setAttribute(token, QString::number(i));
    const QString wrapper =
        QString::fromLatin1(kWrapper).arg(jsonText(token), jsonText(body), jsonText(arguments), QStringLiteral("true"));
    const QPointer<QWebFrame> target(frame());
    target->evaluateJavaScript(wrapper);
    auto* poll = new QTimer(this);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, this, [this, poll, started, target, token, reply] {
        const QString key = jsonText(token);
        const QVariant text = target ? target->evaluateJavaScript(QStringLiteral("window[%1]").arg(key)) : QVariant();
        // Before the callback window[token] is null, which is no string; kWrapper stores only the
        // first call's result, so a script calling back twice is answered once.
        if (text.type() == QVariant::String && !text.toString().isEmpty()) {
            poll->deleteLater();
            target->evaluateJavaScript(QStringLiteral("delete window[%1]").arg(key));
            const QJsonObject answer = QJsonDocument::fromJson(text.toString().toUtf8()).object();
            QHash<int, QString> ids;
            for (QWebElement element : target->findAllElements(QLatin1Char('[') + token + QLatin1Char(']'))) {
                ids.insert(element.attribute(token).toInt(), remember(element));
                element.removeAttribute(token);
            }
            if (answer.value(QStringLiteral("kind")).toString() == QLatin1String("ok"))
                reply(200, toReferences(answer.value(QStringLiteral("value")), ids, token));
            else
                fail(reply, QStringLiteral("javascript error"), answer.value(QStringLiteral("value")).toString());
            return;
        }
        // Tested after the answer, so a result that came in during the last interval still counts.
        // With a timeout of 0 the script has until the first look, about 20 ms.
        if (!target || started->elapsed() >= scriptTimeout_) {
            poll->deleteLater();
            if (target)
                target->evaluateJavaScript(QStringLiteral("delete window[%1]").arg(key));
            fail(reply, QStringLiteral("script timeout"),
                 target ? QStringLiteral("the script did not call back within %1 ms").arg(scriptTimeout_)
                        : QStringLiteral("the page went while the script ran"));
        }
    });
    poll->start();
}

// Answers when the main frame's next load ends or the page load timeout is over, whichever is
// first. It has to be called before the load is started, or a quick loadFinished() would be
// missed.
void WebDriverSession::awaitLoad(const Reply& reply)
{
    QWebFrame* main = view_->page()->mainFrame();
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // The handler must disconnect itself, but its connection exists only after connect() has
    // returned; the shared holder is filled by then.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(main, &QWebFrame::loadFinished, this, [timer, connection, reply] {
        // Without this, later loads of the page would call the same reply again.
        QObject::disconnect(*connection);
        // Stopped as well, since a deferred deletion alone would leave a moment for the timeout to
        // fire.
        timer->stop();
        timer->deleteLater();
        reply(200, QJsonValue());
    });
    connect(timer, &QTimer::timeout, this, [this, timer, connection, reply] {
        QObject::disconnect(*connection);
        timer->deleteLater();
        fail(reply, QStringLiteral("timeout"),
             QStringLiteral("the page did not load within %1 ms").arg(pageLoadTimeout_));
    });
    timer->start(pageLoadTimeout_);
}

// Starts listening first and queues the load, so the load cannot end unseen. The view is called by
// method name, so reloadPage and loadPage(QUrl) must stay invokable under these names.
void WebDriverSession::navigate(const QUrl& url, const Reply& reply, bool reload)
{
    frame_.clear();
    awaitLoad(reply);
    // As the box loads (the old page's unload handlers first, the watchdog, the retries).
    if (reload)
        QMetaObject::invokeMethod(view_, "reloadPage", Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(view_, "loadPage", Qt::QueuedConnection, Q_ARG(QUrl, url));
}

// Searches the current frame, or below fromElement if given, and tries again until something
// matches or the implicit wait is over.
void WebDriverSession::find(const QJsonObject& body, const QString& fromElement, bool all, const Reply& reply)
{
    const QString using_ = body.value(QStringLiteral("using")).toString();
    const QJsonValue value = body.value(QStringLiteral("value"));
    if (!kStrategies.contains(using_) || !value.isString()) {
        fail(
            reply, QStringLiteral("invalid argument"),
            QStringLiteral("a strategy of %1 and a text value are needed").arg(kStrategies.join(QStringLiteral(", "))));
        return;
    }
    // Left null without a start element, which kFind takes as the document.
    QJsonValue root;
    if (!fromElement.isEmpty()) {
        QWebElement start;
        if (!element(fromElement, &start, reply))
            return;
        root = QJsonObject{{kElementKey, fromElement}};
    }
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // Tried again until the implicit wait is over; a retry holds the attempt, the attempt
    // only itself weakly.
    auto attempt = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> weak = attempt;
    const QPointer<WebDriverSession> self(this);
    *attempt = [self, weak, started, root, using_, value, all, reply] {
        if (!self)
            return;
        const Script script = self->run(QString::fromLatin1(kFind), QJsonArray{root, using_, value});
        // A script error is put down to the selector; other errors, such as a start element that
        // went stale between attempts, keep their names.
        if (!script.ok) {
            fail(reply,
                 script.error == QLatin1String("javascript error") ? QStringLiteral("invalid selector") : script.error,
                 script.message);
            return;
        }
        const QJsonArray found = script.value.toArray();
        // With an implicit wait of 0 there is one attempt. With 200 the attempts fall at about 0,
        // 50, 100, 150 and 200 ms, and the last one answers even if it found nothing.
        if (found.isEmpty() && started->elapsed() < self->implicitTimeout_) {
            QTimer::singleShot(50, self, [again = weak.lock()] {
                if (again)
                    (*again)();
            });
            return;
        }
        // Finding nothing is an error only when a single element was asked for; a search for all
        // answers an empty list.
        if (all)
            reply(200, found);
        else if (found.isEmpty())
            fail(reply, QStringLiteral("no such element"),
                 QStringLiteral("no element matches %1 \"%2\"").arg(using_, value.toString()));
        else
            reply(200, found.first());
    };
    (*attempt)();
}

// Posts one press or release to the widget that has the focus, if it belongs to the view's window;
// failing that to the active modal widget, and last to the view. The event queue owns and deletes
// the posted event.
void WebDriverSession::pressKey(int key, const QString& text, Qt::KeyboardModifiers modifiers, bool press)
{
    QWidget* target = QApplication::focusWidget();
    QWidget* window = view_->window();
    if (!target || !(target == window || window->isAncestorOf(target)))
        target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : view_.data();
    // The window's shortcuts (Ctrl+R) as the box's input reaches them.
    if (press && (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Ctrl+R: key 0x52 with ControlModifier 0x04000000 gives 0x04000052, which is compared
        // with each shortcut's sequence. The first enabled match takes the press, and no key event
        // is posted for it; Shift alone does not start this search.
        const QKeySequence sequence(key | int(modifiers));
        for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
            if (shortcut->isEnabled() && shortcut->key() == sequence) {
                QMetaObject::invokeMethod(shortcut, "activated", Qt::QueuedConnection);
                return;
            }
        }
    }
    // Posted, as the box's input comes: a key may open a dialog whose loop must not run
    // inside this command; the view's key filter and the application's see it.
    QCoreApplication::postEvent(target,
                                new QKeyEvent(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text));
}

// Types the text key by key, each as press and release. The modifiers live only for this call and
// are separate from held_, which belongs to actions().
void WebDriverSession::typeKeys(const QString& text, const Reply& reply)
{
    Qt::KeyboardModifiers modifiers;
    for (const QChar c : text) {
        const RemoteKeys::Key key = RemoteKeys::fromW3c(QString(c));
        if (key.modifier != Qt::NoModifier) {
            // A modifier's code toggles it: the first Shift code presses, the next one releases,
            // so Shift, a, Shift, b sends a with Shift and b without.
            modifiers ^= key.modifier;
            continue;
        }
        if (c.unicode() == 0xE000) { // Null releases the modifiers
            modifiers = Qt::NoModifier;
            continue;
        }
        if (!key.key)
            continue;
        // With Control, Alt or Meta the key is a command and types nothing, so its text is left
        // out; Shift alone keeps it.
        const QString typed = (modifiers & ~Qt::ShiftModifier) ? QString() : key.text;
        pressKey(key.key, typed, modifiers, true);
        pressKey(key.key, typed, modifiers, false);
    }
    // After the keys, from the event loop: what they did is in the page by then.
    QTimer::singleShot(0, this, [reply] { reply(200, QJsonValue()); });
}

// Checks the whole request before a key is sent, so an unsupported action leaves the page
// untouched. The sources are flattened into one list of steps, then each step that is no pause
// gets a timer.
void WebDriverSession::actions(const QJsonObject& body, const Reply& reply)
{
    const QJsonValue sources = body.value(QStringLiteral("actions"));
    if (!sources.isArray()) {
        fail(reply, QStringLiteral("invalid argument"), QStringLiteral("\"actions\" must be an array"));
        return;
    }
    // One tick after another; within a tick, the key sources' actions in order.
    struct Step
    {
        QString type;
        QString value;
        int pause = 0;
    };
    QList<Step> steps;
    // The longest source decides the number of ticks; shorter ones have nothing to do in the later
    // ones. Sources [down, up] and [pause] give the order down, pause, up.
    int ticks = 0;
    for (const QJsonValue& source : sources.toArray())
        ticks = qMax(ticks, source.toObject().value(QStringLiteral("actions")).toArray().size());
    for (int tick = 0; tick < ticks; ++tick) {
        for (const QJsonValue& source : sources.toArray()) {
            const QJsonObject object = source.toObject();
            const QString type = object.value(QStringLiteral("type")).toString();
            const QJsonArray list = object.value(QStringLiteral("actions")).toArray();
            if (tick >= list.size())
                continue;
            const QJsonObject action = list.at(tick).toObject();
            const QString kind = action.value(QStringLiteral("type")).toString();
            if (kind == QLatin1String("pause")) {
                steps.append({kind, QString(), action.value(QStringLiteral("duration")).toInt()});
            } else if (type == QLatin1String("key")
                       && (kind == QLatin1String("keyDown") || kind == QLatin1String("keyUp"))) {
                steps.append({kind, action.value(QStringLiteral("value")).toString(), 0});
            } else if (type != QLatin1String("none")) {
                fail(reply, QStringLiteral("unsupported operation"),
                     QStringLiteral("only key input sources are supported, not %1 %2").arg(type, kind));
                return;
            }
        }
    }
    // Pauses add up to the start time of what follows: pause 100, keyDown, pause 50, keyUp sends
    // the press at 100 ms and the release at 150 ms, and the answer is due at 150 ms too.
    int delay = 0;
    for (const Step& step : steps) {
        delay += step.pause;
        if (step.type == QLatin1String("pause"))
            continue;
        // held_ is read when the timer fires, not when the list is made, so a modifier pressed by
        // an earlier step acts on the later ones. It stays held after the command until a keyUp or
        // a DELETE of the actions.
        QTimer::singleShot(delay, this, [this, step] {
            const RemoteKeys::Key key = RemoteKeys::fromW3c(step.value);
            const bool down = step.type == QLatin1String("keyDown");
            if (key.modifier != Qt::NoModifier) {
                held_ = down ? held_ | key.modifier : held_ & ~key.modifier;
                return;
            }
            if (key.key)
                pressKey(key.key, (held_ & ~Qt::ShiftModifier) ? QString() : key.text, held_, down);
        });
    }
    QTimer::singleShot(delay, this, [reply] { reply(200, QJsonValue()); });
}

// Works on the innermost open dialog while the page's script waits in it. handle() calls it before
// dialogBlocks(), which would cancel the dialog.
void WebDriverSession::alert(const QByteArray& method, const QString& what, const QJsonObject& body, const Reply& reply)
{
    auto* page = qobject_cast<UserAgentWebPage*>(view_->page());
    PageDialog* dialog = page ? page->openDialog() : nullptr;
    if (!dialog) {
        fail(reply, QStringLiteral("no such alert"), QStringLiteral("the page shows no dialog"));
        return;
    }
    if (what == QLatin1String("text") && method == "GET") {
        reply(200, dialog->text());
    } else if (what == QLatin1String("text") && method == "POST") {
        if (!body.value(QStringLiteral("text")).isString()) {
            fail(reply, QStringLiteral("invalid argument"), QStringLiteral("\"text\" must be a string"));
            return;
        }
        if (!dialog->setValue(body.value(QStringLiteral("text")).toString())) {
            fail(reply, QStringLiteral("element not interactable"), QStringLiteral("the dialog takes no text"));
            return;
        }
        reply(200, QJsonValue());
    } else if ((what == QLatin1String("accept") || what == QLatin1String("dismiss")) && method == "POST") {
        // The dialog's loop ends once this command is done with it.
        if (what == QLatin1String("accept"))
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        reply(200, QJsonValue());
    } else {
        fail(reply, QStringLiteral("unknown command"), QStringLiteral("no such alert command"));
    }
}

// Reads, sets and deletes cookies of the page's own jar, seen from the current frame's URL:
// cookies the jar would not send there do not appear and are not deleted.
void WebDriverSession::cookies(const QByteArray& method, const QStringList& rest, const QJsonObject& body,
                               const Reply& reply)
{
    QNetworkCookieJar* jar = view_->page()->networkAccessManager()->cookieJar();
    const QUrl url = frame()->url();
    auto toJson = [](const QNetworkCookie& cookie) {
        QJsonObject object{{"name", QString::fromUtf8(cookie.name())},
                           {"value", QString::fromUtf8(cookie.value())},
                           {"path", cookie.path()},
                           {"domain", cookie.domain()},
                           {"secure", cookie.isSecure()},
                           {"httpOnly", cookie.isHttpOnly()}};
        // A session cookie has no expiry; the key is left out and not sent as 0.
        if (!cookie.isSessionCookie())
            object.insert(QStringLiteral("expiry"), cookie.expirationDate().toSecsSinceEpoch());
        return object;
    };
    const QList<QNetworkCookie> all = jar->cookiesForUrl(url);
    if (method == "GET" && rest.isEmpty()) {
        QJsonArray list;
        for (const QNetworkCookie& cookie : all)
            list.append(toJson(cookie));
        reply(200, list);
    } else if (method == "GET") {
        for (const QNetworkCookie& cookie : all) {
            if (QString::fromUtf8(cookie.name()) == rest.first()) {
                reply(200, toJson(cookie));
                return;
            }
        }
        fail(reply, QStringLiteral("no such cookie"), QStringLiteral("no cookie named %1").arg(rest.first()));
    } else if (method == "POST" && rest.isEmpty()) {
        const QJsonObject object = body.value(QStringLiteral("cookie")).toObject();
        if (!object.value(QStringLiteral("name")).isString() || !object.value(QStringLiteral("value")).isString()) {
            fail(reply, QStringLiteral("invalid argument"), QStringLiteral("a cookie needs a name and a value"));
            return;
        }
        QNetworkCookie cookie(object.value(QStringLiteral("name")).toString().toUtf8(),
                              object.value(QStringLiteral("value")).toString().toUtf8());
        // Missing fields get defaults: path / and the host of the current frame's URL as domain.
        cookie.setPath(object.value(QStringLiteral("path")).toString(QStringLiteral("/")));
        cookie.setDomain(object.value(QStringLiteral("domain")).toString(url.host()));
        cookie.setSecure(object.value(QStringLiteral("secure")).toBool());
        cookie.setHttpOnly(object.value(QStringLiteral("httpOnly")).toBool());
        if (object.contains(QStringLiteral("expiry")))
            cookie.setExpirationDate(
                QDateTime::fromSecsSinceEpoch(qint64(object.value(QStringLiteral("expiry")).toDouble())));
        if (!jar->insertCookie(cookie) && !jar->updateCookie(cookie)) {
            fail(reply, QStringLiteral("unable to set cookie"), QStringLiteral("the page's cookie jar refused it"));
            return;
        }
        reply(200, QJsonValue());
    } else if (method == "DELETE") {
        // Deleting a name that no cookie has still succeeds. Without a name all cookies of the URL
        // go.
        for (const QNetworkCookie& cookie : all) {
            if (rest.isEmpty() || QString::fromUtf8(cookie.name()) == rest.first())
                jar->deleteCookie(cookie);
        }
        reply(200, QJsonValue());
    } else {
        fail(reply, QStringLiteral("unknown method"), QStringLiteral("no such cookie command"));
    }
}

// Chooses the frame later commands go to. The main frame is stored as unset, the form frame()
// expects.
void WebDriverSession::frames(const QString& what, const QJsonObject& body, const Reply& reply)
{
    if (what == QLatin1String("parent")) {
        // From B inside A inside the main frame, parent leads to A, and a second one to the main
        // frame; there it has no effect.
        if (frame_)
            frame_ = frame_->parentFrame() == view_->page()->mainFrame() ? nullptr : frame_->parentFrame();
        reply(200, QJsonValue());
        return;
    }
    const QJsonValue id = body.value(QStringLiteral("id"));
    // A missing id is undefined and not null, so it passes on to the invalid argument below.
    if (id.isNull()) {
        frame_.clear();
        reply(200, QJsonValue());
        return;
    }
    const QList<QWebFrame*> children = frame()->childFrames();
    if (id.isDouble()) {
        // A number that is not whole, such as 1.5, becomes -1 and is refused as well.
        const int index = id.toInt(-1);
        if (index < 0 || index >= children.size()) {
            fail(reply, QStringLiteral("no such frame"), QStringLiteral("no frame %1").arg(index));
            return;
        }
        frame_ = children.at(index);
        reply(200, QJsonValue());
        return;
    }
    QWebElement owner;
    // element() has answered already when it fails; the inner test keeps that case from getting a
    // second reply, and answers only where element() was not called.
    if (!id.isObject() || !element(id.toObject().value(kElementKey).toString(), &owner, reply)) {
        if (!id.isObject())
            fail(reply, QStringLiteral("invalid argument"), QStringLiteral("\"id\" is null, a number or an element"));
        return;
    }
    for (QWebFrame* child : children) {
        if (child->ownerElement() == owner) {
            frame_ = child;
            reply(200, QJsonValue());
            return;
        }
    }
    fail(reply, QStringLiteral("no such frame"), QStringLiteral("the element is not a frame"));
}

void WebDriverSession::screenshot(const QString& elementId, const Reply& reply)
{
    // What the box shows: the plug-in's window at its own size.
    QImage picture = view_->window()->grab().toImage();
    if (!elementId.isEmpty()) {
        QWebElement target;
        if (!element(elementId, &target, reply))
            return;
        // geometry() is in the document's coordinates and the picture in the window's: the view's
        // place in the window is added and the scrolling taken off. At y 900, with the page
        // scrolled by 800 and the view at the top, the element is at 100.
        const QRect area = target.geometry()
                               .translated(view_->mapTo(view_->window(), QPoint()))
                               .translated(-frame()->scrollPosition());
        picture = picture.copy(area.intersected(picture.rect()));
    }
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    reply(200, QString::fromLatin1(png.data().toBase64()));
}

// Checks the element once for all its commands, so a stale one is reported before any of them
// starts. Many are small scripts that get the element as arguments[0].
void WebDriverSession::elementCommand(const QByteArray& method, const QString& id, const QStringList& rest,
                                      const QJsonObject& body, const Reply& reply)
{
    QWebElement target;
    if (!element(id, &target, reply))
        return;
    const QString what = rest.value(0);
    const QJsonArray self{QJsonObject{{kElementKey, id}}};
    auto script = [&](const QString& body, QJsonArray args = QJsonArray()) {
        args.prepend(self.first());
        answerScript(run(body, args), reply);
    };
    // The answer is null for a missing attribute and empty text for one set without a value.
    if (method == "GET" && what == QLatin1String("attribute") && rest.size() == 2) {
        script(QStringLiteral("var e = arguments[0], n = arguments[1];"
                              "return e.hasAttribute(n) ? e.getAttribute(n) : null;"),
               QJsonArray{rest.at(1)});
    } else if (method == "GET" && what == QLatin1String("property") && rest.size() == 2) {
        script(QStringLiteral("var v = arguments[0][arguments[1]]; return v === undefined ? null : v;"),
               QJsonArray{rest.at(1)});
    } else if (method == "GET" && what == QLatin1String("css") && rest.size() == 2) {
        reply(200, target.styleProperty(rest.at(1), QWebElement::ComputedStyle));
    } else if (method == "GET" && what == QLatin1String("text")) {
        script(QStringLiteral(
            "var e = arguments[0]; return (e.innerText === undefined ? e.textContent : e.innerText).trim();"));
    } else if (method == "GET" && what == QLatin1String("name")) {
        reply(200, target.tagName().toLower());
    } else if (method == "GET" && what == QLatin1String("rect")) {
        // The rectangle is relative to the visible part; adding the scroll offsets makes it
        // relative to the document.
        script(QStringLiteral("var r = arguments[0].getBoundingClientRect();"
                              "return {x: r.left + window.pageXOffset, y: r.top + window.pageYOffset,"
                              " width: r.width, height: r.height};"));
    } else if (method == "GET" && what == QLatin1String("enabled")) {
        script(QStringLiteral("return !arguments[0].disabled;"));
    } else if (method == "GET" && what == QLatin1String("selected")) {
        script(QStringLiteral("var e = arguments[0]; return !!(e.checked || e.selected);"));
    } else if (method == "GET" && what == QLatin1String("displayed")) {
        script(QString::fromLatin1(kDisplayed));
    } else if (method == "GET" && what == QLatin1String("screenshot")) {
        screenshot(id, reply);
    } else if (method == "POST" && what == QLatin1String("clear")) {
        // Setting a value from a script fires no events, so input and change are sent by hand for
        // the page's listeners.
        script(QStringLiteral("var e = arguments[0]; if (e.disabled || e.readOnly) throw new Error('not editable');"
                              "if ('value' in e) e.value = ''; else if (e.isContentEditable) e.innerHTML = '';"
                              "e.dispatchEvent(new Event('input', {bubbles: true}));"
                              "e.dispatchEvent(new Event('change', {bubbles: true})); return null;"));
    } else if (method == "POST" && what == QLatin1String("click")) {
        // Scrolls the element into view and takes its centre in the frame's own coordinates; an
        // element without area gives null and is not clicked.
        const Script centre = run(
            QStringLiteral("var e = arguments[0]; e.scrollIntoView(false);"
                           "var r = e.getBoundingClientRect();"
                           "return r.width > 0 && r.height > 0 ? [r.left + r.width / 2, r.top + r.height / 2] : null;"),
            self);
        if (!centre.ok || !centre.value.isArray()) {
            if (centre.ok)
                fail(reply, QStringLiteral("element not interactable"), QStringLiteral("the element has no size"));
            else
                answerScript(centre, reply);
            return;
        }
        QPoint point(int(centre.value.toArray().at(0).toDouble()), int(centre.value.toArray().at(1).toDouble()));
        // Goes up the frames to turn the point into the view's coordinates. A centre of (60, 20)
        // in a frame at (200, 300) of a page scrolled down by 100 becomes (260, 220).
        for (QWebFrame* f = frame(); f && f != view_->page()->mainFrame(); f = f->parentFrame())
            point += f->geometry().topLeft() - f->parentFrame()->scrollPosition();
        // Posted, so what the click starts, such as a dialog, runs outside this command. The
        // release names no pressed button, as the buttons of a release exclude the one let go.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                view_,
                new QMouseEvent(type, point, view_->mapToGlobal(point), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
        QTimer::singleShot(0, this, [reply] { reply(200, QJsonValue()); });
    } else if (method == "POST" && what == QLatin1String("value")) {
        QString text = body.value(QStringLiteral("text")).toString();
        if (!body.value(QStringLiteral("text")).isString()) {
            fail(reply, QStringLiteral("invalid argument"), QStringLiteral("\"text\" must be a string"));
            return;
        }
        // The page's focus and the widget's are separate: the script focuses the element, and
        // setFocus() below focuses the view, so that pressKey() finds it.
        const Script focus = run(QStringLiteral("var e = arguments[0]; e.focus(); return document.activeElement === e"
                                                " || e === document.body;"),
                                 self);
        if (!focus.ok) {
            answerScript(focus, reply);
            return;
        }
        view_->setFocus();
        typeKeys(text, reply);
    } else {
        fail(reply, QStringLiteral("unknown command"),
             QStringLiteral("no such element command: %1").arg(rest.join('/')));
    }
}

// The order of the tests matters: alert, timeouts and window come before dialogBlocks() and so
// work while a dialog is open; a later command would cancel the dialog and fail.
void WebDriverSession::handle(const QByteArray& method, const QStringList& route, const QJsonObject& body,
                              const Reply& reply)
{
    if (!view_) {
        fail(reply, QStringLiteral("no such window"), QStringLiteral("the plug-in's view is gone"));
        return;
    }
    const QString what = route.value(0);
    const bool get = method == "GET";
    const bool post = method == "POST";
    if (what == QLatin1String("alert")) {
        alert(method, route.value(1), body, reply);
        return;
    }
    if (what == QLatin1String("timeouts")) {
        if (get) {
            reply(200, capabilities().value(QStringLiteral("timeouts")));
            return;
        }
        for (const auto& [name, target] :
             {std::pair{"script", &scriptTimeout_}, {"pageLoad", &pageLoadTimeout_}, {"implicit", &implicitTimeout_}}) {
            // Fields that are absent keep their value, and so does a script timeout of null.
            const QJsonValue value = body.value(QLatin1String(name));
            if (value.isUndefined() || (value.isNull() && QLatin1String(name) == QLatin1String("script")))
                continue;
            // 2147483647 is the largest int, so the cast below cannot overflow.
            if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > 2147483647.0) {
                fail(reply, QStringLiteral("invalid argument"),
                     QStringLiteral("%1 must be a number of milliseconds").arg(name));
                return;
            }
            *target = int(value.toDouble());
        }
        reply(200, QJsonValue());
        return;
    }
    if (what == QLatin1String("window")) {
        if (route.size() == 1 && get) {
            reply(200, QStringLiteral("korvel-portal"));
        } else if (route.size() == 2 && route.at(1) == QLatin1String("handles")) {
            reply(200, QJsonArray{QStringLiteral("korvel-portal")});
        } else if (route.size() == 2 && route.at(1) == QLatin1String("rect") && get) {
            const QSize size = view_->window()->size();
            reply(200, QJsonObject{{"x", 0}, {"y", 0}, {"width", size.width()}, {"height", size.height()}});
        } else if (route.size() == 1 && post) {
            if (body.value(QStringLiteral("handle")).toString() == QLatin1String("korvel-portal"))
                reply(200, QJsonValue());
            else
                fail(reply, QStringLiteral("no such window"), QStringLiteral("the box has one window, korvel-portal"));
        } else {
            fail(reply, QStringLiteral("unsupported operation"),
                 QStringLiteral("the plug-in's window has the box's fixed size and cannot be closed or moved"));
        }
        return;
    }
    if (dialogBlocks(reply))
        return;
    if (what == QLatin1String("url") && post) {
        const QUrl url(body.value(QStringLiteral("url")).toString());
        if (!url.isValid() || url.isRelative()) {
            fail(reply, QStringLiteral("invalid argument"), QStringLiteral("an absolute URL is needed"));
            return;
        }
        navigate(url, reply, false);
    } else if (what == QLatin1String("url") && get) {
        reply(200, view_->page()->mainFrame()->url().toString());
    } else if (what == QLatin1String("title") && get) {
        reply(200, view_->page()->mainFrame()->title());
    } else if (what == QLatin1String("refresh") && post) {
        navigate(QUrl(), reply, true);
    } else if ((what == QLatin1String("back") || what == QLatin1String("forward")) && post) {
        QWebHistory* history = view_->page()->history();
        // Without an entry to go to no load would start, and awaitLoad() would only end by its
        // timeout.
        if (what == QLatin1String("back") ? !history->canGoBack() : !history->canGoForward()) {
            reply(200, QJsonValue());
            return;
        }
        frame_.clear();
        awaitLoad(reply);
        // The page ignores the engine's history actions; the remote end goes as a script would.
        if (what == QLatin1String("back"))
            history->back();
        else
            history->forward();
    } else if (what == QLatin1String("source") && get) {
        reply(200, frame()->toHtml());
    } else if (what == QLatin1String("frame")) {
        frames(route.value(1), body, reply);
    } else if (what == QLatin1String("execute") && post) {
        const QJsonValue script = body.value(QStringLiteral("script"));
        const QJsonValue args = body.value(QStringLiteral("args"));
        if (!script.isString() || !args.isArray()) {
            fail(reply, QStringLiteral("invalid argument"),
                 QStringLiteral("\"script\" must be a string, \"args\" an array"));
            return;
        }
        if (route.value(1) == QLatin1String("async")) {
            runAsync(script.toString(), args.toArray(), reply);
            return;
        }
        // A copy that the dialogOpened handler can empty through running_ while run() is still
        // inside the script.
        Reply pending = reply;
        // Put back after run(), because a dialog's loop may handle another command inside this
        // one, and running_ must not be left pointing at this stack variable.
        Reply* outer = running_;
        running_ = &pending;
        const Script result = run(script.toString(), args.toArray());
        running_ = outer;
        if (pending) // not answered already because a dialog opened
            answerScript(result, pending);
    } else if (what == QLatin1String("element") || what == QLatin1String("elements")) {
        if (route.size() == 1 && post) {
            find(body, QString(), what == QLatin1String("elements"), reply);
        } else if (what == QLatin1String("element") && route.size() == 2 && route.at(1) == QLatin1String("active")) {
            answerScript(run(QStringLiteral("return document.activeElement;"), QJsonArray()), reply);
        } else if (what == QLatin1String("element") && route.size() == 3 && post
                   && (route.at(2) == QLatin1String("element") || route.at(2) == QLatin1String("elements"))) {
            find(body, route.at(1), route.at(2) == QLatin1String("elements"), reply);
        } else if (what == QLatin1String("element") && route.size() >= 3) {
            elementCommand(method, route.at(1), route.mid(2), body, reply);
        } else {
            fail(reply, QStringLiteral("unknown command"), QStringLiteral("no such command"));
        }
    } else if (what == QLatin1String("cookie")) {
        cookies(method, route.mid(1), body, reply);
    } else if (what == QLatin1String("actions")) {
        if (post) {
            actions(body, reply);
        } else {
            held_ = Qt::NoModifier;
            reply(200, QJsonValue());
        }
    } else if (what == QLatin1String("screenshot") && get) {
        screenshot(QString(), reply);
    } else if (what == QLatin1String("korvel") && route.value(1) == QLatin1String("key") && post) {
        // The box's own command beside the standard: a remote key by its name, sent as press and
        // release without modifiers.
        const QString name = body.value(QStringLiteral("key")).toString();
        const int key = RemoteKeys::fromName(name);
        if (!key) {
            fail(reply, QStringLiteral("invalid argument"),
                 QStringLiteral("\"%1\" is no remote key; the keys are %2").arg(name, RemoteKeys::names()));
            return;
        }
        // Digits and OK carry the text a keyboard would give, the other keys none: "7" gives Key_7
        // with "7", "ok" gives Key_Return with a carriage return.
        const QString text = key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar('0' + (key - Qt::Key_0)))
            : key == Qt::Key_Return                               ? QStringLiteral("\r")
                                                                  : QString();
        pressKey(key, text, Qt::NoModifier, true);
        pressKey(key, text, Qt::NoModifier, false);
        QTimer::singleShot(0, this, [reply] { reply(200, QJsonValue()); });
    } else {
        fail(reply, QStringLiteral("unknown command"),
             QStringLiteral("no such command: %1 %2").arg(QString::fromLatin1(method), route.join('/')));
    }
}
