// A fixed set of read curves for the curve window's tests and renderings: two tests
// over four files of a disc read by a constant-angular-velocity drive, the first one
// after a spin-up.
#pragma once

#include "core/interfaces.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kalderyn::test {

inline std::vector<std::vector<core::FileCurve>> fixedCurveTests()
{
    constexpr double mib = 1024.0 * 1024.0;
    constexpr double disc = 650 * mib;
    // Bytes per ns of a 24 X drive at constant angular velocity: 24 X at the outer edge.
    const auto rate = [&](double position) {
        const double radius = std::sqrt(25.0 * 25.0 + (58.0 * 58.0 - 25.0 * 25.0) * position / disc);
        return 24 * 150e-6 * radius / 58.0;
    };
    struct Placed {
        const char* path;
        double at;
        double bytes;
    } const files[] = {{"/media/cdrom/data/a.dat", 20 * mib, 60 * mib},
                       {"/media/cdrom/data/b.dat", 150 * mib, 90 * mib},
                       {"/media/cdrom/video/c.mpg", 300 * mib, 120 * mib},
                       {"/media/cdrom/video/d.mpg", 470 * mib, 150 * mib}};
    std::vector<std::vector<core::FileCurve>> tests;
    for (int test = 0; test < 2; ++test) {
        std::vector<core::FileCurve> curves;
        std::uint64_t runOffset = 0;
        for (std::size_t f = 0; f < 4; ++f) {
            core::FileCurve curve;
            curve.path = files[f].path;
            curve.runOffset = runOffset;
            const auto size = static_cast<std::uint64_t>(files[f].bytes);
            const std::uint64_t stride = 512 * 1024;
            double ns = 0;
            for (std::uint64_t offset = 0;; offset = std::min(offset + stride, size)) {
                if (offset > 0) {
                    const double position = files[f].at + static_cast<double>(offset);
                    // The first test a little slower: the drive had not settled yet.
                    double step =
                        static_cast<double>(std::min(stride, offset)) / rate(position) * (test == 0 ? 1.08 : 1.0);
                    if (test == 0 && f == 0 && offset <= 2 * stride)
                        step += 600e6; // the spin-up
                    if (f == 2 && offset > size / 2 && offset <= size / 2 + 8 * stride)
                        step *= 3; // a scratched zone read again
                    ns += step * (1.0 + 0.01 * std::sin(static_cast<double>(offset) / 3e6 + test));
                }
                curve.samples.push_back(core::CurveSample{offset, static_cast<std::uint64_t>(files[f].at) + offset,
                                                          static_cast<std::uint64_t>(ns)});
                if (offset == size)
                    break;
            }
            runOffset += size;
            curves.push_back(std::move(curve));
        }
        tests.push_back(std::move(curves));
    }
    return tests;
}

// The fixed tests, count of them (the second of the fixed pair again and again), one
// sample of the test numbered cachedIn (0: none) read in almost no time, as a read
// served from a cache would be.
inline std::vector<std::vector<core::FileCurve>> testsWith(int count, int cachedIn)
{
    const auto fixed = fixedCurveTests();
    std::vector<std::vector<core::FileCurve>> tests;
    for (int i = 0; i < count; ++i)
        tests.push_back(fixed[static_cast<std::size_t>(std::min(i, 1))]);
    if (cachedIn > 0) {
        auto& samples = tests[static_cast<std::size_t>(cachedIn - 1)][1].samples;
        const std::uint64_t quick = samples[40].ns - samples[39].ns - 1000; // 512 KiB in 1 µs
        for (std::size_t i = 40; i < samples.size(); ++i)
            samples[i].ns -= quick;
    }
    return tests;
}

// The same reads of test in times / per of their time: 2, 1 a slower drive, 1, 1000
// a read served from memory.
inline void scaleTimes(std::vector<core::FileCurve>& test, std::uint64_t times, std::uint64_t per)
{
    for (core::FileCurve& curve : test)
        for (core::CurveSample& sample : curve.samples)
            sample.ns = sample.ns * times / per;
}

} // namespace kalderyn::test
