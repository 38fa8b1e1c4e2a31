// Small helpers of the tests on the emulated optical drive: a command's first line,
// whether the kernel offers a filesystem, the drive itself (discfs, a loop device and the
// disc's volume), the folder and disc image a suite shares, and running ahead of the
// machine's other work.
#pragma once

#include "fuse_support.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kalderyn::test {

// The first line a command writes, or empty when it fails.
inline std::string firstLineOf(const std::string& command)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    char line[512] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = ::pclose(pipe);
    if (!got || status != 0)
        return {};
    std::string text(line);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

inline bool hasFileSystem(const std::string& name)
{
    std::ifstream in("/proc/filesystems");
    std::string line;
    while (std::getline(in, line))
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            return true;
    return false;
}

// Adds to strays one line saying how far a rate measured lies from the model's, when it lies
// further than tolerance (a share of the model's).
inline void addStray(std::vector<std::string>& strays, const std::string& name, double measured, double expected,
                     double tolerance, const char* unit)
{
    if (std::fabs(measured - expected) <= expected * tolerance)
        return;
    char line[200];
    std::snprintf(line, sizeof line, "%s: %.0f %s against the model's %.0f (%+.1f %%)", name.c_str(), measured, unit,
                  expected, (measured / expected - 1) * 100);
    strays.emplace_back(line);
}

// Why an emulated drive cannot run here; empty when it can.
inline std::string emulatedDriveMissing()
{
    if (::geteuid() != 0)
        return "loop devices and mounts need root";
    if (runQuietly({"mkfs.erofs", "--help"}) < 0 && runQuietly({"mkfs.erofs", "-V"}) < 0)
        return "mkfs.erofs is not installed (erofs-utils)";
    if (!hasFileSystem("erofs"))
        return "this kernel does not offer EROFS";
    if (::access("/dev/loop-control", R_OK | W_OK) != 0)
        return "no loop devices here (/dev/loop-control)";
    return {};
}

// An emulated optical drive: discfs serving an EROFS image, a read-only loop device over it
// with direct I/O and an optical drive's queue, and the disc's volume mounted where asked.
class EmulatedDrive {
public:
    explicit EmulatedDrive(std::string discfs) : m_fuse(std::move(discfs)) {}
    EmulatedDrive(const EmulatedDrive&) = delete;
    EmulatedDrive& operator=(const EmulatedDrive&) = delete;
    ~EmulatedDrive() { stop(); }

    // discfs with these -o options; sectors of sectorBytes (0: the loop device's own); the
    // volume mounted on mountPoint unless it is empty. Empty when it runs, else why not.
    std::string start(const std::string& options, int sectorBytes, const std::string& mountPoint)
    {
        if (std::string why = m_fuse.mount(options); !why.empty())
            return "FUSE not usable here: " + why;
        m_loop = firstLineOf("losetup --direct-io=on --read-only" +
                             (sectorBytes > 0 ? " --sector-size " + std::to_string(sectorBytes) : std::string()) +
                             " --find --show " + m_fuse.path("disc.img"));
        if (m_loop.empty())
            return "losetup --direct-io=on over the FUSE file failed";
        // What an optical drive's device offers: 128 KiB of read-ahead and requests of at
        // most 128 KiB, not the megabytes a loop device takes by default.
        const std::string queue = "/sys/block/" + m_loop.substr(m_loop.rfind('/') + 1) + "/queue/";
        for (const char* setting : {"read_ahead_kb", "max_sectors_kb"}) {
            std::ofstream out(queue + setting);
            out << "128\n";
            if (!out.flush())
                return std::string("cannot set ") + queue + setting;
        }
        if (!mountPoint.empty()) {
            if (::mount(m_loop.c_str(), mountPoint.c_str(), "erofs", MS_RDONLY, nullptr) != 0)
                return std::string("mounting the EROFS volume failed: ") + std::strerror(errno);
            m_mountPoint = mountPoint;
        }
        return {};
    }
    void stop()
    {
        if (!m_mountPoint.empty())
            ::umount2(m_mountPoint.c_str(), 0);
        m_mountPoint.clear();
        if (!m_loop.empty()) {
            runQuietly({"losetup", "-d", m_loop});
            // The loop device lets go of the file a moment later; discfs ends only then.
            const std::string backing = "/sys/block/" + m_loop.substr(m_loop.rfind('/') + 1) + "/loop/backing_file";
            for (int waited = 0; waited < 3000 && ::access(backing.c_str(), F_OK) == 0; waited += 10)
                sleepMs(10);
        }
        m_loop.clear();
        m_fuse.unmount();
    }
    // The loop device, "/dev/loopN".
    const std::string& loop() const { return m_loop; }

private:
    FaultFs m_fuse;
    std::string m_loop;
    std::string m_mountPoint;
};

