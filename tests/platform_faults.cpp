// The reader, the listing and the runs over a file system that misbehaves: faultfs
// (tests/fuse/faultfs.cpp) serves files that never end, shrink, fail or vanish.
// The clock is a fake one; what is checked is what was read and what was reported.
#include "core/errors.h"
#include "core/measure.h"
#include "fakes/fakeclock.h"
#include "fuse_support.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kalderyn {
namespace {

using core::DirEntry;
using core::FileTiming;

struct Recorder : core::RunListener {
    void progress(int) override {}
    void fileTimed(const FileTiming& timing) override { timings.push_back(timing); }
    std::vector<FileTiming> timings;
};

class FaultyFiles : public test::FaultFsTest {
protected:
    fakes::FakeClock clock;
    platform::PosixDirectoryLister lister;
    platform::PosixFileReader reader;
    core::Measurement measurement{lister, reader, clock};
    Recorder recorder;
};

// Each file is read to its end or to its listed size, whichever comes first, and the
// bytes that came are the ones counted, in a folder run as for a chosen file.
TEST_F(FaultyFiles, ReadsToTheListedSizeAtMostAndCountsWhatCame)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP(
        "files=endless:shrinking:slow,endless_size=65536,shrink_listed=2097152,shrink_served=102400,slow_size=16384,"
        "slow_ms=1");
    const struct Case {
        const char* name;
        std::uint64_t listed;
        std::uint64_t read;
    } cases[] = {
        {"endless", 65536, 65536},
        {"shrinking", 2097152, 102400},
        {"slow", 16384, 16384},
    };

    measurement.FileTotal = measurement.CountFiles(core::folderMask(faultFs.root()));
    EXPECT_EQ(measurement.FileTotal, 3);
    const core::RunResult folderRun = measurement.ReadFiles(core::folderMask(faultFs.root()), recorder);
    ASSERT_EQ(recorder.timings.size(), 3u);

    core::TestFilesSlots slots;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        slots[static_cast<int>(i) + 1] = faultFs.path(cases[i].name);
    const std::vector<FileTiming> folderTimings = recorder.timings;
    recorder.timings.clear();
    const core::RunResult chosenRun = measurement.ReadFilesbis(slots, recorder);
    ASSERT_EQ(recorder.timings.size(), 3u);

    std::uint64_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        total += c.read;
        const auto inFolder = std::find_if(folderTimings.begin(), folderTimings.end(),
                                           [&](const FileTiming& t) { return t.path == faultFs.path(c.name); });
        ASSERT_NE(inFolder, folderTimings.end());
        for (const FileTiming& timing : {*inFolder, recorder.timings[static_cast<std::size_t>(&c - cases)]}) {
            EXPECT_EQ(timing.path, faultFs.path(c.name));
            EXPECT_EQ(timing.bytes, c.read);
            EXPECT_EQ(timing.listedBytes, c.listed);
        }
    }
    EXPECT_EQ(folderRun.bytes, total);
    EXPECT_EQ(chosenRun.bytes, total);
}

// A read that fails, a file gone between the listing and the open: the run ends with
// the error and the path; a folder that cannot be listed lists as an empty one.
TEST_F(FaultyFiles, FailuresEndTheRunWithTheirTextAndPath)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=eio:vanishing:unlistable,eio_offset=16384");
    const struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"eio", "Erreur d'entrée/sortie"},
        {"vanishing", "Fichier introuvable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DirEntry> found = lister.lookUp(faultFs.path(c.name));
        ASSERT_EQ(found.size(), 1u); // it is listed...
        core::TestFilesSlots slots;
        slots[1] = faultFs.path(c.name);
        try {
            measurement.ReadFilesbis(slots, recorder); // ...but cannot be read
            ADD_FAILURE() << "no error";
        } catch (const core::IoError& error) {
            EXPECT_EQ(error.text(), c.text);
            EXPECT_EQ(error.path(), faultFs.path(c.name));
        }
    }
    EXPECT_TRUE(lister.list(core::folderMask(faultFs.path("unlistable"))).empty());
    EXPECT_EQ(measurement.CountFiles(core::folderMask(faultFs.root())), 2);
}

} // namespace
} // namespace kalderyn
