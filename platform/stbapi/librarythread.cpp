#include "librarythread.h"

#include <algorithm>

namespace kvlemu::detail {

namespace {

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t systemMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

LibraryThread::~LibraryThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (!m_thread.joinable())
        return;
    // exit() called from a callback: the thread cannot wait for itself.
    if (isCurrent())
        m_thread.detach();
    else
        m_thread.join();
}

void LibraryThread::post(std::function<void()> task, std::chrono::milliseconds delay, bool background)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        enqueueLocked(std::move(task), nowLocked() + std::max<int64_t>(delay.count(), 0), background);
    }
    m_wake.notify_all();
}

void LibraryThread::postAt(std::function<void()> task, int64_t dueMs, bool background)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        enqueueLocked(std::move(task), dueMs, background);
    }
    m_wake.notify_all();
}

void LibraryThread::enqueueLocked(std::function<void()> task, int64_t dueMs, bool background)
{
    if (m_stop)
        return;
    if (!m_thread.joinable())
        m_thread = std::thread(&LibraryThread::run, this);
    m_queue.emplace(std::make_pair(dueMs, m_nextSeq++), Task{std::move(task), background});
}

void LibraryThread::cancelPending()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_progress.notify_all();
    if (isCurrent())
        return;
    m_progress.wait(lock, [this] { return m_running == 0; });
}

void LibraryThread::waitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t last = m_nextSeq - 1;
    m_progress.wait(lock, [this, last] {
        if (m_running != 0 && m_running <= last)
            return false;
        return std::none_of(m_queue.begin(), m_queue.end(), [this, last](const auto& entry) {
            return entry.first.second <= last && !entry.second.background
                && (!m_held || dueLocked(entry.first.first));
        });
    });
}

bool LibraryThread::isCurrent() const
{
    return m_thread.get_id() == std::this_thread::get_id();
}

int64_t LibraryThread::nowMs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return nowLocked();
}

int64_t LibraryThread::wallMs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held ? m_heldWallBase + (m_heldNow - m_heldNowBase) : systemMs();
}

void LibraryThread::hold(int64_t wallMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Steady time goes on from where it stands, so what is queued keeps its place.
        m_heldNow = nowLocked();
        m_held = true;
        m_heldNowBase = m_heldNow;
        m_heldWallBase = wallMs;
    }
    m_wake.notify_all();
}

void LibraryThread::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
    }
    m_wake.notify_all();
}

void LibraryThread::advance(int64_t ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_held || isCurrent())
        return;
    const int64_t target = m_heldNow + std::max<int64_t>(ms, 0);
    const auto settled = [this] {
        return m_running == 0 && (m_queue.empty() || !dueLocked(m_queue.begin()->first.first));
    };
    for (;;) {
        m_progress.wait(lock, settled);
        if (m_queue.empty() || m_queue.begin()->first.first > target)
            break;
        m_heldNow = m_queue.begin()->first.first;
        m_wake.notify_all();
    }
    m_heldNow = target;
}

int64_t LibraryThread::nowLocked() const
{
    return m_held ? m_heldNow : steadyMs();
}

bool LibraryThread::dueLocked(int64_t dueMs) const
{
    return dueMs <= nowLocked();
}

void LibraryThread::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (m_queue.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const int64_t due = m_queue.begin()->first.first;
        if (!dueLocked(due)) {
            if (m_held)
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::milliseconds(due)));
            continue;
        }
        auto node = m_queue.extract(m_queue.begin());
        m_running = node.key().second;
        lock.unlock();
        node.mapped().run();
        lock.lock();
        m_running = 0;
        m_progress.notify_all();
    }
}

} // namespace kvlemu::detail
