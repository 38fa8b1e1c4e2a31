// CLOCK_MONOTONIC in milliseconds, truncated to 32 bits so it wraps like GetTickCount.
#pragma once

#include "core/interfaces.h"

namespace kalderyn::platform {

class MonotonicTickClock : public core::TickClock {
public:
    std::uint32_t GetTickCount() override;
};

} // namespace kalderyn::platform
