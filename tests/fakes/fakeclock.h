// A millisecond tick that moves only when told to.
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
    void advance(std::uint32_t ms) { now += ms; } // wraps like the real counter

    std::uint32_t now;
    int calls = 0;
};

} // namespace kalderyn::fakes
