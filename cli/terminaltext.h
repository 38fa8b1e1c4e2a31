// Text bound for a terminal: a file name or a system message can hold any byte but
// NUL (and '/' in a name), and control characters would drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace kalderyn::cli {

// text with every control character replaced by '?': C0 (bytes 0x00 to 0x1F), DEL,
// the C1 controls U+0080 to U+009F written in UTF-8, and every byte that is not part
// of well-formed UTF-8 (a lone 0x9B is a control sequence introducer to many
// terminals), and the bidirectional controls and line or paragraph breaks that
// core::markControls replaces, so that a name reads in its own order on one line.
// Well-formed UTF-8 text is otherwise kept as it is.
std::string terminalText(std::string_view text);

} // namespace kalderyn::cli
