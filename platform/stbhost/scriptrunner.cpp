#include "scriptrunner.h"

#include "boxscreen.h"
#include "exitstatus.h"
#include "hostconsole.h"
#include "keynames.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>

#include <cstdio>
#include <memory>

namespace {

constexpr int kPollMs = 20;
constexpr int kViewTimeoutMs = 30000;
constexpr int kLoadTimeoutMs = 60000;

// The page's own script text as a JavaScript string literal.
QString literal(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Indirect eval: the text runs in the page's global scope, as typed into a console.
QString evalScript(const QString& source)
{
    return QStringLiteral("(function (source) {"
                          "  var value;"
                          "  try { value = (0, eval)(source); } catch (e) { return ['threw', String(e)]; }"
                          "  if (value === undefined) return ['value', 'undefined'];"
                          "  try { var json = JSON.stringify(value); return ['value', json === undefined ? "
                          "String(value) : json]; }"
                          "  catch (e) { return ['value', String(value)]; }"
                          "})(%1)")
        .arg(literal(source));
}

// True, or what the condition gave instead: ['value', its JSON] or ['threw', the error].
QString conditionScript(const QString& source)
{
    return QStringLiteral("(function (source) {"
                          "  var value;"
                          "  try { value = (0, eval)(source); } catch (e) { return ['threw', String(e)]; }"
                          "  if (value) return true;"
                          "  if (value === undefined) return ['value', 'undefined'];"
                          "  try { var json = JSON.stringify(value); return ['value', json === undefined ? "
                          "String(value) : json]; }"
                          "  catch (e) { return ['value', String(value)]; }"
                          "})(%1)")
        .arg(literal(source));
}

} // namespace

QPixmap ScriptRunner::picture(QWidget* root)
{
    return QPixmap::fromImage(BoxScreen::compose(BoxScreen::plane(root)));
}

ScriptRunner::ScriptRunner(QWidget* root, QObject* parent)
    : QObject(parent)
    , root_(root)
    , poll_(new QTimer(this))
{
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, [this] {
        if (pending_)
            (this->*pending_)();
    });
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::enqueue(const ScriptCommand& command)
{
    if (command.kind == ScriptCommand::Empty || ended_)
        return;
    queue_.enqueue(command);
    next();
}

void ScriptRunner::next()
{
    if (busy_ || ended_ || queue_.isEmpty())
        return;
    busy_ = true;
    current_ = queue_.dequeue();
    run(current_);
}

void ScriptRunner::done()
{
    poll_->stop();
    pending_ = nullptr;
    // Queued: the next command starts from the event loop, after what this one posted.
    QMetaObject::invokeMethod(
        this,
        [this] {
            busy_ = false;
            next();
        },
        Qt::QueuedConnection);
}

void ScriptRunner::answer(const QString& message) const
{
    std::fprintf(stderr, "stbhost: %s\n", qPrintable(message));
    std::fflush(stderr);
}

void ScriptRunner::fail(int status, const QString& message)
{
    answer(current_.where + message);
    if (current_.where.isEmpty()) {
        done();
        return;
    }
    poll_->stop();
    pending_ = nullptr;
    ended_ = true;
    queue_.clear();
    emit finished(status);
}

void ScriptRunner::run(const ScriptCommand& command)
{
    switch (command.kind) {
    case ScriptCommand::Empty:
        done();
        return;
    case ScriptCommand::Box:
        for (const QString& line : HostConsole::execute(command.text))
            answer(line);
        done();
        return;
    case ScriptCommand::HelpKeys:
        for (const QString& line : KeyNames::table().split(QLatin1Char('\n')))
            answer(line);
        done();
        return;
    case ScriptCommand::Key:
        pressKeys();
        return;
    case ScriptCommand::Eval:
        withView(&ScriptRunner::evaluate);
        return;
    case ScriptCommand::Wait:
        started_.start();
        lastError_.clear();
        lastValue_ = QString();
        pending_ = &ScriptRunner::poll;
        poll();
        if (pending_ == &ScriptRunner::poll)
            poll_->start();
        return;
    case ScriptCommand::Screenshot:
        screenshot();
        return;
    case ScriptCommand::Reload:
    case ScriptCommand::Load:
        withView(&ScriptRunner::load);
        return;
    case ScriptCommand::Sleep:
        QTimer::singleShot(command.number, this, &ScriptRunner::done);
        return;
    case ScriptCommand::Quit:
        ended_ = true;
        queue_.clear();
        emit finished(command.number);
        return;
    }
}

QWebView* ScriptRunner::view() const
{
    return root_ ? root_->findChild<QWebView*>() : nullptr;
}

QWidget* ScriptRunner::keyTarget() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && root_ && (focus == root_ || root_->isAncestorOf(focus)))
        return focus;
    // A dialog of the plug-in's (stbhost shows nothing of its own) without a focus widget.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWebView* browser = view())
        return browser;
    return root_;
}

void ScriptRunner::withView(void (ScriptRunner::*then)())
{
    then_ = then;
    started_.start();
    pending_ = &ScriptRunner::awaitView;
    awaitView();
    if (pending_ == &ScriptRunner::awaitView)
        poll_->start();
}

