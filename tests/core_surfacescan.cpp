// The surface scan on a fake medium and a fake clock: every block read once and in
// order, unreadable places found to the block at little cost, slow places told from a
// drive's slower inner tracks and its spin-up, weak places never called unreadable once
// read, the verdict, a stop and a resume from the map, and the map file itself.
#include "core/surfacereport.h"
#include "core/surfacescan.h"
#include "fakes/fakemedium.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kalderyn {
namespace {

using core::BlockStatus;
using core::MediumRange;
using core::SurfaceVerdict;
using fakes::FakeClock;
using fakes::FakeMedium;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;
constexpr std::uint64_t mediumBytes = 32 * MiB;
constexpr std::uint64_t block = 2048;

// A disc turning at constant angular velocity: 6 MB/s inside, 2.3 times that outside.
double cavRate(double at)
{
    return 6e6 * std::sqrt(1.0 + 4.38 * at / static_cast<double>(mediumBytes));
}

std::uint64_t down(std::uint64_t value, std::uint64_t unit)
{
    return value / unit * unit;
}
std::uint64_t up(std::uint64_t value, std::uint64_t unit)
{
    return (value + unit - 1) / unit * unit;
}

MediumRange blocksOf(MediumRange range)
{
    const std::uint64_t start = down(range.offset, block);
    return {start, up(range.end(), block) - start};
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs(const std::vector<MediumRange>& ranges)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const MediumRange& range : ranges)
        out.emplace_back(range.offset, range.bytes);
    return out;
}

class Recorder : public core::SurfaceListener {
public:
    void saveDue(const core::SurfaceResult& result) override { maps.push_back(core::surfaceMapfile(result)); }
    void progress(const core::SurfaceProgress& progress) override { last = progress; }
    std::vector<std::string> maps;
    core::SurfaceProgress last;
};

struct WornCase {
    const char* name;
    std::vector<MediumRange> unreadable, slow, weak;
    int retries;
    SurfaceVerdict verdict;
};

const WornCase wornCases[] = {
    {"healthy", {}, {}, {}, 1, SurfaceVerdict::good},
    {"one block", {{5 * MiB + 3 * block, 1}}, {}, {}, 1, SurfaceVerdict::damaged},
    {"two areas", {{3 * MiB + 1000, 7 * block}, {20 * MiB + 100 * block, MiB}}, {}, {}, 1, SurfaceVerdict::damaged},
    {"two areas, no retry",
     {{3 * MiB + 1000, 7 * block}, {20 * MiB + 100 * block, MiB}},
     {},
     {},
     0,
     SurfaceVerdict::damaged},
    {"at the very ends", {{0, block}, {mediumBytes - 3 * block, 3 * block}}, {}, {}, 1, SurfaceVerdict::damaged},
    {"slow", {}, {{12 * MiB + 5000, 300 * KiB}}, {}, 1, SurfaceVerdict::worn},
    {"weak", {}, {}, {{7 * MiB + 10 * block, 20 * block}}, 1, SurfaceVerdict::worn},
    {"weak, no retry", {}, {}, {{7 * MiB + 10 * block, 20 * block}}, 0, SurfaceVerdict::worn},
    {"all three", {{25 * MiB, 64 * block}}, {{2 * MiB, 64 * KiB}}, {{9 * MiB, 2 * block}}, 2, SurfaceVerdict::damaged},
};

