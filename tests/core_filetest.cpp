// One test of files as both programs run it: what is read, what the probes are asked
// and what the report and a kept result hold, on the fake tree and clock.
#include "core/filetest.h"
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"

#include <gtest/gtest.h>

#include <optional>

namespace kalderyn::core {
namespace {

using fakes::FakeClock;
using fakes::FakeFileSystem;

// Drives runFileTest from end to end with a scripted device counter. Each case builds its own
// clock, tree and Measurement, then compares the files opened, the paths heard by the listener and
// the rows of the report with one expected list. The probes answer from the case, so the order of
// calls matters: the first counter value stands for before the reading, the second for after. The
// last test fills a report by hand and follows it into a kept result.
struct Seen : RunListener {
    void progress(int percent) override { percents.push_back(percent); }
    void fileTimed(const FileTiming& timing) override { timed.push_back(timing.path); }
    std::vector<int> percents;
    std::vector<std::string> timed;
};

TEST(FileTest, ReadsTheSourceAsksTheProbesAndReportsEveryFile)
{
    // Slot 2 stays empty between the two picks: a gap is skipped and does not end the list.
    TestFilesSlots picks;
    picks[1] = "/vol/a/small";
    picks[3] = "/vol/b/large";
    struct Case {
        const char* name;
        FileTestSource source;
        std::vector<std::string> places;
        std::vector<std::string> read;
        // The figure expected is the second answer less the first: 4000 - 1000 = 3000. Where the
        // second is lower or absent, no difference can be told and nullopt is expected.
        std::vector<std::optional<std::uint64_t>> counter; // what the device counter answers, in turn
        // 0 is a known answer, the counter having stood at 7 both times; nullopt means not known.
        std::optional<std::uint64_t> delivered;
    } const cases[] = {
        {"the folder, counted then read",
         FileTestSource::ofFolder("/app/media"),
         {"/app/media"},
         {"/app/media/one", "/app/media/two"},
         {1000, 4000},
         3000},
        {"the picks in slot order",
         FileTestSource::ofPicks(picks),
         {"/vol/a/small", "/vol/b/large"},
         {"/vol/a/small", "/vol/b/large"},
         {7, 7},
         0},
        // The device went away and came back: its counter started again.
        {"a counter that went back",
         FileTestSource::ofFolder("/app/media"),
         {"/app/media"},
         {"/app/media/one", "/app/media/two"},
         {5000, 200},
         std::nullopt},
        {"no counter after",
         FileTestSource::ofFolder("/app/media"),
         {"/app/media"},
         {"/app/media/one", "/app/media/two"},
         {5000, std::nullopt},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeFileSystem fs{&clock};
        fs.addFile("/app/media/one", 300'000, 20);
        fs.addFile("/app/media/two", 700'000, 30);
        fs.addFile("/vol/a/small", 250'000, 10);
        fs.addFile("/vol/b/large", 6'000'000, 40);
        Measurement measurement{fs, fs, clock};
        // The stale count must not keep this run from ending at 100 percent.
        measurement.FilesDone = 3; // left by a test before

        std::vector<std::vector<std::string>> asked;
        std::size_t answers = 0;
        VolumeProbes probes;
        probes.deviceBytes = [&](const std::vector<std::string>& places) {
            asked.push_back(places);
            // at() throws on a third call, so asking the counter more than twice fails the test.
            return c.counter.at(answers++);
        };
        // The length of the path serves as its allocated size, which ties each figure to its file:
        // "/app/media/one" gives 14. The file ending in "two" plays the one whose holes are
        // unknown.
        probes.allocatedBytes = [](const std::string& path) -> std::optional<std::uint64_t> {
            return path.ends_with("two") ? std::nullopt : std::optional<std::uint64_t>(path.size());
        };
        Seen seen;

        const RunReport report = runFileTest(measurement, c.source, probes, seen);

        EXPECT_EQ(testPlaces(c.source), c.places);
        // The same places are asked before and after; otherwise the difference would compare two
        // counters.
        EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{c.places, c.places}));
        EXPECT_EQ(fs.opened, c.read);
        EXPECT_EQ(seen.timed, c.read);
        EXPECT_EQ(seen.percents.back(), 100);
        ASSERT_EQ(report.files.size(), c.read.size());
        ASSERT_EQ(report.allocated.size(), c.read.size());
        // files and allocated are parallel lists: an unknown size keeps its row as nullopt, so
        // later rows do not shift.
        for (std::size_t i = 0; i < c.read.size(); ++i) {
            EXPECT_EQ(report.files[i].path, c.read[i]);
            const bool holesUnknown = c.read[i].ends_with("two");
            EXPECT_EQ(report.allocated[i],
                      holesUnknown ? std::nullopt : std::optional<std::uint64_t>(c.read[i].size()));
        }
        EXPECT_TRUE(report.result.timed());
        EXPECT_EQ(report.deviceBytes, c.delivered);
    }
}

// Without probes the test still runs: nothing is known of the device or the holes.
TEST(FileTest, WithoutProbesNothingIsKnownOfTheVolume)
{
    FakeClock clock;
    FakeFileSystem fs{&clock};
    fs.addFile("/m/f", 1'000'000, 10);
    Measurement measurement{fs, fs, clock};
    Seen seen;
    // The empty braces leave both probes unset, so the run has to do without their answers.
    const RunReport report = runFileTest(measurement, FileTestSource::ofFolder("/m"), {}, seen);
    EXPECT_EQ(report.result.bytes, 1'000'000u);
    // One file still gives one row, holding nullopt.
    EXPECT_EQ(report.allocated, (std::vector<std::optional<std::uint64_t>>{std::nullopt}));
    EXPECT_EQ(report.deviceBytes, std::nullopt);
}

TEST(FileTest, AKeptResultIsStampedWithTheProgramAndItsVersion)
{
    RunReport report;
    report.result = {1'000'000, 10, 100'000, 10'000'000, 0, {}};
    // The list takes its element type from the first pair, which is why only that one is spelled
    // out.
    for (const auto& [program, name] :
         {std::pair{Program::Window, "kalderyn"}, {Program::CommandLine, "kalderyn-cli"}}) {
        SCOPED_TRACE(name);
        const StoredResult kept = keptFileTest(report, StoredKind::Folder, 2, program);
        EXPECT_EQ(kept.program, name);
        // Compared with the macro, so a new version number needs no change here.
        EXPECT_EQ(kept.version, KALDERYN_VERSION);
        EXPECT_EQ(kept.testNumber, 2);
        EXPECT_EQ(kept.speed, 100'000);
    }
}

} // namespace
} // namespace kalderyn::core
