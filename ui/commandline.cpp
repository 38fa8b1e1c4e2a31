/*
 * Reads the arguments in order and stops at the first that settles the answer: help, version, or
 * one it refuses. Options for the toolkit are looked up by bare name in two tables, one with
 * values and one without, and passed over together with any value. When the loop runs out, the
 * default answer starts the windows.
 */
#include "commandline.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kalderyn::ui {

namespace {

// The options Qt's application objects and their X11 platform read, by whether a
// value follows.
constexpr std::array<std::string_view, 17> toolkitOptionsWithValue = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowtitle",
    "title",
    "qwindowicon",
    "icon",
    "display",
    "session",
    "style",
    "stylesheet",
    "name",
    "visual",
    "qmljsdebugger",
};
constexpr std::array<std::string_view, 6> toolkitFlags = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "testability",
};

template <std::size_t N> bool among(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string helpText(core::Language language)
{
    return std::string(core::say(core::texts::WindowProgramHelp, language));
}

CommandLineAnswer refused(const core::Text& text, const std::string& arg, core::Language language)
{
    return {CommandLineAnswer::Refused, "kalderyn: " + core::say(text, language, {arg}) + " " +
                                            std::string(core::say(core::texts::UsageSeeHelp, language))};
}

} // namespace

CommandLineAnswer readCommandLine(const std::vector<std::string>& args, core::Language language)
{
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h")
            return {CommandLineAnswer::Help, helpText(language)};
        if (arg == "--version" || arg == "-V")
            return {CommandLineAnswer::Version, "kalderyn " KALDERYN_VERSION "\n"};
        // A lone "-" is too short to be an option and is refused here; "--" gets further, leaves
        // an empty name and ends as an unknown option.
        if (arg.size() < 2 || arg[0] != '-')
            return refused(core::texts::UsageUnexpectedArgument, arg, language);
        // Qt takes -option and --option alike.
        std::string_view name(arg);
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const std::size_t eq = name.find('=');
        // For "-style=fusion", eq is 5 and bare is "style"; without "=", substr runs to the end.
        const std::string_view bare = name.substr(0, eq);
        // A flag takes no value, so "-sync=1" falls through to the refusal.
        if (among(toolkitFlags, bare) && eq == std::string_view::npos)
            continue;
        if (among(toolkitOptionsWithValue, bare)) {
            if (eq != std::string_view::npos)
                continue;
            if (i + 1 >= args.size())
                return refused(core::texts::UsageWantsValue, arg, language);
            // The value is skipped unread: in "-title --help", the second word is a title and no
            // help is shown.
            ++i;
            continue;
        }
        return refused(core::texts::UsageUnknownOption, arg, language);
    }
    return {};
}

} // namespace kalderyn::ui
