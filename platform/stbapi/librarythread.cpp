#include "librarythread.h"

#include <algorithm>

namespace kvlemu::detail {

namespace {

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t systemMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

LibraryThread::~LibraryThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (!thread_.joinable())
        return;
    // exit() called from a callback: the thread cannot wait for itself.
    if (isCurrent())
        thread_.detach();
    else
        thread_.join();
}

void LibraryThread::post(std::function<void()> task, std::chrono::milliseconds delay, bool background)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        enqueueLocked(std::move(task), nowLocked() + std::max<int64_t>(delay.count(), 0), background);
    }
    wake_.notify_all();
}

void LibraryThread::postAt(std::function<void()> task, int64_t dueMs, bool background)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        enqueueLocked(std::move(task), dueMs, background);
    }
    wake_.notify_all();
}

void LibraryThread::enqueueLocked(std::function<void()> task, int64_t dueMs, bool background)
{
    // Once the destructor has set stop_, a late post is dropped and starts no new thread.
    if (stop_)
        return;
    if (!thread_.joinable())
        thread_ = std::thread(&LibraryThread::run, this);
    // The sequence number keeps keys unique: two tasks due at 500 both stay queued and run in
    // posting order.
    queue_.emplace(std::make_pair(dueMs, nextSeq_++), Task{std::move(task), background});
}

void LibraryThread::cancelPending()
{
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.clear();
    progress_.notify_all();
    // The running task would otherwise wait for its own end.
    if (isCurrent())
        return;
    progress_.wait(lock, [this] { return running_ == 0; });
}

void LibraryThread::waitIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t last = nextSeq_ - 1;
    progress_.wait(lock, [this, last] {
        if (running_ != 0 && running_ <= last)
            return false;
        return std::none_of(queue_.begin(), queue_.end(), [this, last](const auto& entry) {
            return entry.first.second <= last && !entry.second.background && (!held_ || dueLocked(entry.first.first));
        });
    });
}

bool LibraryThread::isCurrent() const
{
    return thread_.get_id() == std::this_thread::get_id();
}

int64_t LibraryThread::nowMs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return nowLocked();
}

int64_t LibraryThread::wallMs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Held at wall time 5000 and advanced by 250, this gives 5250.
    return held_ ? heldWallBase_ + (heldNow_ - heldNowBase_) : systemMs();
}

void LibraryThread::hold(int64_t wallMs)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Steady time goes on from where it stands, so what is queued keeps its place.
        heldNow_ = nowLocked();
        held_ = true;
        heldNowBase_ = heldNow_;
        heldWallBase_ = wallMs;
    }
    wake_.notify_all();
}

void LibraryThread::release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    wake_.notify_all();
}

void LibraryThread::advance(int64_t ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A clock that is not held is left alone, and a task calling this would wait for itself.
    if (!held_ || isCurrent())
        return;
    const int64_t target = heldNow_ + std::max<int64_t>(ms, 0);
    const auto settled = [this] {
        return running_ == 0 && (queue_.empty() || !dueLocked(queue_.begin()->first.first));
    };
    for (;;) {
        progress_.wait(lock, settled);
        if (queue_.empty() || queue_.begin()->first.first > target)
            break;
        // Steps from one due time to the next, so each task sees its own time. From 0 with tasks
        // at 300 and 700, advance(1000) stops at 300 and 700 and ends at 1000; tasks posted on the
        // way run too if due by then.
        heldNow_ = queue_.begin()->first.first;
        wake_.notify_all();
    }
    heldNow_ = target;
}

int64_t LibraryThread::nowLocked() const
{
    return held_ ? heldNow_ : steadyMs();
}

bool LibraryThread::dueLocked(int64_t dueMs) const
{
    return dueMs <= nowLocked();
}

void LibraryThread::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (queue_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const int64_t due = queue_.begin()->first.first;
        if (!dueLocked(due)) {
            // A held clock has no real deadline, so only a signal can make the entry due.
            if (held_)
                wake_.wait(lock);
            else
                wake_.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::milliseconds(due)));
            continue;
        }
        // Taking the entry out of the map before unlocking lets cancelPending() clear the queue
        // without destroying the running task.
        auto node = queue_.extract(queue_.begin());
        running_ = node.key().second;
        lock.unlock();
        node.mapped().run();
        lock.lock();
        running_ = 0;
        progress_.notify_all();
    }
}

} // namespace kvlemu::detail
