// The drive's own tests on emulated drives: discfs plays a CAV, a CLV and a zoned drive
// (tests/fuse/discmodel.h) at a fraction of its times, a loop device over it stands for the drive, an
// EROFS volume on it for the disc. The scan, the access time and the spin-up are compared
// with the model; the volume's files give the same curve; kalderyn-cli run as a user who
// may not read the device says so in one line and reads the files. Needs root, FUSE, loop devices, EROFS and
// mkfs.erofs; skips saying which is missing.
#include "disc_support.h"
#include "fuse/discmodel.h"
#include "fuse_support.h"

#include "core/drivescan.h"
#include "platform/medium.h"
#include "platform/tickclock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <tuple>

#ifndef KALDERYN_DISCFS
#define KALDERYN_DISCFS ""
#endif
#ifndef KALDERYN_CLI_PATH
#error "KALDERYN_CLI_PATH: the kalderyn-cli the tests run"
#endif

namespace kalderyn {
namespace {

using test::DiscKind;
using test::runQuietly;

constexpr unsigned long innerRate = 6'000'000; // bytes per second at the inner radius, before the scale
// The CLV drive's one rate: what the CAV drive reaches a third of the way out, so that it
// reads its disc in about the time the others take.
constexpr unsigned long clvRate = 9'000'000;
constexpr unsigned long spinUpMs = 400;
constexpr unsigned long idleMs = 400;
constexpr unsigned long rpm = 6000;
constexpr std::size_t fileBytes = 7 * 1024 * 1024;
constexpr int files = 3;

const char* kindName(DiscKind kind)
{
    switch (kind) {
    case DiscKind::clv:
        return "clv";
    case DiscKind::zoned:
        return "zoned";
    case DiscKind::cav:
        break;
    }
    return "cav";
}

class Drive {
public:
    // volume: mount the EROFS volume too, as a disc in a drive is.
    std::string mount(const std::string& base, const std::string& image, DiscKind kind, double timeScale, bool volume)
    {
        static std::atomic<int> drives{0};
        const unsigned long rate = kind == DiscKind::clv ? clvRate : innerRate;
        m_timeScale = timeScale;
        m_root = base + "/disc-" + kindName(kind) + "-" + std::to_string(++drives);
        ::mkdir(m_root.c_str(), 0755);
        if (std::string why = m_drive.start(
                "image=" + image + ",kind=" + kindName(kind) + ",inner_rate=" + std::to_string(rate) +
                    ",spinup_ms=" + std::to_string(spinUpMs) + ",idle_ms=" + std::to_string(idleMs) +
                    ",rpm=" + std::to_string(rpm) + ",time_scale=" + std::to_string(timeScale) + ",allow_other",
                2048, volume ? m_root : std::string());
            !why.empty())
            return why;
        loop = m_drive.loop();
        struct stat st {};
        ::stat(image.c_str(), &st);
        model.kind = kind;
        model.imageBytes = static_cast<double>(st.st_size);
        model.innerRate = static_cast<double>(rate);
        model.revolutionBytes = static_cast<double>(rate) * 60.0 / rpm;
        model.spinUpSeconds = spinUpMs / 1000.0;
        model.idleSeconds = idleMs / 1000.0;
        model.scaleTime(timeScale);
        return {};
    }
    void unmount()
    {
        m_drive.stop();
        loop.clear();
    }
    // Until the disc has stopped.
    void idle() const { test::sleepMs(static_cast<long>(idleMs * m_timeScale) + 150); }
    const std::string& root() const { return m_root; }

    std::string loop;
    test::DiscModel model;

private:
    test::EmulatedDrive m_drive{KALDERYN_DISCFS};
    std::string m_root;
    double m_timeScale = 1;
};

class EmulatedDrives : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_why = prepare(); }
    static std::string prepare()
    {
        return test::makeDiscFolder("kalderyn-drives", files, fileBytes, 7, s_base, s_image);
    }
    static void TearDownTestSuite() { test::removeDiscFolder(s_base); }
    void SetUp() override
    {
        if (!s_why.empty())
            GTEST_SKIP() << s_why;
    }
    void TearDown() override { m_drive.unmount(); }

