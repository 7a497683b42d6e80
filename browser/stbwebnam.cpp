#include "stbwebnam.h"

#include "boxfilereply.h"
#include "browserlog.h"
#include "common/other/beneathopen.h"
#include "common/other/boxsystem.h"
#include "documenttrust.h"
#include "jsapi/displayshared.h"
#include "loopbackguard.h"
#include "tlssetup.h"
#include "useragentwebpage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QWebFrame>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool isWithin(const QString& path, const QString& directory)
{
    return path == directory || path.startsWith(directory + QLatin1Char('/'));
}

// Whether the request may read any file: its document has local file access (a worker's
// requests come from the frame of the page that made it). One without a frame is confined.
bool fromLocalDocument(const QNetworkRequest& request)
{
    auto* frame = qobject_cast<QWebFrame*>(request.originatingObject());
    auto* page = frame ? qobject_cast<UserAgentWebPage*>(frame->page()) : nullptr;
    return page && page->trust()->hasLocalAccess(frame);
}

// Opens, for a confined page, the host file of a file: URL: only under the storage and
// the plug-in's own directory, named by their box paths, and beneath the one it is
// under, whatever is renamed on the way. -1 and the errno of the open: EXDEV where the
// URL leads elsewhere. pluginDirectory is a host path; empty: the plug-in has none.
int openConfined(const QUrl& url, const QString& pluginDirectory, int* error)
{
    const QString boxPath = Common::BoxSystem::boxPath(QDir::cleanPath(url.toLocalFile()));
    const QString storage = KorvelJS::Display::storageBase;
    QString hostBase;
    QString relative;
    if (isWithin(boxPath, storage)) {
        hostBase = Common::BoxSystem::hostPath(storage);
        relative = boxPath.mid(storage.size());
    } else if (!pluginDirectory.isEmpty()) {
        hostBase = QDir::cleanPath(pluginDirectory);
        const QString pluginBox = Common::BoxSystem::boxPath(hostBase);
        if (pluginBox != QLatin1String("/") && isWithin(boxPath, pluginBox))
            relative = boxPath.mid(pluginBox.size());
        else
            hostBase.clear();
    }
    if (hostBase.isEmpty()) {
        *error = EXDEV;
        return -1;
    }
    const int base = ::open(QFile::encodeName(hostBase).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) {
        *error = errno;
        return -1;
    }
    const QByteArray name = QFile::encodeName(relative.mid(1));
    // Non-blocking: a FIFO without a writer must not hold the view.
    const int fd = Common::openBeneath(base, name.isEmpty() ? QByteArrayLiteral(".") : name,
                                       O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    *error = errno;
    ::close(base);
    return fd;
}

} // namespace

StbWebNam::StbWebNam(QObject* parent)
    : QNetworkAccessManager(parent)
    , tls_(new TlsSetup(this))
{}

void StbWebNam::applyTlsFloor(QSslConfiguration* configuration)
{
    // TLS 1.0 is refused by current servers and TLS libraries alike.
    configuration->setProtocol(QSsl::TlsV1_2OrLater);
    // Applied after the system's configuration; the cipher list also carries the level.
    configuration->setBackendConfigurationOption(QByteArrayLiteral("MinProtocol"), QByteArrayLiteral("TLSv1.2"));
    configuration->setBackendConfigurationOption(QByteArrayLiteral("CipherString"),
                                                 QByteArrayLiteral("DEFAULT:@SECLEVEL=2"));
}

QNetworkReply* StbWebNam::createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    qDebug() << "Create request";
    QNetworkRequest copy(request);
    const QUrl url = request.url();
    // The box's own servers (the inspector runs any script in the portal, the WebDriver
    // remote end drives the page) are not for pages.
    if (LoopbackGuard::isServedByTheBox(url)) {
        qCDebug(lcBrowser) << "Refused request to a port the box serves: " << url.toString();
        return new BoxFileReply(op, copy, this);
    }
    // A file: request never connects, and does not set TLS up (a file home page would
    // pay for that at start).
    if (!url.isLocalFile()) {
        tls_->ensure();
        QSslConfiguration ssl = copy.sslConfiguration();
        applyTlsFloor(&ssl);
        // The box's CA bundle is the only trust anchor (the default since ensure()).
        ssl.setCaCertificates(QSslConfiguration::defaultConfiguration().caCertificates());
        copy.setSslConfiguration(ssl);
    }

    if (!url.isLocalFile())
        return QNetworkAccessManager::createRequest(op, copy, outgoingData);
    // A NUL would end the path early in every system call: no file has such a name.
    const bool nul = url.toLocalFile().contains(QChar(0));
    if (!nul && fromLocalDocument(request))
        return QNetworkAccessManager::createRequest(op, copy, outgoingData);

    // Confined pages reach the files of the box only where a portal needs them, and
    // only to read.
    int error = EXDEV;
    const int fd =
        !nul && (op == GetOperation || op == HeadOperation) ? openConfined(url, pluginDirectory_, &error) : -1;
    if (fd < 0 && (error == EXDEV || error == ELOOP)) {
        qCDebug(lcBrowser) << "Refused file request: " << url.toString();
        return new BoxFileReply(op, copy, this);
    }
    return new BoxFileReply(op, copy, fd, error, this);
}
