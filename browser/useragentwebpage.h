#ifndef USERAGENTWEBPAGE_H
#define USERAGENTWEBPAGE_H

#include <QWebPage>

// The portal's page: names the box in the user agent and never moves in the
// history on its own (a page's own script still can).
class UserAgentWebPage : public QWebPage
{
public:
    explicit UserAgentWebPage(QObject* parent = nullptr) : QWebPage(parent) {}

    void triggerAction(WebAction action, bool checked = false) override;

protected:
    QString userAgentForUrl(const QUrl& url) const override;
};

#endif