TEST(SurfaceScan, FindsEachWornPlaceExactlyAndGivesTheVerdict)
{
    for (const WornCase& c : wornCases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeMedium medium(clock, mediumBytes, cavRate);
        medium.unreadable = c.unreadable;
        medium.slow = c.slow;
        medium.weak = c.weak;
        medium.spinUpSeconds = 1.5;
        core::SurfaceOptions options;
        options.retries = c.retries;
        core::SurfaceResult result = core::newSurface(medium, options);
        core::runSurfaceScan(medium, clock, result, options);

        EXPECT_EQ(medium.misplaced, 0u);
        EXPECT_FALSE(result.cut);
        ASSERT_TRUE(result.verdict);
        EXPECT_EQ(*result.verdict, c.verdict);
        std::vector<MediumRange> bad;
        for (const MediumRange& range : c.unreadable)
            bad.push_back(blocksOf(range));
        EXPECT_EQ(pairs(result.unreadable), pairs(bad));
        // Slow: the chunks that touch the slow place, and nothing else (the inner tracks
        // are 2.3 times slower than the outer ones, and the drive spins up first).
        std::vector<MediumRange> slow;
        for (const MediumRange& range : c.slow)
            slow.push_back({down(range.offset, 64 * KiB), up(range.end(), 64 * KiB) - down(range.offset, 64 * KiB)});
        EXPECT_EQ(pairs(result.slow), pairs(slow));
        // (The spin-up is seen on the first read when it succeeds.)
        if (c.unreadable.empty() || c.unreadable[0].offset != 0) {
            ASSERT_TRUE(result.spinUpNs);
            EXPECT_NEAR(static_cast<double>(*result.spinUpNs), 1.5e9, 0.1e9);
        }
        // Weak blocks were read in the end, and said so.
        for (const MediumRange& range : c.weak) {
            bool said = false;
            for (const MediumRange& recovered : result.recovered)
                said = said || (recovered.offset <= range.offset && range.end() <= recovered.end());
            EXPECT_TRUE(said);
        }
        // Every byte accounted for once: read, or unreadable.
        EXPECT_EQ(result.map.bytesWith(BlockStatus::finished) + result.buckets[6].bytes, mediumBytes);
        for (const core::MapBlock& run : result.map.blocks())
            EXPECT_TRUE(run.status == BlockStatus::finished || run.status == BlockStatus::badSector ||
                        (c.retries == 0 && run.status == BlockStatus::nonScraped));
        std::uint64_t timed = 0;
        for (std::size_t i = 0; i < 6; ++i)
            timed += result.buckets[i].bytes;
        EXPECT_GE(timed, mediumBytes - result.buckets[6].bytes);
    }
}

TEST(SurfaceScan, ReadsAHealthyMediumOnceInIncreasingChunks)
{
    FakeClock clock;
    FakeMedium medium(clock, mediumBytes, cavRate);
    core::SurfaceResult result = core::newSurface(medium);
    const std::uint64_t start = clock.nowNs();
    core::runSurfaceScan(medium, clock, result);
    ASSERT_EQ(medium.reads.size(), mediumBytes / (64 * KiB));
    // Its rate: every byte over the time from its first read to its end.
    EXPECT_EQ(result.runBytes, mediumBytes);
    EXPECT_EQ(result.runNs, clock.nowNs() - start);
    for (std::size_t i = 0; i < medium.reads.size(); ++i) {
        EXPECT_EQ(medium.reads[i].offset, i * 64 * KiB);
        EXPECT_EQ(medium.reads[i].bytes, 64 * KiB);
    }
    // 64 KiB at 6 to 14 MB/s: 4.7 to 11 ms each.
    EXPECT_EQ(result.buckets[0].reads + result.buckets[1].reads, medium.reads.size());
    EXPECT_EQ(result.map.blocks().size(), 1u);
}

// A medium of thousands of groups of chunks: the reads around each chunk reach only so
// far, and what the result keeps of the reads stays the same size however large the
// medium; the slow places are still found to the chunk, the slower inner tracks and the
// spin-up never, and the speed across the medium adds up to every byte read.
TEST(SurfaceScan, ALargeMediumIsJudgedAsItIsReadAndSummedUpByArea)
{
    constexpr std::uint64_t large = 6 * 1024 * MiB;
    const auto rate = [](double at) { return 60e6 * std::sqrt(1.0 + 4.38 * at / static_cast<double>(large)); };
    FakeClock clock;
    FakeMedium medium(clock, large, rate);
    medium.slow = {{5 * MiB, 64 * KiB}, {3 * 1024 * MiB + 100 * KiB, 200 * KiB}, {large - 64 * KiB, 64 * KiB}};
    medium.unreadable = {{4 * 1024 * MiB + 7 * block, block}};
    medium.spinUpSeconds = 2;
    core::SurfaceResult result = core::newSurface(medium);
    core::runSurfaceScan(medium, clock, result);
    EXPECT_EQ(result.verdict, SurfaceVerdict::damaged);
    EXPECT_EQ(pairs(result.slow),
              pairs({{5 * MiB, 64 * KiB}, {3 * 1024 * MiB + 64 * KiB, 256 * KiB}, {large - 64 * KiB, 64 * KiB}}));
    ASSERT_TRUE(result.spinUpNs);
    EXPECT_NEAR(static_cast<double>(*result.spinUpNs), 2e9, 0.1e9);
    EXPECT_LE(result.areas.size(), core::SurfaceMostAreas);
    std::uint64_t bytes = 0;
    std::uint64_t reads = 0;
    for (const core::SurfaceArea& area : result.areas)
        bytes += area.bytes;
    for (std::size_t i = 0; i + 1 < core::SurfaceBucketCount; ++i)
        reads += result.buckets[i].reads;
    EXPECT_EQ(bytes, result.runBytes);
    EXPECT_EQ(reads, result.runReads);
    EXPECT_EQ(result.runBytes, large - block);
    const core::ScanResult speed = core::surfaceSpeedScan(result);
    EXPECT_LE(speed.points.size(), core::SurfaceCurvePoints + 1);
    EXPECT_GT(speed.points.size(), core::SurfaceCurvePoints / 2);
    std::uint64_t curved = 0;
    for (const auto& point : speed.points)
        curved += point.bytes;
    EXPECT_EQ(curved, result.runBytes);
}

