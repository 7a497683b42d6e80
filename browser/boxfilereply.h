#ifndef BOXFILEREPLY_H
#define BOXFILEREPLY_H

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

// The reply to a file: request that the network access manager answers itself: the
// content of a host file under the URL the page asked for (the box root stays out of
// sight), or a refusal. It behaves as Qt's own file replies do: finished when created,
// so that the engine's synchronous requests can read it at once, signals queued.
class BoxFileReply : public QNetworkReply
{
    Q_OBJECT
public:
    // Serves the file open at fd, which it takes over, if it is a regular file; fd -1:
    // the open failed with the errno error.
    BoxFileReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, int fd, int error,
                 QObject* parent);
    // Refuses the request.
    BoxFileReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent);

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    qint64 size() const override { return size_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    Q_DISABLE_COPY(BoxFileReply)

    void start(QNetworkAccessManager::Operation op, const QNetworkRequest& request);
    void fail(NetworkError code, const QString& text);

    QFile file_;
    qint64 size_ = 0;
};

#endif
