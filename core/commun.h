// State shared by the three windows: the chosen test files and the language numbers.
#pragma once

#include <array>
#include <string>

namespace kalderyn::core {

// The chosen test file of each size class, slots 1 to 4, as the exact bytes the
// directory walk listed; an empty slot means no file of that class.
class TestFilesSlots {
public:
    static constexpr int First = 1;
    static constexpr int Last = 4;

    std::string& operator[](int slot) { return m_slots.at(static_cast<std::size_t>(slot - First)); }
    const std::string& operator[](int slot) const { return m_slots.at(static_cast<std::size_t>(slot - First)); }

    // Number of slots holding a path.
    int filled() const;

private:
    std::array<std::string, 4> m_slots;
};

void ClearTestFiles(TestFilesSlots& files);

// Language numbers: the column of the language table in force.
enum LanguageNumber : int { NoLanguage = 0, French = 1, English = 2 };

// What the windows share for the whole run; one instance lives in main().
struct Commun {
    TestFilesSlots TestFiles;
    int CurrentLanguage = NoLanguage;
    int SourceLanguage = NoLanguage;
};

} // namespace kalderyn::core