    // Mounts a drive of kind playing timeScale times the model's times; false, saying why
    // in m_skip, when it cannot.
    bool mount(DiscKind kind, double timeScale, bool volume)
    {
        const std::string why = m_drive.mount(s_base, s_image, kind, timeScale, volume);
        if (!why.empty())
            m_skip = why;
        return why.empty();
    }

    // A quick scan as the programs make it: on this small disc, zones of 1 MiB back to back.
    static core::ScanOptions fewZones() { return {}; }

    // Each tenth of the medium within 5 % of the model's rate over the same bytes, and the
    // start and the end (each over a twentieth of the points) within 3 %: what strays, one
    // line each.
    static std::vector<std::string> straysFromModel(const core::ScanResult& result, const test::DiscModel& model)
    {
        std::vector<std::string> strays;
        if (result.points.size() < 19)
            return {"only " + std::to_string(result.points.size()) + " points"};
        const auto compare = [&](const std::string& name, double measured, double expected, double tolerance) {
            test::addStray(strays, name, measured, expected, tolerance, "bytes/s");
        };
        for (int tenth = 0; tenth < 10; ++tenth) {
            double bytes = 0, measured = 0, expected = 0;
            for (const core::ScanPoint& point : result.points) {
                const double at = static_cast<double>(point.position);
                if (static_cast<int>(at * 10 / model.imageBytes) != tenth)
                    continue;
                bytes += static_cast<double>(point.bytes);
                measured += static_cast<double>(point.ns) * 1e-9;
                expected += model.transferSeconds(at, at + static_cast<double>(point.bytes));
            }
            if (bytes > 0) // else no file there, on the file path
                compare("tenth " + std::to_string(tenth), bytes / measured, bytes / expected, 0.05);
        }
        const std::size_t band = result.points.size() / 20;
        const struct {
            const char* name;
            double figure;
            std::size_t from;
        } ends[] = {{"start", result.figures.start, 0}, {"end", result.figures.end, result.points.size() - band}};
        for (const auto& end : ends) {
            double bytes = 0, seconds = 0;
            for (std::size_t i = end.from; i < end.from + band; ++i) {
                const double at = static_cast<double>(result.points[i].position);
                bytes += static_cast<double>(result.points[i].bytes);
                seconds += model.transferSeconds(at, at + static_cast<double>(result.points[i].bytes));
            }
            compare(end.name, end.figure * 1000.0, bytes / seconds, 0.03);
        }
        return strays;
    }

    static std::string s_why, s_base, s_image;
    std::string m_skip;
    Drive m_drive;
    platform::MonotonicTickClock m_clock;
};

std::string EmulatedDrives::s_why;
std::string EmulatedDrives::s_base;
std::string EmulatedDrives::s_image;

// The drives play half the model's times. Faster, the time FUSE and the loop device take
// to answer grows too large beside a read's: with both cores busy, tenths stray by up to
// 4 % at this scale, by more than 5 % at a quarter. The access averages stay within 3 %.
constexpr double scanScale = 0.5;
constexpr double accessScale = 0.5;
// Wake-ups later than this, and a 1 MiB zone timed across one strays by 2 % or more.
constexpr double calmMs = 1.5;
// Where only what is said counts, not the figures: a drive ten times faster.
constexpr double unmeasuredScale = 0.1;

#define MOUNT_OR_SKIP(kind, scale, volume)                                                                             \
    if (!mount(kind, scale, volume))                                                                                   \
    GTEST_SKIP() << m_skip

