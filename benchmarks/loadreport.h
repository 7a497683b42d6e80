#ifndef LOADREPORT_H
#define LOADREPORT_H

#include <chrono>
#include <cstdio>

#include <unistd.h>

// A start-up child's report to bench_startup: the steady clock (the same for every
// process) at its first finished load; then the child ends at once, without teardown.
[[noreturn]] inline void reportLoaded(bool ok)
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    std::printf("loaded %d %lld\n", ok ? 1 : 0, static_cast<long long>(ns.count()));
    std::fflush(stdout);
    _exit(0);
}

#endif
