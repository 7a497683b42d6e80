/*
 * Adapts the engine's page to the box: it logs console messages, reports accepted navigations to
 * the trust object and shows script dialogs. The three javaScript methods all go through answer(),
 * which runs a PageDialog in a nested loop and blocks the calling script. Shutdown takes two
 * stages: endDialogs() cancels what is open, and the next dialog a script asks for triggers
 * stopScripts().
 */
#include "useragentwebpage.h"

#include "documenttrust.h"
#include "modalloops.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QWebFrame>
#include <QWebSettings>

namespace {

Q_LOGGING_CATEGORY(lcPage, "korvel.page")

QString consolePrefix(QWebPage::MessageSource source, QWebPage::MessageLevel level)
{
    if (source == QWebPage::JSMessageSource && level == QWebPage::ErrorMessageLevel)
        return QStringLiteral("js error:"); // uncaught
    if (source != QWebPage::ConsoleAPIMessageSource)
        return QStringLiteral("js message:"); // the engine's own: a failed resource, a refused access
    switch (level) {
    case QWebPage::WarningMessageLevel:
        return QStringLiteral("js console.warn:");
    case QWebPage::ErrorMessageLevel:
        return QStringLiteral("js console.error:");
    case QWebPage::DebugMessageLevel:
        return QStringLiteral("js console.debug:");
    case QWebPage::InfoMessageLevel:
        return QStringLiteral("js console.info:");
    case QWebPage::LogMessageLevel:
        break;
    }
    return QStringLiteral("js console.log:");
}

// Both arrays are indexed by int(PageDialog::Kind), so their order must stay Alert, Confirm,
// Prompt: Prompt is 2 and picks "js prompt:".
const char* const kDialogPrefixes[] = {"js alert:", "js confirm:", "js prompt:"};
const char* const kDialogTitles[] = {"JavaScript Alert - %1", "JavaScript Confirm - %1", "JavaScript Prompt - %1"};

} // namespace

UserAgentWebPage::UserAgentWebPage(QObject* parent)
    : QWebPage(parent)
    , trust_(new DocumentTrust(this))
{
    connect(this, &QWebPage::consoleMessageReceived, this,
            [](MessageSource source, MessageLevel level, const QString& message, int line, const QString& sourceId) {
                // The engine knows no place for some messages (console calls without
                // developer extras, messages of its own).
                if (sourceId.isEmpty() && line == 0)
                    qCDebug(lcPage).noquote() << consolePrefix(source, level) << message;
                else
                    qCDebug(lcPage).noquote()
                        << consolePrefix(source, level) << QStringLiteral("%1:%2:").arg(sourceId).arg(line) << message;
            });
}

void UserAgentWebPage::triggerAction(WebAction action, bool checked)
{
    if (action == Back || action == Forward) {
        qDebug() << "Ignore back/fwd action";
        return;
    }
    QWebPage::triggerAction(action, checked);
}

bool UserAgentWebPage::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type)
{
    const bool accepted = QWebPage::acceptNavigationRequest(frame, request, type);
    // A refused navigation leaves the trust state alone. StbWebNam asks the same object whether a
    // frame has local file access.
    if (accepted)
        trust_->navigating(frame, request.url());
    return accepted;
}

QString UserAgentWebPage::userAgentForUrl(const QUrl& url) const
{
    // The leading space separates the suffix from the engine's string.
    return QWebPage::userAgentForUrl(url) + QLatin1String(" Korvel MB420");
}

void UserAgentWebPage::endDialogs()
{
    // Set before the rejections, so answer() returns false even for a dialog accepted just before.
    // reject() only ends the loops; answer() deletes each dialog once its exec() returns.
    dialogsEnded_ = true;
    for (const QPointer<PageDialog>& dialog : openDialogs_) {
        if (dialog)
            dialog->reject();
    }
}

void UserAgentWebPage::stopScripts()
{
    if (scriptsStopped_)
        return;
    scriptsStopped_ = true;
    // A dialog answered at once would make a loop of dialogs spin for ever, so the page's
    // dialogs throw from now on, which ends the script unless it catches them; and no
    // new script starts (timers, handlers, events).
    QList<QWebFrame*> frames{mainFrame()};
    while (!frames.isEmpty()) {
        QWebFrame* frame = frames.takeFirst();
        // Every frame has its own window object, so each needs the replacements. The function
        // wrapper keeps ending() out of the page's globals.
        frame->evaluateJavaScript(
            QStringLiteral("(function () { function ending() { throw new Error('the application is ending'); }"
                           " window.alert = window.confirm = window.prompt = ending; })();"));
        frames += frame->childFrames();
    }
    settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
}

PageDialog* UserAgentWebPage::openDialog() const
{
    // Newest first, since a nested dialog lies above older ones. answer() emits dialogOpened()
    // before exec() shows the dialog, so a directly connected slot does not find it here yet.
    for (auto it = openDialogs_.crbegin(); it != openDialogs_.crend(); ++it) {
        if (*it && (*it)->isVisible())
            return *it;
    }
    return nullptr;
}

bool UserAgentWebPage::answer(PageDialog::Kind kind, QWebFrame* frame, const QString& message, QString* value)
{
    const int index = int(kind);
    if (scriptsStopped_)
        return false;
    qCDebug(lcPage).noquote() << kDialogPrefixes[index] << message;
    // The first dialog requested after endDialogs() stops the scripts and is itself answered as
    // cancelled.
    if (dialogsEnded_) {
        stopScripts();
        return false;
    }
    const QString title = QString::fromLatin1(kDialogTitles[index]).arg(frame ? frame->url().host() : QString());
    // On the heap and guarded: the view, its parent, may be asked to go while the dialog runs.
    const QPointer<PageDialog> dialog(new PageDialog(kind, title, message, value ? *value : QString(), view()));
    openDialogs_.append(dialog);
    emit dialogOpened();
    // Other events run inside this loop, further dialogs and endDialogs() among them. The page
    // must still exist afterwards, as the next lines use its members;
    // ModalLoops::deleteWhenUnwound() gives that order.
    const bool accepted = ModalLoops::exec(dialog) == QDialog::Accepted;
    openDialogs_.removeAll(dialog);
    // Drops the entries of dialogs deleted elsewhere, whose guards are now null.
    openDialogs_.removeAll(nullptr);
    // Deleted while it ran: there is no text to read, so the request counts as cancelled and
    // *value keeps its old content.
    if (!dialog)
        return false;
    if (value)
        *value = dialog->value();
    delete dialog.data();
    return accepted && !dialogsEnded_;
}

void UserAgentWebPage::javaScriptAlert(QWebFrame* frame, const QString& message)
{
    answer(PageDialog::Kind::Alert, frame, message, nullptr);
}

bool UserAgentWebPage::javaScriptConfirm(QWebFrame* frame, const QString& message)
{
    return answer(PageDialog::Kind::Confirm, frame, message, nullptr);
}

bool UserAgentWebPage::javaScriptPrompt(QWebFrame* frame, const QString& message, const QString& defaultValue,
                                        QString* result)
{
    QString value = defaultValue;
    const bool accepted = answer(PageDialog::Kind::Prompt, frame, message, &value);
    // After a cancel the caller's string stays untouched.
    if (accepted && result)
        *result = value;
    return accepted;
}
