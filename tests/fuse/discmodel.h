// The model drive that discfs plays and its tests check against. Data lies at constant
// linear density, so the radius at a position grows as the square root of the area
// before it, and a revolution holds more bytes outwards. Three ways to turn the disc:
//  - CAV, constant angular velocity: the rate grows with the radius;
//  - CLV, constant linear velocity: the rate is flat, the disc turns slower outwards;
//  - zoned: equal shares of the disc, each at a flat rate a step above the one before.
// Besides: a spin-up after an idle time, a seek time growing with the distance, the
// rotational latency of half a revolution at the speed where the head lands, and a buffer
// the drive reads on into while no request waits.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kalderyn::test {

enum class DiscKind { cav, clv, zoned };

struct DiscModel {
    DiscKind kind = DiscKind::cav;
    double imageBytes = 1;                // the whole disc
    double innerRate = 6e6;               // bytes per second at the inner radius (the flat rate under CLV)
    double innerRadius = 25.0;            // mm: where a CD's data starts
    double outerRadius = 58.0;            // mm: where a full CD's data ends
    int zones = 4;                        // steps of the zoned drive
    double zoneStep = 0.4;                // each step's rate over the first step's, added
    double revolutionBytes = 0;           // bytes on one turn at the inner radius; 0: no rotational latency
    double spinUpSeconds = 0.5;           // before the first read after an idle time
    double idleSeconds = 1.0;             // idle time after which the disc has stopped
    double seekMinSeconds = 0.002;        // a short jump
    double seekMaxSeconds = 0.03;         // across the whole disc
    double seekFreeBytes = 1024 * 1024;   // jumps this short cost nothing
    double bufferBytes = 4 * 1024 * 1024; // read on ahead of the requests while none waits

    // Every time of the model multiplied by scale (a scale below 1 makes a faster drive).
    void scaleTime(double scale)
    {
        innerRate /= scale;
        spinUpSeconds *= scale;
        idleSeconds *= scale;
        seekMinSeconds *= scale;
        seekMaxSeconds *= scale;
    }

    double share(double position) const { return std::fmin(std::fmax(position / imageBytes, 0.0), 1.0); }
    double radiusAt(double position) const
    {
        return std::sqrt(innerRadius * innerRadius +
                         (outerRadius * outerRadius - innerRadius * innerRadius) * share(position));
    }
    int zoneAt(double position) const { return std::min(zones - 1, static_cast<int>(share(position) * zones)); }
    double zoneRate(int zone) const { return innerRate * (1.0 + zoneStep * zone); }
    double zoneStart(int zone) const { return imageBytes * zone / zones; }

    // Bytes per second at position.
    double rateAt(double position) const
    {
        switch (kind) {
        case DiscKind::clv:
            return innerRate;
        case DiscKind::zoned:
            return zoneRate(zoneAt(position));
        case DiscKind::cav:
            break;
        }
        return innerRate * radiusAt(position) / innerRadius;
    }
    // Seconds to read from position from to position to: the integral of 1 / rate.
    double transferSeconds(double from, double to) const
    {
        switch (kind) {
        case DiscKind::clv:
            return (to - from) / innerRate;
        case DiscKind::zoned: {
            double seconds = 0;
            for (int zone = zoneAt(from); zone < zones && from < to; ++zone) {
                const double end = std::min(to, zone + 1 < zones ? zoneStart(zone + 1) : to);
                seconds += (end - from) / zoneRate(zone);
                from = end;
            }
            return seconds;
        }
        case DiscKind::cav:
            break;
        }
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
    // One turn at position: the bytes on it over the rate there.
    double revolutionSeconds(double position) const
    {
        return revolutionBytes * radiusAt(position) / innerRadius / rateAt(position);
    }
    // Waiting for the place to come under the head after a jump: half a turn on average.
    double latencySeconds(double position) const { return revolutionSeconds(position) / 2.0; }
    // A read of bytes at to after the head stood at from, when the drive was turning.
    double accessSeconds(double from, double to, double bytes) const
    {
        const double jump = seekSeconds(from, to);
        return jump + (jump > 0 ? latencySeconds(to) : 0.0) + transferSeconds(to, to + bytes);
    }
};

} // namespace kalderyn::test
