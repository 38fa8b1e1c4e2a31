// CLOCK_MONOTONIC in milliseconds, truncated to 32 bits so it wraps like GetTickCount,
// with the nanoseconds each tick is derived from and the process's processor time.
#pragma once

#include "core/interfaces.h"

namespace kalderyn::platform {

class MonotonicTickClock : public core::TickClock {
public:
    std::uint32_t GetTickCount() override;
    core::ClockReading reading() override;
    std::uint64_t nowNs() override;
};

// User + system time used by every thread of the process so far, ns.
std::uint64_t processCpuNs();

} // namespace kalderyn::platform
