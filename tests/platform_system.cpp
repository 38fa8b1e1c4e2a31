// The tick clock, the locale's decimal separator and mount points on the running system.
#include "platform_support.h"

#include "platform/mounts.h"
#include "platform/syslocale.h"
#include "platform/tickclock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <thread>

namespace kalderyn::platform {
namespace {

std::uint64_t monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

TEST(MonotonicTickClock, CountsMillisecondsOfTheMonotonicClock)
{
    MonotonicTickClock clock;
    const auto before = static_cast<std::uint32_t>(monotonicMs());
    const std::uint32_t t0 = clock.GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::uint32_t t1 = clock.GetTickCount();
    const auto after = static_cast<std::uint32_t>(monotonicMs());

    // Differences in 32-bit arithmetic, as the measurement takes them.
    EXPECT_LE(static_cast<std::uint32_t>(t0 - before), static_cast<std::uint32_t>(after - before));
    EXPECT_LE(static_cast<std::uint32_t>(t1 - t0), static_cast<std::uint32_t>(after - before));
    EXPECT_GE(static_cast<std::uint32_t>(t1 - t0), 30u);
    EXPECT_LE(static_cast<std::uint32_t>(after - t1), static_cast<std::uint32_t>(after - before));
}

TEST(MonotonicTickClock, ReadingDerivesTheTickFromItsOwnNanoseconds)
{
    MonotonicTickClock clock;
    const core::ClockReading first = clock.reading();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Processor time the second reading must see, spent without sleeping.
    const std::uint64_t cpuStart = processCpuNs();
    volatile std::uint64_t sink = 0;
    while (processCpuNs() - cpuStart < 2000000u)
        sink = sink + 1;
    const core::ClockReading second = clock.reading();

    for (const core::ClockReading& r : {first, second})
        EXPECT_EQ(r.tick, static_cast<std::uint32_t>(r.ns / 1000000u));
    EXPECT_GE(second.ns - first.ns, 5000000u);
    EXPECT_GE(second.cpuNs - first.cpuNs, 2000000u);
    // Both ends of a file's timing come from these readings: the tick difference is the
    // nanosecond difference cut to whole milliseconds, give or take the one boundary.
    const std::uint64_t wholeMs = (second.ns - first.ns) / 1000000u;
    const std::uint32_t ticks = second.tick - first.tick;
    EXPECT_TRUE(ticks == wholeMs || ticks == wholeMs + 1) << ticks << " ticks for " << wholeMs << " ms";
}

// Reads the locales the build made into a folder of its own (LOCPATH), since a build
// machine often has none but C installed.
class LocaleSeparator : public testing::Test {
protected:
    void TearDown() override
    {
        ::unsetenv("LOCPATH");
        ::unsetenv("LC_ALL");
        std::setlocale(LC_ALL, "C");
    }

