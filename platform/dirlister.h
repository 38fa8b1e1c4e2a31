// Directory listing over opendir/readdir and fstatat, with the attribute word the
// core's rules expect (a plain directory on the listed volume is exactly 16).
#pragma once

#include "core/interfaces.h"
#include "mounts.h"

#include <memory>

namespace kalderyn::platform {

// Why path is not a folder that can be listed, as the French text to show with it
// ("Chemin d'accès introuvable", "Trop de niveaux de liens symboliques", "Accès au
// dossier refusé", "Ce n'est pas un dossier", "Erreur d'entrée/sortie" when it opens
// but its listing fails); empty when it can be listed.
std::string folderProblem(const std::string& path);

// An entry with another volume mounted on it is listed as a folder on another volume
// (never walked) without being examined: a volume that does not answer is never touched.
class PosixDirectoryLister : public core::DirectoryLister {
public:
    PosixDirectoryLister();
    std::vector<core::DirEntry> list(const std::string& mask) override;
    std::vector<core::DirEntry> lookUp(const std::string& path) override;

private:
    std::shared_ptr<MountPoints> m_mounts;
};

} // namespace kalderyn::platform
