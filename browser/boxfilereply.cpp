/*
 * Answers a file request from a host file, or refuses it, as a network reply that is complete from
 * construction. Both constructors go through start(), which opens the reply for reading; a refusal
 * or a failed open then goes through fail(). Signals are queued, so the creator can connect after
 * the constructor returns, while data can be read straight away through readData(), which draws on
 * file_.
 */
#include "boxfilereply.h"

#include "common/other/regularfile.h"

#include <QDateTime>
#include <QFileInfo>

BoxFileReply::BoxFileReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                           const QString& hostPath, QObject* parent)
    : QNetworkReply(parent)
{
    start(op, request);
    QString error;
    if (!Common::openRegularFile(hostPath, &file_, &error)) {
        const QFileInfo info(hostPath);
        // A missing path is reported as not found, an existing regular file that would not open as
        // access denied, and anything else, such as a directory, as not permitted.
        fail(!info.exists() ? ContentNotFoundError
                 : info.isFile() ? ContentAccessDenied
                                 : ContentOperationNotPermittedError,
             QStringLiteral("Cannot open %1: %2").arg(request.url().toString(), error));
        return;
    }
    size_ = file_.size();
    setHeader(QNetworkRequest::LastModifiedHeader, QFileInfo(file_).lastModified());
    setHeader(QNetworkRequest::ContentLengthHeader, size_);
    // HEAD gets the headers only: size_ and the content length stay, while the closed file makes
    // reads return -1.
    if (op == QNetworkAccessManager::HeadOperation)
        file_.close();
    QMetaObject::invokeMethod(this, "metaDataChanged", Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, "downloadProgress", Qt::QueuedConnection, Q_ARG(qint64, size_),
                              Q_ARG(qint64, size_));
    QMetaObject::invokeMethod(this, "readyRead", Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, "finished", Qt::QueuedConnection);
}

BoxFileReply::BoxFileReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent)
    : QNetworkReply(parent)
{
    start(op, request);
    fail(ContentAccessDenied, QStringLiteral("Access to %1 refused").arg(request.url().toString()));
}

void BoxFileReply::start(QNetworkAccessManager::Operation op, const QNetworkRequest& request)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    setFinished(true);
    // Unbuffered, so QIODevice does not keep a second read buffer in front of file_.
    QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void BoxFileReply::fail(NetworkError code, const QString& text)
{
    setError(code, text);
    // Queued before finished, so receivers in one thread learn of the error first.
    QMetaObject::invokeMethod(this, "errorOccurred", Qt::QueuedConnection,
                              Q_ARG(QNetworkReply::NetworkError, code));
    QMetaObject::invokeMethod(this, "finished", Qt::QueuedConnection);
}

// The reply has already finished, so there is no transfer to cancel; closing the file just ends
// further reading.
void BoxFileReply::abort()
{
    file_.close();
}

qint64 BoxFileReply::bytesAvailable() const
{
    // The base class counts what QIODevice itself holds, the file what is still unread: after 400
    // of 1000 bytes, 600 remain.
    return QNetworkReply::bytesAvailable() + (file_.isOpen() ? file_.bytesAvailable() : 0);
}

qint64 BoxFileReply::readData(char* data, qint64 maxSize)
{
    if (!file_.isOpen())
        return -1;
    const qint64 n = file_.read(data, maxSize);
    // A sequential device signals its end with -1; 0 would mean that more may come later.
    return n == 0 && file_.atEnd() ? -1 : n;
}
