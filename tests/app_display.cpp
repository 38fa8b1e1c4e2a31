// The window program without a display: one line saying so, exit 1, instead of the
// toolkit's abort; explicit platforms that need no display are left to the toolkit.
// Its command line: --help and --version answered without a display, the toolkit's
// options let through, anything else refused in one line with exit 2.
#include "ui/commandline.h"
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

// Tests the window program's start-up decisions twice over: tables of cases go straight to the ui
// functions, then the built binary at KALDERYN_PATH is spawned and judged by its exit status and
// its output. The spawning tests copy the parent's environment from environ, drop the variables
// that would name a display or a platform, and pass the rest to the child. Output goes to files in
// the test's temporary folder, read back once the child has ended and then removed.
extern char** environ;

using namespace kalderyn;

namespace {

// The display variable that counts is the one belonging to the named platform: "wayland" with
// DISPLAY ":0" is still missing a display, while the list "wayland;xcb" is content with either
// variable. What follows a colon, as in "xcb:nograb", does not change the answer.
TEST(MissingDisplay, NamedPlatformsAndDisplayVariables)
{
    const struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        // Expected verdict; an empty message from missingDisplayMessage stands for false.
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
        // The wording is checked only for cases that expect a message: it stays on one line and
        // points to the command-line program.
        if (c.missing) {
            EXPECT_EQ(message.find('\n'), std::string::npos);
            EXPECT_NE(message.find("kalderyn-cli"), std::string::npos);
        }
    }
}

TEST(MissingDisplay, APlatformArgumentOutranksTheEnvironment)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The variable says xcb at this moment, so "offscreen" can only have come from the arguments.
    // EXPECT rather than ASSERT lets the test reach unsetenv after a mismatch, so the variable
    // does not leak into later tests.
    EXPECT_EQ(ui::currentDisplayEnvironment({"kalderyn", "-platform", "offscreen"}).platform, "offscreen");
    EXPECT_EQ(ui::currentDisplayEnvironment({"kalderyn"}).platform, "xcb");
    ::unsetenv("QT_QPA_PLATFORM");
}

