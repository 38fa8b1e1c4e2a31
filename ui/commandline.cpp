#include "commandline.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kalderyn::ui {

namespace {

// The options Qt's application objects and their X11 platform read, by whether a
// value follows.
constexpr std::array<std::string_view, 17> toolkitOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "display", "session", "style", "stylesheet",
    "name", "visual", "qmljsdebugger",
};
constexpr std::array<std::string_view, 6> toolkitFlags = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "testability",
};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string helpText(core::Language language)
{
    if (language != core::English)
        return "Usage : kalderyn [options de Qt]\n"
               "    ou : kalderyn --help | --version\n"
               "\n"
               "Mesure la vitesse réelle de lecture d'un lecteur dans une fenêtre, en\n"
               "français ou en anglais (menu Langue). Les fichiers de test sont le dossier\n"
               "media à côté du programme, ou quatre fichiers cherchés sur l'unité choisie.\n"
               "\n"
               "  -h, --help       ce texte\n"
               "  -V, --version    la version du programme\n"
               "\n"
               "Les options standard de Qt (-platform, -display, -style, -reverse...) sont\n"
               "acceptées. kalderyn-cli fait la même mesure dans un terminal.\n";
    return "Usage: kalderyn [Qt options]\n"
           "   or: kalderyn --help | --version\n"
           "\n"
           "Measures how fast a drive really reads, in a window, in French or English\n"
           "(menu Langue). The test files are the folder media beside the program, or\n"
           "four files found on the chosen drive.\n"
           "\n"
           "  -h, --help       this text\n"
           "  -V, --version    the program's version\n"
           "\n"
           "Qt's standard options (-platform, -display, -style, -reverse...) are\n"
           "accepted. kalderyn-cli runs the same measurement in a terminal.\n";
}

CommandLineAnswer refused(const std::string& french, const std::string& english, core::Language language)
{
    return {CommandLineAnswer::Refused,
            "kalderyn: " + (language != core::English ? french + " (kalderyn --help donne les options)"
                                                      : english + " (kalderyn --help lists the options)")};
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
        if (arg.size() < 2 || arg[0] != '-')
            return refused("argument inattendu '" + arg + "'", "unexpected argument '" + arg + "'", language);
        // Qt takes -option and --option alike.
        std::string_view name(arg);
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const std::size_t eq = name.find('=');
        const std::string_view bare = name.substr(0, eq);
        if (among(toolkitFlags, bare) && eq == std::string_view::npos)
            continue;
        if (among(toolkitOptionsWithValue, bare)) {
            if (eq != std::string_view::npos)
                continue;
            if (i + 1 >= args.size())
                return refused("l'option '" + arg + "' attend une valeur", "option '" + arg + "' wants a value",
                               language);
            ++i;
            continue;
        }
        return refused("option inconnue '" + arg + "'", "unknown option '" + arg + "'", language);
    }
    return {};
}

} // namespace kalderyn::ui
