/*
 * Decides from two display variables and the requested platform whether a graphical toolkit could
 * start. The environment is gathered into a plain structure first, so the decision itself reads
 * nothing but its argument.
 */
#include "display.h"

#include <cstdlib>

namespace kalderyn::ui {

namespace {

std::string environmentValue(const char* name)
{
    // getenv gives null for an unset variable, from which a string must not be built; unset and
    // empty thus become the same.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

DisplayEnvironment currentDisplayEnvironment(const std::vector<std::string>& args)
{
    DisplayEnvironment environment{environmentValue("QT_QPA_PLATFORM"), environmentValue("DISPLAY"),
                                   environmentValue("WAYLAND_DISPLAY")};
    // Stopping one short keeps args[i + 1] in range, so a final -platform without a value is
    // ignored. When the option is repeated, the last value wins.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-platform" || args[i] == "--platform")
            environment.platform = args[i + 1];
    return environment;
}

std::string missingDisplayMessage(const DisplayEnvironment& environment)
{
    const bool x11 = !environment.display.empty();
    const bool wayland = !environment.waylandDisplay.empty();
    // The toolkit tries each platform of a ';' list in turn; each may carry ':' options.
    bool anyUsable = false;
    std::string list = environment.platform;
    std::size_t start = 0;
    // The body runs at least once, so an empty platform is judged as one empty name. "wayland;xcb"
    // with only DISPLAY set passes through its second entry.
    do {
        const std::size_t end = list.find(';', start);
        std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        name = name.substr(0, name.find(':'));
        if (name.empty())
            anyUsable = anyUsable || x11 || wayland; // the toolkit's own choice
        else if (name == "xcb")
            anyUsable = anyUsable || x11;
        else if (name.starts_with("wayland"))
            anyUsable = anyUsable || wayland;
        else
            anyUsable = true; // offscreen, vnc, eglfs...: no display variable to check
        start = end == std::string::npos ? std::string::npos : end + 1;
    } while (start != std::string::npos);
    if (anyUsable)
        return {};
    return "kalderyn : aucun affichage graphique (DISPLAY et WAYLAND_DISPLAY sont vides) ; les fenêtres en ont "
           "besoin, kalderyn-cli mesure sans affichage.";
}

} // namespace kalderyn::ui
