#include "tlssetup.h"

#include "common/other/boxfile.h"
#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
#include "stbwebnam.h"

#include <QCoreApplication>
#include <QDebug>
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
    // Read whole and bounded: a bundle that is no regular file or is far larger than any
    // real one trusts nobody.
    QByteArray pem;
    const Common::FileRead read = readBundle(&pem);
    if (read.outcome == Common::FileRead::Outcome::Unreadable)
        qWarning().noquote() << read.path << "cannot be read:" << read.error;
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(pem, QSsl::Pem);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(authorities);
    StbWebNam::applyTlsFloor(&config);
    QSslConfiguration::setDefaultConfiguration(config);
}

Common::FileRead TlsSetup::readBundle(QByteArray* pem)
{
    Common::FileRead read;
    read.path = Common::BoxPaths::caBundle;
    pem->clear();
    const Common::BoxFile::Result result = Common::BoxFile::read(
        Common::BoxSystem::hostPath(read.path), Common::BoxFile::Limit::caBundle, Common::BoxFile::Links::Follow, pem);
    read.error = result.error;
    read.outcome = result.ok() ? Common::FileRead::Outcome::Read
        : result.absent()      ? Common::FileRead::Outcome::Absent
                               : Common::FileRead::Outcome::Unreadable;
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
