#include "tickclock.h"

#include <time.h>

namespace kalderyn::platform {

namespace {

std::uint64_t nanoseconds(clockid_t id)
{
    timespec now{};
    ::clock_gettime(id, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// The millisecond tick of a monotonic reading: wraps after 49.7 days, as the counter it stands for.
std::uint32_t tickOf(std::uint64_t ns)
{
    return static_cast<std::uint32_t>(ns / 1000000u);
}

} // namespace

std::uint32_t MonotonicTickClock::GetTickCount()
{
    return tickOf(nanoseconds(CLOCK_MONOTONIC));
}

core::ClockReading MonotonicTickClock::reading()
{
    const std::uint64_t ns = nanoseconds(CLOCK_MONOTONIC);
    return core::ClockReading{tickOf(ns), ns, processCpuNs()};
}

std::uint64_t MonotonicTickClock::nowNs()
{
    return nanoseconds(CLOCK_MONOTONIC);
}

std::uint64_t processCpuNs()
{
    return nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
}

} // namespace kalderyn::platform
