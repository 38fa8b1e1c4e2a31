// Whether the windows have somewhere to be shown, checked before the toolkit starts:
// without a display it would abort the process with its own message.
#pragma once

#include <string>
#include <vector>

namespace kalderyn::ui {

struct DisplayEnvironment {
    std::string platform;       // QT_QPA_PLATFORM, or the value of a -platform argument
    std::string display;        // DISPLAY
    std::string waylandDisplay; // WAYLAND_DISPLAY
};

// The environment of this process, with a -platform argument taking precedence.
DisplayEnvironment currentDisplayEnvironment(const std::vector<std::string>& args);

// One line saying that a display is needed and that kalderyn-cli measures without
// one, when no platform asked for can have a display; empty when the toolkit can be
// started (a display is there, or a platform was named that needs none, such as
// offscreen, or that this check does not know).
std::string missingDisplayMessage(const DisplayEnvironment& environment);

} // namespace kalderyn::ui
