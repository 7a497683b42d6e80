#include "tlssetup.h"

#include "common/other/boxpaths.h"
#include "common/other/boxsystem.h"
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
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(
        Common::BoxSystem::hostPath(Common::BoxPaths::caBundle), QSsl::Pem,
        QSslCertificate::PatternSyntax::FixedString);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(authorities);
    StbWebNam::applyTlsFloor(&config);
    QSslConfiguration::setDefaultConfiguration(config);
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
