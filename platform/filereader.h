// Reading test files: regular files only, their cached pages dropped before the
// clock starts, every failure an IoError with the French text and the path.
#pragma once

#include "core/interfaces.h"

#include <string>
#include <vector>

namespace kalderyn::platform {

// The French text of the program's errors for a system error number.
std::string ioErrorText(int error);

// Texts of the failures a path can meet on its way.
inline constexpr const char* PathNotFoundText = "Chemin d'accès introuvable";
inline constexpr const char* TooManyLinksText = "Trop de niveaux de liens symboliques";
inline constexpr const char* NotAFolderText = "Ce n'est pas un dossier";
inline constexpr const char* FolderAccessDeniedText = "Accès au dossier refusé";

// Where the file open on fd lies on its volume's device (FS_IOC_FIEMAP), in file order;
// empty where the volume does not say, or where some bytes have no known place yet.
std::vector<core::FileExtent> fileExtents(int fd);

class PosixFileReader : public core::FileReader {
public:
    std::unique_ptr<core::OpenFile> open(const std::string& path) override;
};

} // namespace kalderyn::platform
