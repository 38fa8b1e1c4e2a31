// The JSON writer's string escaping on any bytes: the quoted text is a valid JSON
// string (RFC 8259) holding well-formed UTF-8; it decodes to the input when the
// input is well-formed UTF-8, and otherwise to the input with U+FFFD in place of
// each stray byte. A path field adds its exact bytes in hexadecimal exactly when
// the path is not UTF-8, and the whole document stays valid JSON. The same bytes
// bound for a terminal keep no control character: C0, DEL, C1, bidirectional
// controls, U+2028, U+2029 and stray bytes each become '?', everything else stays.
#include "fuzzcheck.h"

#include "cli/json.h"
#include "cli/terminaltext.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace kalderyn::cli;

namespace {

// A UTF-8 reader written from the definition of the encoding, to check the
// writer's own against: the code point at pos and its length, nullopt when the
// bytes there are not a well-formed sequence.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

std::optional<CodePoint> decodeAt(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80)
        return CodePoint{lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    if (pos + length > text.size())
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (byte(pos + i) & 0x3Fu);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return CodePoint{value, length};
}

bool referenceValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const auto cp = decodeAt(text, pos);
        if (!cp)
            return false;
        pos += cp->length;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The input as a JSON reader should see it: each byte that starts no well-formed
// sequence replaced by U+FFFD.
std::string expectedDecoding(std::string_view text)
{
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto cp = decodeAt(text, pos);
        if (!cp) {
            appendUtf8(out, 0xFFFD);
            ++pos;
            continue;
        }
        out.append(text.substr(pos, cp->length));
        pos += cp->length;
    }
    return out;
}

// The text as a terminal may show it, from the definition of the rule.
std::string expectedTerminalText(std::string_view text)
{
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto cp = decodeAt(text, pos);
        if (!cp) {
            out += '?';
            ++pos;
            continue;
        }
        const bool control = cp->value < 0x20 || cp->value == 0x7F || (cp->value >= 0x80 && cp->value <= 0x9F);
        const char32_t v = cp->value;
        const bool reorders =
            v == 0x200E || v == 0x200F || (v >= 0x202A && v <= 0x202E) || (v >= 0x2066 && v <= 0x2069);
        const bool breaks = v == 0x2028 || v == 0x2029;
        if (control || reorders || breaks)
            out += '?';
        else
            out.append(text.substr(pos, cp->length));
        pos += cp->length;
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A strict reader of one JSON string token at pos: its decoded text, with pos moved
// past the closing quote; nullopt when the token is not valid JSON.
std::optional<std::string> readString(std::string_view json, std::size_t& pos)
{
    if (pos >= json.size() || json[pos] != '"')
        return std::nullopt;
    ++pos;
    std::string out;
    while (pos < json.size()) {
        const auto c = static_cast<unsigned char>(json[pos]);
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c < 0x20)
            return std::nullopt; // control characters must be escaped
        if (c >= 0x80) {
            const auto cp = decodeAt(json, pos);
            if (!cp)
                return std::nullopt; // JSON text is UTF-8
            out.append(json.substr(pos, cp->length));
            pos += cp->length;
            continue;
        }
        if (c != '\\') {
            out += static_cast<char>(c);
            ++pos;
            continue;
        }
        if (++pos >= json.size())
            return std::nullopt;
        const char e = json[pos++];
        switch (e) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            if (pos + 4 > json.size())
                return std::nullopt;
            char32_t cp = 0;
            for (int i = 0; i < 4; ++i) {
                const int h = hexValue(json[pos++]);
                if (h < 0)
                    return std::nullopt;
                cp = (cp << 4) | static_cast<char32_t>(h);
            }
            if (cp >= 0xD800 && cp <= 0xDFFF)
                return std::nullopt; // the writer never splits a code point into surrogates
            appendUtf8(out, cp);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void skipSpace(std::string_view json, std::size_t& pos)
{
    while (pos < json.size() && (json[pos] == ' ' || json[pos] == '\n' || json[pos] == '\t' || json[pos] == '\r'))
        ++pos;
}

bool expect(std::string_view json, std::size_t& pos, char c)
{
    skipSpace(json, pos);
    if (pos >= json.size() || json[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool valid = isValidUtf8(text);
    FUZZ_CHECK(valid == referenceValidUtf8(text));

    const std::string quoted = jsonString(text);
    std::size_t pos = 0;
    const auto decoded = readString(quoted, pos);
    FUZZ_CHECK(decoded.has_value());
    FUZZ_CHECK(pos == quoted.size());
    FUZZ_CHECK(*decoded == expectedDecoding(text));
    if (valid)
        FUZZ_CHECK(*decoded == text);

    const std::string hex = hexBytes(text);
    FUZZ_CHECK(hex.size() == 2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        FUZZ_CHECK(hexValue(hex[2 * i]) * 16 + hexValue(hex[2 * i + 1]) == static_cast<unsigned char>(text[i]));

    // A document as kalderyn-cli writes one: {"path": ..., ["path_bytes": ...,] "name": ...}.
    JsonWriter writer;
    writer.beginObject();
    writer.path("path", text);
    writer.key("name");
    writer.value(text);
    writer.endObject();
    const std::string& json = writer.text();
    FUZZ_CHECK(!json.empty() && json.back() == '\n');
    pos = 0;
    FUZZ_CHECK(expect(json, pos, '{'));
    skipSpace(json, pos);
    FUZZ_CHECK(readString(json, pos) == std::optional<std::string>("path"));
    FUZZ_CHECK(expect(json, pos, ':'));
    skipSpace(json, pos);
    FUZZ_CHECK(readString(json, pos) == decoded);
    FUZZ_CHECK(expect(json, pos, ','));
    skipSpace(json, pos);
    if (!valid) {
        FUZZ_CHECK(readString(json, pos) == std::optional<std::string>("path_bytes"));
        FUZZ_CHECK(expect(json, pos, ':'));
        skipSpace(json, pos);
        FUZZ_CHECK(readString(json, pos) == std::optional<std::string>(hex));
        FUZZ_CHECK(expect(json, pos, ','));
        skipSpace(json, pos);
    }
    FUZZ_CHECK(readString(json, pos) == std::optional<std::string>("name"));
    FUZZ_CHECK(expect(json, pos, ':'));
    skipSpace(json, pos);
    FUZZ_CHECK(readString(json, pos) == decoded);
    FUZZ_CHECK(expect(json, pos, '}'));
    skipSpace(json, pos);
    FUZZ_CHECK(pos == json.size());

    FUZZ_CHECK(terminalText(text) == expectedTerminalText(text));
    return 0;
}
