// A clock that moves only when told to: the millisecond tick, the nanoseconds it is
// derived from, and the processor time.
#pragma once

#include "core/interfaces.h"

namespace kalderyn::fakes {

class FakeClock : public core::TickClock {
public:
    explicit FakeClock(std::uint32_t start = 0) : now(start) {}
    std::uint32_t GetTickCount() override
    {
        ++calls;
        return now;
    }
    core::ClockReading reading() override
    {
        ++calls;
        return core::ClockReading{now, nanos, cpuNanos};
    }
    void advance(std::uint32_t ms) { advanceNs(std::uint64_t{ms} * 1000000u); }
    // The tick moves by the whole milliseconds the nanoseconds cross; it wraps like the real counter.
    void advanceNs(std::uint64_t ns)
    {
        const std::uint64_t before = nanos;
        nanos += ns;
        now += static_cast<std::uint32_t>(nanos / 1000000u - before / 1000000u);
    }
    void advanceCpuNs(std::uint64_t ns) { cpuNanos += ns; }

    std::uint32_t now;
    std::uint64_t nanos = 0;
    std::uint64_t cpuNanos = 0;
    int calls = 0;
};

} // namespace kalderyn::fakes
