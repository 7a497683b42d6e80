#ifndef STBWEBNAM_H
#define STBWEBNAM_H

#include <QNetworkAccessManager>

class QSslConfiguration;
class TlsSetup;

// Gives every request of the page that may connect the box's TLS settings, and keeps
// pages that are not file: pages away from the files of the box outside the storage and
// the plug-in.
class StbWebNam : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit StbWebNam(QObject* parent = nullptr);

    // TLS 1.2 or later, and OpenSSL's security level 2 (no SHA-1 or MD5 signatures, no
    // RSA key below 2048 bits), whatever the system's OpenSSL configuration allows.
    static void applyTlsFloor(QSslConfiguration* configuration);

    // Where the plug-in lies on the host, whose files confined pages may read too; empty:
    // none.
    void setPluginDirectory(const QString& absolutePath) { pluginDirectory_ = absolutePath; }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override;

private:
    Q_DISABLE_COPY(StbWebNam)

    TlsSetup* tls_;
    QString pluginDirectory_;
};

#endif
