// Small helpers of the tests on the emulated optical drive: a command's first line,
// whether the kernel offers a filesystem, and running ahead of the machine's other work.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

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
