// The kept result the store benchmarks fill a results file with: a found-files test of
// four files of 128 curve samples each (a test's 512 samples), on one of 12 volumes.
#pragma once

#include "core/stored.h"

#include <string>

namespace kalderyn::bench {

inline core::StoredResult storeSample(int n)
{
    core::StoredResult r;
    r.takenUtc = core::utcText(1'700'000'000 + n * 600);
    r.program = n % 2 ? "kalderyn" : "kalderyn-cli";
    r.version = "2.1.0";
    r.kind = n % 3 ? core::StoredKind::FoundFiles : core::StoredKind::MediaFolder;
    r.mountPoint = "/media/drive" + std::to_string(n % 12);
    r.label = "DRIVE" + std::to_string(n % 12);
    r.uuid = "uuid-" + std::to_string(n % 12);
    r.bytes = 16'000'000;
    r.ms = 2000;
    r.ns = 2'000'000'000;
    r.speed = 8000 + n % 500;
    r.factor = "53.33";
    r.speedExact = 8000.5;
    r.testNumber = n % 5 + 1;
    for (int f = 0; f < 4; ++f) {
        core::StoredFile file{
            r.mountPoint + "/file" + std::to_string(f) + ".bin", 4'000'000, 4'000'000, 500, 500'000'000, true, {}};
        for (std::uint64_t i = 0; i < 128; ++i)
            file.curve.push_back({i * 31'250, 1'000'000 + i * 31'250, i * 3'900'000 + (i * 7919) % 1000});
        r.files.push_back(std::move(file));
    }
    return r;
}

} // namespace kalderyn::bench
