// The desktop entry's Exec value turned into the browser's open command, and that
// command taken by the link to the program and arguments it starts.
//
// Each input is used twice: as an Exec value as it stands (no crash, a placeholder
// in every command), and as the arguments of an Exec value written by the
// desktop entry rules, which must reach the started program unchanged.
#include "fuzzcheck.h"

#include "core/cmdline.h"
#include "platform/browser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kalderyn;

namespace {

const std::string Placeholder = "\"%1\"";
const std::string Address = "http://www.kalderyn.example/";

// One argument as a desktop entry writes it: quoted, with the characters the
// quoting reserves escaped, '%' doubled, then the string escapes of the file
// (a backslash doubled, control characters as \n, \t, \r; a space sometimes as \s).
std::string execArgument(const std::string& argument, bool spaceEscape)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        case ' ': value += spaceEscape ? "\\s" : " "; break;
        default: value += c;
        }
    }
    return value;
}

void checkAnyExec(const std::string& exec)
{
    const std::string command = platform::commandFromExec(exec);
    if (command.empty())
        return;
    FUZZ_CHECK(command.find(Placeholder) != std::string::npos);
    // The link takes any command without fault.
    const core::LaunchRequest request = core::splitCommandLine(core::linkCommandLine(command, Address));
    (void)core::splitParameters(request.parameters);
}

void checkWrittenExec(FuzzedDataProvider& provider)
{
    std::vector<std::string> arguments;
    std::string exec;
    const bool spaceEscape = provider.ConsumeBool();
    const std::size_t count = provider.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < count && provider.remaining_bytes() > 0; ++i) {
        std::string argument = provider.ConsumeRandomLengthString(64);
        // The open command has no way to carry a double quote inside an argument;
        // no browser's entry needs one.
        std::erase(argument, '"');
        // Exec values are one line of a text file.
        std::erase(argument, '\0');
        exec += execArgument(argument, spaceEscape) + ' ';
        arguments.push_back(std::move(argument));
    }
    exec += provider.ConsumeBool() ? "%u" : "%U";

    const std::string command = platform::commandFromExec(exec);
    FUZZ_CHECK(!command.empty());
    FUZZ_CHECK(command.size() >= Placeholder.size() &&
               command.compare(command.size() - Placeholder.size(), Placeholder.size(), Placeholder) == 0);

    arguments.push_back(Address);
    const core::LaunchRequest request = core::splitCommandLine(core::linkCommandLine(command, Address));
    FUZZ_CHECK(request.program == arguments.front());
    const std::vector<std::string> parameters = core::splitParameters(request.parameters);
    FUZZ_CHECK(parameters == std::vector<std::string>(arguments.begin() + 1, arguments.end()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkAnyExec(std::string(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider provider(data, size);
    checkWrittenExec(provider);
    return 0;
}