// Each model read on the device, and the CAV one through its volume's files too: the
// curve follows the model where files lie.
TEST_F(EmulatedDrives, ScanFollowsEachModelOnTheDeviceAndThroughTheFiles)
{
    struct Case {
        DiscKind kind;
        core::ReadPath path;
        core::RatePattern pattern;
        Drive drive{};
        core::ScanResult result{};
        std::string failure{};
    } cases[] = {{DiscKind::cav, core::ReadPath::device, core::RatePattern::cav},
                 {DiscKind::clv, core::ReadPath::device, core::RatePattern::clv},
                 {DiscKind::zoned, core::ReadPath::device, core::RatePattern::zoned},
                 {DiscKind::cav, core::ReadPath::files, core::RatePattern::cav}};
    struct Unmount {
        Case* from;
        Case* to;
        ~Unmount()
        {
            std::vector<std::jthread> unmounts;
            for (Case* c = from; c != to; ++c)
                unmounts.emplace_back([c] { c->drive.unmount(); });
        }
    } unmount{std::begin(cases), std::end(cases)};
    // Each disc in its drive, its volume mounted; the drives start at once.
    std::string why[std::size(cases)];
    {
        std::vector<std::jthread> mounts;
        for (std::size_t i = 0; i < std::size(cases); ++i)
            mounts.emplace_back(
                [&, i] { why[i] = cases[i].drive.mount(s_base, s_image, cases[i].kind, scanScale, true); });
    }
    for (const std::string& reason : why)
        if (!reason.empty())
            GTEST_SKIP() << reason;
    // The drives turn at once, each scanned on a thread of its own: they mostly wait. Where
    // a curve strays while the machine was too busy to carry the reads on time (late
    // wake-ups), the scans are made again, twice at most.
    const auto strays = [&] {
        bool any = false;
        for (const Case& c : cases)
            any = any || !c.failure.empty() || !straysFromModel(c.result, c.drive.model).empty();
        return any;
    };
    double lateMs = 0;
    for (int attempt = 0; attempt < 3 && (attempt == 0 || (lateMs > calmMs && strays())); ++attempt) {
        if (attempt > 0) {
            std::printf("A curve strayed while wake-ups came up to %.1f ms late: the scans are made again.\n", lateMs);
            for (const Case& c : cases)
                for (const std::string& stray : straysFromModel(c.result, c.drive.model))
                    std::printf("  %s: %s\n", kindName(c.kind), stray.c_str());
        }
        const test::LateWakeups wakeups;
        std::vector<std::jthread> scans;
        for (Case& c : cases) {
            scans.emplace_back([&c] {
                c.failure.clear();
                platform::MonotonicTickClock clock;
                try {
                    const bool device = c.path == core::ReadPath::device;
                    const platform::MediumSource source = platform::mediumOf(device ? c.drive.loop : c.drive.root());
                    if (source.device != c.drive.loop)
                        c.failure = "the medium found is " + source.device;
                    const platform::OpenedMedium medium = platform::openMedium(source, device);
                    if (medium.reader->path() != c.path || (device && medium.reader->blockBytes() != 2048))
                        c.failure = "not read as asked";
                    c.result = core::runScan(*medium.reader, clock, fewZones());
                } catch (const std::exception& e) {
                    c.failure = e.what();
                }
            });
        }
        scans.clear(); // joined: the media are closed, so that the loop devices can go
        lateMs = wakeups.latestMs();
    }
    SCOPED_TRACE("wake-ups late by up to " + std::to_string(lateMs) + " ms during the scans");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kindName(c.kind)) + (c.path == core::ReadPath::files ? " through the files" : ""));
        EXPECT_EQ(c.failure, "");
        EXPECT_EQ(c.result.path, c.path);
        if (c.path == core::ReadPath::files) {
            EXPECT_GT(c.result.coveredBytes, files * fileBytes * 99 / 100);
            EXPECT_LE(c.result.coveredBytes, files * fileBytes);
        }
        EXPECT_EQ(straysFromModel(c.result, c.drive.model), std::vector<std::string>{});
        EXPECT_EQ(c.result.pattern, c.pattern) << "fit " << c.result.fit;
    }
}

