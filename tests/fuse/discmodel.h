// The model drive that discfs plays and its tests check against: a disc read at
// constant angular velocity, so the rate grows with the radius; data laid at constant
// linear density, so the radius at a position grows as the square root of the area
// before it; a spin-up after an idle time, a seek time growing with the distance, and
// a buffer the drive reads on into while no request waits.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kalderyn::test {

struct DiscModel {
    double imageBytes = 1;              // the whole disc
    double innerRate = 6e6;             // bytes per second at the inner radius
    double innerRadius = 25.0;          // mm: where a CD's data starts
    double outerRadius = 58.0;          // mm: where a full CD's data ends
    double spinUpSeconds = 0.5;         // before the first read after an idle time
    double idleSeconds = 1.0;           // idle time after which the disc has stopped
    double seekMinSeconds = 0.002;      // a short jump
    double seekMaxSeconds = 0.03;       // across the whole disc
    double seekFreeBytes = 1024 * 1024; // jumps this short cost nothing
    double bufferBytes = 4 * 1024 * 1024; // read on ahead of the requests while none waits

    double radiusAt(double position) const
    {
        const double share = std::fmin(std::fmax(position / imageBytes, 0.0), 1.0);
        return std::sqrt(innerRadius * innerRadius + (outerRadius * outerRadius - innerRadius * innerRadius) * share);
    }
    // Bytes per second at position.
    double rateAt(double position) const { return innerRate * radiusAt(position) / innerRadius; }
    // Seconds to read from position from to position to: the integral of 1 / rate.
    double transferSeconds(double from, double to) const
    {
        const double c = (outerRadius * outerRadius - innerRadius * innerRadius) / imageBytes;
        const double k = innerRate / innerRadius;
        return 2.0 * (radiusAt(to) - radiusAt(from)) / (c * k);
    }
    // Bytes per second over [from, to).
    double meanRate(double from, double to) const { return (to - from) / transferSeconds(from, to); }
    double seekSeconds(double from, double to) const
    {
        const double distance = std::fabs(to - from);
        if (distance <= seekFreeBytes)
            return 0;
        return seekMinSeconds + (seekMaxSeconds - seekMinSeconds) * std::fmin(distance / imageBytes, 1.0);
    }
};

} // namespace kalderyn::test
