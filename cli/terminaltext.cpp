#include "terminaltext.h"

#include "json.h"

#include "core/visibletext.h"

namespace kalderyn::cli {

std::string terminalText(std::string_view text)
{
    // The characters that reorder a line or break it get the mark every other control
    // gets here; the windows replace the same ones with theirs.
    const std::string marked = core::markControls(text, "?");
    text = marked;
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8SequenceLength(text, pos);
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (length == 0) {
            out += '?';
            ++pos;
            continue;
        }
        const bool c0OrDel = length == 1 && (lead < 0x20 || lead == 0x7F);
        const bool c1 = length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[pos + 1]) <= 0x9F;
        if (c0OrDel || c1)
            out += '?';
        else
            out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

} // namespace kalderyn::cli
