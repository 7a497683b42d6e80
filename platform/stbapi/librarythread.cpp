#include "librarythread.h"

#include <algorithm>

namespace kvlemu::detail {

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

void LibraryThread::post(std::function<void()> task, std::chrono::milliseconds delay)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return;
        if (!m_thread.joinable())
            m_thread = std::thread(&LibraryThread::run, this);
        m_queue.emplace(std::make_pair(Clock::now() + delay, m_nextSeq++), std::move(task));
    }
    m_wake.notify_all();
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
        return std::none_of(m_queue.begin(), m_queue.end(),
                            [last](const auto& entry) { return entry.first.second <= last; });
    });
}

bool LibraryThread::isCurrent() const
{
    return m_thread.get_id() == std::this_thread::get_id();
}

void LibraryThread::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (m_queue.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto due = m_queue.begin()->first.first;
        if (Clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        auto node = m_queue.extract(m_queue.begin());
        m_running = node.key().second;
        lock.unlock();
        node.mapped()();
        lock.lock();
        m_running = 0;
        m_progress.notify_all();
    }
}

} // namespace kvlemu::detail
