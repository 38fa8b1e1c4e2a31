#include "json.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/visibletext.h"

namespace kalderyn::cli {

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
    return core::markControls(character, {}).empty();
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

std::string jsonString(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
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
    out += '"';
    return out;
}

std::string hexBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        out += hexDigits[c >> 4];
        out += hexDigits[c & 0x0F];
    }
    return out;
}

void JsonWriter::newline()
{
    m_text += '\n';
    m_text.append(2 * m_hasItems.size(), ' ');
}

void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItems.empty()) {
        if (m_hasItems.back())
            m_text += ',';
        m_hasItems.back() = true;
        newline();
    }
}

void JsonWriter::open(char bracket)
{
    beforeValue();
    m_text += bracket;
    m_hasItems.push_back(false);
}

void JsonWriter::close(char bracket)
{
    const bool hadItems = m_hasItems.back();
    m_hasItems.pop_back();
    if (hadItems)
        newline();
    m_text += bracket;
    if (m_hasItems.empty())
        m_text += '\n';
}

void JsonWriter::beginObject()
{
    open('{');
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::beginArray()
{
    open('[');
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(std::string_view name)
{
    beforeValue();
    m_text += jsonString(name);
    m_text += ": ";
    m_afterKey = true;
}

void JsonWriter::value(std::string_view text)
{
    beforeValue();
    m_text += jsonString(text);
}

void JsonWriter::value(std::int64_t number)
{
    beforeValue();
    m_text += std::to_string(number);
}

void JsonWriter::value(std::uint64_t number)
{
    beforeValue();
    m_text += std::to_string(number);
}

void JsonWriter::value(bool flag)
{
    beforeValue();
    m_text += flag ? "true" : "false";
}

void JsonWriter::value(double number, int decimals)
{
    if (!std::isfinite(number)) {
        null();
        return;
    }
    beforeValue();
    std::array<char, 400> buffer{}; // the largest double in fixed notation fits
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::fixed, decimals);
    if (error == std::errc())
        m_text.append(buffer.data(), end);
    else
        m_text += "null";
}

void JsonWriter::null()
{
    beforeValue();
    m_text += "null";
}

void JsonWriter::rawValue(std::string_view json)
{
    beforeValue();
    m_text += json;
}

void JsonWriter::path(std::string_view name, std::string_view path)
{
    key(name);
    value(path);
    if (!isValidUtf8(path)) {
        key(std::string(name) + "_bytes");
        value(hexBytes(path));
    }
}

} // namespace kalderyn::cli
