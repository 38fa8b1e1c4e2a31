// The browser's command as $BROWSER writes it, split by the shell's word rules
// (GLib's) and given the address; and desktop entries with quotes and field codes
// anywhere, as the look-up judges them.
//
// Each input is used three times: as a $BROWSER value as it stands (no crash; every
// command that splits starts a program with the address somewhere), as the words of
// commands quoted by the shell's rules with "%s" anywhere, which must reach the
// program exactly, and as the Exec, Name and Icon of a desktop entry.
#include "fuzzcheck.h"

#include "core/cmdline.h"
#include "platform/browser.h"
#include "platform/desktopentry.h"

#include <gio/gdesktopappinfo.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace kalderyn;

namespace {

const std::string Address = "http://www.kalderyn.example/?a=1&b='2' \"3\";$(x)%s";

bool holds(const std::vector<std::string>& words, const std::string& text)
{
    for (const std::string& word : words)
        if (word.find(text) != std::string::npos)
            return true;
    return false;
}

void checkAnyVariable(const std::string& value)
{
    for (const std::string& command : core::browserVariableCommands(value)) {
        const auto words = platform::shellWords(command);
        if (!words)
            continue;
        FUZZ_CHECK(!words->empty());
        const std::vector<std::string> arguments = core::withAddress(*words, Address);
        FUZZ_CHECK(!arguments.empty());
        FUZZ_CHECK(holds(arguments, Address));
    }
}

// Text a command of $BROWSER can carry in one word: no ':' (it parts commands), no
// NUL.
std::string carried(std::string text)
{
    std::erase(text, ':');
    std::erase(text, '\0');
    return text;
}

// Commands written word by word, each word quoted by the shell's rules, with "%s"
// put anywhere and percent signs doubled: every command starts with exactly those
// words and the address in its place.
void checkWrittenVariable(FuzzedDataProvider& provider)
{
    std::string value;
    std::vector<std::vector<std::string>> expected;
    const std::size_t commands = provider.ConsumeIntegralInRange<std::size_t>(1, 3);
    for (std::size_t c = 0; c < commands; ++c) {
        std::string command;
        std::vector<std::string> meant;
        bool placed = false;
        const std::size_t count = provider.ConsumeIntegralInRange<std::size_t>(1, 5);
        for (std::size_t i = 0; i < count; ++i) {
            std::string word;
            std::string arrives;
            const std::size_t pieces = provider.ConsumeIntegralInRange<std::size_t>(1, 3);
            for (std::size_t p = 0; p < pieces; ++p) {
                if (i > 0 && provider.ConsumeBool()) {
                    word += "%s";
                    arrives += Address;
                    placed = true;
                } else {
                    const std::string text = carried(provider.ConsumeRandomLengthString(16));
                    for (const char ch : text)
                        word += ch == '%' ? std::string("%%") : std::string(1, ch);
                    arrives += text;
                }
            }
            gchar* quoted = g_shell_quote(word.c_str());
            command += (i ? (provider.ConsumeBool() ? " " : "\t ") : "") + std::string(quoted);
            g_free(quoted);
            meant.push_back(arrives);
        }
        if (!placed)
            meant.push_back(Address);
        value += (c ? ":" : "") + command;
        expected.push_back(meant);
    }

    const std::vector<std::string> found = core::browserVariableCommands(value);
    std::vector<std::vector<std::string>> started;
    for (const std::string& command : found) {
        const auto words = platform::shellWords(command);
        FUZZ_CHECK(words.has_value());
        started.push_back(core::withAddress(*words, Address));
    }
    // A command made of empty words only is one of '' words: still one command.
    FUZZ_CHECK(started == expected);
}

// A desktop entry of any Exec, Name and Icon, with or without a terminal: it is taken
// for a browser exactly when it takes addresses and has no terminal, and its command
// line is its Exec as written.
void checkEntry(FuzzedDataProvider& provider)
{
    const std::string exec = provider.ConsumeRandomLengthString(64);
    const std::string name = provider.ConsumeRandomLengthString(16);
    const std::string icon = provider.ConsumeRandomLengthString(16);
    const bool terminal = provider.ConsumeBool();
    // Key files hold UTF-8 text.
    for (const std::string* text : {&exec, &name, &icon})
        if (text->find('\0') != std::string::npos || !g_utf8_validate(text->c_str(), -1, nullptr))
            return;
    GKeyFile* file = g_key_file_new();
    g_key_file_set_string(file, "Desktop Entry", "Type", "Application");
    g_key_file_set_string(file, "Desktop Entry", "Name", name.empty() ? "x" : name.c_str());
    g_key_file_set_string(file, "Desktop Entry", "Icon", icon.c_str());
    // /bin/sh is there everywhere, so the entry is not dropped for a missing program.
    const std::string line = "sh " + exec;
    g_key_file_set_string(file, "Desktop Entry", "Exec", line.c_str());
    g_key_file_set_boolean(file, "Desktop Entry", "Terminal", terminal);
    GDesktopAppInfo* entry = g_desktop_app_info_new_from_keyfile(file);
    g_key_file_unref(file);
    if (!entry)
        return;
    GAppInfo* info = G_APP_INFO(entry);
    FUZZ_CHECK(g_app_info_get_commandline(info) != nullptr);
    const bool takesAddresses = line.find("%u") != std::string::npos || line.find("%U") != std::string::npos;
    FUZZ_CHECK(platform::opensAddresses(info) == (takesAddresses && !terminal));
    FUZZ_CHECK(std::strcmp(g_app_info_get_commandline(info), line.c_str()) == 0);
    g_object_unref(entry);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    checkAnyVariable(input);
    FuzzedDataProvider words(data, size);
    checkWrittenVariable(words);
    FuzzedDataProvider entry(data, size);
    checkEntry(entry);
    return 0;
}