TEST_F(EmulatedDrives, SpinUpAndAccessTimeFollowTheModel)
{
    MOUNT_OR_SKIP(DiscKind::cav, accessScale, false);
    const platform::OpenedMedium medium = platform::openMedium(platform::mediumOf(m_drive.loop));
    const test::DiscModel& model = m_drive.model;

    m_drive.idle();
    core::ScanOptions quick; // two zones: only its first reads matter here
    quick.quickZones = 2;
    // The emulated drive spins up in 0.4 s to keep the suite short, where a real one
    // takes a second or more: the line between a seek and a spin-up is drawn lower.
    quick.spinUpThresholdNs = 200'000'000;
    const core::ScanResult scan = core::runScan(*medium.reader, m_clock, quick);
    ASSERT_TRUE(scan.spinUpNs);
    const double spinUp = model.spinUpSeconds + model.latencySeconds(0);
    EXPECT_NEAR(static_cast<double>(*scan.spinUpNs) * 1e-9, spinUp, spinUp * 0.1);

    core::AccessOptions options;
    options.randomReads = 24;
    options.strokeReads = 8;
    options.minimumJumpBytes = 2 * 1024 * 1024; // beyond the model's free jumps
    struct Series {
        const char* name;
        double averageSeconds;
        double expectedSeconds;
    };
    // Each series' average beside the model's for the same jumps.
    const auto measure = [&] {
        const core::AccessResult access = core::runAccess(*medium.reader, m_clock, options);
        std::vector<Series> out;
        for (const auto& [name, samples, figures] :
             {std::tuple{"random", &access.random, &access.randomFigures},
              std::tuple{"third", &access.thirdStroke, &access.thirdStrokeFigures},
              std::tuple{"full", &access.fullStroke, &access.fullStrokeFigures}}) {
            double expected = 0;
            for (const core::AccessSample& s : *samples)
                expected += model.accessSeconds(static_cast<double>(s.from), static_cast<double>(s.to), 2048);
            expected /= static_cast<double>(std::max<std::size_t>(samples->size(), 1));
            out.push_back({name, samples->empty() ? -1.0 : static_cast<double>(figures->average) * 1e-9, expected});
        }
        return out;
    };
    const auto strays = [](const std::vector<Series>& all) {
        return std::any_of(all.begin(), all.end(), [](const Series& s) {
            return std::abs(s.averageSeconds - s.expectedSeconds) > s.expectedSeconds * 0.1;
        });
    };
    // As the scans: where an average strays while the machine woke the reads late, the
    // access time is measured again, twice at most.
    std::vector<Series> series;
    double lateMs = 0;
    for (int attempt = 0; attempt < 3 && (attempt == 0 || (lateMs > calmMs && strays(series))); ++attempt) {
        if (attempt > 0)
            std::printf("An access average strayed while wake-ups came up to %.1f ms late: measured again.\n", lateMs);
        const test::LateWakeups wakeups;
        series = measure();
        lateMs = wakeups.latestMs();
    }
    SCOPED_TRACE("wake-ups late by up to " + std::to_string(lateMs) + " ms during the access test");
    for (const Series& s : series) {
        SCOPED_TRACE(s.name);
        ASSERT_GE(s.averageSeconds, 0) << "no sample";
        EXPECT_NEAR(s.averageSeconds, s.expectedSeconds, s.expectedSeconds * 0.1);
    }
}

TEST_F(EmulatedDrives, UnprivilegedUserFallsBackToTheFilesWithOneLine)
{
    MOUNT_OR_SKIP(DiscKind::clv, unmeasuredScale, true);
    if (runQuietly({"setpriv", "--version"}) != 0)
        GTEST_SKIP() << "setpriv is not installed (util-linux)";
    // kalderyn-cli as nobody, who may not open the loop device but may read the files; the
    // result is not kept, so that no line of the results store joins the one looked at.
    const std::string out = s_base + "/cli.json", err = s_base + "/cli.err";
    // Settings of the test's own, which nobody cannot even read: the program's defaults.
    const std::string command = "XDG_CONFIG_HOME='" + s_base + "/config' XDG_DATA_HOME='" + s_base +
                                "/data' setpriv --reuid=65534 --regid=65534 --clear-groups " KALDERYN_CLI_PATH
                                " --lang en --json --no-save --access '" +
                                m_drive.root() + "' >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream errIn(err);
    std::vector<std::string> lines;
    for (std::string line; std::getline(errIn, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << "one clear line, no progress line off a terminal";
    EXPECT_NE(lines[0].find("The device " + m_drive.loop + " could not be read"), std::string::npos) << lines[0];
    // A loop device is the group disk's: joining it is never advised.
    EXPECT_NE(lines[0].find("; only root reads this device; a desktop session gives its drives to the seated user"),
              std::string::npos)
        << lines[0];
    std::ifstream outIn(out);
    const std::string document((std::istreambuf_iterator<char>(outIn)), {});
    EXPECT_NE(document.find("\"read_path\": \"files\""), std::string::npos);
    EXPECT_NE(document.find("\"third_stroke\""), std::string::npos);
    EXPECT_EQ(std::system(
                  (KALDERYN_PYTHON " " KALDERYN_JSON_SCHEMA_CHECK " " KALDERYN_JSON_SCHEMA " <'" + out + "'").c_str()),
              0)
        << document;
}

} // namespace
} // namespace kalderyn
