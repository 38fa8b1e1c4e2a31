// The read curve and the figure on an emulated optical drive: discfs serves an EROFS
// image whose reads take the time of the model drive (tests/fuse/discmodel.h); a loop
// device over it is mounted read-only like a disc, and the files on it are measured
// through the core and the real adapters. Needs root, FUSE, loop devices, EROFS and
// mkfs.erofs; skips saying which is missing.
#include "disc_support.h"
#include "fuse/discmodel.h"
#include "fuse_support.h"

#include "core/curve.h"
#include "core/measure.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "platform/tickclock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef KALDERYN_DISCFS
#define KALDERYN_DISCFS ""
#endif

namespace kalderyn {
namespace {

using test::runQuietly;

constexpr unsigned long innerRate = 6'000'000; // bytes per second at the inner radius
constexpr unsigned long spinUpMs = 500;
constexpr unsigned long idleMs = 400;
// The drive plays about a third of the model's times: within 1.2 % of the model in every
// tenth, and its spin-up within 1.5 %, with both cores busy.
constexpr double timeScale = 0.35;
// Wake-ups later than this, and a tenth of the curve timed across one strays by 1 % or more.
constexpr double calmMs = 1.5;

struct DiscFile {
    const char* name;
    std::size_t bytes;
};
// Whole 4 KiB blocks, so that no tail is packed into the metadata.
constexpr DiscFile discFiles[] = {
    {"small.bin", 512 * 1024}, {"mid.bin", 6 * 1024 * 1024}, {"big.bin", 24 * 1024 * 1024}};

std::string fileBytes(std::size_t index)
{
    std::mt19937_64 random(index + 1);
    std::string bytes(discFiles[index].bytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

// The disc: the files, their image, discfs serving it, the loop device and the mount.
class Disc {
public:
    // Empty when mounted, else why it cannot be.
    std::string mount()
    {
        if (std::string why = test::emulatedDriveMissing(); !why.empty())
            return why;
        test::runAheadOfOtherWork();
        std::string base = "/tmp/kalderyn-disc-XXXXXX";
        if (!::mkdtemp(base.data()))
            return "mkdtemp failed";
        m_base = base;
        ::mkdir((m_base + "/src").c_str(), 0755);
        ::mkdir((m_base + "/disc").c_str(), 0755);
        for (std::size_t i = 0; i < std::size(discFiles); ++i) {
            std::ofstream out(m_base + "/src/" + discFiles[i].name, std::ios::binary);
            const std::string bytes = fileBytes(i);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        image = m_base + "/disc.erofs";
        if (runQuietly({"mkfs.erofs", image, m_base + "/src"}) != 0)
            return "mkfs.erofs failed";
        root = m_base + "/disc";
        if (std::string why = m_drive.start("image=" + image + ",inner_rate=" + std::to_string(innerRate) +
                                                ",spinup_ms=" + std::to_string(spinUpMs) + ",idle_ms=" +
                                                std::to_string(idleMs) + ",time_scale=" + std::to_string(timeScale),
                                            0, root);
            !why.empty())
            return why;
        std::ifstream in(image, std::ios::binary);
        imageBytes.assign(std::istreambuf_iterator<char>(in), {});
        model.imageBytes = static_cast<double>(imageBytes.size());
        model.innerRate = innerRate;
        model.spinUpSeconds = spinUpMs / 1000.0;
        model.idleSeconds = idleMs / 1000.0;
        model.scaleTime(timeScale);
        return {};
    }

    void unmount()
    {
        m_drive.stop();
        if (!m_base.empty())
            runQuietly({"rm", "-rf", m_base});
        m_base.clear();
    }

    // Where mkfs.erofs put a file's bytes in the image.
    std::uint64_t placeInImage(std::size_t index) const
    {
        const std::string bytes = fileBytes(index);
        return imageBytes.find(bytes.substr(0, 4096));
    }

    std::string root;
    std::string image;
    std::string imageBytes;
    test::DiscModel model;

private:
    test::EmulatedDrive m_drive{KALDERYN_DISCFS};
    std::string m_base;
};

class DiscDrive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_disc = new Disc;
        s_why = s_disc->mount();
    }
    static void TearDownTestSuite()
    {
        s_disc->unmount();
        delete s_disc;
        s_disc = nullptr;
    }
    void SetUp() override
    {
        if (!s_why.empty())
            GTEST_SKIP() << s_why;
    }

    std::string path(std::size_t index) const { return s_disc->root + "/" + discFiles[index].name; }

    // One test over one file, as "&Commencer" on a chosen file runs it.
    core::RunResult measure(std::size_t index)
    {
        core::TestFilesSlots slots;
        slots[1] = path(index);
        struct : core::RunListener {
            void progress(int) override {}
        } listener;
        return m_measurement.ReadFilesbis(slots, listener);
    }

    // Reads one block of a file: the drive turns and its head stands at the file's start.
    void touch(std::size_t index)
    {
        std::ifstream in(path(index), std::ios::binary);
        char block[8192];
        in.read(block, sizeof block);
    }

    static Disc* s_disc;
    static std::string s_why;
    platform::PosixDirectoryLister m_lister;
    platform::PosixFileReader m_reader;
    platform::MonotonicTickClock m_clock;
    core::Measurement m_measurement{m_lister, m_reader, m_clock};
};

Disc* DiscDrive::s_disc = nullptr;
std::string DiscDrive::s_why;

// What of a test over big.bin strays from the model, one line each: the figure beyond 3 %
// of the model's mean rate over the same bytes, a tenth of the curve beyond 5 %.
std::vector<std::string> straysFromModel(const core::RunResult& result, const test::DiscModel& model, double start,
                                         double bytes)
{
    std::vector<std::string> strays;
    const auto compare = [&](const std::string& name, double measured, double expected, double tolerance) {
        test::addStray(strays, name, measured, expected, tolerance, "Ko/s");
    };
    compare("the figure", static_cast<double>(result.speed), model.meanRate(start, start + bytes) / 1000.0, 0.03);
    const std::vector<double> tenths = core::speedProfile(result.curves, 10);
    if (tenths.size() != 10)
        return {"a curve of " + std::to_string(tenths.size()) + " tenths"};
    for (std::size_t i = 0; i < 10; ++i) {
        const double from = start + bytes * static_cast<double>(i) / 10.0;
        compare("tenth " + std::to_string(i), tenths[i], model.meanRate(from, from + bytes / 10.0) / 1000.0, 0.05);
    }
    return strays;
}

TEST_F(DiscDrive, FigureAndCurveFollowTheModel)
{
    constexpr std::size_t big = 2;
    const double bytes = static_cast<double>(discFiles[big].bytes);
    // Measured again, four times at most, where it strays while the machine woke its threads late.
    core::RunResult result;
    double start = 0, lateMs = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        touch(big);
        const test::LateWakeups wakeups;
        result = measure(big);
        lateMs = wakeups.latestMs();
        ASSERT_TRUE(result.timed());
        ASSERT_EQ(result.curves.size(), 1u);
        ASSERT_TRUE(core::curveOnDevice(result.curves)) << "EROFS gives the places of its files";
        start = static_cast<double>(*result.curves[0].samples.front().device);
        if (lateMs <= calmMs || straysFromModel(result, s_disc->model, start, bytes).empty())
            break;
        std::printf("It strayed while wake-ups came up to %.1f ms late: measured again.\n", lateMs);
    }
    SCOPED_TRACE("wake-ups late by up to " + std::to_string(lateMs) + " ms");
    const std::vector<core::CurveSample>& samples = result.curves[0].samples;
    EXPECT_EQ(*samples.back().device - *samples.front().device, discFiles[big].bytes) << "one extent";
    EXPECT_EQ(straysFromModel(result, s_disc->model, start, bytes), std::vector<std::string>{});
    // The rate grows outwards.
    const std::vector<double> tenths = core::speedProfile(result.curves, 10);
    ASSERT_EQ(tenths.size(), 10u);
    EXPECT_GT(tenths[9], tenths[0] * 1.05);
}

TEST_F(DiscDrive, SpinUpShowsAfterAnIdleTimeOnly)
{
    constexpr std::size_t mid = 1;
    test::sleepMs(static_cast<long>(static_cast<double>(idleMs) * timeScale) + 150);
    const core::RunResult first = measure(mid);
    const core::RunResult second = measure(mid);
    ASSERT_TRUE(first.timed() && second.timed());
    EXPECT_LT(first.speed, second.speed);

    const auto start = static_cast<double>(*first.curves[0].samples.front().device);
    const double share = static_cast<double>(discFiles[mid].bytes) / 10.0;
    const double expected = s_disc->model.meanRate(start, start + share) / 1000.0;
    const std::vector<double> firstCurve = core::speedProfile(first.curves, 10);
    const std::vector<double> secondCurve = core::speedProfile(second.curves, 10);
    // The spin-up takes most of the time of the first share of the first test only; the
    // second starts with the seek back from the file's end.
    EXPECT_LT(firstCurve[0], expected * 0.3);
    const double bytes = static_cast<double>(discFiles[mid].bytes);
    const double afterSeek =
        share /
        (s_disc->model.seekSeconds(start + bytes, start) + s_disc->model.transferSeconds(start, start + share)) /
        1000.0;
    EXPECT_GT(secondCurve[0], afterSeek * 0.6); // far from the tenth of it the spin-up leaves
    const double spinUpNs = s_disc->model.spinUpSeconds * 1e9;
    EXPECT_GE(static_cast<double>(first.curves[0].samples[1].ns), spinUpNs);
    EXPECT_LT(static_cast<double>(second.curves[0].samples[1].ns), spinUpNs / 2);
    // The first test took the spin-up longer than the second, which took the seek back.
    const double longerMs = (static_cast<double>(first.ns) - static_cast<double>(second.ns)) / 1e6;
    EXPECT_NEAR(longerMs, spinUpNs / 1e6, spinUpNs / 1e6 * 0.2);
}

TEST_F(DiscDrive, DevicePositionsAreWhereMkfsPlacedTheFiles)
{
    for (std::size_t i = 0; i < std::size(discFiles); ++i) {
        SCOPED_TRACE(discFiles[i].name);
        const std::uint64_t place = s_disc->placeInImage(i);
        ASSERT_NE(place, std::string::npos);
        const int fd = ::open(path(i).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::vector<core::FileExtent> extents = platform::fileExtents(fd);
        ::close(fd);
        ASSERT_FALSE(extents.empty());
        EXPECT_EQ(extents.front().logical, 0u);
        EXPECT_EQ(extents.front().physical, place);
        std::uint64_t covered = 0;
        for (const core::FileExtent& extent : extents)
            covered += extent.length;
        EXPECT_EQ(covered, discFiles[i].bytes);
    }
}

} // namespace
} // namespace kalderyn
