// Writing a file the user named (a read curve): whole or not at all, with the same
// rules as the settings file (platform/replacefile.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kalderyn::platform {

// The French texts of the refusals that are not a system's error.
inline constexpr const char* OutputIsLinkText =
    "Le fichier est un lien vers le fichier d'un autre : il n'est pas écrit";
inline constexpr const char* OutputDanglingLinkText = "Le fichier est un lien qui ne mène à rien : il n'est pas écrit";
inline constexpr const char* OutputDescriptorText =
    "Le fichier est un fichier ouvert de ce programme (/proc) : il n'est pas écrit ; - écrit sur la sortie standard";
inline constexpr const char* OutputIsFolderText = "C'est un dossier : il n'est pas écrit";
inline constexpr const char* OutputNotRegularText = "Ce n'est pas un fichier ordinaire : il n'est pas écrit";
inline constexpr const char* DiskFullText = "Disque plein";

// Replaces the file at path with content and returns an empty text, or the French text
// of the failure, the old file then being as it was. The new content is written beside
// the file and renamed over it once whole and flushed, so a full disk never leaves it
// cut. An existing file keeps its owner, group and mode, and one whose mode has no
// write bit is refused, even to root; a new one is made with mode 0666 less the umask
// (root making one in a user's folder gives it to the folder's owner). A link is
// written through only to an existing regular file of the link's own owner: the
// program may run as root and must not write into a file that is not the user's.
// A folder, or anything else that is not a regular file, is refused; missing folders
// are not made.
std::string writeOwnFile(const std::string& path, const std::string& content);

// The same, the content given piece by piece to put (see Replacement::stream): what is
// too large to hold whole, as the export of every kept result.
std::string writeOwnFileStreamed(const std::string& path,
                                 const std::function<void(const std::function<void(std::string_view)>& put)>& stream);

} // namespace kalderyn::platform
