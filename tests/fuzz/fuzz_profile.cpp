// The settings file's text: reading any bytes, and writing a value into them.
// Whatever the text, a read gives at most ProfileValueMax bytes; a write either
// refuses the name or value, or gives a text that reads back the value written,
// keeps every other line byte for byte in order, reads every other key as before,
// and is stable: writing the same value again changes nothing, and writing another
// value then the first one again gives the same text (through an empty value, the
// same text but for blanks beside the value).
//
// Input: the names and values (each a known one or bytes from the input), then the
// text.
#include "fuzzcheck.h"

#include "core/profile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kalderyn::core;

namespace {

std::string pick(FuzzedDataProvider& provider, const std::vector<std::string>& known)
{
    const std::size_t choice = provider.ConsumeIntegralInRange<std::size_t>(0, known.size());
    return choice < known.size() ? known[choice] : provider.ConsumeRandomLengthString(16);
}

// The lines of text, each without its '\n' and the '\r's before it: a last line
// without an end gets the text's own line end when a line is added after it, and
// the reader ignores '\r' at a line's end.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        while (end > start && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(start, end - start));
        start = next;
    }
    return lines;
}

// The length of the longest common subsequence of two lists of lines.
std::size_t commonLines(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::size_t> row(b.size() + 1, 0);
    for (const std::string& line : a) {
        std::size_t diagonal = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            const std::size_t above = row[j + 1];
            row[j + 1] = line == b[j] ? diagonal + 1 : std::max(row[j + 1], row[j]);
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0; // the line comparison below is quadratic
    FuzzedDataProvider provider(data, size);
    const std::string section = pick(provider, {"KALDERYN", "kalderyn", "Other"});
    const std::string key = pick(provider, {"LANG", "lang", "Other"});
    const std::string value = pick(provider, {"FR", "UK", ""});
    const std::string otherValue = pick(provider, {"UK", "FR", "x"});
    const std::string otherSection = pick(provider, {"KALDERYN", "Other"});
    const std::string otherKey = pick(provider, {"LANG", "Other", "Mode"});
    const std::string text = provider.ConsumeRemainingBytesAsString();

    const std::string read = profileString(text, section, key, "ERROR");
    FUZZ_CHECK(read.size() <= ProfileValueMax || read == "ERROR");
    FUZZ_CHECK(profileString(text, section, key, "ERROR") == read); // no hidden state

    std::string written;
    try {
        written = withProfileString(text, section, key, value);
    } catch (const ProfileArgumentError&) {
        return 0; // a name or value that could not read back as written
    }
    FUZZ_CHECK(profileString(written, section, key, "ERROR") == value);

    // Stable: the same value again changes nothing; another one and back again
    // gives the same text.
    FUZZ_CHECK(withProfileString(written, section, key, value) == written);
    try {
        const std::string changed = withProfileString(written, section, key, otherValue);
        FUZZ_CHECK(profileString(changed, section, key, "ERROR") == otherValue);
        const std::string back = withProfileString(changed, section, key, value);
        if (!otherValue.empty()) {
            FUZZ_CHECK(back == written);
        } else {
            // Once the value is gone, blanks that followed it cannot be told from those
            // before it, so the text may differ in them; it reads the same and is stable.
            FUZZ_CHECK(profileString(back, section, key, "ERROR") == value);
            FUZZ_CHECK(withProfileString(back, section, key, value) == back);
            FUZZ_CHECK(linesOf(back).size() == linesOf(written).size());
        }
    } catch (const ProfileArgumentError&) {
    }

    // Every other line stays, in order: at most the key's own line is replaced, and
    // at most a blank line, the section line and the key's line are added.
    const std::vector<std::string> before = linesOf(text);
    const std::vector<std::string> after = linesOf(written);
    const std::size_t common = commonLines(before, after);
    FUZZ_CHECK(common + 1 >= before.size());
    FUZZ_CHECK(after.size() <= common + 3);

    // Every other key reads as before.
    if (!(sameIgnoringAsciiCase(otherSection, section) && sameIgnoringAsciiCase(otherKey, key)))
        FUZZ_CHECK(profileString(written, otherSection, otherKey, "ERROR") ==
                   profileString(text, otherSection, otherKey, "ERROR"));
    return 0;
}
