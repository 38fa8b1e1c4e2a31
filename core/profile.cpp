/*
 * Reads and rewrites one key of a text made of [section] headers and key=value lines, working on
 * strings alone. Reading and writing share the same path: the text is cut into lines described by
 * byte offsets, then the section and key are searched among them. Because the offsets point into
 * the text itself, a change replaces or inserts only the bytes concerned and leaves comments,
 * spacing and line breaks as they were. Writing first refuses names and values that the reading
 * rules would not give back unchanged.
 */
#include "profile.h"

#include <string_view>
#include <vector>

namespace kalderyn::core {

namespace {

// '\n' is missing because lines are already cut there. '\r' counts, so the one in a "\r\n" break
// is trimmed off names and values.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only A to Z are folded, so accented letters must match byte for byte.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool hasBlankAround(std::string_view text)
{
    return !text.empty() && (isBlank(text.front()) || isBlank(text.back()));
}

// Two characters are needed, or a lone quote would pass as its own closing one. The two ends must
// be the same quote mark.
bool isQuoted(std::string_view value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

// One line of the text, by byte offsets.
struct Line {
    // Key is what remains when a line is nothing else, even with no '=' in it.
    enum Kind { Blank, Comment, Section, Key };
    Kind kind = Blank;
    std::size_t begin = 0; // first byte (after a byte-order mark)
    std::size_t end = 0;   // the '\n' or the end of the text
    std::size_t next = 0;  // first byte of the next line
    std::size_t nameBegin = 0, nameEnd = 0;
    bool hasValue = false; // a key line with '='
    std::size_t valueBegin = 0, valueEnd = 0;
    bool endsWithCr = false; // the line break is "\r\n"
};

std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    // The mark is skipped, or a header on the first line would not be seen to start with '['.
    // Offsets still count from the start of text, mark included.
    std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // One line at least, maybe empty; a final '\n' ends the last line and starts none.
    for (;;) {
        Line line;
        line.begin = at;
        const std::size_t newline = text.find('\n', at);
        line.end = newline == std::string_view::npos ? text.size() : newline;
        line.next = newline == std::string_view::npos ? text.size() : newline + 1;
        line.endsWithCr = newline != std::string_view::npos && line.end > line.begin && text[line.end - 1] == '\r';

        std::size_t first = line.begin;
        std::size_t last = line.end;
        while (first < last && isBlank(text[first]))
            ++first;
        while (last > first && isBlank(text[last - 1]))
            --last;

        if (first == last) {
            // The last ']' closes the header: "[a]b] x" names "a]b" and the rest is ignored.
            // Blanks inside the brackets belong to the name. A '[' with no ']' after it makes a
            // key line.
            line.kind = Line::Blank;
        } else if (text[first] == '[' &&
                   text.substr(first + 1, last - first - 1).rfind(']') != std::string_view::npos) {
            line.kind = Line::Section;
            line.nameBegin = first + 1;
            line.nameEnd = first + 1 + text.substr(first + 1, last - first - 1).rfind(']');
        } else if (text[first] == ';') {
            line.kind = Line::Comment;
        } else {
            line.kind = Line::Key;
            // The first '=' parts name from value, so "a = b=c" gives the name "a" and the value
            // "b=c".
            const std::size_t equals = text.substr(first, last - first).find('=');
            line.nameBegin = first;
            if (equals == std::string_view::npos) {
                line.nameEnd = last;
            } else {
                line.nameEnd = first + equals;
                while (line.nameEnd > line.nameBegin && isBlank(text[line.nameEnd - 1]))
                    --line.nameEnd;
                line.hasValue = true;
                line.valueBegin = first + equals + 1;
                while (line.valueBegin < last && isBlank(text[line.valueBegin]))
                    ++line.valueBegin;
                line.valueEnd = last;
                // An empty value stands after the blanks that follow '=', where a value
                // written there would: writing a value, then an empty one, then the
                // first again gives back the same line (blanks after a value cannot
                // be told from those before it once the value is gone).
                if (line.valueBegin == last) {
                    // In "key= \r\n" trimming leaves valueBegin at 4, on the space; the loop moves
                    // it to 5 and stops at '\r'. Going past it would put a new value between '\r'
                    // and '\n'.
                    while (line.valueBegin < line.end && isBlank(text[line.valueBegin]) &&
                           text[line.valueBegin] != '\r')
                        ++line.valueBegin;
                    line.valueEnd = line.valueBegin;
                }
            }
        }
        lines.push_back(line);
        at = line.next;
        if (newline == std::string_view::npos || at == text.size())
            break;
    }
    return lines;
}

std::string_view nameOf(std::string_view text, const Line& line)
{
    return text.substr(line.nameBegin, line.nameEnd - line.nameBegin);
}

// Where section and key stand: the section's header line and the key's line, by
// index into lines, or lines.size() when missing.
struct Place {
    std::size_t section;
    std::size_t key;
};

// Only the first section of that name is searched, up to the next header, and its first matching
// key wins. Keys above the first header belong to no section and are not found.
Place find(std::string_view text, const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Place place{lines.size(), lines.size()};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section && sameName(nameOf(text, lines[i]), section)) {
            place.section = i;
            break;
        }
    }
    if (place.section == lines.size())
        return place;
    for (std::size_t i = place.section + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
        if (lines[i].kind == Line::Key && sameName(nameOf(text, lines[i]), key)) {
            place.key = i;
            break;
        }
    }
    return place;
}

