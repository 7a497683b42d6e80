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
//
// Due times are on the box's clock, in milliseconds. It follows the machine's steady
// clock unless it is held; a held clock moves only through advance().
class LibraryThread
{
public:
    LibraryThread() = default;
    LibraryThread(const LibraryThread&) = delete;
    LibraryThread& operator=(const LibraryThread&) = delete;
    ~LibraryThread();

    // A background task (the box's own timers: player ticks, ends of files, recordings)
    // is one that waitIdle() does not wait for unless it is already running.
    void post(std::function<void()> task, std::chrono::milliseconds delay = {}, bool background = false);
    void postAt(std::function<void()> task, int64_t dueMs, bool background);
    // Drops what has not started; waits for the running task unless called from it.
    void cancelPending();
    // Returns once every task posted before the call has run, except background tasks
    // and, on a held clock, tasks that are not due yet.
    void waitIdle();
    bool isCurrent() const;

    int64_t nowMs();
    // Milliseconds since 1970 on the box's clock.
    int64_t wallMs();
    // Holds the clock at the wall-clock time given; release() lets it run again
    // (call it with nothing pending).
    void hold(int64_t wallMs);
    void release();
    // Moves a held clock on, running everything that falls due on the way, in order,
    // and returns once it has run. Never from a task.
    void advance(int64_t ms);

private:
    struct Task
    {
        std::function<void()> run;
        bool background = false;
    };

    void run();
    void enqueueLocked(std::function<void()> task, int64_t dueMs, bool background);
    int64_t nowLocked() const;
    bool dueLocked(int64_t dueMs) const;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable progress_;
    std::map<std::pair<int64_t, uint64_t>, Task> queue_;
    uint64_t nextSeq_ = 1;
    uint64_t running_ = 0; // sequence number of the running task, 0 when none
    bool stop_ = false;
    bool held_ = false;
    int64_t heldNow_ = 0; // the held clock's steady time
    int64_t heldWallBase_ = 0; // its wall-clock time at heldNowBase_
    int64_t heldNowBase_ = 0;
    std::thread thread_;
};

} // namespace kvlemu::detail

#endif
