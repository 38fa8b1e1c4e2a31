// The French/English table, the translation of one text, and counts said in the plural
// each language's way.
#include "core/catalogue.h"
#include "core/languages.h"

#include <gtest/gtest.h>

namespace kalderyn::core {
namespace {

// Checks pure functions over the language table, so the tests share no state and may run in any
// order. The table holds French in column 0 and English in column 1, while the functions number
// the languages from 1: 1 is French, 2 is English. TranslateText finds a text in the column of one
// language and gives the cell of the other, and a text it does not find comes back unchanged.
TEST(Languages, CountsInEachLanguagesPlural)
{
    // Zero tells the two rules apart: French says it in the singular, English in the plural. The
    // large count is written without separators.
    struct Case {
        std::size_t count;
        Language language;
        const char* expected;
    } const cases[] = {
        {0, French, "0 résultat conservé"},   {1, French, "1 résultat conservé"},
        {2, French, "2 résultats conservés"}, {0, English, "0 results kept"},
        {1, English, "1 result kept"},        {1000000, English, "1000000 results kept"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sayCount(texts::ResultsKept, c.count, c.language), c.expected) << c.count << ' ' << c.language;
}

TEST(Languages, TableRows)
{
    // The first, sixth and last rows are pinned by position, so a row put before them or added at
    // the end fails here.
    const auto& table = LanguageTable();
    EXPECT_EQ(table.front()[0], "&Aide");
    EXPECT_EQ(table[5][0], "< &Pr\u00e9c\u00e9dent");
    EXPECT_EQ(table.back()[1], "Average :");
    for (const auto& row : table) {
        EXPECT_FALSE(row[0].empty());
        EXPECT_FALSE(row[1].empty());
    }
}

TEST(Languages, TranslateText)
{
    struct Case {
        const char* name;
        std::string text;
        int from;
        int to;
        std::string expected;
    } const cases[] = {
        {"french to english", "&Commencer", 1, 2, "&Start"},
        {"accented row", "Fichier de 5 Mo \u00e0 20 Mo", 1, 2, "File from 5 Mo to 20 Mo"},
        {"english back", "File from 5 Mo to 20 Mo", 2, 1, "Fichier de 5 Mo \u00e0 20 Mo"},
        {"english back accents", "Default directory", 2, 1, "R\u00e9pertoire par d\u00e9faut"},
        {"ascii case ignored", "&COMMENCER", 1, 2, "&Start"},
        {"not-found label", "pas trouv\u00e9", 1, 2, "not found"},
        {"accent case not folded", "PAS TROUV\u00c9", 1, 2, "PAS TROUV\u00c9"},
        {"already french", "&Commencer", 2, 1, "&Commencer"},
        {"a path", "/media/cd/Fichier.dat", 1, 2, "/media/cd/Fichier.dat"},
        {"OK", "OK", 2, 1, "OK"},
        {"no language yet", "&Commencer", 0, 2, "&Commencer"},
        {"same column", "&commencer", 1, 1, "&Commencer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranslateText(c.text, c.from, c.to), c.expected);
    }
}

TEST(Languages, EveryRowRoundTrips)
{
    for (const auto& row : LanguageTable()) {
        SCOPED_TRACE(row[0]);
        // Two rows with the same English but different French would break this, as one of them
        // would come back with the other's French.
        EXPECT_EQ(TranslateText(TranslateText(row[0], 1, 2), 2, 1), row[0]);
    }
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set names the language; French
// where none names one.
TEST(Languages, LanguageOfLocale)
{
    // An empty string counts as not set. The language code is compared whole and in either case,
    // so "FR_BE" is French and "frr_DE" is not. Any other real language here, German included,
    // gives English.
    struct Case {
        const char* name;
        std::string lcAll, lcMessages, lang;
        int expected;
    } const cases[] = {
        {"nothing set", "", "", "", 1},
        {"C", "", "", "C", 1},
        {"C in UTF-8", "", "", "C.UTF-8", 1},
        {"POSIX", "POSIX", "", "", 1},
        {"French", "", "", "fr_FR.UTF-8", 1},
        {"French of Canada with a modifier", "", "", "fr_CA@euro", 1},
        {"French in capitals", "", "", "FR_BE", 1},
        {"German", "", "", "de_DE.UTF-8", 2},
        {"English", "", "", "en_GB.UTF-8", 2},
        {"LC_MESSAGES over LANG", "", "de_DE.UTF-8", "fr_FR.UTF-8", 2},
        {"LC_ALL over LC_MESSAGES", "fr_FR.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", 1},
        {"LC_ALL C over a French LANG", "C", "", "fr_FR.UTF-8", 1},
        {"LC_ALL English over a French LANG", "en_US.UTF-8", "", "fr_FR.UTF-8", 2},
        {"French alone", "", "", "fr", 1},
        {"North Frisian is not French", "", "", "frr_DE.UTF-8", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.expected);
    }
}

} // namespace
} // namespace kalderyn::core