// A text with no line break at all gets "\n".
std::string firstLineBreak(std::string_view text)
{
    const std::size_t newline = text.find('\n');
    if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r')
        return "\r\n";
    return "\n";
}

} // namespace

std::string profileString(const std::string& text, const std::string& section, const std::string& key,
                          const std::string& defaultValue)
{
    const std::vector<Line> lines = splitLines(text);
    const Place place = find(text, lines, section, key);
    // A key line without '=' counts as missing and gives the default; "key=" gives an empty string
    // instead.
    if (place.key == lines.size() || !lines[place.key].hasValue)
        return defaultValue.substr(0, ProfileValueMax);
    const Line& line = lines[place.key];
    std::string_view value = std::string_view(text).substr(line.valueBegin, line.valueEnd - line.valueBegin);
    // Quotes come off before the cut, so they do not count towards ProfileValueMax.
    if (isQuoted(value))
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, ProfileValueMax));
}

std::string withProfileString(const std::string& text, const std::string& section, const std::string& key,
                              const std::string& value)
{
    // Blanks and ']' may stay in a section name, as the reader keeps the former and closes at the
    // last ']'.
    if (hasLineBreak(section))
        throw ProfileArgumentError("a section name holds a line break");
    // Each test answers a reading rule: blanks around a name are trimmed, '=' ends it, ';' starts
    // a comment and '[' can start a header.
    if (key.empty() || hasBlankAround(key) || hasLineBreak(key) || key.find('=') != std::string::npos ||
        key.front() == '[' || key.front() == ';')
        throw ProfileArgumentError("a key cannot be written as '" + key + "'");
    // Reading would trim the blanks, strip the quotes and cut the excess. An empty value is
    // accepted.
    if (hasBlankAround(value) || hasLineBreak(value) || isQuoted(value) || value.size() > ProfileValueMax)
        throw ProfileArgumentError("a value cannot be written so that it reads back");

    const std::vector<Line> lines = splitLines(text);
    const Place place = find(text, lines, section, key);
    std::string result = text;

    if (place.key != lines.size()) {
        const Line& line = lines[place.key];
        // Only the value's bytes change: setting 2 in "k = 1 ; x" replaces "1 ; x", since a ';'
        // after '=' is part of the value, and keeps the blanks around '='. Old quotes go with the
        // old value.
        if (line.hasValue)
            result.replace(line.valueBegin, line.valueEnd - line.valueBegin, value);
        else
            result.insert(line.nameEnd, "=" + value);
        return result;
    }

    if (place.section != lines.size()) {
        // After the section's last line that is not blank: blank lines that part it
        // from the next section stay where they are.
        std::size_t anchor = place.section;
        // Comment lines move the anchor too, so a new key lands below a comment that closes the
        // section.
        for (std::size_t i = place.section + 1; i < lines.size() && lines[i].kind != Line::Section; ++i)
            if (lines[i].kind != Line::Blank)
                anchor = i;
        const Line& line = lines[anchor];
        // next passes end only when a '\n' was found, so this is false just for a last line left
        // open.
        const bool hasBreak = line.next > line.end;
        const std::string lineBreak = hasBreak ? (line.endsWithCr ? "\r\n" : "\n") : firstLineBreak(text);
        const std::string added = key + "=" + value;
        // On an open last line the break goes in front: "[a]\nx=1" with y=2 added becomes
        // "[a]\nx=1\ny=2", still without a final break.
        if (hasBreak)
            result.insert(line.next, added + lineBreak);
        else
            result.insert(line.next, lineBreak + added);
        return result;
    }

    const std::string lineBreak = firstLineBreak(text);
    // Closes an open last line, then leaves one blank line before the new header unless the text
    // already ended with one: "[a]\nx=1" gains two breaks, "[a]\nx=1\n" gains one. An empty text
    // starts directly with the header.
    if (!result.empty()) {
        if (result.back() != '\n')
            result += lineBreak;
        if (!lines.empty() && lines.back().kind != Line::Blank)
            result += lineBreak;
    }
    result += "[" + section + "]" + lineBreak + key + "=" + value + lineBreak;
    return result;
}

} // namespace kalderyn::core
