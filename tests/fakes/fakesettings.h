// A settings file held in memory, read and edited as the real one is.
#pragma once

#include "core/profile.h"
#include "platform/settings.h"

#include <string>

namespace kalderyn::fakes {

// Reads look a key up in text and a write replaces text with the edited result, so a test can seed
// and inspect one string.
class MemorySettings : public platform::IniFile {
public:
    explicit MemorySettings(std::string initial = "[KALDERYN]\nLANG=FR\n") : text(std::move(initial)) {}

    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) override
    {
        return core::profileString(text, section, key, defaultValue);
    }
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        // Counted before the failure check: a write that throws still raises the count, while text
        // keeps its former contents.
        ++writes;
        if (failWrites)
            throw platform::IniWriteError("qvo.ini");
        text = core::withProfileString(text, section, key, value);
    }

    std::string text;
    bool failWrites = false;
    int writes = 0;
};

} // namespace kalderyn::fakes
