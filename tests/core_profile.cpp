// Initialisation-file text: reading a key as the Windows profile functions do, and
// setting one while every other byte stays.
#include "core/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalderyn::core {
namespace {

using namespace std::string_literals;

// Fixes section, key and default for the Reading and Writing tables. ERROR therefore means that no
// usable LANG line was found, while an empty string means that the key is there with nothing after
// its '='.
std::string lang(const std::string& text)
{
    return profileString(text, "KALDERYN", "LANG", "ERROR");
}

// The first section of that name and the first matching key in it settle the result, even when
// they hold no value: a bare LANG followed by LANG=UK gives the default, and a second [KALDERYN]
// is not looked at. One pair of matching quotes is dropped, so ""UK"" keeps its inner pair.
TEST(Profile, Reading)
{
    struct Case {
        const char* name;
        // A std::string, because the garbage row begins with a zero byte: its s suffix keeps the
        // whole literal, where a plain char pointer would give an empty text.
        std::string text;
        std::string expected;
    } const cases[] = {
        {"plain", "[KALDERYN]\nLANG=UK\n", "UK"},
        {"no final line break", "[KALDERYN]\nLANG=FR", "FR"},
        {"CRLF", "[KALDERYN]\r\nLANG=UK\r\n", "UK"},
        {"spaces and tabs around", "  [KALDERYN]  \n \t LANG \t=\t UK \t\r\n", "UK"},
        {"double quotes dropped", "[KALDERYN]\nLANG=\"UK\"\n", "UK"},
        {"single quotes dropped", "[KALDERYN]\nLANG='UK'\n", "UK"},
        {"only one pair of quotes", "[KALDERYN]\nLANG=\"\"UK\"\"\n", "\"UK\""},
        {"unmatched quotes kept", "[KALDERYN]\nLANG=\"UK'\n", "\"UK'"},
        {"lone quote kept", "[KALDERYN]\nLANG=\"\n", "\""},
        {"lower-case section and key", "[kalderyn]\nlang=UK\n", "UK"},
        {"value case kept", "[KALDERYN]\nLANG=uk\n", "uk"},
        {"first key wins", "[KALDERYN]\nLANG=FR\nLANG=UK\n", "FR"},
        {"first section only", "[KALDERYN]\nOTHER=1\n[KALDERYN]\nLANG=UK\n", "ERROR"},
        {"key of another section", "[AUTRE]\nLANG=UK\n[KALDERYN]\n", "ERROR"},
        {"key before any section", "LANG=UK\n[KALDERYN]\n", "ERROR"},
        {"commented out", "[KALDERYN]\n;LANG=UK\n", "ERROR"},
        {"empty value", "[KALDERYN]\nLANG=\n", ""},
        {"no '=' gives the default", "[KALDERYN]\nLANG\nLANG=UK\n", "ERROR"},
        {"'=' in the value", "[KALDERYN]\nLANG=U=K\n", "U=K"},
        {"text after the bracket", "[KALDERYN] ; notes\nLANG=UK\n", "UK"},
        {"last bracket closes the name", "[KALDERYN]]\nLANG=UK\n", "ERROR"},
        {"bracket without close is a key", "[KALDERYN\nLANG=UK\n", "ERROR"},
        {"byte-order mark", "\xEF\xBB\xBF[KALDERYN]\nLANG=UK\n", "UK"},
        {"lone carriage returns are not line ends", "[KALDERYN]\rLANG=UK\r", "ERROR"},
        {"missing section", "[AUTRE]\nX=1\n", "ERROR"},
        {"empty text", "", "ERROR"},
        {"garbage", "\x00\xFF[\x01]=\n\x7F\x80LANG"s, "ERROR"},
        {"at most 1023 bytes", "[KALDERYN]\nLANG=" + std::string(2000, 'x') + "\n", std::string(1023, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lang(c.text), c.expected);
    }
}

// Each expected text is the whole file, byte for byte. A new key goes after the section's last
// non-blank line, so after "; end" and before the empty line, and takes that section's line break:
// CRLF under [KALDERYN] although [A] above it uses a bare \n.
TEST(Profile, Writing)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    } const cases[] = {
        {"new file", "", "[KALDERYN]\nLANG=UK\n"},
        {"value replaced", "[KALDERYN]\nLANG=FR\n", "[KALDERYN]\nLANG=UK\n"},
        {"spacing, case and CRLF kept", "; mine\r\n[kalderyn]\r\n  lang = fr  \r\n",
         "; mine\r\n[kalderyn]\r\n  lang = UK  \r\n"},
        {"quotes replaced", "[KALDERYN]\nLANG=\"FR\"\n", "[KALDERYN]\nLANG=UK\n"},
        {"first of duplicates", "[KALDERYN]\nLANG=FR\nLANG=FR\n", "[KALDERYN]\nLANG=UK\nLANG=FR\n"},
        {"empty value", "[KALDERYN]\nLANG=\n", "[KALDERYN]\nLANG=UK\n"},
        {"empty value after blanks", "[KALDERYN]\r\nLANG=\t\t \r\n", "[KALDERYN]\r\nLANG=\t\t UK\r\n"},
        {"key without '='", "[KALDERYN]\nLANG\n", "[KALDERYN]\nLANG=UK\n"},
        {"added after the section's last line", "[KALDERYN]\nX=1\n; end\n\n[AUTRE]\nLANG=FR\n",
         "[KALDERYN]\nX=1\n; end\nLANG=UK\n\n[AUTRE]\nLANG=FR\n"},
        {"added to an empty section at the end", "[KALDERYN]", "[KALDERYN]\nLANG=UK"},
        {"added with the section's CRLF", "[A]\nB=1\n[KALDERYN]\r\n", "[A]\nB=1\n[KALDERYN]\r\nLANG=UK\r\n"},
        {"section appended after a blank line", "[AUTRE]\r\nX=1\r\n",
         "[AUTRE]\r\nX=1\r\n\r\n[KALDERYN]\r\nLANG=UK\r\n"},
        {"section appended, no final break", "x", "x\n\n[KALDERYN]\nLANG=UK\n"},
        {"section appended after a blank end", "[AUTRE]\n\n", "[AUTRE]\n\n[KALDERYN]\nLANG=UK\n"},
        {"garbage kept", "\x00\xFF\n"s, "\x00\xFF\n\n[KALDERYN]\nLANG=UK\n"s},
        {"byte-order mark kept", "\xEF\xBB\xBF[KALDERYN]\nLANG=FR\n", "\xEF\xBB\xBF[KALDERYN]\nLANG=UK\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = withProfileString(c.text, "KALDERYN", "LANG", "UK");
        EXPECT_EQ(written, c.expected);
        EXPECT_EQ(lang(written), "UK");
        // Writing the same value again changes nothing.
        EXPECT_EQ(withProfileString(written, "KALDERYN", "LANG", "UK"), written);
    }
}

// Whatever the text, a written value reads back, and other keys read as before.
TEST(Profile, WrittenValueReadsBack)
{
    // The fourth text mixes a key outside any section, a commented LANG, a bare LANG and a second
    // [KALDERYN]. In the last, the second bracket closes the name, so the section is a different
    // one. The seventh would be empty without its s suffix.
    const std::vector<std::string> texts = {
        "",
        "[KALDERYN]\nLANG=FR\n",
        "[kalderyn]\r\nLang = 'FR'\r\nOther=1\r\n",
        "Stray=1\n[A]\nLANG=zz\n[KALDERYN]\n;LANG=UK\nLANG\n[KALDERYN]\nLANG=FR\n",
        "[KALDERYN",
        "\xEF\xBB\xBF",
        "\0[KALDERYN]\0\nLANG\0=x\n"s,
        "[]\n=\n[KALDERYN]]\n",
    };
    // The longest value has 1023 bytes, the most the reader gives back. The lone quote in "a is
    // allowed because no second one pairs with it, so reading keeps it.
    const std::vector<std::string> values = {"UK", "FR", "", "x y", "\"a", std::string(1023, 'v')};
    for (const auto& text : texts) {
        for (const auto& value : values) {
            SCOPED_TRACE(testing::Message() << "text '" << text << "' value '" << value << "'");
            // Only the fourth text has a section A, where LANG is zz. The others give none, so a
            // key wrongly added to A would show too.
            const std::string otherBefore = profileString(text, "A", "LANG", "none");
            const std::string oldValue = profileString(text, "KALDERYN", "LANG", "");
            const std::string written = withProfileString(text, "KALDERYN", "LANG", value);
            // Lower-case names check that matching ignores case. The default none is not among the
            // values, so a key that was not written cannot pass.
            EXPECT_EQ(profileString(written, "kalderyn", "lang", "none"), value);
            EXPECT_EQ(profileString(written, "A", "LANG", "none"), otherBefore);
            // One stretch changes: at most the old value (and its quotes) goes.
            std::size_t prefix = 0;
            while (prefix < text.size() && prefix < written.size() && text[prefix] == written[prefix])
                ++prefix;
            std::size_t suffix = 0;
            // The suffix may use only bytes the prefix left over. For an unchanged text the prefix
            // covers everything, and counting bytes twice would make the unsigned subtraction
            // below wrap.
            while (suffix < text.size() - prefix && suffix < written.size() - prefix &&
                   text[text.size() - 1 - suffix] == written[written.size() - 1 - suffix])
                ++suffix;
            // The old bytes between prefix and suffix are those the write removed. From LANG=FR to
            // LANG=UK in the second text that is 19 - 16 - 1 = 2, within 2 + 2. The extra 2 allows
            // for quotes, which oldValue no longer has: 'FR' fills 4 bytes but reads as 2.
            EXPECT_LE(text.size() - prefix - suffix, oldValue.size() + 2);
        }
    }
}

// Writing another value and then the first again gives back the same text, whatever
// blanks stand around the value. An empty value in between keeps the text only where
// no blank follows the value: once the value is gone, blanks after it cannot be told
// from blanks before it.
TEST(Profile, WritingBackAndForthIsStable)
{
    struct Case {
        std::string text;
        std::string section;
        std::string first, second;
    };
    const Case cases[] = {
        {"[Other]\r\nLANG=\t\t\t\xFF\x01FR\0\n\xFF\n"s, "Other", "UK", ""},
        {"[KALDERYN]\nLANG=   \n", "KALDERYN", "UK", ""},
        {"[KALDERYN]\nLANG=\v\tFR\n", "KALDERYN", "UK", ""},
        {"[KALDERYN]\nLANG=   \n", "KALDERYN", "", "UK"},
        {"[KALDERYN]\nLANG = \t FR \t\r\n", "KALDERYN", "", "UK"},
        {"[KALDERYN]\nLANG = \t FR \t\r\n", "KALDERYN", "FR", "UK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text '" << c.text << "' " << c.first << " then " << c.second);
        // The text need not hold the first value yet, so this write sets the starting point, and
        // the round trip is compared with its result, not with c.text.
        const std::string written = withProfileString(c.text, c.section, "lang", c.first);
        const std::string changed = withProfileString(written, c.section, "lang", c.second);
        // The default ERROR tells a lost key from an emptied one, which reads as an empty string.
        EXPECT_EQ(profileString(changed, c.section, "LANG", "ERROR"), c.second);
        EXPECT_EQ(withProfileString(changed, c.section, "lang", c.first), written);
    }
}

// Written as they stand, these would read back as something else: LA=NG would split at its first
// '=' into the key LA, ;LANG would be a comment and [LANG] a section line, blanks and paired
// quotes around a value would be dropped, and 1024 bytes would come back as 1023.
TEST(Profile, RefusesWhatWouldNotReadBack)
{
    struct Case {
        const char* name;
        std::string section;
        std::string key;
        std::string value;
    } const cases[] = {
        {"section with a line break", "A\nB", "LANG", "UK"},
        {"empty key", "KALDERYN", "", "UK"},
        {"key with '='", "KALDERYN", "LA=NG", "UK"},
        {"key with a blank around", "KALDERYN", "LANG ", "UK"},
        {"key like a section", "KALDERYN", "[LANG]", "UK"},
        {"key like a comment", "KALDERYN", ";LANG", "UK"},
        {"value with a line break", "KALDERYN", "LANG", "U\nK"},
        {"value with a blank around", "KALDERYN", "LANG", " UK"},
        {"quoted value", "KALDERYN", "LANG", "'UK'"},
        {"value too long", "KALDERYN", "LANG", std::string(1024, 'v')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(withProfileString("[KALDERYN]\nLANG=FR\n", c.section, c.key, c.value), ProfileArgumentError);
    }
}

} // namespace
} // namespace kalderyn::core