TEST(SurfaceScan, AScratchCostsFewFailedReads)
{
    // A 2 MiB scratch: the skip grows past it, then each edge is narrowed from outside.
    FakeClock clock;
    FakeMedium medium(clock, mediumBytes, cavRate);
    medium.unreadable = {{10 * MiB + 5 * block, 2 * MiB}};
    core::SurfaceOptions options;
    options.retries = 0;
    core::SurfaceResult result = core::newSurface(medium, options);
    core::runSurfaceScan(medium, clock, result, options);
    EXPECT_EQ(pairs(result.unreadable), pairs({blocksOf(medium.unreadable[0])}));
    EXPECT_LE(medium.failures.size(), 16u);
    // With one retry each unreadable block is read alone, once more at most at the edges.
    FakeClock clock2;
    FakeMedium again(clock2, mediumBytes, cavRate);
    again.unreadable = medium.unreadable;
    core::SurfaceResult retried = core::newSurface(again);
    core::runSurfaceScan(again, clock2, retried);
    EXPECT_EQ(pairs(retried.unreadable), pairs(result.unreadable));
    EXPECT_LE(again.failures.size(), 16u + 2 * MiB / block);
}

// Seventeen chunks, the last with a bad block: the reads of its good blocks come after
// the last whole group of chunks, and are judged against it.
TEST(SurfaceScan, ABadBlockPastTheLastGroupOfChunks)
{
    FakeClock clock;
    FakeMedium medium(clock, 17 * 64 * KiB, [](double) { return 8e6; });
    medium.unreadable = {{17 * 64 * KiB - block, block}};
    core::SurfaceResult result = core::newSurface(medium);
    core::runSurfaceScan(medium, clock, result);
    EXPECT_EQ(result.verdict, SurfaceVerdict::damaged);
    EXPECT_EQ(pairs(result.unreadable), pairs({{17 * 64 * KiB - block, block}}));
    EXPECT_TRUE(result.slow.empty());
}

TEST(SurfaceScan, FilePathReadsOnlyThePlacesFilesHold)
{
    FakeClock clock;
    FakeMedium medium(clock, mediumBytes, cavRate);
    medium.readPath = core::ReadPath::files;
    medium.ranges = {{MiB, 3 * MiB}, {8 * MiB, 512 * KiB + 6 * block}, {30 * MiB, 2 * MiB}};
    medium.unreadable = {{8 * MiB + 256 * KiB - 2 * block, 4 * block}};
    core::SurfaceResult result = core::newSurface(medium);
    core::runSurfaceScan(medium, clock, result);
    EXPECT_EQ(medium.misplaced, 0u);
    EXPECT_EQ(result.readableBytes, 5 * MiB + 512 * KiB + 6 * block);
    EXPECT_EQ(pairs(result.unreadable), pairs({{8 * MiB + 256 * KiB - 2 * block, 4 * block}}));
    EXPECT_EQ(result.map.bytesWith(BlockStatus::finished), result.readableBytes - 4 * block);
    EXPECT_EQ(result.map.bytesWith(BlockStatus::nonTried), mediumBytes - result.readableBytes);
    EXPECT_EQ(result.verdict, SurfaceVerdict::damaged);
}

