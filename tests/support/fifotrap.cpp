/*
 * A worker thread waits on a condition variable for disarm(), and opens the FIFO itself once the
 * wait times out.
 */
#include "fifotrap.h"

#include <QFile>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FifoTrap::FifoTrap(const QString& path, int graceMs)
    : path_(QFile::encodeName(path))
    , graceMs_(graceMs)
{
    // mkfifo() fails when the path already exists; no thread starts then, and there is nothing to
    // join.
    valid_ = ::mkfifo(path_.constData(), 0600) == 0;
    if (valid_)
        thread_ = std::thread(&FifoTrap::run, this);
}

FifoTrap::~FifoTrap()
{
    disarm();
    if (thread_.joinable())
        thread_.join();
}

void FifoTrap::disarm()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        disarmed_ = true;
    }
    changed_.notify_all();
}

void FifoTrap::run()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate catches a disarm() that came before the wait began, and ignores spurious
        // wake-ups.
        if (changed_.wait_for(lock, std::chrono::milliseconds(graceMs_), [this] { return disarmed_; }))
            return;
    }
    sprung_ = true;
    // Both ends at once never wait; a waiting reader and a waiting writer both go on.
    const int fd = ::open(path_.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(fd);
}
