#include "messages.h"

#include "terminaltext.h"

#include "core/commun.h"
#include "core/errors.h"

#include <array>
#include <string_view>

namespace kalderyn::cli {

namespace {

// The run-time's texts, as the file reader, the folder lister and the writer of the
// curve file give them.
constexpr std::array<Message, 20> errorTexts = {{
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
    {"Le fichier est un lien vers le fichier d'un autre : il n'est pas écrit",
     "The file is a link to another user's file: it is not written"},
    {"Le fichier est un lien qui ne mène à rien : il n'est pas écrit", "The file is a link to nothing: it is not written"},
    {"Le fichier est un fichier ouvert de ce programme (/proc) : il n'est pas écrit ; - écrit sur la sortie standard",
     "The file is an open file of this program (/proc): it is not written; - writes to standard output"},
    {"Ce n'est pas un fichier ordinaire : il n'est pas écrit", "Not a regular file: it is not written"},
    {"C'est un dossier : il n'est pas écrit", "It is a folder: it is not written"},
    {"Disque plein", "Disk full"},
    {"Aucun périphérique de blocs sous ce volume", "No block device under this volume"},
    {"Aucun fichier dont la place sur le périphérique soit connue", "No file whose place on the device is known"},
    {"Écriture impossible", "Cannot write"},
}};

constexpr std::string_view numberedIoError = "Erreur d'entrée/sortie n° ";
constexpr std::string_view notAReal = " n'est pas une valeur à virgule flottante correcte";

} // namespace

std::string say(const Message& message, int language)
{
    return language == core::English ? message.english : message.french;
}

std::string errorText(const std::string& frenchText, int language)
{
    if (language != core::English)
        return frenchText;
    for (const Message& text : errorTexts) {
        if (frenchText == text.french)
            return text.english;
    }
    if (frenchText.starts_with(numberedIoError))
        return "Input/output error " + frenchText.substr(numberedIoError.size());
    return frenchText;
}

std::string errorMessage(const std::exception& error, int language)
{
    if (const auto* io = dynamic_cast<const core::IoError*>(&error)) {
        if (language == core::English)
            return errorText(io->text(), language) + ": " + io->path();
        return error.what();
    }
    const std::string text = error.what();
    if (language == core::English && dynamic_cast<const core::ConvertError*>(&error) && text.ends_with(notAReal))
        return text.substr(0, text.size() - notAReal.size()) + " is not a valid floating-point value";
    return text;
}

std::string writeFailureText(const std::string& frenchText, const std::string& path, int language)
{
    return terminalText(errorText(frenchText, language)) + (language == core::English ? ": " : " : ") +
           terminalText(path);
}

} // namespace kalderyn::cli
