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

namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

std::size_t utf8SequenceLength(std::string_view text, std::size_t pos)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(pos);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    if (at(pos + 1) < low || at(pos + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(at(pos + i)))
            return 0;
    return length;
}

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// A bidirectional control or a line or paragraph separator, by its three UTF-8 bytes.
bool reordersOrBreaks(std::string_view character)
{
    return markControls(character, {}).empty();
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8SequenceLength(text, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::string escapedText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8SequenceLength(text, pos);
        if (length == 0) {
            out += "\\ufffd";
            ++pos;
            continue;
        }
        if (length == 2 && static_cast<unsigned char>(text[pos]) == 0xC2 &&
            static_cast<unsigned char>(text[pos + 1]) <= 0x9F) {
            // A C1 control (U+0080 to U+009F): escaped, so that no terminal showing the
            // document takes it for a command.
            const auto c1 = static_cast<unsigned char>(text[pos + 1]);
            out += "\\u00";
            out += hexDigits[c1 >> 4];
            out += hexDigits[c1 & 0x0F];
            pos += length;
            continue;
        }
        if (length == 3 && reordersOrBreaks(text.substr(pos, 3))) {
            // Kept exactly, but escaped: a terminal or viewer showing the document would
            // otherwise reverse or break the line around it.
            const std::string_view bytes = text.substr(pos, 3);
            const char32_t cp = ((static_cast<unsigned char>(bytes[0]) & 0x0Fu) << 12) |
                                ((static_cast<unsigned char>(bytes[1]) & 0x3Fu) << 6) |
                                (static_cast<unsigned char>(bytes[2]) & 0x3Fu);
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigits[(cp >> shift) & 0x0F];
            pos += length;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(pos, length));
            pos += length;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[pos++]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out += hexDigits[c >> 4];
                out += hexDigits[c & 0x0F];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

std::string csvField(std::string_view text)
{
    const std::string escaped = escapedText(text);
    const bool quoted = escaped.find_first_of(",\"") != std::string::npos ||
                        (!escaped.empty() && (escaped.front() == ' ' || escaped.back() == ' '));
    if (!quoted)
        return escaped;
    std::string out = "\"";
    for (const char c : escaped) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

} // namespace kalderyn::core
