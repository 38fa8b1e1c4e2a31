/*
 * Counts and empties the test file slots; a slot is in use exactly when its string is not empty.
 */
#include "commun.h"

namespace kalderyn::core {

int TestFilesSlots::filled() const
{
    int count = 0;
    for (const auto& slot : m_slots)
        count += slot.empty() ? 0 : 1;
    return count;
}

void ClearTestFiles(TestFilesSlots& files)
{
    for (int slot = TestFilesSlots::First; slot <= TestFilesSlots::Last; ++slot)
        files[slot].clear();
}

} // namespace kalderyn::core
