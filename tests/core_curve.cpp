// The read curve: samples taken while files are timed, their places on the device,
// and the speeds, texts and CSV made of them. Times come from the fake clock.
#include "core/curve.h"
#include "core/measure.h"
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace kalderyn::core {
namespace {

using fakes::FakeClock;
using fakes::FakeFileSystem;

// Files whose every read moves the clock by a time that depends on where it reads, and
// that may say where they lie on the device.
class TimedReader : public FileReader {
public:
    struct Data {
        std::uint64_t size = 0;
        std::function<std::uint64_t(std::uint64_t offset)> nsPerBlock; // 1 ms when empty
        std::vector<FileExtent> extents;
        std::uint64_t closeNs = 0;
    };
    explicit TimedReader(FakeClock& clock) : m_clock(clock) {}
    std::unique_ptr<OpenFile> open(const std::string& path) override
    {
        return std::make_unique<File>(files.at(path), m_clock, extentsAsked);
    }
    std::map<std::string, Data> files;
    int extentsAsked = 0;

private:
    class File : public OpenFile {
    public:
        File(const Data& data, FakeClock& clock, int& asked) : m_data(data), m_clock(clock), m_asked(asked) {}
        std::size_t read(std::span<std::byte> buffer) override
        {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(m_data.size - m_offset, buffer.size()));
            if (n)
                m_clock.advanceNs(m_data.nsPerBlock ? m_data.nsPerBlock(m_offset) : 1'000'000u);
            m_offset += n;
            return n;
        }
        void close() override { m_clock.advanceNs(m_data.closeNs); }
        bool cacheDropped() const override { return true; }
        std::vector<FileExtent> extents() override
        {
            ++m_asked;
            m_clockAtAsk = m_clock.nanos;
            return m_data.extents;
        }

    private:
        const Data& m_data;
        FakeClock& m_clock;
        int& m_asked;
        std::uint64_t m_offset = 0;
        std::uint64_t m_clockAtAsk = 0;
    };
    FakeClock& m_clock;
};

struct SampleListener : RunListener {
    void progress(int) override {}
    void curveSampled(std::size_t file, const FileCurve& curve) override
    {
        files.push_back(file);
        samples.push_back(curve.samples.back());
    }
    std::vector<std::size_t> files;
    std::vector<CurveSample> samples;
};

class CurveTest : public ::testing::Test {
protected:
    void addFile(const std::string& path, TimedReader::Data data)
    {
        listing.addFile(path, data.size);
        reader.files[path] = std::move(data);
    }
    FakeClock clock;
    FakeFileSystem listing;
    TimedReader reader{clock};
    Measurement measurement{listing, reader, clock};
    SampleListener listener;
};

TEST(CurveStride, AWholeNumberOfBlocksKeepingATestNearTheTarget)
{
    struct Case {
        std::uint64_t planned;
        std::size_t blocks;
    } const cases[] = {
        {0, CurveMinBlocks},
        {20 * 1024 * 1024, CurveMinBlocks}, // a disc's four files: 256 KiB steps
        {700ull * 1024 * 1024, 44},         // 700 MiB / 2048 = 350 KiB, 44 blocks
        {8ull * 1024 * 1024 * 1024, 513},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planned);
        const std::size_t blocks = curveStrideBlocks(c.planned);
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_LE(c.planned / (blocks * ReadBlockSize), CurveSampleTarget);
    }
}