// Runs the calling thread, and the threads and programs it starts from then on (discfs,
// kalderyn-cli), ahead of the machine's other work, where the system lets it: round-robin
// real-time scheduling at the lowest priority. The emulated drive then answers on time and
// the reading thread takes each answer at once, however busy the machine: a compiler
// running beside them would otherwise delay a wake-up by milliseconds, 5 % of a zone's time.
// Every thread here mostly waits on the drive, so nothing else is kept from running.
inline void runAheadOfOtherWork()
{
    sched_param priority{};
    priority.sched_priority = 1;
    ::sched_setscheduler(0, SCHED_RR, &priority);
}

// An EROFS image in base of count files of bytes random bytes each (from seed), named
// file0.bin, file1.bin...: its path, or empty when mkfs.erofs failed.
inline std::string makeDiscImage(const std::string& base, int count, std::size_t bytes, std::uint64_t seed)
{
    ::mkdir((base + "/src").c_str(), 0755);
    std::mt19937_64 random(seed);
    for (int f = 0; f < count; ++f) {
        std::string content(bytes, '\0');
        for (std::size_t i = 0; i + 8 <= content.size(); i += 8) {
            const std::uint64_t word = random();
            std::memcpy(content.data() + i, &word, 8);
        }
        std::ofstream out(base + "/src/file" + std::to_string(f) + ".bin", std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    const std::string image = base + "/disc.erofs";
    return runQuietly({"mkfs.erofs", image, base + "/src"}) == 0 ? image : std::string();
}

// What a suite of emulated-drive tests shares, made once: a folder of its own under /tmp
// named after prefix, that an unprivileged user may enter, and its disc's image in it.
// Empty, or why the suite cannot run. The suite's threads run ahead of other work.
inline std::string makeDiscFolder(const std::string& prefix, int count, std::size_t bytes, std::uint64_t seed,
                                  std::string& base, std::string& image)
{
    if (std::string why = emulatedDriveMissing(); !why.empty())
        return why;
    runAheadOfOtherWork();
    std::string folder = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return "mkdtemp failed";
    base = folder;
    ::chmod(base.c_str(), 0755);
    image = makeDiscImage(base, count, bytes, seed);
    return image.empty() ? "mkfs.erofs failed" : std::string();
}

// Removes a suite's folder, once.
inline void removeDiscFolder(std::string& base)
{
    if (!base.empty())
        runQuietly({"rm", "-rf", base});
    base.clear();
}

// Watches, while it lives, how late an ordinary thread wakes up from a 1 ms sleep: the
// kernel's own threads that carry a read to the emulated drive wait as long when the
// machine is busy, and a zone timed across such a wait strays from the model by its length.
class LateWakeups {
public:
    LateWakeups()
        : m_watch([this](std::stop_token stop) {
              sched_param ordinary{};
              ::pthread_setschedparam(::pthread_self(), SCHED_OTHER, &ordinary);
              using Clock = std::chrono::steady_clock;
              while (!stop.stop_requested()) {
                  const Clock::time_point asked = Clock::now() + std::chrono::milliseconds(1);
                  std::this_thread::sleep_until(asked);
                  const auto late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count();
                  m_latestUs = std::max<long long>(m_latestUs, late);
              }
          })
    {
    }
    // The latest wake-up so far, ms.
    double latestMs() const { return static_cast<double>(m_latestUs.load()) / 1000.0; }

private:
    std::atomic<long long> m_latestUs{0};
    std::jthread m_watch;
};

} // namespace kalderyn::test
