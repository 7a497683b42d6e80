#ifndef FIFOWRITER_H
#define FIFOWRITER_H

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// A FIFO at a path, and a thread that, after a grace period, frees whoever is stuck
// opening it for reading: it opens the writing end as soon as a reader waits and
// writes the content. A reader that never blocks on the FIFO is never met.
class FifoWriter
{
public:
    FifoWriter(const QString& path, const QByteArray& content, int graceMs = 300);
    ~FifoWriter();

    bool isValid() const { return valid_; }
    // A reader was waiting in open() and got the content.
    bool metAReader() const { return met_; }

private:
    Q_DISABLE_COPY(FifoWriter)
    void run();

    QByteArray path_;
    QByteArray content_;
    int graceMs_;
    bool valid_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> met_{false};
    std::thread thread_;
};

#endif