void ScriptRunner::awaitView()
{
    if (view()) {
        poll_->stop();
        pending_ = nullptr;
        (this->*then_)();
    } else if (started_.elapsed() > kViewTimeoutMs) {
        fail(ExitScriptFailed, QStringLiteral("the plug-in shows no browser view"));
    }
}

void ScriptRunner::pressKeys()
{
    if (!keyTarget()) {
        fail(ExitScriptFailed, QStringLiteral("no plug-in to press keys in"));
        return;
    }
    // Each key from the event loop, like the box's input, to whatever has the focus by
    // then (a dialog the last key opened): a key may open a dialog whose loop must not
    // run inside this command. QtTest's key events take the window system's way:
    // shortcuts (Ctrl+L), the application's filters (F1) and the plug-in's key-repeat
    // filter all see them.
    for (int combined : current_.keys) {
        QMetaObject::invokeMethod(
            this,
            [this, combined] {
                const QPointer<QWidget> target(keyTarget());
                const Qt::Key key = Qt::Key(combined & ~Qt::KeyboardModifierMask);
                const auto modifiers = Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask);
                const QString text = KeyNames::text(combined);
                // The press may end the plug-in, and the target with it.
                if (target)
                    QTest::sendKeyEvent(QTest::Press, target, key, text, modifiers);
                if (target)
                    QTest::sendKeyEvent(QTest::Release, target, key, text, modifiers);
            },
            Qt::QueuedConnection);
    }
    // Typed at the console, a key says it went; a script's keys show in what they do.
    if (current_.where.isEmpty()) {
        QStringList names;
        for (int combined : current_.keys)
            names << QKeySequence(combined).toString(QKeySequence::PortableText);
        answer(QStringLiteral("key %1 pressed").arg(names.join(QLatin1Char(' '))));
    }
    done();
}

void ScriptRunner::evaluate()
{
    const QVariantList result = view()->page()->mainFrame()->evaluateJavaScript(evalScript(current_.text)).toList();
    if (result.size() != 2) {
        answer(current_.where + QStringLiteral("eval: no page to evaluate in"));
    } else if (result[0].toString() == QLatin1String("threw")) {
        // The portal runs on: a script error is an answer, not the end of the run.
        answer(current_.where + QStringLiteral("eval threw: ") + result[1].toString());
    } else {
        answer(current_.where + result[1].toString());
    }
    done();
}

void ScriptRunner::poll()
{
    if (QWebView* browser = view()) {
        const QVariant result = browser->page()->mainFrame()->evaluateJavaScript(conditionScript(current_.text));
        if (result.type() == QVariant::Bool && result.toBool()) {
            answer(current_.where + QStringLiteral("true after %1 ms").arg(started_.elapsed()));
            done();
            return;
        }
        const QVariantList outcome = result.toList();
        if (outcome.size() == 2) {
            if (outcome[0].toString() == QLatin1String("threw"))
                lastError_ = outcome[1].toString();
            lastValue_ = outcome[0].toString() == QLatin1String("value") ? outcome[1].toString() : QString();
        }
    }
    if (started_.elapsed() >= current_.number) {
        QString seen;
        if (!lastValue_.isNull())
            seen += QStringLiteral("; last value: ") + lastValue_;
        if (!lastError_.isEmpty())
            seen += QStringLiteral(" (") + lastError_ + ')';
        fail(ExitScriptFailed,
             QStringLiteral("wait timed out after %1 ms: %2%3").arg(current_.number).arg(current_.text, seen));
    }
}

void ScriptRunner::load()
{
    QWebView* browser = view();
    QWebFrame* frame = browser->page()->mainFrame();
    // Done when the portal's own frame has loaded; a page that never finishes does not
    // hold the script for ever.
    auto* timeout = new QTimer(this);
    timeout->setSingleShot(true);
    auto finish = [this, timeout](const QString& note) {
        if (!note.isEmpty())
            answer(current_.where + note);
        timeout->deleteLater();
        done();
    };
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(frame, &QWebFrame::loadFinished, this, [finish, connection, timeout](bool ok) {
        QObject::disconnect(*connection);
        timeout->stop();
        finish(ok ? QString() : QStringLiteral("the page did not load"));
    });
    connect(timeout, &QTimer::timeout, this, [finish, connection] {
        QObject::disconnect(*connection);
        finish(QStringLiteral("the page has not finished loading after %1 ms; going on").arg(kLoadTimeoutMs));
    });
    timeout->start(kLoadTimeoutMs);
    // As the box loads and reloads (its watchdog, the old page's unload handlers, fresh
    // resources on a reload) where the view offers it.
    const bool done = current_.kind == ScriptCommand::Load
        ? QMetaObject::invokeMethod(browser, "loadPage", Q_ARG(QUrl, current_.url))
        : QMetaObject::invokeMethod(browser, "reloadPage");
    if (!done)
        browser->setUrl(current_.kind == ScriptCommand::Load ? current_.url : browser->url());
}

void ScriptRunner::screenshot()
{
    if (!root_) {
        fail(ExitScriptFailed, QStringLiteral("no plug-in to take a picture of"));
        return;
    }
    if (!picture(root_).save(current_.text, "PNG")) {
        fail(ExitCannotWrite, QStringLiteral("cannot write the screenshot %1").arg(current_.text));
        return;
    }
    done();
}