// A scan stopped part way, saved, read back and resumed gives what an uncut scan gives.
TEST(SurfaceScan, ACutScanResumedFromItsMapEqualsAnUncutOne)
{
    auto worn = [](FakeMedium& medium) {
        medium.unreadable = {{4 * MiB + 3 * block, 5 * block}, {20 * MiB, 300 * KiB}};
        medium.slow = {{15 * MiB, 128 * KiB}, {28 * MiB, 64 * KiB}};
        medium.spinUpSeconds = 1;
    };
    FakeClock clock;
    FakeMedium whole(clock, mediumBytes, cavRate);
    worn(whole);
    core::SurfaceResult uncut = core::newSurface(whole);
    core::runSurfaceScan(whole, clock, uncut);

    for (std::size_t stopAfter : {100u, 300u, 500u}) {
        SCOPED_TRACE(stopAfter);
        FakeClock clock1;
        FakeMedium medium(clock1, mediumBytes, cavRate);
        worn(medium);
        medium.stopAfterReads = stopAfter;
        Recorder recorder;
        core::SurfaceResult first = core::newSurface(medium);
        core::runSurfaceScan(medium, clock1, first, {}, medium.stopper.get_token(), &recorder);
        EXPECT_TRUE(first.cut);
        EXPECT_FALSE(first.verdict);
        ASSERT_FALSE(recorder.maps.empty());
        EXPECT_EQ(recorder.maps.back(), core::surfaceMapfile(first));

        FakeClock clock2;
        FakeMedium rest(clock2, mediumBytes, cavRate);
        worn(rest);
        core::SurfaceResult resumed = core::surfaceFromMapfile(recorder.maps.back(), rest);
        EXPECT_EQ(resumed.map, first.map);
        core::runSurfaceScan(rest, clock2, resumed);
        // Its rate counts only what this run read.
        std::uint64_t restBytes = 0;
        for (const auto& read : rest.reads)
            restBytes += read.bytes;
        EXPECT_EQ(resumed.runBytes, restBytes);
        EXPECT_LT(resumed.runBytes, mediumBytes);
        // What the first run read is not read again.
        for (const auto& read : rest.reads)
            for (const core::MapBlock& run : first.map.blocks(read.offset, read.bytes))
                EXPECT_NE(run.status, BlockStatus::finished) << read.offset;
        EXPECT_FALSE(resumed.cut);
        EXPECT_EQ(resumed.verdict, uncut.verdict);
        EXPECT_EQ(pairs(resumed.unreadable), pairs(uncut.unreadable));
        EXPECT_EQ(pairs(resumed.slow), pairs(uncut.slow));
        EXPECT_EQ(resumed.spinUpNs.has_value(), true);
        EXPECT_EQ(resumed.buckets[6], uncut.buckets[6]);
        EXPECT_EQ(resumed.map.blocks(), uncut.map.blocks());
    }
}

TEST(SurfaceScan, TheMediumGoingAwayCutsTheScanWithoutAVerdict)
{
    FakeClock clock;
    FakeMedium medium(clock, mediumBytes, cavRate);
    medium.goneAfterAttempts = 100;
    core::SurfaceResult result = core::newSurface(medium);
    core::runSurfaceScan(medium, clock, result);
    EXPECT_TRUE(result.cut);
    EXPECT_FALSE(result.verdict);
    ASSERT_TRUE(result.endedBy);
    EXPECT_TRUE(result.unreadable.empty());
    EXPECT_EQ(result.map.bytesWith(BlockStatus::finished), 100 * 64 * KiB);
}

TEST(SurfaceScan, HandsItsMapToBeSavedEveryFewSecondsAndAtTheEnd)
{
    FakeClock clock;
    FakeMedium medium(clock, mediumBytes, cavRate);
    medium.unreadable = {{MiB, block}};
    core::SurfaceOptions options;
    options.saveEveryNs = 500'000'000;
    Recorder recorder;
    core::SurfaceResult result = core::newSurface(medium, options);
    core::runSurfaceScan(medium, clock, result, options, {}, &recorder);
    // 32 MiB at about 9 MB/s, and a few failed reads: some 5 s.
    EXPECT_GE(recorder.maps.size(), 5u);
    EXPECT_LE(recorder.maps.size(), 20u);
    EXPECT_EQ(recorder.maps.back(), core::surfaceMapfile(result));
    EXPECT_EQ(recorder.last.phase, core::SurfacePhase::retrying);
    EXPECT_GT(recorder.last.doneBytes, 0u);
}

