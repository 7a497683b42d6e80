#ifndef KVLEMU_LIBRARYTHREAD_H
#define KVLEMU_LIBRARYTHREAD_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace kvlemu::detail {

// The library's own thread: runs posted tasks one at a time, each when it falls due,
// in order of due time and then of posting. Callbacks into the caller run only here.
class LibraryThread
{
public:
    using Clock = std::chrono::steady_clock;

    LibraryThread() = default;
    LibraryThread(const LibraryThread&) = delete;
    LibraryThread& operator=(const LibraryThread&) = delete;
    ~LibraryThread();

    void post(std::function<void()> task, std::chrono::milliseconds delay = {});
    // Drops what has not started; waits for the running task unless called from it.
    void cancelPending();
    // Returns once every task posted before the call has run.
    void waitIdle();
    bool isCurrent() const;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_progress;
    std::map<std::pair<Clock::time_point, uint64_t>, std::function<void()>> m_queue;
    uint64_t m_nextSeq = 1;
    uint64_t m_running = 0; // sequence number of the running task, 0 when none
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace kvlemu::detail

#endif
