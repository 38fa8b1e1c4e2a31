// Names and system texts made safe to show: what reorders or breaks a line is marked.
#include "core/visibletext.h"

#include <gtest/gtest.h>

namespace kalderyn::core {
namespace {

TEST(VisibleText, MarksBidirectionalControlsAndBreaksOnly)
{
    const std::string mark(VisibleMark);
    const struct Case {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"plain", "/media/piste01.dat", "/media/piste01.dat"},
        {"right-to-left override", "/media/kr\u202Egpj.exe", "/media/kr" + mark + "gpj.exe"},
        {"every embedding and override", "\u202A\u202B\u202C\u202D\u202E", mark + mark + mark + mark + mark},
        {"isolates", "\u2066a\u2067b\u2068c\u2069", mark + "a" + mark + "b" + mark + "c" + mark},
        {"marks", "\u200Ex\u200F", mark + "x" + mark},
        {"line and paragraph breaks", "a\nb\rc\u2028d\u2029e", "a" + mark + "b" + mark + "c" + mark + "d" + mark + "e"},
        {"fake result line", "x.dat\nR\u00E9sultat : 99999 Ko", "x.dat" + mark + "R\u00E9sultat : 99999 Ko"},
        // Neighbours of the replaced characters stay: hyphen, zero-width joiner, U+206A.
        {"neighbours kept", "\u2010\u200D\u206A\u2027\u2030", "\u2010\u200D\u206A\u2027\u2030"},
        {"tab and other controls kept", "a\tb\x01", "a\tb\x01"},
        {"ill-formed bytes kept", "\xE2\x80", "\xE2\x80"},
        {"cut before the last byte", "x\xE2\x80", "x\xE2\x80"},
        {"Latin-1 name", "caf\xE9\n", "caf\xE9" + mark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markControls(c.input), c.expected);
    }
    EXPECT_EQ(markControls("a\u202Eb\n", "?"), "a?b?");
}

} // namespace
} // namespace kalderyn::core

// The one CSV quoter of every file the program makes: the escaped text, quoted only when
// it holds a comma, a quote or a space at either end, its quotes doubled; never a raw
// control, line break or stray byte.
TEST(VisibleText, CsvFieldIsTheOneQuoter)
{
    struct Case {
        std::string_view text;
        std::string_view field;
    };
    const Case cases[] = {
        {"/media/disc/a.bin", "/media/disc/a.bin"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \\\"\"hi\\\"\"\""},
        {" lead", "\" lead\""},
        {"a\nb", "a\\nb"},
        {"a\xff"
         "b",
         "a\\ufffdb"},
        {"\x1b[31mred", "\\u001b[31mred"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(kalderyn::core::csvField(c.text), c.field);
    }
}