// The files on each bad place, and each file once with its bad bytes; the bytes no file
// holds are the file system's.
TEST(SurfaceScan, NamesTheFilesOnEachBadPlace)
{
    core::SurfaceResult result;
    result.blockBytes = 2048;
    result.unreadable = {{100 * block, 4 * block}, {400 * block, 2 * block}};
    result.slow = {{200 * block, 32 * block}};
    const std::vector<core::PlacedFile> files = {
        // Ends 100 bytes into block 101: the rest of that block is still the file's.
        {"/v/photo.jpg", {{0, 90 * block, 11 * block + 100}}},
        // In two pieces, one on the unreadable place, one on the slow one.
        {"/v/m\xc3\xbasica.flac", {{0, 103 * block, 2 * block}, {2 * block, 210 * block, 4 * block}}},
        {"/v/elsewhere", {{0, 300 * block, 10 * block}}},
        {"/v/late", {{0, 230 * block, 8 * block}}},
    };
    const core::FilesAtRisk risk = core::filesAtRisk(result, files);
    ASSERT_EQ(risk.unreadable.size(), 2u);
    EXPECT_EQ(risk.unreadable[0].files,
              (std::vector<core::FileShare>{{"/v/photo.jpg", block + 100}, {"/v/m\xc3\xbasica.flac", block}}));
    EXPECT_EQ(risk.unreadable[0].structureBytes, block); // block 102
    EXPECT_TRUE(risk.unreadable[1].files.empty());
    EXPECT_EQ(risk.unreadable[1].structureBytes, 2 * block);
    ASSERT_EQ(risk.slow.size(), 1u);
    EXPECT_EQ(risk.slow[0].files,
              (std::vector<core::FileShare>{{"/v/m\xc3\xbasica.flac", 4 * block}, {"/v/late", 2 * block}}));
    EXPECT_EQ(risk.slow[0].structureBytes, 26 * block);
    ASSERT_EQ(risk.files.size(), 3u);
    EXPECT_EQ(risk.files[0].path, "/v/photo.jpg");
    EXPECT_EQ(risk.files[1].path, "/v/m\xc3\xbasica.flac");
    EXPECT_EQ(risk.files[1].unreadableBytes, block);
    EXPECT_EQ(risk.files[1].slowBytes, 4 * block);
    EXPECT_EQ(risk.files[2].path, "/v/late");
}

