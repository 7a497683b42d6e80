#include "stbwebnam.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

StbWebNam::StbWebNam(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply* StbWebNam::createRequest(Operation op, const QNetworkRequest& request,
                                        QIODevice* outgoingData)
{
    qDebug() << "Create request";
    QNetworkRequest copy(request);
    QSslConfiguration ssl = copy.sslConfiguration();
    // TLS 1.0 is refused by current servers and TLS libraries alike.
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    // The box's CA bundle is the only trust anchor (set as the default by the view).
    ssl.setCaCertificates(QSslConfiguration::defaultConfiguration().caCertificates());
    copy.setSslConfiguration(ssl);
    return QNetworkAccessManager::createRequest(op, copy, outgoingData);
}
