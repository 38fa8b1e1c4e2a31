// The settings file: where it lives, reading it without Qt (kalderyn-cli reads the
// saved language too), and the interface through which the windows use it.
#pragma once

#include "folderchain.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kalderyn::platform {

// The one setting: section "KALDERYN", key "LANG", "FR" or "UK".
inline constexpr const char* SettingsSection = "KALDERYN";
inline constexpr const char* LanguageKey = "LANG";
inline constexpr const char* NoSetting = "ERROR";
// Whether the window keeps finished tests in the results store: "0" off, anything
// else (or nothing) on.
inline constexpr const char* KeepResultsKey = "KEEP";

// The one size limit of the settings file, for reading and writing: a larger file is
// not ours and reads as missing, is not rewritten, and no write makes one.
inline constexpr std::size_t SettingsFileMaxBytes = 1024 * 1024;

inline constexpr const char* SettingsFileName = "qvo.ini";

// The settings file's folder: $XDG_CONFIG_HOME/kalderyn when XDG_CONFIG_HOME is an
// absolute path, else $HOME/.config/kalderyn (a relative XDG_CONFIG_HOME is ignored);
// see programFolder. The window writes through it (SettingsFile), so that every folder
// below the user's own is held to the link rule.
FolderChain settingsFolder();

// settingsFolder()'s path and qvo.ini, from the environment's exact bytes: the window
// and kalderyn-cli both find the file through this function.
std::string settingsFilePath();

// What reading a settings file found.
struct SettingsText {
    enum Status {
        Read,     // text holds the whole file
        Missing,  // no file (or a link to none): an empty text
        Unusable, // a folder or other non-file, unreadable, or too large
    };
    Status status = Missing;
    std::string text;
};

// Reads the file at path (following links) without ever blocking on a FIFO or
// reading more than SettingsFileMaxBytes + 1 bytes.
SettingsText readSettingsText(const std::string& path);

// The value of key in section of the file at path, or defaultValue when the file
// is missing or unusable or lacks the key.
std::string readProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& defaultValue);

// The language of the messages both programs write on a terminal: the one chosen in
// the window program and saved ("FR" or "UK"), else the locale's
// (core::LanguageOfLocale over LC_ALL, LC_MESSAGES and LANG).
int savedOrLocaleLanguage();

// A settings file could not be written; what() is the message the user sees.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const std::string& path)
        : std::runtime_error("Ne peut \xC3\xA9"
                             "crire dans " +
                             path)
    {
    }
};

// The settings file as the windows use it: the program's file, or one in a
// temporary folder in the tests.
class IniFile {
public:
    virtual ~IniFile() = default;
    // Never fails: whatever cannot be read gives defaultValue.
    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) = 0;
    // Sets key in section and keeps everything else in the file. Throws IniWriteError,
    // the file then being as it was.
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
};

} // namespace kalderyn::platform
