// Splitting a command line into program, parameters and folder, and the
// parameters into arguments. The link's whole path is tested with the window.
#include "core/cmdline.h"

#include <gtest/gtest.h>

namespace {

using kalderyn::core::LaunchRequest;

TEST(CommandLine, SplitsProgramParametersAndFolder)
{
    struct Case {
        const char* name;
        std::string line;
        LaunchRequest expected;
    };
    const Case cases[] = {
        {"no space: all program", "/usr/bin/browser", {"/usr/bin/browser", "", "/usr/bin"}},
        {"leading spaces of parameters dropped",
         "/usr/bin/browser    -a  b",
         {"/usr/bin/browser", "-a  b", "/usr/bin"}},
        {"quoted path with spaces is one token",
         "\"/opt/My Web/browser\" --new http://x/",
         {"/opt/My Web/browser", "--new http://x/", "/opt/My Web"}},
        {"unquoted path with spaces is cut", "/opt/My Web/browser --new", {"/opt/My", "Web/browser --new", "/opt"}},
        {"unclosed quote runs to the end", "\"/opt/a b", {"/opt/a b", "", "/opt"}},
        {"program in the root keeps the root", "/prog http://x/", {"/prog", "http://x/", "/"}},
        {"program on the path has no folder", "browser http://x/", {"browser", "http://x/", ""}},
        {"address alone has no folder", "http://www.example.org/a/b", {"http://www.example.org/a/b", "", ""}},
        {"empty line", "", {"", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchRequest got = kalderyn::core::splitCommandLine(c.line);
        EXPECT_EQ(got.program, c.expected.program);
        EXPECT_EQ(got.parameters, c.expected.parameters);
        EXPECT_EQ(got.folder, c.expected.folder);
    }
}

TEST(CommandLine, ParametersSplitOnSpacesWithQuotesGrouping)
{
    struct Case {
        const char* name;
        std::string parameters;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"plain words, runs of spaces", " -a  b c ", {"-a", "b", "c"}},
        {"quotes group and vanish", "--profile \"My Profile\" http://x/", {"--profile", "My Profile", "http://x/"}},
        {"quotes inside a word", "--dir=\"a b\"/c", {"--dir=a b/c"}},
        {"empty quotes are an empty argument", "a \"\" b", {"a", "", "b"}},
        {"shell characters arrive verbatim", "$(rm -rf x) ;|&`", {"$(rm", "-rf", "x)", ";|&`"}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kalderyn::core::splitParameters(c.parameters), c.expected);
    }
}

TEST(CommandLine, LinkDropsTheTrailingQuotedPlaceholder)
{
    using kalderyn::core::linkCommandLine;
    EXPECT_EQ(linkCommandLine("", "http://x/"), "");
    EXPECT_EQ(linkCommandLine("/b -o \"%1\"", "http://x/"), "/b -o http://x/");
    EXPECT_EQ(linkCommandLine("\"%1\"", "http://x/"), "http://x/");
    EXPECT_EQ(linkCommandLine("/b \"%1", "http://x/"), "/b \"%1http://x/");
}

TEST(CommandLine, UrlsAreToldFromPaths)
{
    using kalderyn::core::isUrl;
    EXPECT_TRUE(isUrl("http://x/"));
    EXPECT_TRUE(isUrl("mailto:someone@example.org"));
    EXPECT_TRUE(isUrl("svn+ssh://host/repo"));
    EXPECT_FALSE(isUrl("/usr/bin/x"));
    EXPECT_FALSE(isUrl("c:/prog"));
    EXPECT_FALSE(isUrl("browser"));
    EXPECT_FALSE(isUrl("./a:b"));
}

TEST(CommandLine, FailureMessage)
{
    EXPECT_EQ(kalderyn::core::launchFailureMessage("/nowhere/b", 2), "/nowhere/b:\nErreur d'exécution n°2");
}

} // namespace
