// The window program without a display: one line saying so, exit 1, instead of the
// toolkit's abort; explicit platforms that need no display are left to the toolkit.
#include "ui/display.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

using namespace kalderyn;

namespace {

TEST(MissingDisplay, NamedPlatformsAndDisplayVariables)
{
    const struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool missing;
    } cases[] = {
        {"", "", "", true},
        {"", ":0", "", false},
        {"", "", "wayland-0", false},
        {"xcb", "", "", true},
        {"xcb", "", "wayland-0", true},
        {"xcb:nograb", ":1", "", false},
        {"wayland", ":0", "", true},
        {"wayland-egl", "", "wayland-1", false},
        {"wayland;xcb", ":0", "", false},
        {"wayland;xcb", "", "", true},
        {"offscreen", "", "", false},
        {"minimal", "", "", false},
        {"vnc:size=800x600", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("platform '") + c.platform + "' DISPLAY '" + c.display + "' WAYLAND_DISPLAY '" +
                     c.wayland + "'");
        const std::string message = ui::missingDisplayMessage({c.platform, c.display, c.wayland});
        EXPECT_EQ(!message.empty(), c.missing);
        if (c.missing) {
            EXPECT_EQ(message.find('\n'), std::string::npos);
            EXPECT_NE(message.find("kalderyn-cli"), std::string::npos);
        }
    }
}

TEST(MissingDisplay, APlatformArgumentOutranksTheEnvironment)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    EXPECT_EQ(ui::currentDisplayEnvironment({"kalderyn", "-platform", "offscreen"}).platform, "offscreen");
    EXPECT_EQ(ui::currentDisplayEnvironment({"kalderyn"}).platform, "xcb");
    ::unsetenv("QT_QPA_PLATFORM");
}

// The program itself, with no display and no platform named.
TEST(MissingDisplay, TheProgramSaysSoInOneLineAndExitsWithOne)
{
    const std::string log = ::testing::TempDir() + "kalderyn-nodisplay.log";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("QT_QPA_PLATFORM="))
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char program[] = KALDERYN_PATH;
    char* argv[] = {program, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);

    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string err = text.str();
    EXPECT_NE(err.find("kalderyn-cli"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    std::remove(log.c_str());
}

} // namespace
