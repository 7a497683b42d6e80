#ifndef STBWEBNAM_H
#define STBWEBNAM_H

#include <QNetworkAccessManager>

// Gives every request of the page the box's TLS settings.
class StbWebNam : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit StbWebNam(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override;

private:
    Q_DISABLE_COPY(StbWebNam)
};

#endif
