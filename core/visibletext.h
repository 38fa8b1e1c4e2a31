// Text that holds a file name or a system message, made safe to show: characters
// that would reorder the text around them or start a new line are replaced by a
// visible mark, so that what a person reads is what the name holds, in its order.
#pragma once

#include <string>
#include <string_view>

namespace kalderyn::core {

// What the windows show in place of such a character: U+FFFD, the replacement character.
inline constexpr std::string_view VisibleMark = "\xEF\xBF\xBD";

// text (UTF-8, any bytes) with every bidirectional control (U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069) and every line or paragraph break (U+000A, U+000D,
// U+2028, U+2029) replaced by mark. Every other byte is kept as it is, ill-formed
// UTF-8 included.
std::string markControls(std::string_view text, std::string_view mark = VisibleMark);

} // namespace kalderyn::core
