// The text of an initialisation file ("[section]" lines and "key=value" lines),
// read and edited as the Windows profile functions read and write it. Pure
// functions on bytes: the platform layer does the file handling.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kalderyn::core {

// The longest value a read gives back, in bytes.
inline constexpr std::size_t ProfileValueMax = 1023;

// The value of key in section, or defaultValue when the section or the key is
// missing or the key's line has no '='. Reading rules:
// - lines end at '\n'; spaces, tabs, '\r', '\v' and '\f' around a line are ignored;
//   a UTF-8 byte-order mark at the start of the text is skipped;
// - "[name]" starts a section: the name runs from '[' to the line's last ']', as it
//   stands; a '[' line without ']' is an ordinary line;
// - a line starting with ';' is a comment; any other line is a key: its name runs
//   to the first '=' and its value follows it, both trimmed;
// - section and key names match without regard to the case of A to Z; only the
//   first section of that name is looked in, and the first line of the key counts;
// - one pair of enclosing quotes (' or ") is dropped from the value;
// - at most ProfileValueMax bytes come back.
std::string profileString(const std::string& text, const std::string& section, const std::string& key,
                          const std::string& defaultValue);

// A name or value that cannot be written so that it reads back unchanged.
class ProfileArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The text with key in section set to value; every other byte stays as it was.
// The key's first line in the first section of that name has its value replaced;
// without one, a "key=value" line goes after the section's last non-blank line;
// without the section, "[section]" and the line are added at the end, after a
// blank line. New lines end as the text's first line does ("\r\n" or "\n").
// Afterwards profileString(result, section, key, anything) == value.
// Throws ProfileArgumentError when that cannot hold: a section name with a line
// break; a key that is empty, has blanks around it, holds '=' or a line break, or
// starts with '[' or ';'; a value with blanks around it, a line break, enclosing
// quotes, or more than ProfileValueMax bytes.
std::string withProfileString(const std::string& text, const std::string& section, const std::string& key,
                              const std::string& value);

} // namespace kalderyn::core
