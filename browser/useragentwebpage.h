#ifndef USERAGENTWEBPAGE_H
#define USERAGENTWEBPAGE_H

#include "pagedialog.h"

#include <QList>
#include <QPointer>
#include <QWebPage>

class DocumentTrust;

// The portal's page: names the box in the user agent and never moves in the
// history on its own (a page's own script still can). What the page says (console,
// uncaught errors, dialog texts) goes to the debug output; its dialogs are answered
// with the remote.
class UserAgentWebPage : public QWebPage
{
    Q_OBJECT
public:
    explicit UserAgentWebPage(QObject* parent = nullptr);

    void triggerAction(WebAction action, bool checked = false) override;

    // The plug-in is ending: open dialogs are closed as cancelled; the next dialog the
    // page asks for stops its scripts (below) and is answered at once as cancelled.
    void endDialogs();
    // From now on the page's dialog functions throw and no new script of the page runs;
    // what the engine cannot interrupt (a loop that catches, a loop without calls) runs on.
    void stopScripts();

    // Which of its documents have local file access.
    DocumentTrust* trust() const { return trust_; }

    // The dialog the page waits on, if any (the innermost).
    PageDialog* openDialog() const;

signals:
    // A dialog is about to run its loop inside the page's call.
    void dialogOpened();

protected:
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) override;
    QString userAgentForUrl(const QUrl& url) const override;
    void javaScriptAlert(QWebFrame* frame, const QString& message) override;
    bool javaScriptConfirm(QWebFrame* frame, const QString& message) override;
    bool javaScriptPrompt(QWebFrame* frame, const QString& message, const QString& defaultValue,
                          QString* result) override;

private:
    Q_DISABLE_COPY(UserAgentWebPage)

    // Accepted or not; a prompt's answer goes to value.
    bool answer(PageDialog::Kind kind, QWebFrame* frame, const QString& message, QString* value);

    DocumentTrust* trust_;
    bool dialogsEnded_ = false;
    bool scriptsStopped_ = false;
    QList<QPointer<PageDialog>> openDialogs_;
};

#endif
