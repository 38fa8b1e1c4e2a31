#include "cmdline.h"

namespace kalderyn::core {

std::string commandPart(const std::string& browserCommand)
{
    int quotes = 0;
    std::size_t i = browserCommand.size();
    while (i > 0 && quotes < 2) {
        --i;
        if (browserCommand[i] == '"')
            ++quotes;
    }
    return quotes == 2 ? browserCommand.substr(0, i) : browserCommand;
}

std::string linkCommandLine(const std::string& browserCommand, const std::string& address)
{
    if (browserCommand.empty())
        return {};
    return commandPart(browserCommand) + address;
}

bool isUrl(const std::string& text)
{
    // Letters, digits, '+', '-' and '.' after a first letter, then ':'. One letter
    // is not enough, so that "c:" never passes for a scheme.
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || !isAlpha(text.front()))
        return false;
    std::size_t i = 1;
    while (i < text.size() &&
           (isAlpha(text[i]) || isDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return i >= 2 && i < text.size() && text[i] == ':';
}

std::string programFolder(const std::string& program)
{
    if (isUrl(program))
        return {};
    const auto slash = program.rfind('/');
    if (slash == std::string::npos)
        return {};
    // "/prog" lives in "/", which keeps its separator as a drive root does.
    return slash == 0 ? std::string("/") : program.substr(0, slash);
}

LaunchRequest splitCommandLine(const std::string& commandLine)
{
    LaunchRequest request;
    std::size_t rest = 0;
    if (!commandLine.empty() && commandLine.front() == '"') {
        // A quoted program path is one token, spaces and all; an unclosed quote
        // runs to the end of the line.
        const auto close = commandLine.find('"', 1);
        if (close == std::string::npos) {
            request.program = commandLine.substr(1);
            rest = commandLine.size();
        } else {
            request.program = commandLine.substr(1, close - 1);
            rest = close + 1;
        }
    } else {
        const auto space = commandLine.find(' ');
        request.program = commandLine.substr(0, space);
        rest = space == std::string::npos ? commandLine.size() : space;
    }
    const auto start = commandLine.find_first_not_of(' ', rest);
    if (start != std::string::npos)
        request.parameters = commandLine.substr(start);
    request.folder = programFolder(request.program);
    return request;
}

std::vector<std::string> splitParameters(const std::string& parameters)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (c == ' ' && !quoted) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

std::string launchFailureMessage(const std::string& program, int result)
{
    return program + ":\nErreur d'exécution n°" + std::to_string(result);
}

} // namespace kalderyn::core
