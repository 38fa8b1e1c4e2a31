/*
 * Turns an error message that arrives in French into the requested language by comparing it with a
 * fixed table of French and English pairs. A match on the whole text is tried first, then a prefix
 * match for errors that end in a number, and whatever matches neither is handed back as it came.
 * The table is constant, so calls share no changing state.
 */
#include "systemtext.h"

#include <array>

namespace kalderyn::core {

namespace {

// The run-time's texts, as the file reader, the folder lister, the device reader and the
// writer of a file give them.
constexpr std::array<Text, 19> runTimeTexts = {{
    {"Fichier introuvable", "File not found"},
    {"Chemin d'accès introuvable", "Path not found"},
    {"Trop de niveaux de liens symboliques", "Too many levels of symbolic links"},
    {"Accès au fichier refusé", "File access denied"},
    {"Accès au dossier refusé", "Folder access denied"},
    {"Ce n'est pas un dossier", "Not a folder"},
    {"Erreur d'entrée/sortie", "Input/output error"},
    {"Trop de fichiers ouverts", "Too many open files"},
    {"Nom de fichier incorrect", "Invalid file name"},
    {"Le périphérique n'est pas prêt", "The device is not ready"},
    {"Fichier non ouvert", "File not open"},
    {"Le fichier est un lien : il n'est pas écrit", "The file is a link: it is not written"},
    {"Ce n'est pas un fichier ordinaire : il n'est pas écrit", "Not a regular file: it is not written"},
    {"C'est un dossier : il n'est pas écrit", "It is a folder: it is not written"},
    {"Disque plein", "Disk full"},
    {"Aucun périphérique de blocs sous ce volume", "No block device under this volume"},
    {"Aucun fichier dont la place sur le périphérique soit connue", "No file whose place on the device is known"},
    {"Écriture impossible", "Cannot write"},
    {"Le volume ne répond pas", "The volume does not answer"},
}};

// An error the run-time knows only by its number: "Erreur d'entrée/sortie n° 28".
constexpr Text numberedIoError{"Erreur d'entrée/sortie n° ", "Input/output error "};

} // namespace

std::string systemText(std::string_view frenchText, Language language)
{
    // The comparison is byte for byte over the whole text, so a message with a path or a full stop
    // added finds no entry here.
    for (const Text& text : runTimeTexts)
        if (frenchText == text.french)
            return std::string(say(text, language));
    // Only the prefix is translated and the rest is carried over: in English, "Erreur
    // d'entrée/sortie n° 28" becomes "Input/output error 28".
    if (frenchText.starts_with(numberedIoError.french))
        return std::string(say(numberedIoError, language)) +
               std::string(frenchText.substr(numberedIoError.french.size()));
    return std::string(frenchText);
}

} // namespace kalderyn::core
