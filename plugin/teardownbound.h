#ifndef TEARDOWNBOUND_H
#define TEARDOWNBOUND_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A bound on a step of the teardown that runs page script (the portal's unload
// handlers): a page can loop there without a call, which nothing in the engine can cut.
// If the step has not ended when the bound has passed, lastResort runs on a thread of its
// own while the GUI thread is still held; it must end the process.
class TeardownBound
{
public:
    TeardownBound(std::chrono::milliseconds bound, std::function<void()> lastResort);
    // The step has ended: the last resort never runs.
    ~TeardownBound();

private:
    TeardownBound(const TeardownBound&) = delete;
    TeardownBound& operator=(const TeardownBound&) = delete;

    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watch_;
};

#endif
