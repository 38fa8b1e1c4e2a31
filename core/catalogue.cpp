/*
 * Turns catalogue texts into finished strings: numbered places are filled, the singular or plural
 * is picked by count and language, and spaces before certain signs are made unbreakable.
 */
#include "catalogue.h"

namespace kalderyn::core {

std::string fill(std::string_view text, std::initializer_list<std::string_view> arguments)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(text[i + 1] - '1');
            // A place without an argument stays as written: with one argument, "%2" remains "%2".
            // Inserted text is not scanned again, so a "%1" inside an argument is kept.
            if (index < arguments.size()) {
                out += *(arguments.begin() + index);
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

const Text& forCount(const CountedText& text, std::size_t count, Language language)
{
    // Zero is plural in English, singular otherwise.
    const bool one = language == English ? count == 1 : count <= 1;
    return one ? text.one : text.many;
}

std::string sayCount(const CountedText& text, std::size_t count, Language language)
{
    return say(forCount(text, count, language), language, {std::to_string(count)});
}

std::string noBreakBeforeSigns(std::string_view text)
{
    std::string out;
    // Each replacement adds one byte in UTF-8, so eight fit before the string must grow.
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == ' ' && (next == ':' || next == ';' || next == '?' || next == '!' || next == '%'))
            out += "\u00a0";
        else
            out += text[i];
    }
    return out;
}

} // namespace kalderyn::core
