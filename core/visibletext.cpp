#include "visibletext.h"

namespace kalderyn::core {

namespace {

// Length of the character to replace at pos, 0 when there is none. Every one of them
// above U+007F is E2 80 xx or E2 81 xx; E2 is never a continuation byte, so a match
// is a whole character wherever it starts.
std::size_t controlAt(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    if (byte(0) == 0x0A || byte(0) == 0x0D)
        return 1;
    if (byte(0) != 0xE2 || text.size() - pos < 3)
        return 0;
    const unsigned char last = byte(2);
    if (byte(1) == 0x80) {
        const bool marks = last == 0x8E || last == 0x8F;      // U+200E, U+200F
        const bool breaks = last == 0xA8 || last == 0xA9;     // U+2028, U+2029
        const bool embeddings = last >= 0xAA && last <= 0xAE; // U+202A to U+202E
        return marks || breaks || embeddings ? 3 : 0;
    }
    if (byte(1) == 0x81)
        return last >= 0xA6 && last <= 0xA9 ? 3 : 0; // U+2066 to U+2069, the isolates
    return 0;
}

} // namespace

std::string markControls(std::string_view text, std::string_view mark)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t length = controlAt(text, pos)) {
            out.append(mark);
            pos += length;
        } else {
            out += text[pos++];
        }
    }
    return out;
}

} // namespace kalderyn::core
