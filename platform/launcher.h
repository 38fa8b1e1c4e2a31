// Starting a program with parameters in a folder, as the shell would, but never
// through a shell: the arguments arrive exactly as the command line grouped them.
#pragma once

#include <string>

namespace kalderyn::platform {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts program with parameters (split on spaces, double quotes grouping) in
    // folder (the current one when empty). A program that is an address goes to the
    // desktop's opener. Returns a core launch code: above 32 when started, otherwise
    // 2 file not found, 3 folder not found, 5 access denied, 0 any other failure.
    virtual int launch(const std::string& program, const std::string& parameters, const std::string& folder) = 0;
};

class ProcessLauncher : public Launcher {
public:
    int launch(const std::string& program, const std::string& parameters, const std::string& folder) override;
};

} // namespace kalderyn::platform
