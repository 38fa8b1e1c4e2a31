// The browser's command as $BROWSER gives it (a list of commands, "%s" standing for
// the address), and the result of a launch with the message shown when it fails.
#pragma once

#include <string>
#include <vector>

namespace kalderyn::core {

// The commands of a $BROWSER value, in order: the value split at every ':', empty
// pieces dropped.
std::vector<std::string> browserVariableCommands(const std::string& value);

// The arguments one command starts with for address: in every word "%s" becomes the
// address and "%%" a single '%'; any other '%' stays as it is. When no word held
// "%s", the address is added as the last argument. The address is never split or
// read for codes itself.
std::vector<std::string> withAddress(const std::vector<std::string>& words, const std::string& address);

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
