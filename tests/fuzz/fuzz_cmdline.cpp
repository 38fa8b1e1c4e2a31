// The browser command of $BROWSER: its split into commands at ':', and the address
// put in the place of "%s" in the words of one command.
//
// Each input is used twice: as a $BROWSER value as it stands (the commands rebuild
// it), and as words with "%s", "%%" and other percent signs anywhere, which must
// give exactly the words written with the address in its places.
#include "fuzzcheck.h"

#include "core/cmdline.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kalderyn::core;

namespace {

void checkVariable(const std::string& value)
{
    const std::vector<std::string> commands = browserVariableCommands(value);
    std::string joined;
    for (const std::string& command : commands) {
        FUZZ_CHECK(!command.empty());
        FUZZ_CHECK(command.find(':') == std::string::npos);
        joined += (joined.empty() ? "" : ":") + command;
    }
    // The value less its empty pieces.
    std::string expected;
    bool gap = false;
    for (const char c : value) {
        if (c == ':') {
            gap = !expected.empty();
            continue;
        }
        if (gap)
            expected += ':';
        gap = false;
        expected += c;
    }
    FUZZ_CHECK(joined == expected);
}

// Words written with "%s" where the address goes and "%%" for each percent sign of
// the text: the address lands in those places, the text comes back as it was.
void checkWords(FuzzedDataProvider& provider)
{
    const std::string address = provider.ConsumeRandomLengthString(64);
    std::vector<std::string> written;
    std::vector<std::string> expected;
    bool placed = false;
    const std::size_t count = provider.ConsumeIntegralInRange<std::size_t>(1, 6);
    for (std::size_t i = 0; i < count; ++i) {
        std::string word;
        std::string meant;
        const std::size_t pieces = provider.ConsumeIntegralInRange<std::size_t>(0, 4);
        for (std::size_t p = 0; p < pieces; ++p) {
            if (provider.ConsumeBool()) {
                word += "%s";
                meant += address;
                placed = true;
            } else {
                const std::string text = provider.ConsumeRandomLengthString(16);
                for (const char c : text)
                    word += c == '%' ? std::string("%%") : std::string(1, c);
                meant += text;
            }
        }
        written.push_back(word);
        expected.push_back(meant);
    }
    if (!placed)
        expected.push_back(address);
    FUZZ_CHECK(withAddress(written, address) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    checkVariable(input);
    // Any words at all are taken without fault, the address whole in each place.
    (void)withAddress(std::vector<std::string>{input, input}, input);
    FuzzedDataProvider provider(data, size);
    checkWords(provider);
    return 0;
}
