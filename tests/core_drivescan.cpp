// The drive's own tests on a fake medium and a fake clock: where the scan reads and what
// it times, its figures and the pattern it recognises, the spin-up, the access time, a
// stop request and a read that fails.
#include "core/drivescan.h"
#include "fakes/fakemedium.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace kalderyn {
namespace {

using core::RatePattern;
using core::ScanMode;
using fakes::FakeClock;
using fakes::FakeMedium;

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr double innerRate = 6e6; // bytes per second

// The three ways a disc turns, as rates over the position.
double cavRate(double share)
{
    return innerRate * std::sqrt(1.0 + 4.38 * share);
} // 25 mm to 58 mm
double clvRate(double)
{
    return innerRate;
}
double zonedRate(double share)
{
    return innerRate * (1.0 + 0.4 * std::floor(std::min(share, 0.999) * 4));
}

struct PatternCase {
    const char* name;
    double (*rate)(double);
    RatePattern pattern;
    double startOverEnd; // the rate at the start over the rate at the end
};
constexpr PatternCase patternCases[] = {
    {"cav", cavRate, RatePattern::cav, 1 / std::sqrt(5.38)},
    {"clv", clvRate, RatePattern::clv, 1.0},
    {"zoned", zonedRate, RatePattern::zoned, 1 / 2.2},
};

TEST(DriveScan, QuickScanFollowsEachModelAndRecognisesIt)
{
    for (const PatternCase& c : patternCases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        const std::uint64_t bytes = 700 * MiB;
        FakeMedium medium(clock, bytes, [&](double at) { return c.rate(at / static_cast<double>(bytes)); });
        const core::ScanResult result = core::runScan(medium, clock, {});
        EXPECT_FALSE(result.cut);
        EXPECT_EQ(result.pattern, c.pattern);
        EXPECT_GT(result.fit, 0.98);
        ASSERT_EQ(result.points.size(), 100u);
        // Increasing, spread evenly from the first block to the last.
        EXPECT_LT(result.points.front().position, 1 * MiB);
        EXPECT_GT(result.points.back().position + result.points.back().bytes, bytes - 1024);
        for (std::size_t i = 1; i < result.points.size(); ++i)
            EXPECT_GT(result.points[i].position, result.points[i - 1].position);
        // Each point is the rate where it was read: no seek in it.
        for (const core::ScanPoint& point : result.points) {
            const double at = static_cast<double>(point.position);
            EXPECT_NEAR(point.speed(), medium.rateAt(at), medium.rateAt(at) * 0.01) << point.position;
        }
        EXPECT_NEAR(result.figures.start / result.figures.end, c.startOverEnd, 0.05);
        EXPECT_LE(result.figures.lowest, result.figures.average);
        EXPECT_GE(result.figures.highest, result.figures.average);
        // The start is the first twentieth of the points: their bytes over their time.
        std::uint64_t bytes5 = 0, ns5 = 0;
        for (std::size_t i = 0; i < 5; ++i) {
            bytes5 += result.points[i].bytes;
            ns5 += result.points[i].ns;
        }
        EXPECT_NEAR(result.figures.start, static_cast<double>(bytes5) * 1e6 / static_cast<double>(ns5), 1e-9);
        EXPECT_FALSE(result.spinUpNs);
    }
}

TEST(DriveScan, FullScanReadsEveryBlockOnceInOrder)
{
    FakeClock clock;
    FakeMedium medium(clock, 37 * MiB + 6144, [](double) { return innerRate; });
    core::ScanOptions options{ScanMode::full};
    options.chunkBytes = 64 * 1024;
    const core::ScanResult result = core::runScan(medium, clock, options);
    EXPECT_EQ(result.pattern, RatePattern::clv);
    // After the two reads that time the spin-up, every block from the first to the last once.
    ASSERT_GT(medium.reads.size(), 2u);
    std::uint64_t next = 0;
    for (std::size_t i = 2; i < medium.reads.size(); ++i) {
        EXPECT_EQ(medium.reads[i].offset, next) << i;
        next = medium.reads[i].end();
    }
    EXPECT_EQ(next, medium.mediumBytes());
    std::uint64_t timed = 0;
    for (const core::ScanPoint& point : result.points)
        timed += point.bytes;
    EXPECT_EQ(timed, medium.mediumBytes() - 64 * 1024) << "all but the read that brought the head to the start";
    EXPECT_NEAR(result.figures.average, innerRate / 1000, innerRate / 1000 * 0.001);
}

// A first read that waits no longer than a seek (a drive already turning) is no spin-up;
// one that waits a second or more is, reported apart from the curve.
TEST(DriveScan, SpinUpIsReportedOnlyPastASeek)
{
    const struct {
        const char* name;
        double firstWaitSeconds;
        bool spinUp;
    } cases[] = {
        {"already turning, first seek 0.15 s", 0.15, false},
        {"already turning, full stroke 0.3 s", 0.3, false},
        {"spun up from rest, 1.8 s", 1.8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeMedium medium(clock, 64 * MiB, cavRate);
        medium.spinUpSeconds = c.firstWaitSeconds;
        const core::ScanResult result = core::runScan(medium, clock, {});
        ASSERT_EQ(result.spinUpNs.has_value(), c.spinUp);
        if (c.spinUp) {
            EXPECT_NEAR(static_cast<double>(*result.spinUpNs), c.firstWaitSeconds * 1e9, 1e6);
        }
        EXPECT_GT(result.figures.lowest, innerRate / 1000 * 0.99) << "no point holds the first wait";
    }
}

TEST(DriveScan, FilePathReadsOnlyWhereFilesLie)
{
    FakeClock clock;
    const std::uint64_t bytes = 100 * MiB;
    FakeMedium medium(clock, bytes, [&](double at) { return cavRate(at / static_cast<double>(bytes)); });
    medium.readPath = core::ReadPath::files;
    // Three files, one of them not starting on a block: its first part block is left out.
    medium.ranges = {{1 * MiB, 9 * MiB}, {40 * MiB + 100, 20 * MiB}, {90 * MiB, 10 * MiB}};
    const core::ScanResult result = core::runScan(medium, clock, {});
    EXPECT_EQ(result.path, core::ReadPath::files);
    EXPECT_EQ(result.coveredBytes, 39 * MiB - 2048 + 100 - 100);
    for (const core::ScanPoint& point : result.points) {
        const bool inside = (point.position >= 1 * MiB && point.position + point.bytes <= 10 * MiB) ||
                            (point.position >= 40 * MiB && point.position + point.bytes <= 60 * MiB + 100) ||
                            point.position >= 90 * MiB;
        EXPECT_TRUE(inside) << point.position;
        const double at = static_cast<double>(point.position);
        EXPECT_NEAR(point.speed(), medium.rateAt(at), medium.rateAt(at) * 0.01);
    }
    EXPECT_EQ(result.pattern, RatePattern::cav);
}

TEST(DriveScan, StopEndsAtTheNextZoneAndMarksTheResultCut)
{
    FakeClock clock;
    FakeMedium medium(clock, 700 * MiB, clvRate);
    medium.stopAfterReads = 2 + 10 * 16; // the spin-up reads, then ten zones of 1 MiB in 64 KiB reads
    core::ScanOptions options;
    options.chunkBytes = 64 * 1024;
    const core::ScanResult result = core::runScan(medium, clock, options, medium.stopper.get_token());
    EXPECT_TRUE(result.cut);
    EXPECT_EQ(result.points.size(), 10u);
    EXPECT_EQ(medium.reads.size(), medium.stopAfterReads);
    EXPECT_NEAR(result.figures.average, innerRate / 1000, 0.01);

    FakeClock accessClock;
    FakeMedium accessMedium(accessClock, 700 * MiB, clvRate);
    accessMedium.stopAfterReads = 1 + 5;
    const core::AccessResult access = core::runAccess(accessMedium, accessClock, {}, accessMedium.stopper.get_token());
    EXPECT_TRUE(access.cut);
    EXPECT_EQ(access.random.size(), 5u);
    EXPECT_TRUE(access.thirdStroke.empty() && access.fullStroke.empty());
}

// A read that fails ends the tests there as a stop would: the zones and reads done before
// it are kept, the result is marked cut and says what failed where; the access test does
// not begin after a scan that failed. With nothing measured before it, the error is thrown.
TEST(DriveTests, ReadErrorKeepsWhatWasReadBefore)
{
    // A quick scan of 700 MiB in 64 KiB reads: the two spin-up reads, then 100 zones of
    // one untimed and fifteen timed reads each.
    constexpr std::size_t spinUpReads = 2, zoneReads = 16, scanReads = spinUpReads + 100 * zoneReads;
    struct Case {
        const char* name;
        bool scan, access;
        std::size_t failAtRead;
        bool thrown;
        std::size_t points;      // the scan's zones kept
        std::size_t accessReads; // the access test's timed reads kept
        bool scanFailed;         // else the access test's read failed
    };
    const Case cases[] = {
        {"the first read", true, true, 1, true, 0, 0, true},
        {"the first zone's first read", true, true, spinUpReads + 1, true, 0, 0, true},
        {"a middle zone", true, true, spinUpReads + 60 * zoneReads + 5, false, 60, 0, true},
        {"the last zone's last read", true, false, scanReads, false, 99, 0, true},
        {"an access read after the scan", true, true, scanReads + 1 + 10, false, 100, 9, false},
        {"the access test's first read", false, true, 1, true, 0, 0, false},
        {"a stroke read", false, true, 1 + 64 + 1 + 3, false, 0, 64 + 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeMedium medium(clock, 700 * MiB, clvRate);
        medium.failAtRead = c.failAtRead;
        core::DriveTestRequest request;
        request.scan = c.scan;
        request.access = c.access;
        core::ScanOptions options;
        options.chunkBytes = 64 * 1024;
        core::DriveTestListener listener;
        core::DriveTestReport report;
        if (c.thrown) {
            try {
                core::runDriveTests(medium, clock, request, listener, {}, report, options);
                ADD_FAILURE() << "no error";
            } catch (const core::IoError& e) {
                EXPECT_EQ(e.text(), "Erreur d'entrée/sortie");
                EXPECT_EQ(e.path(), "/dev/sr0");
            }
            continue;
        }
        core::runDriveTests(medium, clock, request, listener, {}, report, options);
        // Nothing is read after the failure.
        EXPECT_EQ(medium.reads.size(), c.failAtRead - 1);
        const core::ReadFailure* failure = core::readErrorOf(report);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->text, "Erreur d'entrée/sortie");
        EXPECT_EQ(failure->path, "/dev/sr0");
        EXPECT_EQ(failure->position, medium.failedRead);
        if (c.scan) {
            ASSERT_TRUE(report.scan);
            const core::ScanResult& scan = *report.scan;
            EXPECT_EQ(scan.cut, c.scanFailed);
            EXPECT_EQ(scan.readError.has_value(), c.scanFailed);
            ASSERT_EQ(scan.points.size(), c.points);
            // The figures and the pattern cover the zones read whole, all before the failure.
            EXPECT_NEAR(scan.figures.average, innerRate / 1000, 0.01);
            EXPECT_NEAR(scan.figures.end, innerRate / 1000, 0.01);
            EXPECT_EQ(scan.pattern, RatePattern::clv);
            if (c.scanFailed) {
                EXPECT_LE(scan.points.back().position + scan.points.back().bytes, medium.failedRead);
            }
        }
        if (c.access) {
            ASSERT_TRUE(report.access);
            const core::AccessResult& access = *report.access;
            EXPECT_TRUE(access.cut);
            EXPECT_EQ(access.readError.has_value(), !c.scanFailed);
            EXPECT_EQ(access.random.size() + access.thirdStroke.size() + access.fullStroke.size(), c.accessReads);
            EXPECT_EQ(access.randomFigures.reads, access.random.size());
        }
    }
}

// A file deleted, replaced or whose volume went away since the walk says nothing of the
// medium: its places are passed over with a note, never a read error, and the rest is
// measured as if they had not been there (no jump is timed).
TEST(DriveTests, AFileGoneSinceTheWalkIsPassedOverNeverBlamedOnTheMedium)
{
    FakeClock clock;
    const std::uint64_t bytes = 100 * MiB;
    FakeMedium medium(clock, bytes, clvRate);
    medium.readPath = core::ReadPath::files;
    medium.ranges = {{0, 30 * MiB}, {40 * MiB, 20 * MiB}, {70 * MiB, 30 * MiB}};
    medium.gone = {{40 * MiB, 20 * MiB}};
    core::DriveTestRequest request;
    request.access = true;
    core::DriveTestListener listener;
    core::DriveTestReport report;
    core::runDriveTests(medium, clock, request, listener, {}, report);
    EXPECT_EQ(core::readErrorOf(report), nullptr);
    ASSERT_TRUE(report.scan && report.access);
    const core::ScanResult& scan = *report.scan;
    EXPECT_FALSE(scan.cut);
    EXPECT_GT(scan.passedOver, 0u);
    EXPECT_EQ(scan.goneFile, "/media/disc/gone");
    EXPECT_FALSE(scan.points.empty());
    for (const core::ScanPoint& point : scan.points) {
        EXPECT_TRUE(point.position + point.bytes <= 40 * MiB || point.position >= 60 * MiB) << point.position;
        EXPECT_NEAR(point.speed(), innerRate / 1000, innerRate / 1000 * 0.01) << point.position;
    }
    const core::AccessResult& access = *report.access;
    EXPECT_FALSE(access.cut);
    EXPECT_GT(access.passedOver, 0u);
    EXPECT_GT(access.randomFigures.reads, 0u);
    for (const core::AccessSample& sample : access.random)
        EXPECT_TRUE(sample.to < 40 * MiB || sample.to >= 60 * MiB) << sample.to;
}

// The lowest and the highest are bands of zones, a twentieth of them and 100 ms of reading
// at least: one zone answered at once (a throttle's burst, a buffer) or one late answer
// stands for neither.
TEST(DriveFigures, LowestAndHighestAreBandsNeverOneZone)
{
    struct Case {
        const char* name;
        std::uint64_t zoneNs; // each zone of 1 MiB at the steady rate
        std::size_t odd;      // the zone that differs
        double oddFactor;     // its speed over the steady one
    };
    const Case cases[] = {
        {"a burst 361 times the rate among zones of 62 ms", 62'500'000, 40, 361.0},
        {"a stall at a fifth of the rate", 62'500'000, 70, 0.2},
        {"a burst among zones of 1 ms", 1'000'000, 10, 361.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<core::ScanPoint> points;
        for (std::size_t i = 0; i < 100; ++i) {
            const auto ns =
                i == c.odd ? static_cast<std::uint64_t>(static_cast<double>(c.zoneNs) / c.oddFactor) : c.zoneNs;
            points.push_back({i * MiB, MiB, ns});
        }
        const core::ScanFigures figures = core::scanFigures(points);
        const double steady = static_cast<double>(MiB) * 1e6 / static_cast<double>(c.zoneNs);
        EXPECT_LT(figures.highest, steady * 1.5);
        EXPECT_GT(figures.lowest, steady * 0.5);
        EXPECT_LE(figures.lowest, figures.average);
        EXPECT_GE(figures.highest, figures.average);
    }
    // A steady rise shows from band to band.
    std::vector<core::ScanPoint> rising;
    for (std::size_t i = 0; i < 100; ++i)
        rising.push_back({i * MiB, MiB, 100'000'000 - i * 500'000});
    const core::ScanFigures figures = core::scanFigures(rising);
    EXPECT_GT(figures.highest / figures.lowest, 1.8);
}

TEST(DriveAccess, AveragesFollowTheSeekModelAndNoPlaceIsReadTwice)
{
    FakeClock clock;
    const std::uint64_t bytes = 700 * MiB;
    FakeMedium medium(clock, bytes, clvRate);
    const core::AccessResult result = core::runAccess(medium, clock, {});
    EXPECT_FALSE(result.cut);
    ASSERT_EQ(result.random.size(), 64u);
    ASSERT_EQ(result.thirdStroke.size(), 16u);
    ASSERT_EQ(result.fullStroke.size(), 16u);

    const double blockSeconds = 2048 / innerRate;
    auto expected = [&](const std::vector<core::AccessSample>& samples) {
        double sum = 0;
        for (const core::AccessSample& s : samples)
            sum += medium.seekSeconds(s.from, s.to) + blockSeconds;
        return sum / static_cast<double>(samples.size()) * 1e9;
    };
    EXPECT_NEAR(static_cast<double>(result.randomFigures.average), expected(result.random), 1e3);
    // A third and all of the medium, give or take the drift that keeps places fresh.
    EXPECT_NEAR(static_cast<double>(result.thirdStrokeFigures.average), (0.05 + 0.1 / 3 + blockSeconds) * 1e9, 1e6);
    EXPECT_NEAR(static_cast<double>(result.fullStrokeFigures.average), (0.05 + 0.1 + blockSeconds) * 1e9, 1e6);
    EXPECT_LE(result.randomFigures.lowest, result.randomFigures.average);
    EXPECT_GE(result.randomFigures.highest, result.randomFigures.average);

    std::set<std::uint64_t> places;
    for (const core::MediumRange& read : medium.reads) {
        EXPECT_EQ(read.bytes, 2048u);
        EXPECT_TRUE(places.insert(read.offset).second) << "read twice: " << read.offset;
    }
    for (const core::AccessSample& s : result.random)
        EXPECT_GE(s.to > s.from ? s.to - s.from : s.from - s.to, 8 * MiB);
}

TEST(DriveFigures, FactorsOfTheMedium)
{
    struct Case {
        core::MediumKind medium;
        double bytesPerMs;
        std::optional<double> factor;
    };
    const Case cases[] = {
        {core::MediumKind::cd, 7200, std::nullopt},
        {core::MediumKind::unknown, 7200, std::nullopt},
        {core::MediumKind::dvd, 22160, 16.0},
        {core::MediumKind::bd, 53940, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.medium));
        EXPECT_DOUBLE_EQ(core::cdFactor(c.bytesPerMs), c.bytesPerMs / 150);
        const std::optional<double> factor = core::mediumFactor(c.bytesPerMs, c.medium);
        ASSERT_EQ(factor.has_value(), c.factor.has_value());
        if (factor) {
            EXPECT_NEAR(*factor, *c.factor, 1e-9);
        }
    }
}

TEST(DrivePattern, NoisyAndShortCurves)
{
    struct Case {
        const char* name;
        std::size_t points;
        double (*rate)(double);
        double noise; // relative, alternating sign
        RatePattern pattern;
    };
    const Case cases[] = {
        {"flat with 3 % noise", 100, clvRate, 0.03, RatePattern::clv},
        {"radius with 2 % noise", 100, cavRate, 0.02, RatePattern::cav},
        {"steps with 2 % noise", 100, zonedRate, 0.02, RatePattern::zoned},
        {"too few points", 5, cavRate, 0.0, RatePattern::unknown},
        {"nothing fits: 40 % noise", 100, clvRate, 0.4, RatePattern::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<core::ScanPoint> points;
        const std::uint64_t medium = c.points * MiB;
        for (std::size_t i = 0; i < c.points; ++i) {
            const double share = (static_cast<double>(i) + 0.5) / static_cast<double>(c.points);
            const double rate = c.rate(share) * (1 + (i % 2 ? c.noise : -c.noise)); // bytes per second
            points.push_back({i * MiB, MiB, static_cast<std::uint64_t>(MiB / rate * 1e9)});
        }
        const core::PatternFit fit = core::recognisePattern(points, medium);
        EXPECT_EQ(fit.pattern, c.pattern) << fit.clvError << " " << fit.cavError << " " << fit.zonedError;
    }
}

} // namespace
} // namespace kalderyn