// Samples every stride, the clock read only there, the end after the close; the figure
// is the same with samples as without.
TEST_F(CurveTest, SamplesEveryStrideAndTheFigureStaysTheSame)
{
    constexpr std::uint64_t size = 80 * 8192 + 100; // 81 reads; stride of 32 blocks
    addFile("/cd/a",
            {size, [](std::uint64_t offset) { return offset < 32 * 8192 ? 2'000'000u : 1'000'000u; }, {}, 500'000});
    measurement.FileTotal = 1;
    const int callsBefore = clock.calls;
    const RunResult sampled = measurement.ReadFiles("/cd/*.*", listener);
    EXPECT_EQ(clock.calls - callsBefore, 2 + 2); // the file's two readings and two samples in the loop

    ASSERT_EQ(sampled.curves.size(), 1u);
    const FileCurve& curve = sampled.curves[0];
    EXPECT_EQ(curve.path, "/cd/a");
    EXPECT_EQ(curve.runOffset, 0u);
    ASSERT_EQ(curve.samples.size(), 4u);
    const std::uint64_t expected[][2] = {{0, 0}, {32 * 8192, 64'000'000}, {64 * 8192, 96'000'000}, {size, 113'500'000}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(curve.samples[i].offset, expected[i][0]);
        EXPECT_EQ(curve.samples[i].ns, expected[i][1]);
        EXPECT_FALSE(curve.samples[i].device);
    }
    EXPECT_EQ(listener.samples.size(), 4u);
    EXPECT_EQ(listener.files, (std::vector<std::size_t>(4, 0)));
    EXPECT_EQ(sampled.ns, 113'500'000u);

    measurement.sampleCurves = false;
    clock.advanceNs(500'000); // the second run starts on a whole millisecond, as the first did
    const int callsBeforeOff = clock.calls;
    const RunResult plain = measurement.ReadFiles("/cd/*.*", listener);
    EXPECT_EQ(clock.calls - callsBeforeOff, 2);
    EXPECT_TRUE(plain.curves.empty());
    EXPECT_EQ(plain.bytes, sampled.bytes);
    EXPECT_EQ(plain.ns, sampled.ns);
    EXPECT_EQ(plain.ms, sampled.ms);
    EXPECT_EQ(plain.speed, sampled.speed);
}

TEST_F(CurveTest, DevicePositionsFollowTheExtentsAskedBeforeTheClock)
{
    // 96 blocks in two extents: the first 40 blocks at 1 MiB, the rest at 5 MiB.
    constexpr std::uint64_t mib = 1024 * 1024;
    addFile("/cd/frag", {96 * 8192, {}, {{0, mib, 40 * 8192}, {40 * 8192, 5 * mib, 56 * 8192}}, 0});
    TestFilesSlots slots;
    slots[1] = "/cd/frag";
    const RunResult result = measurement.ReadFilesbis(slots, listener);
    EXPECT_EQ(reader.extentsAsked, 1);
    ASSERT_EQ(result.curves.size(), 1u);
    const std::vector<CurveSample>& samples = result.curves[0].samples;
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].device, mib);
    EXPECT_EQ(samples[1].device, mib + 32 * 8192);
    EXPECT_EQ(samples[2].device, 5 * mib + 24 * 8192); // 64 blocks: 24 into the second extent
    EXPECT_EQ(samples[3].device, 5 * mib + 56 * 8192);
    EXPECT_TRUE(curveOnDevice(result.curves));

    const std::vector<CurveSegment> segments = curveSegments(result.curves);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_DOUBLE_EQ(segments[1].from, double(mib + 32 * 8192));
    EXPECT_DOUBLE_EQ(segments[1].speed(), 8192.0 / 1.0); // one block per ms
}

// Without positions the run's own bytes place the curve, files one after the other.
TEST_F(CurveTest, WithoutPositionsTheBytesOfTheRunPlaceTheCurve)
{
    addFile("/m/a", {64 * 8192, {}, {}, 0});
    addFile("/m/b", {64 * 8192, {}, {{0, 4096, 64 * 8192}}, 0}); // one file placed is not enough
    measurement.FileTotal = 2;
    const RunResult result = measurement.ReadFiles("/m/*.*", listener);
    ASSERT_EQ(result.curves.size(), 2u);
    EXPECT_EQ(result.curves[1].runOffset, 64u * 8192);
    EXPECT_FALSE(curveOnDevice(result.curves));
    const std::vector<CurveSegment> segments = curveSegments(result.curves);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[2].file, 1u);
    EXPECT_DOUBLE_EQ(segments[2].from, 64.0 * 8192);
    EXPECT_EQ(listener.files, (std::vector<std::size_t>{0, 0, 0, 1, 1, 1}));
}

