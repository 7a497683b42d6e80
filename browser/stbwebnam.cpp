#include "stbwebnam.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

StbWebNam::StbWebNam(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

void StbWebNam::applyTlsFloor(QSslConfiguration* configuration)
{
    // TLS 1.0 is refused by current servers and TLS libraries alike.
    configuration->setProtocol(QSsl::TlsV1_2OrLater);
    // Applied after the system's configuration; the cipher list also carries the level.
    configuration->setBackendConfigurationOption(QByteArrayLiteral("MinProtocol"),
                                                 QByteArrayLiteral("TLSv1.2"));
    configuration->setBackendConfigurationOption(QByteArrayLiteral("CipherString"),
                                                 QByteArrayLiteral("DEFAULT:@SECLEVEL=2"));
}

QNetworkReply* StbWebNam::createRequest(Operation op, const QNetworkRequest& request,
                                        QIODevice* outgoingData)
{
    qDebug() << "Create request";
    QNetworkRequest copy(request);
    QSslConfiguration ssl = copy.sslConfiguration();
    applyTlsFloor(&ssl);
    // The box's CA bundle is the only trust anchor (set as the default by the view).
    ssl.setCaCertificates(QSslConfiguration::defaultConfiguration().caCertificates());
    copy.setSslConfiguration(ssl);
    return QNetworkAccessManager::createRequest(op, copy, outgoingData);
}
