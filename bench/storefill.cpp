// Fills DATA_HOME/kalderyn/results.sqlite3 with COUNT bench results (bench/storesample.h),
// in transactions of a thousand, for bench/store.sh; prints the file's bytes and the bytes
// of what it holds (texts, numbers and packed curves).
//
//   store_fill DATA_HOME COUNT
#include "platform/resultstore.h"
#include "storesample.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

using namespace kalderyn;

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: store_fill DATA_HOME COUNT\n";
        return 2;
    }
    const platform::StoreLocation where{platform::FolderChain{argv[1], "kalderyn"}, "results.sqlite3"};
    const int count = std::atoi(argv[2]);
    std::uint64_t data = 0;
    {
        auto store = platform::ResultStore::open(where, platform::StoreAccess::Keep);
        for (int n = 0; n < count; ++n) {
            const core::StoredResult result = bench::storeSample(n);
            store->add(result);
            // What a row holds: its texts and eight-byte numbers, each file's path,
            // numbers and packed curve.
            data += result.takenUtc.size() + result.program.size() + result.version.size() + result.mountPoint.size() +
                    result.label.size() + result.uuid.size() + result.factor.size() + 12 + 8 * 8;
            for (const core::StoredFile& file : result.files)
                data += file.path.size() + core::packCurve(file.curve).size() + 6 * 8;
            for (const core::Caveat& caveat : result.caveats)
                data += caveat.path.size() + 8 * 8;
        }
    }
    struct stat info {};
    ::stat(where.path().c_str(), &info);
    std::printf("%lld %llu\n", static_cast<long long>(info.st_size), static_cast<unsigned long long>(data));
    return 0;
}
