// A desktop entry's command line (its Exec value) turned into the browser's open
// command, and that command taken by the link to the program and arguments it
// starts.
//
// Each input is used twice: as a command line as it stands (no crash, a
// placeholder in every command), and as the arguments and field codes of a
// command line written by the desktop entry rules, which must reach the started
// program unchanged.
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

// One argument as a desktop entry's command line writes it: quoted, with the
// characters the quoting reserves escaped and '%' doubled.
std::string execArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += '"';
    return quoted;
}

// Text the open command can carry inside one argument: no double quote (it has
// no escape for one, and no browser's entry needs one), no NUL.
std::string carried(std::string text)
{
    std::erase(text, '"');
    std::erase(text, '\0');
    return text;
}

void checkAnyExec(const std::string& exec, const platform::DesktopEntryFields& fields)
{
    const std::string command = platform::commandFromExec(exec, fields);
    if (command.empty())
        return;
    FUZZ_CHECK(command.find(Placeholder) != std::string::npos);
    // The link takes any command without fault.
    const core::LaunchRequest request = core::splitCommandLine(core::linkCommandLine(command, Address));
    (void)core::splitParameters(request.parameters);
}

// A command line written by the rules from arguments and field codes: the link
// must start the program with exactly those arguments, then the address.
void checkWrittenExec(FuzzedDataProvider& provider)
{
    platform::DesktopEntryFields fields;
    fields.name = carried(provider.ConsumeRandomLengthString(32));
    fields.location = carried(provider.ConsumeRandomLengthString(32));
    fields.icon = carried(provider.ConsumeRandomLengthString(32));

    std::vector<std::string> arguments;
    std::string exec;
    const std::size_t count = provider.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < count && provider.remaining_bytes() > 0; ++i) {
        if (i > 0)
            exec += provider.ConsumeBool() ? " " : "\t";
        switch (provider.ConsumeIntegralInRange(0, 3)) {
        case 0: // the translated name: one argument, none when empty
            exec += "%c";
            if (!fields.name.empty())
                arguments.push_back(fields.name);
            break;
        case 1: // the entry's file
            exec += "%k";
            if (!fields.location.empty())
                arguments.push_back(fields.location);
            break;
        case 2: // the icon: two arguments, none when there is no icon
            exec += "%i";
            if (!fields.icon.empty()) {
                arguments.push_back("--icon");
                arguments.push_back(fields.icon);
            }
            break;
        default: {
            std::string argument = carried(provider.ConsumeRandomLengthString(64));
            exec += execArgument(argument);
            arguments.push_back(std::move(argument));
        }
        }
    }
    exec += provider.ConsumeBool() ? " %u" : " %U";

    const std::string command = platform::commandFromExec(exec, fields);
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
    FuzzedDataProvider provider(data, size);
    checkAnyExec(std::string(reinterpret_cast<const char*>(data), size),
                 {"Web Browser", "/usr/share/applications/web browser.desktop", "browser"});
    checkWrittenExec(provider);
    return 0;
}
