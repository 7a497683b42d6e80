/*
 * Runs lastResort on a watcher thread unless the destructor sets done_ within the bound; the lock
 * stays held during that call, so the destructor blocks meanwhile.
 */
#include "teardownbound.h"

TeardownBound::TeardownBound(std::chrono::milliseconds bound, std::function<void()> lastResort)
{
    watch_ = std::thread([this, bound, lastResort = std::move(lastResort)] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ended_.wait_for(lock, bound, [this] { return done_; }))
            lastResort();
    });
}

TeardownBound::~TeardownBound()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    ended_.notify_one();
    watch_.join();
}
