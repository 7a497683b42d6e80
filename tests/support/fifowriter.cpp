/*
 * Creates the FIFO in the constructor and serves it from a thread, which polls every 10 ms for a
 * reader, meets at most one and then ends. The atomics stop_ and met_ carry the signal in and the
 * outcome out.
 */
#include "fifowriter.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

FifoWriter::FifoWriter(const QString& path, const QByteArray& content, int graceMs)
    : path_(QFile::encodeName(path))
    , content_(content)
    , graceMs_(graceMs)
{
    // Fails when the path already exists; then no thread is started.
    valid_ = ::mkfifo(path_.constData(), 0600) == 0;
    if (valid_)
        thread_ = std::thread(&FifoWriter::run, this);
}

FifoWriter::~FifoWriter()
{
    // Set before the join, since the thread would otherwise poll on for a reader that may never
    // come.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void FifoWriter::run()
{
    // A reader that closes early must not end the test process with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Blocks the signal in this thread only; writing to a closed pipe then returns -1, which ends
    // the write loop.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    const auto start = std::chrono::steady_clock::now();
    while (!stop_ && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(graceMs_))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (!stop_) {
        // Without a reader this fails with ENXIO at once.
        const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            met_ = true;
            ssize_t written = 0;
            while (written < content_.size()) {
                const ssize_t n = ::write(fd, content_.constData() + written, size_t(content_.size() - written));
                if (n <= 0)
                    break;
                written += n;
            }
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
