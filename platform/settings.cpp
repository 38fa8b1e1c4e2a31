/*
 * Locates the settings file through the environment and reads single values from it with plain
 * POSIX calls. A lookup builds the path, loads the whole text, then picks one key out of it.
 * Nothing is cached between lookups, so a change on disk is seen by the next one.
 */
#include "settings.h"

#include "core/commun.h"
#include "core/languages.h"
#include "core/profile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalderyn::platform {

namespace {

std::string environment(const char* name)
{
    // An unset variable and one set to nothing both come back as an empty string.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

FolderChain settingsFolder()
{
    return programFolder("XDG_CONFIG_HOME", ".config");
}

std::string settingsFilePath()
{
    return settingsFolder().path() + "/" + SettingsFileName;
}

SettingsText readSettingsText(const std::string& path)
{
    SettingsText result;
    // Non-blocking, so that a FIFO in the file's place cannot hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A link whose target is gone also fails with ENOENT, so it counts as Missing.
        result.status = errno == ENOENT ? SettingsText::Missing : SettingsText::Unusable;
        return result;
    }
    struct stat info {};
    // Set in advance, so that every early way out below leaves Unusable; only a complete read
    // replaces it.
    result.status = SettingsText::Unusable;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) <= SettingsFileMaxBytes) {
        std::string text;
        char buffer[8192];
        bool failed = false;
        // The file may grow after fstat, so the size is limited again while reading and checked
        // once more after the loop.
        while (text.size() <= SettingsFileMaxBytes) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        if (!failed && text.size() <= SettingsFileMaxBytes) {
            result.status = SettingsText::Read;
            result.text = std::move(text);
        }
    }
    ::close(fd);
    return result;
}

std::string readProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& defaultValue)
{
    const SettingsText file = readSettingsText(path);
    return core::profileString(file.status == SettingsText::Read ? file.text : std::string(), section, key,
                               defaultValue);
}

int savedOrLocaleLanguage()
{
    // NoSetting matches neither code below, so an absent key falls through to the locale.
    const std::string saved = readProfileString(settingsFilePath(), SettingsSection, LanguageKey, NoSetting);
    if (saved == "UK")
        return core::English;
    if (saved == "FR")
        return core::French;
    return core::LanguageOfLocale(environment("LC_ALL"), environment("LC_MESSAGES"), environment("LANG"));
}

} // namespace kalderyn::platform
