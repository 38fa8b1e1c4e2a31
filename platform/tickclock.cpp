#include "tickclock.h"

#include <time.h>

namespace kalderyn::platform {

std::uint32_t MonotonicTickClock::GetTickCount()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms); // wraps after 49.7 days, as the counter it stands for
}

} // namespace kalderyn::platform
