/*
 * Ties one settings file to the readers and writers that work on whole files. Reading goes by the
 * joined path, while writing opens the folder chain first and then replaces the file inside that
 * open folder.
 */
#include "settingsfile.h"

#include "replacefile.h"

#include "core/profile.h"

namespace kalderyn::platform {

// The parameters have been moved from by the time m_path is built, so it reads the members, which
// are declared before it.
SettingsFile::SettingsFile(FolderChain folder, std::string name)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_path(m_folder.path() + "/" + m_name)
{
}

SettingsFile::SettingsFile(const std::string& path) : m_folder{folderOf(path), ""}, m_name(nameOf(path)), m_path(path)
{
}

std::string SettingsFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue)
{
    return readProfileString(m_path, section, key, defaultValue);
}

void SettingsFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // With an empty name no folder is opened or made, and the write ends in IniWriteError.
    const Descriptor folder = m_name.empty() ? Descriptor() : openFolderChain(m_folder, true);
    if (!folder.valid())
        throw IniWriteError(m_path);
    Replacement replacement;
    replacement.readOldUpTo = SettingsFileMaxBytes;
    replacement.make = [&](const std::string& old) -> std::optional<std::string> {
        try {
            std::string text = core::withProfileString(old, section, key, value);
            // The writer never makes a file its reader would refuse.
            if (text.size() > SettingsFileMaxBytes)
                return std::nullopt;
            return text;
        } catch (const core::ProfileArgumentError&) {
            // An argument the profile code rejects thus reaches the caller as IniWriteError too.
            return std::nullopt;
        }
    };
    if (replaceFile(folder.get(), m_folder.path(), m_name, replacement))
        throw IniWriteError(m_path);
}

} // namespace kalderyn::platform
