// The link's command handling: the command part of the browser's open command,
// the link's command line, and LanceExe's split into program, parameters and
// folder, then of the parameters into arguments.
//
// Input: the browser command, then after the first newline the address.
#include "fuzzcheck.h"

#include "core/cmdline.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kalderyn::core;

namespace {

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void checkCommandPart(const std::string& command)
{
    const std::string part = commandPart(command);
    FUZZ_CHECK(startsWith(command, part));
    const auto quotes = std::count(command.begin(), command.end(), '"');
    if (quotes < 2) {
        FUZZ_CHECK(part == command);
    } else {
        // What is cut off is the last two quotes and what lies between and after them.
        const std::string cut = command.substr(part.size());
        FUZZ_CHECK(!cut.empty() && cut.front() == '"');
        FUZZ_CHECK(std::count(cut.begin(), cut.end(), '"') == 2);
    }
}

void checkLinkCommandLine(const std::string& command, const std::string& address)
{
    const std::string line = linkCommandLine(command, address);
    if (command.empty()) {
        FUZZ_CHECK(line.empty());
        return;
    }
    FUZZ_CHECK(line == commandPart(command) + address);
}

void checkSplitCommandLine(const std::string& line)
{
    const LaunchRequest request = splitCommandLine(line);
    FUZZ_CHECK(request.parameters.empty() || request.parameters.front() != ' ');
    FUZZ_CHECK(endsWith(line, request.parameters));
    FUZZ_CHECK(request.folder == programFolder(request.program));
    if (!line.empty() && line.front() == '"') {
        // A quoted program is taken whole, without its quotes.
        FUZZ_CHECK(request.program.find('"') == std::string::npos);
        FUZZ_CHECK(line.compare(1, request.program.size(), request.program) == 0);
        const std::size_t after = 1 + request.program.size();
        if (after < line.size()) {
            FUZZ_CHECK(line[after] == '"');
            const std::string between = line.substr(after + 1, line.size() - after - 1 - request.parameters.size());
            FUZZ_CHECK(between.find_first_not_of(' ') == std::string::npos);
        }
    } else {
        // Otherwise the program runs to the first space, and only spaces separate it
        // from the parameters.
        FUZZ_CHECK(request.program.find(' ') == std::string::npos);
        FUZZ_CHECK(startsWith(line, request.program));
        const std::string between =
            line.substr(request.program.size(), line.size() - request.program.size() - request.parameters.size());
        FUZZ_CHECK(between.find_first_not_of(' ') == std::string::npos);
    }
}

void checkProgramFolder(const std::string& program)
{
    const std::string folder = programFolder(program);
    if (isUrl(program) || program.find('/') == std::string::npos) {
        FUZZ_CHECK(folder.empty());
        return;
    }
    FUZZ_CHECK(startsWith(program, folder));
    FUZZ_CHECK(folder == "/" || program[folder.size()] == '/');
    FUZZ_CHECK(program.find('/', folder.size() + 1) == std::string::npos);
}

void checkSplitParameters(const std::string& parameters)
{
    const std::vector<std::string> arguments = splitParameters(parameters);
    std::size_t total = 0;
    for (const std::string& argument : arguments) {
        FUZZ_CHECK(argument.find('"') == std::string::npos);
        total += argument.size();
    }
    FUZZ_CHECK(total <= parameters.size());

    if (parameters.find('"') == std::string::npos) {
        // Without quotes, the arguments are the words between spaces.
        std::vector<std::string> words;
        std::size_t pos = 0;
        while ((pos = parameters.find_first_not_of(' ', pos)) != std::string::npos) {
            const std::size_t end = std::min(parameters.find(' ', pos), parameters.size());
            words.push_back(parameters.substr(pos, end - pos));
            pos = end;
        }
        FUZZ_CHECK(arguments == words);
    }

    // Quoting each argument again gives the same arguments back.
    std::string joined;
    for (const std::string& argument : arguments)
        joined += (joined.empty() ? "\"" : " \"") + argument + '"';
    FUZZ_CHECK(splitParameters(joined) == arguments);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string command = input.substr(0, newline);
    const std::string address = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    checkCommandPart(command);
    checkLinkCommandLine(command, address);
    checkSplitCommandLine(input);
    checkProgramFolder(command);
    checkSplitParameters(command);

    // The whole path the link takes, from the open command to the arguments.
    const std::string line = linkCommandLine(command, address);
    checkSplitCommandLine(line);
    const LaunchRequest request = splitCommandLine(line);
    checkProgramFolder(request.program);
    checkSplitParameters(request.parameters);

    const std::string message = launchFailureMessage(request.program, LaunchFileNotFound);
    FUZZ_CHECK(startsWith(message, request.program + ":\n"));
    return 0;
}
