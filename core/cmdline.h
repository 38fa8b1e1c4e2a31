// Turning the browser's open command and the web-site address into a program to
// start: the link's command line, its split into program, parameters and folder,
// and the message shown when the start fails.
#pragma once

#include <string>
#include <vector>

namespace kalderyn::core {

// The open command less its trailing quoted placeholder: everything before the
// second-last double quote, or the whole command when it holds fewer than two.
std::string commandPart(const std::string& browserCommand);

// The command line the link hands on: the command part with the address appended
// directly, no separator. Empty when there is no browser command.
std::string linkCommandLine(const std::string& browserCommand, const std::string& address);

struct LaunchRequest {
    std::string program;
    std::string parameters;
    std::string folder;

    bool operator==(const LaunchRequest&) const = default;
};

// Splits a command line: the program up to the first space (a program in double
// quotes is taken whole, without its quotes), the parameters after it with their
// leading spaces removed, and the program's folder without its final '/' unless
// it is the root.
LaunchRequest splitCommandLine(const std::string& commandLine);

// Whether text starts with a URL scheme ("http:", "mailto:"): such a program part
// is an address to open, not a file.
bool isUrl(const std::string& text);

// The folder part of a program path: up to its last '/', that '/' dropped unless
// the folder is "/" itself; empty when the path has no '/' or is an address.
std::string programFolder(const std::string& program);

// Splits parameters into arguments: spaces separate, double quotes group (and are
// not kept), "" is an empty argument.
std::vector<std::string> splitParameters(const std::string& parameters);

// Launch result codes, as the shell reports them: above LaunchErrorLimit is success.
inline constexpr int LaunchErrorLimit = 32;
inline constexpr int LaunchOtherError = 0;
inline constexpr int LaunchFileNotFound = 2;
inline constexpr int LaunchPathNotFound = 3;
inline constexpr int LaunchAccessDenied = 5;
inline constexpr int LaunchSucceeded = 42;

inline bool launchFailed(int result)
{
    return result <= LaunchErrorLimit;
}

// "<program>:\nErreur d'exécution n°<code>" (UTF-8).
std::string launchFailureMessage(const std::string& program, int result);

} // namespace kalderyn::core
