// Text that holds a file name or a system message, made safe to show: characters
// that would reorder the text around them or start a new line are replaced by a
// visible mark, so that what a person reads is what the name holds, in its order.
#pragma once

#include <cstddef>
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

// Length of the well-formed UTF-8 sequence that starts at text[pos], 0 when none does.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// text as it stands between the quotes of a JSON string, the one way a name is written
// into a file the program makes (the JSON document, the CSV of the read curves): each
// byte that is not part of well-formed UTF-8 becomes \ufffd; controls (C0, DEL, C1),
// and the characters that reorder or break a line (U+200E, U+200F, U+2028 to U+202E,
// U+2066 to U+2069), are written as escapes, as are '"' and '\'. The result is plain
// printable UTF-8 on one line, and decodes exactly as JSON.
std::string escapedText(std::string_view text);

// text as one field of a CSV file the program makes (the read curves, the kept results):
// escapedText's text, put between double quotes, its quotes doubled, when it holds a
// comma, a quote or a space at either end; as it is otherwise. So the same name is
// written the same way in every file, and each line of the file stays one line.
std::string csvField(std::string_view text);

} // namespace kalderyn::core
