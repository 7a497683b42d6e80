/*
 * Answers a request from an already open file descriptor, or with an error, as a network reply
 * that is finished from the moment it is constructed. Both constructors go through start and then
 * either queue the success signals or call fail; after that, reads come straight from file_, whose
 * open state decides whether there is content.
 */
#include "boxfilereply.h"

#include <QDateTime>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

BoxFileReply::BoxFileReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, int fd, int error,
                           QObject* parent)
    : QNetworkReply(parent)
{
    start(op, request);
    // What was opened is judged, not the path, which may name something else by now.
    struct stat info = {};
    // A valid descriptor makes the caller's error irrelevant; from here on, error holds the first
    // check that failed. O_NONBLOCK is cleared before file_ takes the descriptor over.
    if (fd >= 0) {
        error = 0;
        if (::fstat(fd, &info) != 0)
            error = errno;
        else if (!S_ISREG(info.st_mode))
            error = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
        else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
                 || !file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            error = EIO;
        // file_ owns the descriptor only once it is open, so after any failed check it has to be
        // closed here or it would leak.
        if (!file_.isOpen())
            ::close(fd);
    }
    if (!file_.isOpen()) {
        const QString reason = error == EISDIR ? QStringLiteral("file to open is a directory")
            : error == ENODEV                  ? QStringLiteral("file to open is not a regular file")
                                               : qt_error_string(error);
        fail(error == ENOENT                         ? ContentNotFoundError
                 : error == EACCES || error == EPERM ? ContentAccessDenied
                                                     : ContentOperationNotPermittedError,
             QStringLiteral("Cannot open %1: %2").arg(request.url().toString(), reason));
        return;
    }
    size_ = file_.size();
    setHeader(QNetworkRequest::LastModifiedHeader, QDateTime::fromSecsSinceEpoch(info.st_mtime));
    setHeader(QNetworkRequest::ContentLengthHeader, size_);
    // HEAD gets the headers but no body. Size and headers were taken before closing, so size()
    // still gives the file's length while reads report the end.
    if (op == QNetworkAccessManager::HeadOperation)
        file_.close();
    // Queued, so the creator can connect to these signals after the constructor returns; they
    // arrive in the order posted, with finished last.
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
    // Opens the reply itself, not file_. Unbuffered keeps QIODevice from holding a second copy of
    // the data.
    QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void BoxFileReply::fail(NetworkError code, const QString& text)
{
    setError(code, text);
    QMetaObject::invokeMethod(this, "errorOccurred", Qt::QueuedConnection, Q_ARG(QNetworkReply::NetworkError, code));
    QMetaObject::invokeMethod(this, "finished", Qt::QueuedConnection);
}

// Emits nothing, as the reply is already finished; later reads return -1.
void BoxFileReply::abort()
{
    file_.close();
}

qint64 BoxFileReply::bytesAvailable() const
{
    // The base class adds bytes held by the device itself, such as those put back with ungetChar.
    return QNetworkReply::bytesAvailable() + (file_.isOpen() ? file_.bytesAvailable() : 0);
}

qint64 BoxFileReply::readData(char* data, qint64 maxSize)
{
    if (!file_.isOpen())
        return -1;
    const qint64 n = file_.read(data, maxSize);
    // Zero would mean no data for now; at the end of the file it becomes -1, so that a reader does
    // not wait for more.
    return n == 0 && file_.atEnd() ? -1 : n;
}
