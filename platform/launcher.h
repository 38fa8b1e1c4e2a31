// Starting the browser the look-up found with an address, never through a shell.
#pragma once

#include "browser.h"

#include <string>

namespace kalderyn::platform {

struct LaunchResult {
    // A core launch code: above 32 when started, otherwise 2 file not found, 3 folder
    // not found, 5 access denied, 0 any other failure.
    int code = 0;
    // The program that was to be started, for the failure message.
    std::string program;
};

class Launcher {
public:
    virtual ~Launcher() = default;
    virtual LaunchResult launch(const Browser& browser, const std::string& address) = 0;
};

// A desktop entry is started by GIO, with a launch context: its command line is
// quoted and its field codes expanded as the desktop entry rules say, so every
// argument reaches the program as the entry wrote it. A command is started with its
// words and the address in their place, each command in turn until one starts.
class ProcessLauncher : public Launcher {
public:
    LaunchResult launch(const Browser& browser, const std::string& address) override;
};

} // namespace kalderyn::platform
