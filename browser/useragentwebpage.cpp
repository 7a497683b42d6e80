#include "useragentwebpage.h"

#include <QDebug>

void UserAgentWebPage::triggerAction(WebAction action, bool checked)
{
    if (action == Back || action == Forward) {
        qDebug() << "Ignore back/fwd action";
        return;
    }
    QWebPage::triggerAction(action, checked);
}

QString UserAgentWebPage::userAgentForUrl(const QUrl& url) const
{
    return QWebPage::userAgentForUrl(url) + QLatin1String(" Korvel MB420");
}
