#ifndef FIFOTRAP_H
#define FIFOTRAP_H

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A FIFO with nobody at its other end, planted where a box file belongs. Whoever opens
// it as a file waits in open(); unless the trap is disarmed within the grace period, it
// springs: it opens both ends itself for a moment, so the waiter goes on (a reader to
// an end of file, a writer to EPIPE once it is closed again), and says so.
class FifoTrap
{
public:
    // Generous: only what never returns may meet it, also under an emulator.
    explicit FifoTrap(const QString& path, int graceMs = 10000);
    ~FifoTrap();

    bool isValid() const { return valid_; }
    // What was tested has returned; the trap no longer springs.
    void disarm();
    // Someone was still inside when the grace period ended.
    bool sprung() const { return sprung_; }

private:
    Q_DISABLE_COPY(FifoTrap)
    void run();

    QByteArray path_;
    int graceMs_;
    bool valid_ = false;
    bool disarmed_ = false;
    std::atomic<bool> sprung_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

#endif