TEST_F(CurveTest, ProfileSummaryTextsAndCsv)
{
    // A first half read at 2 blocks per ms, a second at 1 block per ms: 16384 then 8192 Ko/s.
    addFile("/cd/a,b", {128 * 8192,
                        [](std::uint64_t offset) { return offset < 64 * 8192 ? 500'000u : 1'000'000u; },
                        {{0, 0, 128 * 8192}},
                        0});
    measurement.FileTotal = 1;
    const RunResult result = measurement.ReadFiles("/cd/*.*", listener);

    const std::vector<double> profile = speedProfile(result.curves, 4);
    ASSERT_EQ(profile.size(), 4u);
    EXPECT_DOUBLE_EQ(profile[0], 16384.0);
    EXPECT_DOUBLE_EQ(profile[1], 16384.0);
    EXPECT_DOUBLE_EQ(profile[3], 8192.0);
    // Three columns: the middle one is half of each.
    const std::vector<double> three = speedProfile(result.curves, 3);
    EXPECT_NEAR(three[1], (128.0 / 3 * 8192) / ((64 - 128.0 / 3) * 0.5 + (256.0 / 3 - 64) * 1.0), 1e-6);

    const std::optional<CurveSummary> summary = summarize(result.curves);
    ASSERT_TRUE(summary);
    EXPECT_DOUBLE_EQ(summary->lowest, 8192.0);
    EXPECT_DOUBLE_EQ(summary->highest, 16384.0);
    EXPECT_NEAR(summary->mean, 128.0 * 8192 / 96.0, 1e-9);
    EXPECT_DOUBLE_EQ(summary->slowestFrom, 64.0 * 8192);
    EXPECT_EQ(
        curveDescription(result.curves, French, ','),
        "minimum\u00a0: 8192\u00a0Ko / s, moyenne\u00a0: 10923\u00a0Ko / s, maximum\u00a0: 16384\u00a0Ko / s\u00a0; "
        "partie la plus lente\u00a0: 0,5–0,8\u00a0Mo sur le support");
    EXPECT_EQ(curveDescription(result.curves, English, '.'),
              "lowest: 8192\u00a0Ko / s, mean: 10923\u00a0Ko / s, highest: 16384\u00a0Ko / s; slowest part: "
              "0.5–0.8\u00a0Mo on the medium");
    EXPECT_EQ(curveDescription({}, English, '.'), "No test has been run yet.");

    const std::string csv = curveCsv({result.curves});
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "test,file,offset (bytes),device offset (bytes),ns (since the file's clock started),"
              "position (Mo = 1000000 bytes),speed (Ko/s = bytes per ms)");
    EXPECT_NE(csv.find("\r\n1,\"/cd/a,b\",0,0,0,0.000000,\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\n1,\"/cd/a,b\",262144,262144,16000000,0.262144,16384.000\r\n"), std::string::npos);
}

// A name in the CSV is written as the JSON document writes it: no control, no line
// break, no reordering character and no ill-formed byte reaches the file raw.
TEST(CurveCsv, NamesAreEscapedAsInTheJsonDocument)
{
    const struct Case {
        const char* name;
        std::string path;
        std::string field;
    } cases[] = {
        {"plain", "/cd/piste01.dat", "/cd/piste01.dat"},
        {"accented UTF-8 kept", "/cd/caf\xC3\xA9", "/cd/caf\xC3\xA9"},
        {"line break: no second line", "/cd/a\nb", "/cd/a\\nb"},
        {"carriage return and tab", "/cd/a\rb\tc", "/cd/a\\rb\\tc"},
        {"escape sequence", "/cd/\x1B[31mred", "/cd/\\u001b[31mred"},
        {"C1 control",
         "/cd/\xC2\x9B"
         "2J",
         "/cd/\\u009b2J"},
        {"right-to-left override", "/cd/kr\xE2\x80\xAEgpj.exe", "/cd/kr\\u202egpj.exe"},
        {"Latin-1 byte", "/cd/caf\xE9", "/cd/caf\\ufffd"},
        {"comma and quote, then quoted as CSV", "/cd/a,\"b\"", "\"/cd/a,\\\"\"b\\\"\"\""},
        {"backslash", "/cd/a\\b", "/cd/a\\\\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileCurve curve{c.path, 0, {{0, {}, 0}}};
        const std::string csv = curveCsv({{curve}});
        const std::string row = csv.substr(csv.find("\r\n") + 2);
        EXPECT_EQ(row, "1," + c.field + ",0,,0,0.000000,\r\n");
    }
}

} // namespace
} // namespace kalderyn::core

