// The program's settings file: read as kalderyn-cli reads it, written by replacing
// the whole file at once. POSIX only, so it needs no toolkit.
#pragma once

#include "settings.h"

#include <string>

namespace kalderyn::platform {

class SettingsFile : public IniFile {
public:
    // The file name in folder; the program's is settingsFolder() and SettingsFileName.
    // Every folder of folder's chain is held to the link rule of openFolderChain.
    SettingsFile(FolderChain folder, std::string name);
    // path: exact bytes; its folder is taken as it is, like a chain's base.
    explicit SettingsFile(const std::string& path);

    const std::string& path() const { return m_path; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) override;

    // The new text is written beside the file (beside a link's target) to a file with
    // no name, or, where the file system cannot make one, to a temporary of the form
    // ".qvo.ini.kalderyn-XXXXXX"; every write is checked, the data is flushed to the
    // disk, then the file is renamed over the old one with its owner, group and mode.
    // On any failure the old file stays as it was and nothing is left beside it;
    // temporaries that a killed write left are removed at the next write.
    // Refused (IniWriteError, nothing touched): a file that cannot be read whole or
    // that would pass SettingsFileMaxBytes, a file whose mode has no write bit (even
    // for root), a file this user may not write, anything but a regular file, a link
    // unless its target is an existing regular file with the link's own owner.
    // Missing folders are made, except for a link's target; when root makes them, or
    // the file, they take the owner and group of the folder they are made in. A link in
    // the folder chain that leads anywhere but to a folder of the link's own owner is
    // refused like a link in the file's place.
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;

private:
    FolderChain m_folder;
    std::string m_name;
    std::string m_path;
};

} // namespace kalderyn::platform
