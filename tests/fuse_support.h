// The faultfs test filesystem (tests/fuse/faultfs.cpp) mounted for one test.
//
//   class MyTest : public kalderyn::test::FaultFsTest {};
//   TEST_F(MyTest, Something)
//   {
//       KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=endless:plain,endless_size=65536");
//       read(faultFs.path("endless")) ...
//   }
//
// The macro mounts faultfs with those -o options on a new temporary folder, waits until the
// mount is there, and skips the test with the reason where FUSE cannot be used (no /dev/fuse,
// no right to mount, faultfs not built). The fixture's TearDown unmounts (fusermount3 -u),
// stops faultfs and removes the folder. A target using it links nothing more but needs the
// program's path: kalderyn_use_faultfs(<target>) in tests/CMakeLists.txt.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

#ifndef KALDERYN_FAULTFS
#define KALDERYN_FAULTFS ""
#endif

namespace kalderyn::test {

inline constexpr long fuseSuperMagic = 0x65735546;

// Why FUSE cannot be used here with the test filesystem program; empty when it can be tried.
inline std::string fuseUnavailableReason(const std::string& program = KALDERYN_FAULTFS)
{
    if (program.empty())
        return "the test filesystem was not built (libfuse3-dev missing when configuring)";
    if (::access(program.c_str(), X_OK) != 0)
        return "the test filesystem was not found at " + program;
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
    ::close(fd);
    return {};
}

inline void sleepMs(long ms)
{
    timespec wait{ms / 1000, (ms % 1000) * 1000000};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Runs a program from PATH with its output discarded; its exit status, or -1.
inline int runQuietly(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FaultFs {
public:
    // program: faultfs, or another test filesystem that takes the same command line.
    explicit FaultFs(std::string program = KALDERYN_FAULTFS) : m_program(std::move(program)) {}
    FaultFs(const FaultFs&) = delete;
    FaultFs& operator=(const FaultFs&) = delete;
    ~FaultFs() { unmount(); }

    // Mounts faultfs with the given -o options. Empty on success, else why it could not be.
    std::string mount(const std::string& options = {})
    {
        if (std::string why = fuseUnavailableReason(m_program); !why.empty())
            return why;
        std::string base = "/tmp/kalderyn-faultfs-XXXXXX";
        if (!::mkdtemp(base.data()))
            return std::string("mkdtemp: ") + std::strerror(errno);
        m_base = base;
        m_root = m_base + "/mnt";
        m_log = m_base + "/faultfs.log";
        ::mkdir(m_root.c_str(), 0755);

        std::vector<std::string> command{m_program, m_root, "-f"};
        if (!options.empty()) {
            command.push_back("-o");
            command.push_back(options);
        }
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            m_pid = -1;
            cleanUp();
            return std::string("faultfs could not be started: ") + std::strerror(spawned);
        }

        for (int waited = 0; waited < 10000; waited += 10) {
            struct statfs fs {};
            if (::statfs(m_root.c_str(), &fs) == 0 && fs.f_type == fuseSuperMagic) {
                m_mounted = true;
                return {};
            }
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                const std::string why = "faultfs could not mount: " + logText();
                cleanUp();
                return why;
            }
            sleepMs(10);
        }
        const std::string why = "faultfs did not mount within 10 s: " + logText();
        unmount();
        return why;
    }

    // Unmounts, stops faultfs and removes the folder; harmless when not mounted.
    void unmount()
    {
        if (m_mounted) {
            if (runQuietly({"fusermount3", "-u", "-z", m_root}) != 0)
                ::umount2(m_root.c_str(), MNT_DETACH);
            m_mounted = false;
        }
        if (m_pid > 0) {
            int status = 0;
            bool ended = false;
            for (int waited = 0; waited < 5000 && !ended; waited += 10) {
                ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
                if (!ended)
                    sleepMs(10);
            }
            if (!ended) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
            m_pid = -1;
        }
        cleanUp();
    }

    bool mounted() const { return m_mounted; }
    // The faultfs process (to stop it with SIGSTOP, as a daemon that no longer answers).
    pid_t pid() const { return m_pid; }
    // The mount point, and a path in it.
    const std::string& root() const { return m_root; }
    std::string path(const std::string& name) const { return m_root + "/" + name; }
    // What faultfs wrote on its standard error.
    std::string logText() const
    {
        std::ifstream in(m_log);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    void cleanUp()
    {
        if (m_base.empty())
            return;
        ::rmdir(m_root.c_str());
        ::unlink(m_log.c_str());
        ::rmdir(m_base.c_str());
        m_base.clear();
    }

    std::string m_program;
    pid_t m_pid = -1;
    bool m_mounted = false;
    std::string m_base;
    std::string m_root;
    std::string m_log;
};

// A test that mounts faultfs; it is unmounted when the test ends, failed or not.
class FaultFsTest : public ::testing::Test {
protected:
    void TearDown() override { faultFs.unmount(); }
    FaultFs faultFs;
};

} // namespace kalderyn::test

// Inside a FaultFsTest: mounts faultfs with options, or skips the test saying why.
#define KALDERYN_MOUNT_FAULTFS_OR_SKIP(options)                                                                        \
    do {                                                                                                               \
        const std::string kalderynFaultFsWhy = faultFs.mount(options);                                                 \
        if (!kalderynFaultFsWhy.empty())                                                                               \
            GTEST_SKIP() << "FUSE not usable here: " << kalderynFaultFsWhy;                                            \
    } while (0)
