// The program's settings file: read as kalderyn-cli reads it, written by replacing
// the whole file at once.
#pragma once

#include "settings.h"

#include <string>

namespace kalderyn::platform {

class SettingsFile : public IniFile {
public:
    // path: exact bytes; defaultPath() in the program.
    explicit SettingsFile(std::string path) : m_path(std::move(path)) {}

    // Qt's generic configuration location + "/kalderyn/qvo.ini"; the same file as
    // settingsFilePath().
    static std::string defaultPath();

    const std::string& path() const { return m_path; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) override;

    // The new text goes to a temporary file beside the file (beside a link's target),
    // is flushed to the disk and renamed over it, with the old file's mode; the folder
    // is made when missing. A file that cannot be read whole, or that its owner made
    // read-only, is left alone and the write fails.
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;

private:
    std::string m_path;
};

} // namespace kalderyn::platform