// Each row is read in both languages, since the language may change the text but not the kind. The
// rows also fix the reading order: "--bogus --help" is refused at its first word, and "--help"
// after "-qwindowtitle" is that option's value, not a request for help.
TEST(CommandLine, OwnOptionsToolkitOptionsAndTheRest)
{
    using Kind = ui::CommandLineAnswer::Kind;
    const struct Case {
        const char* name;
        std::vector<std::string> args; // after the program
        Kind kind;
    } cases[] = {
        {"nothing", {}, Kind::Run},
        {"--help", {"--help"}, Kind::Help},
        {"-h", {"-h"}, Kind::Help},
        {"--version", {"--version"}, Kind::Version},
        {"-V", {"-V"}, Kind::Version},
        {"after the toolkit's options", {"-platform", "offscreen", "--version"}, Kind::Version},
        {"platform", {"-platform", "offscreen"}, Kind::Run},
        {"platform with two dashes", {"--platform", "xcb:nograb"}, Kind::Run},
        {"style glued", {"-style=fusion", "-reverse"}, Kind::Run},
        {"stylesheet and display", {"-stylesheet", "a.qss", "-display", ":1"}, Kind::Run},
        {"a value that looks like our option", {"-qwindowtitle", "--help"}, Kind::Run},
        {"session", {"-session", "1234"}, Kind::Run},
        {"unknown option", {"--bogus"}, Kind::Refused},
        {"unknown short option", {"-x"}, Kind::Refused},
        {"a flag given a value", {"-reverse=yes"}, Kind::Refused},
        {"platform without its value", {"-platform"}, Kind::Refused},
        {"an argument", {"file.txt"}, Kind::Refused},
        {"a lone dash", {"-"}, Kind::Refused},
        {"help after an unknown option", {"--bogus", "--help"}, Kind::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program's name comes first, as in argv; the rows hold only what follows it.
        std::vector<std::string> args{"kalderyn"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        for (const core::Language language : {core::French, core::English}) {
            const ui::CommandLineAnswer answer = ui::readCommandLine(args, language);
            EXPECT_EQ(answer.kind, c.kind);
            if (c.kind == Kind::Refused) {
                EXPECT_EQ(answer.text.find('\n'), std::string::npos) << answer.text;
                EXPECT_TRUE(answer.text.starts_with("kalderyn: ")) << answer.text;
                // The hint at the end of the line shows that the refusal was written in the
                // language asked for.
                EXPECT_NE(answer.text.find(language == core::French ? "donne les options" : "lists the options"),
                          std::string::npos)
                    << answer.text;
            }
        }
    }
    // The literals are joined at compile time, so KALDERYN_VERSION has to be a string literal.
    EXPECT_EQ(ui::readCommandLine({"kalderyn", "--version"}, core::French).text, "kalderyn " KALDERYN_VERSION "\n");
    // French puts a space before the colon and English does not; that one character tells the two
    // help texts apart.
    EXPECT_NE(ui::readCommandLine({"kalderyn", "--help"}, core::French).text.find("Usage : kalderyn"),
              std::string::npos);
    EXPECT_NE(ui::readCommandLine({"kalderyn", "--help"}, core::English).text.find("Usage: kalderyn"),
              std::string::npos);
}

struct ProgramOutcome {
    // Stays -1 when the program could not be started or was ended by a signal, which no expected
    // status matches.
    int status = -1;
    std::string out;
    std::string err;
};

// Gives an empty string for an empty file and for one that cannot be opened.
std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The built program with args, without DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM, and
// with LANG set to lang (LC_ALL and LC_MESSAGES unset) and an empty configuration.
ProgramOutcome runWithoutDisplay(const std::vector<std::string>& args, const std::string& lang = "C")
{
    // The names are the same for every call, so runs must follow one another; each completed run
    // removes both files before returning.
    const std::string out = ::testing::TempDir() + "kalderyn-run.out";
    const std::string err = ::testing::TempDir() + "kalderyn-run.err";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The "=" belongs to each prefix, so a longer name that merely begins with DISPLAY is
        // kept.
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("LANG=") && !entry.starts_with("LC_ALL=") &&
            !entry.starts_with("LC_MESSAGES=") && !entry.starts_with("XDG_CONFIG_HOME="))
            env.push_back(entry);
    }
    // The inherited LANG was dropped above, so this is the child's single entry for it.
    env.push_back("LANG=" + lang);
    env.push_back("XDG_CONFIG_HOME=" + ::testing::TempDir() + "kalderyn-no-config");
    // These pointers lead into the strings of env, which must not grow or change until the spawn
    // is done.
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = KALDERYN_PATH;
    // By convention argv[0] is the program itself; the caller's args start at index 1.
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened in the child only, and truncated so that nothing from an
    // earlier run is read back.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ProgramOutcome outcome;
    pid_t pid = -1;
    // posix_spawn returns the error number itself, hence the comparison with 0.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // ASSERT needs a function returning void, so the failure is recorded here and the default
    // outcome returned by hand.
    EXPECT_EQ(spawned, 0);
    if (spawned != 0)
        return outcome;
    int status = 0;
    // Waiting reaps the child and also guarantees that its output files are complete before they
    // are read.
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = fileText(out);
    outcome.err = fileText(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return outcome;
}

// --help and --version need no display; an unknown option is one line and exit 2,
// in the locale's language when none was saved.
TEST(CommandLine, TheProgramAnswersWithoutADisplay)
{
    // LANG=C gives French here, as the test's unknown option below also shows.
    const ProgramOutcome help = runWithoutDisplay({"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("Usage : kalderyn"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    // A German locale gets English, the language for locales that are neither French nor C.
    const ProgramOutcome englishHelp = runWithoutDisplay({"--help"}, "de_DE.UTF-8");
    EXPECT_EQ(englishHelp.status, 0) << englishHelp.err;
    EXPECT_NE(englishHelp.out.find("Usage: kalderyn"), std::string::npos) << englishHelp.out;

    // The toolkit's option ahead of --version must not stop it from being answered.
    const ProgramOutcome version = runWithoutDisplay({"-platform", "offscreen", "--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "kalderyn " KALDERYN_VERSION "\n");

    const ProgramOutcome bogus = runWithoutDisplay({"--bogus"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_EQ(bogus.out, "");
    EXPECT_EQ(bogus.err, "kalderyn: option inconnue '--bogus' (kalderyn --help donne les options)\n");
}

// The program itself, with no display and no platform named.
TEST(MissingDisplay, TheProgramSaysSoInOneLineAndExitsWithOne)
{
    const std::string log = ::testing::TempDir() + "kalderyn-nodisplay.log";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // LANG and the settings folder are left as inherited, unlike in runWithoutDisplay, so the
        // checks below rest on no particular language.
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("QT_QPA_PLATFORM="))
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // argv takes pointers to non-const char, hence an array of its own rather than the literal.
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
    // Exactly one newline: a second line, from the toolkit for instance, would fail here.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    std::remove(log.c_str());
}

} // namespace
