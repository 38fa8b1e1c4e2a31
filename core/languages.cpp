/*
 * Switches interface texts between French and English by their wording: a text is searched for in
 * one column of a fixed table and the same row's other column is returned. The table is built
 * inside an accessor, which both the start-up call and the look-up go through, so they share one
 * copy. The starting language is worked out separately, from locale strings passed in by the
 * caller. Case folding of A to Z serves both the look-up and the locale test.
 */
#include "languages.h"

#include "commun.h"

#include <algorithm>

namespace kalderyn::core {

// Only A to Z are folded: accented letters compare as they stand.
std::string asciiLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

namespace {

// Columns count from 1 and a row has two entries, so any other number would index outside the row
// once 1 is subtracted.
bool isColumn(int language)
{
    return language == French || language == English;
}

} // namespace

const LanguageTableType& LanguageTable()
{
    // A function-local static is built once, on the first call, even when several threads make it
    // together. A row too many does not compile; a row too few does, and leaves empty strings at
    // the end.
    static const LanguageTableType table{{
        {"&Aide", "&Help"},
        {"&Utilisation", "Small &Manual"},
        {"&A propos...", "&About..."},
        {"&Quitter", "&Quit"},
        {"&Suivant >", "&Next >"},
        {"< &Précédent", "< &Last"},
        {"connexion au site MORVANTIS", "go to MORVANTIS Web Site"},
        {"Langue", "Language"},
        {"&Imprimer", "&Print"},
        {"&Commencer", "&Start"},
        {"Fichiers de test", "Test Files"},
        {"Répertoire par défaut", "Default directory"},
        {"Changer d'unité", "Change Drive"},
        {"unité à tester", "Drive to test"},
        {"&Rechercher", "&Search"},
        {"annuler", "cancel"},
        {"fichiers sélectionnés", "selected files"},
        {"Recherche :", "Search in :"},
        {"Fichier de 200 Ko à 500 Ko", "File from 200 Ko to 500 Ko"},
        {"Fichier de 500 Ko à 1 Mo", "File from 500 Ko to 1 Mo"},
        {"Fichier de 1 Mo à 5 Mo", "File from 1 Mo to 5 Mo"},
        {"Fichier de 5 Mo à 20 Mo", "File from 5 Mo to 20 Mo"},
        {"pas trouvé", "not found"},
        {"Recherche des fichiers test", "Searching for suitable test files"},
        {"Cet utilitaire estime la vitesse", "This software estimates"},
        {"de votre lecteur de CDROM", "your CDROM Drive speed"},
        {"Veuillez patienter ...", "Please Wait..."},
        {"Résultat :", "Result :"},
        {"Vitesse :", "Speed :"},
        {"&Recommencer", "&Do it again"},
        {"Tests précédants :", "Previous Tests :"},
        {"Moyenne :", "Average :"},
    }};
    return table;
}

void InitLanguageTable()
{
    LanguageTable();
}

std::string TranslateText(const std::string& text, int from, int to)
{
    // Before any language is chosen there is no column to look in.
    if (!isColumn(from) || !isColumn(to))
        return text;
    const std::string key = asciiLower(text);
    for (const auto& row : LanguageTable()) {
        // The '&' and the punctuation belong to the key: "&AIDE" from column 1 to 2 gives "&Help",
        // while "Aide" matches no row. The first matching row wins.
        if (asciiLower(row[static_cast<std::size_t>(from - 1)]) == key)
            return row[static_cast<std::size_t>(to - 1)];
    }
    return text;
}

int LanguageOfLocale(const std::string& lcAll, const std::string& lcMessages, const std::string& lang)
{
    // An empty variable counts as unset: with "", "en_US.UTF-8" and "fr_FR", the second decides
    // and the result is English.
    const std::string& locale = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
    // "C.UTF-8" is the C locale in another encoding; "fr_CA@euro" is French, and
    // "frr_DE" (North Frisian) is not.
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    // Without '_', find gives npos and the whole name is kept, so a bare "fr" works too.
    const std::string language = asciiLower(name.substr(0, name.find('_')));
    if (name.empty() || name == "C" || name == "POSIX" || language == "fr")
        return French;
    return English;
}

} // namespace kalderyn::core
