/*
 * Prepares a browser launch as plain text work: one function splits the variable into commands,
 * another puts the address into a command's words, and the last words a failure.
 */
#include "cmdline.h"

namespace kalderyn::core {

std::vector<std::string> browserVariableCommands(const std::string& value)
{
    std::vector<std::string> commands;
    std::size_t at = 0;
    // An empty value still enters once, finds nothing to keep, and leaves with at at 1. "a::b"
    // gives "a" and "b".
    while (at <= value.size()) {
        std::size_t colon = value.find(':', at);
        if (colon == std::string::npos)
            colon = value.size();
        if (colon > at)
            commands.push_back(value.substr(at, colon - at));
        at = colon + 1;
    }
    return commands;
}

std::vector<std::string> withAddress(const std::vector<std::string>& words, const std::string& address)
{
    std::vector<std::string> arguments;
    bool placed = false;
    for (const std::string& word : words) {
        std::string argument;
        for (std::size_t i = 0; i < word.size(); ++i) {
            // Codes are read left to right and both characters consumed, so "%%s" becomes a
            // literal "%s" and does not count as placing the address.
            if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == 's') {
                argument += address;
                placed = true;
                ++i;
            } else if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '%') {
                argument += '%';
                ++i;
            } else {
                argument += word[i];
            }
        }
        arguments.push_back(std::move(argument));
    }
    if (!placed)
        arguments.push_back(address);
    return arguments;
}

std::string launchFailureMessage(const std::string& program, int result)
{
    return program + ":\nErreur d'exécution n°" + std::to_string(result);
}

} // namespace kalderyn::core
