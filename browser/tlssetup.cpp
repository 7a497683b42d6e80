#include "tlssetup.h"

#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "common/other/regularfile.h"
#include "stbwebnam.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

TlsSetup::TlsSetup(QObject* parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

void TlsSetup::ensure()
{
    if (!pending_)
        return;
    pending_ = false;
    // Sockets made from now on copy the box's configuration themselves.
    QCoreApplication::instance()->removeEventFilter(this);
    QByteArray pem;
    readBundle(&pem);
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(pem, QSsl::Pem);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(authorities);
    StbWebNam::applyTlsFloor(&config);
    QSslConfiguration::setDefaultConfiguration(config);
}

Common::FileRead TlsSetup::readBundle(QByteArray* pem)
{
    // Far above any real bundle (Debian's holds some 140 authorities in 200 KiB).
    constexpr qint64 kBundleLimit = 16 * 1024 * 1024;
    Common::FileRead read;
    read.path = Common::BoxPaths::caBundle;
    bool absent = false;
    pem->clear();
    if (Common::readRegularFile(Common::BoxSystem::hostPath(read.path), kBundleLimit, pem, &read.error, &absent))
        read.outcome = Common::FileRead::Outcome::Read;
    else
        read.outcome = absent ? Common::FileRead::Outcome::Absent : Common::FileRead::Outcome::Unreadable;
    return read;
}

int TlsSetup::countCertificates(const QByteArray& pem)
{
    // The only marker Qt's PEM reader takes.
    return pem.count("-----BEGIN CERTIFICATE-----");
}

bool TlsSetup::eventFilter(QObject* object, QEvent* event)
{
    // A socket makes its plain socket, its first child, as it starts connecting (or
    // takes a descriptor); it took the default configuration when it was made.
    if (pending_ && event->type() == QEvent::ChildAdded) {
        auto* socket = qobject_cast<QSslSocket*>(object);
        if (socket && socket->state() == QAbstractSocket::UnconnectedState) {
            ensure();
            socket->setSslConfiguration(QSslConfiguration::defaultConfiguration());
        }
    }
    return QObject::eventFilter(object, event);
}