    static bool built(const std::string& locale)
    {
        struct stat st {};
        return ::stat((std::string(KALDERYN_TEST_LOCALES) + "/" + locale).c_str(), &st) == 0;
    }
};

TEST_F(LocaleSeparator, ComesFromTheUsersLocale)
{
    struct Case {
        const char* locale;
        char separator;
    };
    const Case cases[] = {
        {"C", '.'},
        {"fr_FR.UTF-8", ','},
        {"ps_AF.UTF-8", '.'}, // its separator is a character of two bytes
        {"xx_NOWHERE.UTF-8", '.'},
    };
    ::setenv("LOCPATH", KALDERYN_TEST_LOCALES, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        if (c.locale[0] != 'C' && c.locale[0] != 'x' && !built(c.locale)) {
            ADD_FAILURE() << "localedef could not build " << c.locale;
            continue;
        }
        std::setlocale(LC_ALL, "C");
        ::setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(localeDecimalSeparator(), c.separator);
    }
}

TEST(MountPointOf, FindsTheTopOfTheVolume)
{
    struct stat root {};
    struct stat dev {};
    struct stat shm {};
    ASSERT_EQ(::stat("/", &root), 0);
    const bool shmMounted = ::stat("/dev", &dev) == 0 && ::stat("/dev/shm", &shm) == 0 && dev.st_dev != shm.st_dev;

    struct Case {
        std::string path;
        std::optional<std::string> mountPoint; // nullopt: not applicable here
    };
    const Case cases[] = {
        {"/", "/"},
        {"/proc/self/status", "/proc"}, // through a link, into another file system
        {"/dev/shm", shmMounted ? std::optional<std::string>("/dev/shm") : std::nullopt},
        {"/dev/shm/../shm/.", shmMounted ? std::optional<std::string>("/dev/shm") : std::nullopt},
        {"/no/such/path", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.mountPoint) {
            EXPECT_EQ(mountPointOf(c.path), *c.mountPoint);
        }
    }
}

TEST(MountPointOf, OfAFileIsOnItsVolumeAndTheFolderAboveIsNot)
{
    const std::string dir = test::makeTempFolder("/var/tmp");
    const std::string file = dir + "/f.bin";
    test::writeFile(file, "abc");

    const std::string top = mountPointOf(file);
    ASSERT_FALSE(top.empty());
    ASSERT_EQ(top.front(), '/');
    struct stat fileStat {};
    struct stat topStat {};
    ASSERT_EQ(::stat(file.c_str(), &fileStat), 0);
    ASSERT_EQ(::stat(top.c_str(), &topStat), 0);
    EXPECT_EQ(topStat.st_dev, fileStat.st_dev);
    EXPECT_EQ(file.rfind(top, 0), 0u) << top << " is not above " << file;
    if (top != "/") {
        struct stat aboveStat {};
        ASSERT_EQ(::stat((top + "/..").c_str(), &aboveStat), 0);
        EXPECT_NE(aboveStat.st_dev, fileStat.st_dev);
    }
    test::removeTree(dir);
}

TEST(ExecutablePath, NamesThisProgram)
{
    const std::string path = executablePath();
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(path.ends_with("/platform_tests")) << path;
}

// The kernel's mount table as the drive list and the walk read it: names unescaped,
// optional fields skipped, a missing source kept empty, lines that do not parse left out.
TEST(MountTable, ParsesTheKernelsLines)
{
    const std::string table = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                              "41 22 0:52 / /media/me/MY\\040DISC ro master:3 shared:9 - iso9660 /dev/sr0 ro\n"
                              "42 22 0:53 /sub /mnt/back\\134slash\\011tab rw - fuse.sshfs me@host:/home\\040dir rw\n"
                              "43 22 0:54 / /mnt/nosource rw - tmpfs\n"
                              "not a mount line\n"
                              "44 22 x:1 / /mnt/bad rw - ext4 /dev/sdb1 rw\n"
                              "45 22 0:55 / /mnt/nodash rw shared:4 ext4 /dev/sdc1 rw\n";
    const std::vector<MountEntry> entries = parseMountInfo(table);
    struct Case {
        const char* id;
        unsigned major, minor;
        const char* root;
        const char* mountPoint;
        const char* fsType;
        const char* source;
    } const cases[] = {
        {"22", 8, 2, "/", "/", "ext4", "/dev/sda2"},
        {"41", 0, 52, "/", "/media/me/MY DISC", "iso9660", "/dev/sr0"},
        {"42", 0, 53, "/sub", "/mnt/back\\slash\ttab", "fuse.sshfs", "me@host:/home dir"},
        {"43", 0, 54, "/", "/mnt/nosource", "tmpfs", ""},
    };
    ASSERT_EQ(entries.size(), std::size(cases));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.mountPoint);
        EXPECT_EQ(entries[i].mountId, c.id);
        EXPECT_EQ(entries[i].major, c.major);
        EXPECT_EQ(entries[i].minor, c.minor);
        EXPECT_EQ(entries[i].root, c.root);
        EXPECT_EQ(entries[i].mountPoint, c.mountPoint);
        EXPECT_EQ(entries[i].fsType, c.fsType);
        EXPECT_EQ(entries[i].source, c.source);
    }
}

// A device's mount: the first the table lists of that st_dev that the caller takes, a
// folder of the volume bound elsewhere being listed under the same device.
TEST(MountTable, FindsADevicesMount)
{
    const std::vector<MountEntry> table = parseMountInfo("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                                         "30 22 8:17 /photos /srv/photos rw - ext4 /dev/sdb1 rw\n"
                                                         "31 22 8:17 / /media/me/backup rw - ext4 /dev/sdb1 rw\n");
    const auto whole = [](const MountEntry& e) { return e.root == "/"; };
    struct Case {
        const char* name;
        unsigned major, minor;
        bool wholeOnly;
        std::optional<std::string> mountPoint;
    } const cases[] = {
        {"the first listed", 8, 17, false, "/srv/photos"},
        {"the first the caller takes", 8, 17, true, "/media/me/backup"},
        {"no mount of the device", 8, 33, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<MountEntry> found =
            c.wholeOnly ? deviceMount(table, c.major, c.minor, whole) : deviceMount(table, c.major, c.minor);
        EXPECT_EQ(found ? std::optional(found->mountPoint) : std::nullopt, c.mountPoint);
    }
}

// On this machine: /proc is mounted on a folder of "/", and the table read lists it.
TEST(MountTable, TheRunningSystemsMountsAreKnown)
{
    const std::vector<MountEntry> table = mountTable();
    EXPECT_TRUE(std::any_of(table.begin(), table.end(), [](const MountEntry& e) { return e.mountPoint == "/proc"; }));
    struct stat root {};
    ASSERT_EQ(::stat("/", &root), 0);
    const auto procMount =
        std::find_if(table.rbegin(), table.rend(), [](const MountEntry& e) { return e.mountPoint == "/proc"; });
    ASSERT_NE(procMount, table.rend());
    MountPoints points;
    EXPECT_TRUE(points.holdsMountPoint("/"));
    EXPECT_TRUE(points.isMountPoint("/", "proc", major(root.st_dev), minor(root.st_dev)));
    // The same device bound there would be no other volume.
    EXPECT_FALSE(points.isMountPoint("/", "proc", procMount->major, procMount->minor));
    EXPECT_FALSE(points.isMountPoint("/", "no-such-folder", major(root.st_dev), minor(root.st_dev)));
    EXPECT_FALSE(points.holdsMountPoint("/no/such/folder"));
}

} // namespace
} // namespace kalderyn::platform
