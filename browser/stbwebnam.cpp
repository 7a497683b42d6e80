#include "stbwebnam.h"

#include "boxfilereply.h"
#include "browserlog.h"
#include "common/other/boxsystem.h"
#include "jsapi/displayshared.h"
#include "plugin/pluginconfigparser.h"
#include "tlssetup.h"
#include "webdriver/webdriverguard.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QWebFrame>
#include <QWebSecurityOrigin>

namespace {

bool isWithin(const QString& path, const QString& directory)
{
    return path == directory || path.startsWith(directory + QLatin1Char('/'));
}

// Whether the request may read any file: it comes from a file: page, or from the box
// itself loading the main frame. The box's loads (QWebFrame::setUrl) start from an empty
// document without a scheme and ask for the frame's own URL; a sandboxed document has no
// scheme either, but a URL of its own. A frame without a document (about:blank) has the
// origin of the page that made it.
bool fromLocalDocument(const QNetworkRequest& request)
{
    const auto* frame = qobject_cast<QWebFrame*>(request.originatingObject());
    if (!frame)
        return false;
    const QString scheme = frame->securityOrigin().scheme();
    if (scheme == QLatin1String("file"))
        return true;
    return scheme.isEmpty() && !frame->parentFrame()
        && (frame->url() == request.url() || frame->url().isEmpty());
}

// The host file a page of another scheme may read for a file: URL, or nothing: only the
// storage and the plug-in's own directory, named by their box paths, and no link out of
// them.
QString readableHostPath(const QUrl& url)
{
    const QString boxPath = Common::BoxSystem::boxPath(QDir::cleanPath(url.toLocalFile()));
    const QString storage = KorvelJS::Display::storageBase;
    QString hostPath;
    QString hostBase;
    if (isWithin(boxPath, storage)) {
        hostPath = Common::BoxSystem::hostPath(boxPath);
        hostBase = Common::BoxSystem::hostPath(storage);
    } else if (const PluginConfigParser* config = PluginConfigParser::inst_) {
        hostBase = QDir::cleanPath(config->pluginDirectory().absolutePath());
        const QString pluginBox = Common::BoxSystem::boxPath(hostBase);
        if (pluginBox == QLatin1String("/") || !isWithin(boxPath, pluginBox))
            return QString();
        hostPath = hostBase + boxPath.mid(pluginBox.size());
    } else {
        return QString();
    }
    const QString canonical = QFileInfo(hostPath).canonicalFilePath();
    if (canonical.isEmpty())
        return hostPath; // missing: the reply says so
    const QString canonicalBase = QFileInfo(hostBase).canonicalFilePath();
    return !canonicalBase.isEmpty() && isWithin(canonical, canonicalBase) ? canonical : QString();
}

} // namespace

StbWebNam::StbWebNam(QObject* parent)
    : QNetworkAccessManager(parent)
    , tls_(new TlsSetup(this))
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
    const QUrl url = request.url();
    // The remote end that drives the page is no server for the page.
    if (WebDriverGuard::reachesRemoteEnd(url)) {
        qCDebug(lcBrowser) << "Refused request to the WebDriver port: " << url.toString();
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

    // Pages from the network reach the files of the box only where a portal needs them,
    // and only to read.
    if (url.isLocalFile() && !fromLocalDocument(request)) {
        const QString hostPath = op == GetOperation || op == HeadOperation ? readableHostPath(url) : QString();
        if (hostPath.isEmpty()) {
            qCDebug(lcBrowser) << "Refused file request: " << url.toString();
            return new BoxFileReply(op, copy, this);
        }
        return new BoxFileReply(op, copy, hostPath, this);
    }
    return QNetworkAccessManager::createRequest(op, copy, outgoingData);
}
