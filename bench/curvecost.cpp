// The figure with and without the read curve's samples: reads one file rounds times,
// sampling every other round, each with the file's cached pages dropped first, and
// prints one line per round: "curve" or "plain", the bytes, the ns and the bytes per ms.
//
//   curvecost FILE ROUNDS
#include "core/measure.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "platform/tickclock.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace kalderyn;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: curvecost FILE ROUNDS\n");
        return 2;
    }
    platform::PosixDirectoryLister lister;
    platform::PosixFileReader reader;
    platform::MonotonicTickClock clock;
    core::Measurement measurement(lister, reader, clock);
    struct : core::RunListener {
        void progress(int) override {}
    } listener;
    core::TestFilesSlots slots;
    slots[1] = argv[1];
    const int rounds = std::atoi(argv[2]);
    try {
        for (int round = 0; round < rounds; ++round) {
            measurement.sampleCurves = round % 2 == 0;
            const core::RunResult result = measurement.ReadFilesbis(slots, listener);
            std::printf("%s %llu %llu %.3f\n", measurement.sampleCurves ? "curve" : "plain",
                        static_cast<unsigned long long>(result.bytes), static_cast<unsigned long long>(result.ns),
                        result.ns ? static_cast<double>(result.bytes) * 1e6 / static_cast<double>(result.ns) : 0.0);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
