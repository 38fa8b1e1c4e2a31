// The browser command of $BROWSER: its list of commands, the address put in its
// place, and the message of a failed launch. The launch itself is tested on real
// desktop entries and commands (platform_browser).
#include "core/cmdline.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

TEST(BrowserVariable, ColonsSeparateCommands)
{
    using kalderyn::core::browserVariableCommands;
    EXPECT_EQ(browserVariableCommands(""), Words{});
    EXPECT_EQ(browserVariableCommands("firefox"), Words{"firefox"});
    EXPECT_EQ(browserVariableCommands(":lynx -nopause::w3m '%s':"), (Words{"lynx -nopause", "w3m '%s'"}));
}

TEST(BrowserVariable, TheAddressTakesThePlaceOfPercentS)
{
    const std::string address = "http://x/?a=%s&b=%%;$(id)";
    struct Case {
        const char* name;
        Words words;
        Words expected;
    };
    const Case cases[] = {
        {"no %s: the address last", {"browser", "-n"}, {"browser", "-n", address}},
        {"%s alone", {"browser", "%s", "--after"}, {"browser", address, "--after"}},
        {"%s inside a word", {"browser", "--url=%s#top"}, {"browser", "--url=" + address + "#top"}},
        {"%s twice", {"b", "%s%s"}, {"b", address + address}},
        {"%% is a percent sign, other codes stay",
         {"b", "100%%", "%u", "%c", "%"},
         {"b", "100%", "%u", "%c", "%", address}},
        {"%%s is a percent sign and an s", {"b", "%%s"}, {"b", "%s", address}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kalderyn::core::withAddress(c.words, address), c.expected);
    }
}

TEST(BrowserVariable, FailureMessage)
{
    EXPECT_EQ(kalderyn::core::launchFailureMessage("/nowhere/b", 2), "/nowhere/b:\nErreur d'exécution n°2");
}

} // namespace
