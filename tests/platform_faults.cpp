// The reader, the listing and the runs over a file system that misbehaves: faultfs
// (tests/fuse/faultfs.cpp) serves files that never end, shrink, fail or vanish.
// The clock is a fake one; what is checked is what was read and what was reported.
#include "core/errors.h"
#include "core/measure.h"
#include "core/search.h"
#include "fakes/fakeclock.h"
#include "fuse_support.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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

// A listing that remembers every mask it was given.
struct RecordingLister : core::DirectoryLister {
    std::vector<DirEntry> list(const std::string& mask) override
    {
        masks.push_back(mask);
        return inner.list(mask);
    }
    std::vector<DirEntry> lookUp(const std::string& path) override { return inner.lookUp(path); }
    platform::PosixDirectoryLister inner;
    std::vector<std::string> masks;
};

// The count of a folder holding another volume's mount point does not walk into it.
TEST_F(FaultyFiles, CountFilesDoesNotWalkAMountPointInTheFolder)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=plain:slow");
    const std::string holder = faultFs.root().substr(0, faultFs.root().rfind('/')); // holds mnt and the log
    RecordingLister recording;
    core::Measurement counting{recording, reader, clock};
    EXPECT_EQ(counting.CountFiles(core::folderMask(holder)), 1); // the log, not plain and slow
    EXPECT_EQ(recording.masks, (std::vector<std::string>{core::folderMask(holder)}));
}

// Where a volume keeps DOS attributes (NTFS through ntfs-3g here), "hidden" and
// "system" are read from them, and the search takes neither.
TEST_F(FaultyFiles, NtfsAttributesSayHiddenAndSystem)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=plain:slow:endless:eio:unlistable,hidden=plain:unlistable,system=slow,"
                                   "plain_size=307200,slow_size=307200,endless_size=307200,eio_size=2097152");
    const struct Case {
        const char* name;
        std::uint32_t attr;
    } cases[] = {
        {"plain", core::faArchive | core::faHidden},
        {"slow", core::faArchive | core::faSysFile},
        {"endless", core::faArchive},
        {"eio", core::faArchive},
        {"unlistable", core::faDirectory | core::faHidden},
    };
    const std::vector<DirEntry> all = lister.list(core::folderMask(faultFs.root()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = std::find_if(all.begin(), all.end(), [&](const DirEntry& e) { return e.name == c.name; });
        ASSERT_NE(found, all.end());
        EXPECT_EQ(found->attr & ~core::faReadOnly, c.attr);
        const std::vector<DirEntry> one = lister.lookUp(faultFs.path(c.name));
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].attr & ~core::faReadOnly, c.attr);
    }

    struct Taken : core::SearchListener {
        void folderEntered(const std::string& folder) override { folders.push_back(folder); }
        void fileTaken(int sizeClass, const std::string& path) override { taken.emplace_back(sizeClass, path); }
        std::vector<std::string> folders;
        std::vector<std::pair<int, std::string>> taken;
    } seen;
    core::FileSearch search(lister);
    search.searchfiles(core::folderMask(faultFs.root()), seen);
    EXPECT_TRUE(seen.folders.empty()); // the hidden folder is not entered
    EXPECT_EQ(seen.taken,
              (std::vector<std::pair<int, std::string>>{{1, faultFs.path("endless")}, {3, faultFs.path("eio")}}));
}

// A FAT image made with mkfs.vfat and mattrib, loop-mounted: "hidden" and "system"
// come from the volume's attributes (FAT_IOCTL_GET_ATTRIBUTES), as on a USB stick.
TEST(DosVolume, FatAttributesSayHiddenAndSystem)
{
    char base[] = "/tmp/kalderyn-vfat-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    const std::string dir = base;
    const std::string image = dir + "/stick.img";
    const std::string root = dir + "/mnt";
    const std::string sample = dir + "/sample";
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    {
        const int fd = ::open(sample.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 300 * 1024), 0);
        ::close(fd);
    }
    const std::vector<std::vector<std::string>> steps = {
        {"mkfs.vfat", "-C", image, "4096"},
        {"mcopy", "-i", image, sample, "::/hidden.bin"},
        {"mcopy", "-i", image, sample, "::/system.bin"},
        {"mcopy", "-i", image, sample, "::/.dotted.bin"},
        {"mmd", "-i", image, "::/System Volume Information"},
        {"mcopy", "-i", image, sample, "::/System Volume Information/inside.bin"},
        {"mmd", "-i", image, "::/plain"},
        {"mcopy", "-i", image, sample, "::/plain/visible.bin"},
        {"mattrib", "-i", image, "+h", "::/hidden.bin"},
        {"mattrib", "-i", image, "+s", "::/system.bin"},
        {"mattrib", "-i", image, "+h", "+s", "::/System Volume Information"},
    };
    std::string skip;
    for (const auto& step : steps)
        if (skip.empty() && test::runQuietly(step) != 0)
            skip = step[0] + " failed or is missing (packages dosfstools and mtools)";
    if (skip.empty() && test::runQuietly({"mount", "-t", "vfat", "-o", "loop,ro", image, root}) != 0)
        skip = "the vfat image cannot be loop-mounted here (needs root and the kernel's vfat)";
    if (!skip.empty()) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << skip;
    }

    platform::PosixDirectoryLister lister;
    const std::vector<DirEntry> all = lister.list(core::folderMask(root));
    const struct Case {
        const char* name;
        std::uint32_t attr;
    } cases[] = {
        {"hidden.bin", core::faArchive | core::faHidden},
        {"system.bin", core::faArchive | core::faSysFile},
        {".dotted.bin", core::faArchive | core::faHidden},
        {"System Volume Information", core::faDirectory | core::faHidden | core::faSysFile},
        {"plain", core::faDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = std::find_if(all.begin(), all.end(), [&](const DirEntry& e) { return e.name == c.name; });
        EXPECT_NE(found, all.end());
        if (found != all.end()) {
            EXPECT_EQ(found->attr & ~core::faReadOnly, c.attr);
        }
    }
    struct Taken : core::SearchListener {
        void folderEntered(const std::string& folder) override { folders.push_back(folder); }
        void fileTaken(int, const std::string& path) override { taken.push_back(path); }
        std::vector<std::string> folders;
        std::vector<std::string> taken;
    } seen;
    core::FileSearch search(lister);
    search.searchfiles(core::folderMask(root), seen);
    EXPECT_EQ(seen.folders, (std::vector<std::string>{root + "/plain"}));
    EXPECT_EQ(seen.taken, (std::vector<std::string>{root + "/plain/visible.bin"}));

    test::runQuietly({"umount", root});
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kalderyn