namespace kalderyn::core {
namespace {

// Files close together are drawn where they lie; files far apart on a large device, one
// after the other as they were read, and the drawing says why.
TEST(CurvePlot, FilesFarApartAreDrawnAsRead)
{
    const auto placed = [](std::uint64_t at) {
        return FileCurve{"/f", 0, {{0, at, 0}, {1 << 20, at + (1 << 20), 1'000'000}}};
    };
    struct Case {
        std::uint64_t second;
        bool onDevice;
    } const cases[] = {{4u << 20, true}, {1000u << 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        FileCurve other = placed(c.second);
        other.runOffset = 1 << 20;
        const CurvePlotData data = curvePlotData({{placed(0), other}});
        EXPECT_EQ(data.onDevice, c.onDevice);
        EXPECT_EQ(data.spreadOut, !c.onDevice);
        EXPECT_DOUBLE_EQ(data.tests[0][1].from, c.onDevice ? double(c.second) : double(1 << 20));
        EXPECT_DOUBLE_EQ(data.lowPosition, 0.0);
    }
}

} // namespace
} // namespace kalderyn::core

namespace kalderyn::core {
namespace {

// Segments of 256 KiB at these speeds (bytes per ms), one file, one after the other.
std::vector<CurveSegment> stepsAt(const std::vector<double>& speeds)
{
    std::vector<CurveSegment> segments;
    const std::uint64_t bytes = 256 * 1024;
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        const double at = static_cast<double>(i * bytes);
        segments.push_back(CurveSegment{0, at, at + static_cast<double>(bytes), i * bytes, bytes,
                                        static_cast<std::uint64_t>(static_cast<double>(bytes) * 1e6 / speeds[i])});
    }
    return segments;
}

// The speed axis follows what the curves show most of their time: one read served from a
// cache among many does not flatten them; a curve that is fast all along is not clipped.
TEST(CurvePlot, SpeedScaleLeavesOutWhatACacheServed)
{
    std::vector<double> steady(40, 4500), rising, outlier(40, 4500);
    for (int i = 0; i < 40; ++i)
        rising.push_back(1500 + 100 * i);
    outlier[17] = 2'000'000;
    struct Case {
        const char* name;
        std::vector<std::vector<CurveSegment>> curves;
        double lowest, highest; // the scale lies within
        std::size_t clipped;    // against the axis top
    } const cases[] = {
        {"steady", {stepsAt(steady)}, 4499, 4501, 0},
        {"rising", {stepsAt(rising)}, 5399, 5401, 0},
        {"one cached read", {stepsAt(outlier)}, 4500, 5626, 1},
        {"cached read in an earlier test", {stepsAt(outlier), stepsAt(rising)}, 4500, 6751, 1},
        {"nothing timed", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double scale = curveSpeedScale(c.curves);
        EXPECT_GE(scale, c.lowest);
        EXPECT_LE(scale, c.highest);
        const CurveAxes axes = curveAxes(0, 1 << 20, scale);
        EXPECT_EQ(clippedSegments(c.curves, axes.topSpeed), c.clipped);
        EXPECT_EQ(clippedText(c.clipped, axes.topSpeed, English).empty(), c.clipped == 0);
    }
    EXPECT_EQ(clippedText(1, 6000, French),
              "1 point au-delà de 6\u00a0000\u00a0Ko / s (lecture servie par un cache\u00a0?) est dessiné sur le bord "
              "supérieur, "
              "marqué ▲");
}

TEST(CurvePlot, DigitsGroupedAsTheLanguageWritesThem)
{
    struct Case {
        double number;
        int decimals;
        char separator;
        int language;
        const char* text;
    } const cases[] = {
        {4500, 0, ',', French, "4\u00a0500"},      {4500, 0, '.', English, "4,500"},
        {2000000, 0, '.', English, "2,000,000"},   {1234567.25, 2, ',', French, "1\u00a0234\u00a0567,25"},
        {1234.5, 1, ',', English, "1\u00a0234,5"}, {999, 0, '.', English, "999"},
        {-12345, 0, '.', English, "-12,345"},      {0.5, 1, ',', French, "0,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(groupedText(c.number, c.decimals, c.separator, c.language), c.text);
    }
}

} // namespace
} // namespace kalderyn::core