// The verdict said first, with its counts and sizes, in each language; none for a cut scan.
TEST(SurfaceReport, SaysTheVerdictWithItsCountsInEachLanguage)
{
    core::SurfaceResult result;
    result.readableBytes = 4 * MiB;
    result.map = core::RescueMap(4 * MiB);
    result.map.set(0, MiB, BlockStatus::finished);
    result.slow = {{MiB, 64 * KiB}, {2 * MiB, 3 * MiB / 2}};
    result.recovered = {{3 * MiB, 4 * KiB}};
    struct Case {
        std::optional<SurfaceVerdict> verdict;
        core::Language language;
        const char* text;
    };
    const Case cases[] = {
        {SurfaceVerdict::good, core::French, "Bon : chaque bloc a été lu, aucun lentement."},
        {SurfaceVerdict::good, core::English, "Good: every block was read, none slowly."},
        {SurfaceVerdict::worn, core::French,
         "Usé : chaque bloc a été lu, mais 2 zone(s) lentement (1,6 Mo) et 1 seulement à un nouvel essai (4,0 Ko)."},
        {SurfaceVerdict::worn, core::English,
         "Worn: every block was read, but 2 area(s) slowly (1.6 Mo) and 1 only when tried again (4.0 Ko)."},
        {std::nullopt, core::French, "Analyse interrompue, sans verdict : 25,0 % des places à lire traitées."},
        {std::nullopt, core::English, "Scan cut short, no verdict: 25.0 % of the places to read done."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        result.verdict = c.verdict;
        EXPECT_EQ(core::surfaceVerdictText(result, c.language, c.language == core::French ? ',' : '.'), c.text);
    }
    EXPECT_EQ(core::surfaceBucketLabel(core::SurfaceBucket::from600ms, core::English), "≥ 600 ms");
    EXPECT_EQ(core::surfaceBucketLabel(core::SurfaceBucket::unreadable, core::French), "illisible");
    EXPECT_EQ(core::surfaceAreaText({3 * MiB, 512 * KiB}, 4 * MiB, core::French, ','), "à 3,0 Mo (75,0 %), 512,0 Ko");
}

// ---- The map file ----

TEST(RescueMapFile, WritesDdrescuesFormatAndReadsItBack)
{
    core::RescueMap map(10 * MiB);
    map.set(MiB, 64 * KiB, BlockStatus::nonTrimmed);
    map.set(2 * MiB, 4096, BlockStatus::badSector);
    map.set(2 * MiB + 4096, 8192, BlockStatus::nonScraped);
    map.set(0, MiB, BlockStatus::finished);
    map.currentPosition = 2 * MiB;
    map.currentStatus = '*';
    const std::string text = core::mapfileText(map, {"made here"});
    EXPECT_NE(text.find("# made here\n"), std::string::npos);
    EXPECT_NE(text.find("\n0x00200000     *               1\n"), std::string::npos);
    EXPECT_NE(text.find("\n0x00000000  0x00100000  +\n0x00100000  0x00010000  *\n"), std::string::npos);
    const core::ParsedMap parsed = core::parseMapfile(text, 10 * MiB);
    EXPECT_EQ(parsed.map, map);
    EXPECT_EQ(parsed.comments.front(), "made here");
}

TEST(RescueMapFile, RefusesWhatIsNotAMapOfTheMedium)
{
    struct Case {
        const char* name;
        const char* text;
        core::MapError::Reason reason;
    };
    const Case cases[] = {
        {"empty", "", core::MapError::notAMap},
        {"prose", "Dear diary,\ntoday I scanned a disc.\n", core::MapError::notAMap},
        {"no rows", "0x0 ? 1\n", core::MapError::notAMap},
        {"a gap", "0x0 + 1\n0x0 0x100 +\n0x200 0x100 ?\n", core::MapError::notAMap},
        {"bad letter", "0x0 + 1\n0x0 0x400 x\n", core::MapError::notAMap},
        {"smaller", "0x0 + 1\n0x0 0x200 +\n", core::MapError::otherSize},
        {"larger", "0x0 + 1\n0x0 0x200 +\n0x200 0x400 -\n", core::MapError::otherSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            core::parseMapfile(c.text, 0x400);
            ADD_FAILURE() << "accepted";
        } catch (const core::MapError& error) {
            EXPECT_EQ(error.reason(), c.reason);
        }
    }
}

// A map as ddrescue writes it (an older one, without the pass), resumed: only what it
// left is read, and its bad blocks are tried again.
TEST(RescueMapFile, AScanGoesOnFromDdrescuesMap)
{
    const std::string text = "# Mapfile. Created by GNU ddrescue version 1.21\n"
                             "# Command line: ddrescue -d -b2048 /dev/sr0 disc.iso disc.map\n"
                             "# current_pos  current_status\n"
                             "0x00A00000     ?\n"
                             "#      pos        size  status\n"
                             "0x00000000  0x00400000  +\n"
                             "0x00400000  0x00000800  -\n"
                             "4196352  0x005FF800  +\n"
                             "0x00A00000  0x01600000  ?\n";
    FakeClock clock;
    FakeMedium medium(clock, mediumBytes, cavRate);
    medium.unreadable = {{4 * MiB, block}};
    core::SurfaceResult result = core::surfaceFromMapfile(text, medium);
    core::runSurfaceScan(medium, clock, result);
    EXPECT_FALSE(result.cut);
    for (const auto& read : medium.reads)
        EXPECT_GE(read.offset, 10 * MiB);
    EXPECT_EQ(medium.failures.size(), 1u); // the bad block, once more
    EXPECT_EQ(pairs(result.unreadable), pairs({{4 * MiB, block}}));
    EXPECT_EQ(result.verdict, SurfaceVerdict::damaged);
}

} // namespace
} // namespace kalderyn
