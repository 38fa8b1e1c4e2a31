// A finished test made into a kept result, its curve packed and unpacked, and kept results
// compared.
#include "core/comparison.h"
#include "core/curve.h"
#include "core/drivescan.h"
#include "core/results.h"
#include "core/stored.h"
#include "core/surfacereport.h"
#include "fakes/fakemedium.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kalderyn::core;

namespace {

RunReport reportOf(std::uint64_t bytes, std::uint64_t ms, std::uint64_t ns)
{
    RunReport report;
    report.result.bytes = bytes;
    report.result.ms = ms;
    report.result.ns = ns;
    report.result.speed = speedOf(bytes, ms);
    FileTiming timing{"/media/disc/a\nb\xff.bin", bytes, static_cast<std::uint32_t>(ms), true, bytes, ns, 0};
    report.files.push_back(timing);
    FileCurve curve{timing.path, 0, {{0, 4096, 0}, {bytes / 2, 4096 + bytes / 2, ns / 2}, {bytes, std::nullopt, ns}}};
    report.result.curves.push_back(curve);
    return report;
}

} // namespace

// The figures kept are the figures shown: Ko/s and the factor's text as page 2 and the
// terminal give them, for a table of runs.
TEST(StoredResult, FiguresKeptAreTheFiguresShown)
{
    struct Case {
        std::uint64_t bytes, ms, ns;
    };
    const Case cases[] = {
        {1'198'080, 150, 150'000'000}, // X 53.25 from the README's example
        {22'500, 1, 1'000'000},        // one tick
        {12'000'000'000ull, 1'500'000, 1'500'000'123'456},
        {300, 2, 2'000'000}, // rounds half to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const RunReport report = reportOf(c.bytes, c.ms, c.ns);
        const StoredResult stored = storedResultOf(report, StoredKind::FoundFiles, 3, "2026-12-15T13:35:32Z");
        EXPECT_EQ(speedText(stored.speed), speedText(report.result.speed));
        EXPECT_EQ(factorLabelText(stored.factor), factorLabelText(factorText(factorOf(report.result.speed), '.')));
        EXPECT_EQ(stored.testNumber, 3);
        ASSERT_TRUE(stored.speedExact);
        EXPECT_DOUBLE_EQ(*stored.speedExact, static_cast<double>(c.bytes) / (static_cast<double>(c.ns) / 1e6));
        ASSERT_EQ(stored.files.size(), 1u);
        EXPECT_EQ(stored.files[0].path, report.files[0].path); // exact bytes
        EXPECT_EQ(stored.files[0].curve.size(), 3u);
        EXPECT_EQ(stored.caveats.size(), caveatsOf(report).size());
    }
}

TEST(StoredResult, UtcText)
{
    EXPECT_EQ(utcText(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(utcText(1'797'341'732), "2026-12-15T13:35:32Z");
}

TEST(StoredResult, KindNamesRoundTrip)
{
    for (StoredKind kind : {StoredKind::MediaFolder, StoredKind::FoundFiles, StoredKind::Folder, StoredKind::DriveScan,
                            StoredKind::AccessTest}) {
        EXPECT_EQ(kindFromName(kindName(kind)), kind);
        EXPECT_NE(kindText(kind, French), kindText(kind, English));
    }
    EXPECT_FALSE(kindFromName("surface_map"));
}

TEST(StoredCurve, PackedSamplesComeBackExactly)
{
    const std::uint64_t big = std::numeric_limits<std::uint64_t>::max();
    const std::vector<std::vector<CurveSample>> cases = {
        {},
        {{0, std::nullopt, 0}},
        {{0, 0, 0}, {262'144, 262'144, 1'000'000}, {524'288, std::nullopt, 2'000'000}, {600'000, 8192, 2'500'000}},
        // a place far back on the device, and the largest values
        {{0, big, 0}, {1, 0, 1}, {big, big - 1, big}},
    };
    for (const auto& samples : cases) {
        SCOPED_TRACE(samples.size());
        const std::string packed = packCurve(samples);
        const std::vector<CurveSample> back = unpackCurve(packed);
        ASSERT_EQ(back.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_EQ(back[i].offset, samples[i].offset);
            EXPECT_EQ(back[i].ns, samples[i].ns);
            EXPECT_EQ(back[i].device, samples[i].device);
        }
    }
    // About 2,048 samples of a test take a few bytes each, not 24.
    std::vector<CurveSample> many;
    for (std::uint64_t i = 0; i < 2048; ++i)
        many.push_back({i * 262'144, 1'000'000 + i * 262'144, i * 3'100'000});
    EXPECT_LT(packCurve(many).size(), many.size() * 12);
}

// A curve that the store did not pack gives no samples, and reading it never goes past it.
TEST(StoredCurve, ForeignBytesGiveNothing)
{
    const std::string good = packCurve({{0, 0, 0}, {8192, 8192, 100}});
    const std::vector<std::string> cases = {
        "",
        std::string("\x02\x01\x00\x00\x00", 5),            // another format
        std::string("\x01\xff\xff\xff\xff\x0f", 6),        // a count past the bytes
        good.substr(0, good.size() - 1),                   // cut
        good + "x",                                        // trailing bytes
        std::string("\x01\x01") + std::string(12, '\xff'), // a varint that never ends
    };
    for (const std::string& packed : cases) {
        SCOPED_TRACE(packed.size());
        EXPECT_TRUE(unpackCurve(packed).empty());
    }
}

TEST(StoredTexts, BothLanguages)
{
    for (StoreProblem problem : {StoreProblem::Full, StoreProblem::ReadOnly, StoreProblem::Refused, StoreProblem::Newer,
                                 StoreProblem::Damaged, StoreProblem::Busy, StoreProblem::Other}) {
        const std::string french = notKeptText(problem, French);
        const std::string english = notKeptText(problem, English);
        EXPECT_EQ(french.rfind("Résultat non conservé : ", 0), 0u) << french;
        EXPECT_EQ(english.rfind("Result not kept: ", 0), 0u) << english;
    }
    EXPECT_TRUE(notKeptText(StoreProblem::None, English).empty());
    EXPECT_NE(movedAsideText("/x/results.sqlite3.damaged-1", true, French).find("/x/results.sqlite3.damaged-1"),
              std::string::npos);
}

// A number kept as text reads back only when it is one as JSON writes it: anything else a
// damaged or crafted file holds is no number (null in the JSON, "?" on the terminal).
TEST(StoredResult, StoredNumbers)
{
    struct Case {
        const char* text;
        std::optional<double> value;
        const char* shown; // with ',' as the separator
    };
    const Case cases[] = {
        {"53.25", 53.25, "53,25"}, {"0.50", 0.5, "0,50"}, {"12", 12.0, "12"},   {"0", 0.0, "0"}, {"1..2", {}, "?"},
        {"00012", {}, "?"},        {".", {}, "?"},        {"", {}, "?"},        {"1.", {}, "?"}, {".5", {}, "?"},
        {"-1", {}, "?"},           {"1e5", {}, "?"},      {"1.2\x1b", {}, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> value = storedNumber(c.text);
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value);
        }
        EXPECT_EQ(shownFactor(c.text, ','), c.shown);
    }
    EXPECT_EQ(shownDate("2026-12-15T13:43:36Z"), "2026-12-15 13:43:36");
    EXPECT_EQ(shownDate("15/12/2026"), "15/12/2026");
}

// A drive scan keeps its figures beside its average, and the CSV gives them; the same bad
// byte of a name is written the same way in the export as in the read curve's CSV.
TEST(StoredResult, ScanFiguresKept)
{
    DriveTestReport report;
    report.device = "/dev/sr0\xff";
    report.drive.vendor = "HL-DT-ST";
    ScanResult scan;
    scan.mode = ScanMode::full;
    scan.mediumBytes = 4'194'304;
    scan.points = {{0, 1'048'576, 1'000'000}, {2'097'152, 1'048'576, 500'000}};
    scan.figures = {1048.5, 2097.25, 1398.0, 1048.5, 2097.25};
    scan.spinUpNs = 812'500'000;
    scan.pattern = RatePattern::cav;
    scan.fit = 0.975;
    report.scan = scan;
    const std::optional<StoredResult> stored = storedScanOf(report);
    ASSERT_TRUE(stored && stored->scan);
    EXPECT_EQ(stored->scan->mode, ScanMode::full);
    EXPECT_EQ(stored->scan->startKoS, 1048.5);
    EXPECT_EQ(stored->scan->endKoS, 2097.25);
    EXPECT_EQ(stored->scan->lowestKoS, 1048.5);
    EXPECT_EQ(stored->scan->highestKoS, 2097.25);
    EXPECT_EQ(stored->scan->pattern, RatePattern::cav);
    EXPECT_EQ(stored->scan->spinUpMs, 812.5);
    const std::string csv = storedResultsCsv({*stored});
    // The surface scan's columns come after, empty for a drive scan.
    EXPECT_NE(csv.find(",full,1048.500,2097.250,1048.500,2097.250,cav,0.975,812.500,,,,,,,,\r\n"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find("/dev/sr0\\ufffd"), std::string::npos) << csv;
    EXPECT_NE(curveCsv({stored->curves()}).find("/dev/sr0\\ufffd"), std::string::npos);
    EXPECT_EQ(csv.find('\xff'), std::string::npos);
}

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

std::vector<MediumRange> rangesOf(std::initializer_list<std::pair<std::uint64_t, std::uint64_t>> list)
{
    std::vector<MediumRange> out;
    for (const auto& [offset, bytes] : list)
        out.push_back({offset, bytes});
    return out;
}

std::string textOf(const std::vector<MediumRange>& ranges)
{
    std::string text;
    for (const MediumRange& range : ranges)
        text += std::to_string(range.offset) + "+" + std::to_string(range.bytes) + " ";
    return text;
}

std::string textOf(const std::vector<FileAtRisk>& files)
{
    std::string text;
    for (const FileAtRisk& file : files)
        text += file.path + ":" + std::to_string(file.unreadableBytes) + "/" + std::to_string(file.slowBytes) + " ";
    return text;
}

} // namespace

// A finished surface scan is kept with its map as runs (a few rows, however many blocks),
// its areas and files at risk, and the device's speed as a curve; read back, it says what
// the scan said. A scan cut short is not kept.
TEST(StoredSurface, KeptAsRunsAndGivenBackAsTheScanGaveIt)
{
    kalderyn::fakes::FakeClock clock;
    kalderyn::fakes::FakeMedium medium{clock, 32 * MiB, [](double) { return 8e6; }};
    medium.unreadable = {{10 * MiB, 4 * 2048}};
    medium.slow = {{20 * MiB, 64 * 1024}};
    SurfaceResult result = newSurface(medium);
    runSurfaceScan(medium, clock, result);
    const FilesAtRisk risk = filesAtRisk(
        result, {{"/v/bad\xff", {{0, 10 * MiB - 2048, 4 * 2048}}}, {"/v/slow.flac", {{0, 20 * MiB, 64 * 1024}}}});
    DriveIdentity drive;
    drive.device = "/dev/sr0";
    drive.vendor = "HL-DT-ST";
    drive.model = "BD-RE";
    const std::optional<StoredResult> stored = storedSurfaceOf(result, risk, drive);
    ASSERT_TRUE(stored && stored->surface);
    EXPECT_EQ(stored->kind, StoredKind::SurfaceScan);
    EXPECT_EQ(stored->drive, "HL-DT-ST BD-RE");
    EXPECT_GT(stored->speed, 0);
    ASSERT_EQ(stored->files.size(), 1u);
    EXPECT_EQ(stored->files[0].path, "/dev/sr0");
    EXPECT_FALSE(stored->files[0].curve.empty());
    const StoredSurface& surface = *stored->surface;
    EXPECT_EQ(surface.verdict, SurfaceVerdict::damaged);
    // Read, unreadable, read: three runs for 16384 blocks.
    EXPECT_EQ(surface.map.size(), 3u);
    EXPECT_EQ(textOf(surface.files), textOf(risk.files));

    const KeptSurface kept = keptSurfaceOf(surface);
    EXPECT_EQ(kept.result.map.blocks(), result.map.blocks());
    EXPECT_EQ(kept.result.buckets, result.buckets);
    EXPECT_EQ(textOf(kept.result.slow), textOf(result.slow));
    for (const Language language : {French, English})
        EXPECT_EQ(surfaceVerdictText(kept.result, language, ','), surfaceVerdictText(result, language, ','));
    const std::string csv = storedResultsCsv({*stored});
    EXPECT_NE(csv.find(",damaged,device,2048,33554432,33554432,8192,65536,2\r\n"), std::string::npos) << csv;

    result.cut = true;
    result.verdict.reset();
    EXPECT_FALSE(storedSurfaceOf(result, risk, drive));
}

// Two scans of one medium: the places and files that got worse since the earlier one,
// and those that got better; a place unreadable before and slow now is better, not worse.
TEST(StoredSurface, ChangesBetweenTwoScans)
{
    struct Side {
        std::vector<MediumRange> unreadable;
        std::vector<MediumRange> slow;
        std::vector<FileAtRisk> files;
    };
    struct Case {
        const char* name;
        Side earlier;
        Side later;
        const char* newlyUnreadable;
        const char* newlySlow;
        const char* readableAgain;
        const char* noLongerSlow;
        const char* worse;
        const char* better;
    };
    const Case cases[] = {
        {"nothing changed",
         {rangesOf({{100, 10}}), rangesOf({{200, 20}}), {{"a", 10, 20}}},
         {rangesOf({{100, 10}}), rangesOf({{200, 20}}), {{"a", 10, 20}}},
         "",
         "",
         "",
         "",
         "",
         ""},
        {"a slow place failing in its middle",
         {{}, rangesOf({{100, 50}}), {{"a", 0, 50}}},
         {rangesOf({{110, 10}}), rangesOf({{100, 10}, {120, 30}}), {{"a", 10, 40}}},
         "110+10 ",
         "",
         "",
         "",
         "a:10/0 ",
         ""},
        {"an unreadable place grown on both sides",
         {rangesOf({{100, 10}}), {}, {}},
         {rangesOf({{95, 20}}), {}, {}},
         "95+5 110+5 ",
         "",
         "",
         "",
         "",
         ""},
        {"an unreadable place read again, slowly",
         {rangesOf({{0, 10}}), {}, {{"b", 10, 0}}},
         {{}, rangesOf({{0, 10}}), {{"b", 0, 10}}},
         "",
         "",
         "0+10 ",
         "",
         "",
         "b:10/0 "},
        {"a slow place moved",
         {{}, rangesOf({{0, 10}}), {}},
         {{}, rangesOf({{5, 10}}), {}},
         "",
         "10+5 ",
         "",
         "0+5 ",
         "",
         ""},
        {"a file newly slow, another no longer at risk",
         {{}, rangesOf({{0, 10}}), {{"gone", 0, 10}}},
         {{}, rangesOf({{50, 5}}), {{"new", 0, 5}}},
         "",
         "50+5 ",
         "",
         "0+10 ",
         "new:0/5 ",
         "gone:0/10 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredSurface earlier, later;
        earlier.unreadable = c.earlier.unreadable;
        earlier.slow = c.earlier.slow;
        earlier.files = c.earlier.files;
        later.unreadable = c.later.unreadable;
        later.slow = c.later.slow;
        later.files = c.later.files;
        const SurfaceChanges changes = surfaceChanges(earlier, later);
        EXPECT_EQ(textOf(changes.newlyUnreadable), c.newlyUnreadable);
        EXPECT_EQ(textOf(changes.newlySlow), c.newlySlow);
        EXPECT_EQ(textOf(changes.readableAgain), c.readableAgain);
        EXPECT_EQ(textOf(changes.noLongerSlow), c.noLongerSlow);
        EXPECT_EQ(textOf(changes.worse), c.worse);
        EXPECT_EQ(textOf(changes.better), c.better);
    }
}

// Scans are compared only on one medium: the same size, and the same UUID where both
// have one, else the same label and the same drive or mount point.
TEST(StoredSurface, SameMedium)
{
    const auto scan = [](std::uint64_t bytes, std::string uuid, std::string drive, std::string label,
                         std::string mountPoint = "/media/disc") {
        StoredResult result;
        result.kind = StoredKind::SurfaceScan;
        result.mountPoint = std::move(mountPoint);
        result.uuid = std::move(uuid);
        result.drive = std::move(drive);
        result.label = std::move(label);
        result.surface = StoredSurface{};
        result.surface->mediumBytes = bytes;
        return result;
    };
    const StoredResult base = scan(700, "u1", "drive", "DISC");
    struct Case {
        StoredResult other;
        bool same;
    };
    StoredResult notSurface = base;
    notSurface.surface.reset();
    for (const Case& c :
         {Case{scan(700, "u1", "other drive", "OTHER"), true}, Case{scan(700, "u2", "drive", "DISC"), false},
          Case{scan(701, "u1", "drive", "DISC"), false}, Case{scan(700, "", "drive", "DISC"), true},
          Case{scan(700, "", "drive", "OTHER"), false}, Case{scan(700, "", "/dev/loop7", "DISC"), true},
          Case{scan(700, "", "/dev/loop7", "DISC", "/media/other"), false}, Case{notSurface, false}}) {
        SCOPED_TRACE(c.other.uuid + "/" + c.other.drive + "/" + c.other.label);
        EXPECT_EQ(sameSurfaceMedium(base, c.other), c.same);
    }
}

// Each result beside the first: the difference of its figure, in %, only for the same kind
// of test and, for surface scans, the same medium; what changed between two scans of one
// medium, the earlier by date then number, whichever is given first.
TEST(StoredComparison, EachBesideTheFirst)
{
    const auto made = [](StoredKind kind, std::int64_t speed, std::int64_t id = 1, std::string date = "2026-12-01") {
        StoredResult result;
        result.id = id;
        result.kind = kind;
        result.speed = speed;
        result.takenUtc = std::move(date);
        if (kind == StoredKind::AccessTest)
            result.access = StoredAccess{static_cast<double>(speed), 0, 0, 0, 0};
        if (kind == StoredKind::SurfaceScan) {
            result.uuid = "u1";
            result.surface = StoredSurface{};
            result.surface->mediumBytes = 1 << 20;
        }
        return result;
    };
    StoredResult otherDisc = made(StoredKind::SurfaceScan, 500, 2);
    otherDisc.uuid = "u2";
    StoredResult earlierScan = made(StoredKind::SurfaceScan, 500, 9, "2026-11-30");
    earlierScan.surface->unreadable = {{4096, 2048}};
    struct Case {
        const char* name;
        StoredResult first, other;
        const char* text; // French
        std::optional<CompareReason> reason;
        std::int64_t earlier = 0; // surface changes from that result to the other
    };
    const Case cases[] = {
        {"faster", made(StoredKind::FoundFiles, 2000), made(StoredKind::MediaFolder, 2500, 2), "+25,0 %", {}},
        {"slower", made(StoredKind::Folder, 2000), made(StoredKind::FoundFiles, 1500, 2), "-25,0 %", {}},
        {"a first of no figure", made(StoredKind::Folder, 0), made(StoredKind::Folder, 1500, 2), "", {}},
        {"access times", made(StoredKind::AccessTest, 10), made(StoredKind::AccessTest, 12, 2), "+20,0 %", {}},
        {"a scan beside files", made(StoredKind::Folder, 2000), made(StoredKind::DriveScan, 2000, 2),
         "autre sorte de test", CompareReason::otherKind},
        {"a newer program's kind", made(StoredKind::Other, 2000), made(StoredKind::Other, 2000, 2),
         "autre sorte de test", CompareReason::otherKind},
        {"another disc", made(StoredKind::SurfaceScan, 500), otherDisc, "autre support", CompareReason::otherMedium},
        {"an earlier scan given second", made(StoredKind::SurfaceScan, 400), earlierScan, "+25,0 %", {}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Comparison> compared = compareResults({c.first, c.other});
        ASSERT_EQ(compared.size(), 2u);
        EXPECT_EQ(comparisonText(compared[0], French, ','), "");
        EXPECT_EQ(comparisonText(compared[1], French, ','), c.text);
        EXPECT_EQ(compared[1].reason, c.reason);
        EXPECT_EQ(compared[1].differencePercent.has_value(), !c.reason && c.first.speed > 0);
        ASSERT_EQ(compared[1].surface.has_value(), c.earlier != 0);
        if (c.earlier != 0) {
            EXPECT_EQ(compared[1].surface->earlierId, c.earlier);
            EXPECT_EQ(compared[1].surface->laterId, c.first.id);
            // The earlier's unreadable place reads again in the later.
            EXPECT_EQ(compared[1].surface->changes.readableAgain.size(), 1u);
        }
    }
}
