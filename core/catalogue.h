// Every text the program says beyond the language table of the three windows: one row
// each, an identifier, the French and the English. The windows and kalderyn-cli ask
// say() for a row in the language in force; a third language would be one more column.
// Rows are grouped by what says them; a text said in two places is one row.
#pragma once

#include "commun.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace kalderyn::core {

// The languages the program speaks: the column of the language table in force.
using Language = LanguageNumber;

// One row of the catalogue. Texts are UTF-8; a "%1", "%2"... stands for what the
// caller puts in (fill()).
struct Text {
    std::string_view french;
    std::string_view english;
};

// The row's text in language: English for English, French otherwise (the program's own
// language, also before any choice).
constexpr std::string_view say(const Text& text, Language language)
{
    return language == English ? text.english : text.french;
}

// text with "%1", "%2"... replaced by the arguments, in order of their numbers.
std::string fill(std::string_view text, std::initializer_list<std::string_view> arguments);

// say() then fill().
inline std::string say(const Text& text, Language language, std::initializer_list<std::string_view> arguments)
{
    return fill(say(text, language), arguments);
}

namespace texts {

// ---- The file test and its result ----

// ---- Caveats ----

// ---- The drive's own tests ----

// ---- The results store and the history ----

// ---- The command line ----

// A usage error: an option's value is missing (%1 the option as written, with the
// mode already read; %2 the value's name as --help gives it).
inline constexpr Text UsageValueMissing{"%1 : il manque %2", "%1: %2 is missing"};
// A usage error: %1 was read where --scan wants its mode.
inline constexpr Text UsageNotAScanMode{"'%1' n'est pas un mode de --scan : quick ou full",
                                        "'%1' is not a mode of --scan: quick or full"};
// --compare, in the difference column: a result of another kind of test than the first
// (a file test beside a drive scan), whose figure means something else.
// After the line that says the device could not be read: how to get access (%1 the
// device's group, cdrom for an optical drive on Debian).
inline constexpr Text DeviceAccessJoinGroup{"pour lire le périphérique : sudo adduser $USER %1, puis se reconnecter",
                                            "to read the device: sudo adduser $USER %1, then log in again"};
inline constexpr Text DeviceAccessRootOnly{
    "seul root lit ce périphérique ; une session de bureau donne ses lecteurs à l'utilisateur assis (uaccess d'udev)",
    "only root reads this device; a desktop session gives its drives to the seated user (udev's uaccess)"};
// --list: what this user may read of a drive or volume, at the end of its line.
inline constexpr Text ListReadDevice{"le périphérique", "the device"};
inline constexpr Text ListReadFiles{"ses fichiers seulement", "its files only"};
inline constexpr Text ListReadNothing{"rien (accès refusé)", "nothing (access denied)"};
inline constexpr Text ListNone{"Aucun volume monté sur un périphérique, aucun lecteur optique.",
                               "No volume mounted from a device, no optical drive."};
inline constexpr Text CompareOtherKind{"autre sorte de test", "another kind of test"};

// ---- The surface scan ----

} // namespace texts

} // namespace kalderyn::core
