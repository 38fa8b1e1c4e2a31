/*
 * Turns the table of options into the text of a completion script for bash, zsh or fish, and
 * returns it without writing it anywhere. The three builders walk the same rows and share the
 * helpers that tell which names a row has, which options rule it out and whether its value may be
 * a word followed by a path. What differs is when the rules are applied: bash tests the typed
 * words in generated code, zsh hands exclusion lists to _arguments, and fish attaches a condition
 * to its completions. Text passes through two languages here, so what is escaped for the C++
 * literal and what is quoted for the shell must be kept apart.
 */
#include "completions.h"

#include "options.h"

#include <sstream>
#include <vector>

namespace kalderyn::cli {

namespace {

std::vector<std::string> splitWords(const char* text)
{
    // A null text gives an empty list, so a row without words or exclusions needs no test by the
    // caller. Runs of blanks count as one separator.
    std::vector<std::string> words;
    std::istringstream in(text ? text : "");
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// text inside single quotes for a POSIX shell, zsh or fish.
std::string singleQuoted(const std::string& text, bool fish)
{
    std::string out = "'";
    // A quote cannot stand bare inside single quotes. For it's, the POSIX form closes, escapes and
    // reopens, giving 'it'\''s', while fish escapes in place, giving 'it\'s'. Since fish reads the
    // backslash as an escape there, its own backslashes are doubled; in the other shells they are
    // already literal.
    for (const char c : text) {
        if (c == '\'')
            out += fish ? "\\'" : "'\\''";
        else if (fish && c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out + "'";
}

// The names an option is written with: the long one, and the short one if any.
std::vector<std::string> namesOf(const OptionRow& row)
{
    std::vector<std::string> names{row.name};
    if (row.shortName)
        names.emplace_back(row.shortName);
    return names;
}

// The options a row cannot follow: itself (each is given once) and those it excludes
// or that exclude it, each by all its names.
std::vector<std::string> blockers(const OptionRow& row)
{
    // The row's own names come first, so the list is never empty; the bash test built from it
    // relies on that.
    std::vector<std::string> out = namesOf(row);
    const std::vector<std::string> excluded = splitWords(row.excludes);
    // An exclusion written in one row works both ways: other is a blocker if row excludes it or if
    // it excludes row. Exclusions are compared with the long names, so that is how the table has
    // to write them.
    for (const OptionRow& other : optionTable()) {
        // Compared by address: row must be an element of the table, not a copy, or it would not be
        // recognised as itself.
        if (&other == &row)
            continue;
        bool blocks = false;
        for (const std::string& name : excluded)
            blocks = blocks || name == other.name;
        for (const std::string& name : splitWords(other.excludes))
            blocks = blocks || name == row.name;
        // The two directions are gathered in one flag, so a pair that excludes each other adds the
        // names once.
        if (blocks)
            for (const std::string& name : namesOf(other))
                out.push_back(name);
    }
    return out;
}

// An option whose value may start with one of the row's words, then a path
// (--scan [quick|full] PATH).
bool wordThenPath(const OptionRow& row)
{
    // A null list and an empty one both mean that the value is a plain path.
    return (row.kind == ValueKind::File || row.kind == ValueKind::Folder) && row.words && *row.words;
}

// The shells' test of the language kalderyn-cli speaks by the locale: French for fr,
// C, POSIX or none set.
constexpr const char* frenchLocalePattern = "fr*|C|C.*|POSIX|''";

// The generated function goes from the most specific case to the least: the value of the option
// just before, then the path after an option and its word, then the option names. The first two
// return once they apply, so option names are not mixed into values.
std::string bashScript()
{
    std::string out = R"(# bash completion for kalderyn-cli, made from its table of options

_kalderyn_cli()
{
    local cur prev
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    # --lang=en: bash splits at '=', so the option is one word further back.
    if [[ $cur == = ]]; then
        cur=""
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi

    case $prev in
)";
    for (const OptionRow& row : optionTable()) {
        std::string names;
        for (const std::string& name : namesOf(row))
            names += (names.empty() ? "" : "|") + name;
        // An option that ends the reading still gets a branch, with an empty body: it returns with
        // COMPREPLY empty, and nothing is offered after it.
        if (row.kind == ValueKind::None && !row.endsReading)
            continue; // a flag leaves the next word free
        std::string body;
        switch (row.kind) {
        case ValueKind::None:
            break;
        case ValueKind::Folder:
        case ValueKind::File:
            // --scan: a mode, or straight away the path.
            if (wordThenPath(row))
                body = "            COMPREPLY=($(compgen -W " + singleQuoted(row.words, false) + " -- \"$cur\"))\n";
            // IFS is changed only after the words were completed, because compgen -W splits its
            // list by IFS and would see "quick full" as a single word. With newline alone, a path
            // with spaces stays one proposal. The += keeps the words already found.
            body += "            compopt -o filenames 2>/dev/null\n"
                    "            local IFS=$'\\n'\n"
                    "            COMPREPLY+=($(compgen -" +
                    std::string(row.kind == ValueKind::Folder ? "d" : "f") + " -- \"$cur\"))\n";
            break;
        case ValueKind::Word:
        case ValueKind::Number:
            // The words are made into a std::string, so a row of these kinds must have a list, not
            // null.
            body = "            COMPREPLY=($(compgen -W " + singleQuoted(row.words, false) + " -- \"$cur\"))\n";
            break;
        }
        out += "        " + names + ")\n" + body + "            return\n            ;;\n";
    }
    out += "    esac\n";
    // A second pass is needed because the word before the cursor is now the mode, not the option.
    // For "--scan quick /m", cur is /m, prev is quick and the option is two words back. A current
    // word starting with a dash falls through to the option names.
    for (const OptionRow& row : optionTable()) {
        if (!wordThenPath(row))
            continue;
        std::string words;
        for (const std::string& word : splitWords(row.words))
            words += (words.empty() ? "" : "|") + word;
        // After "--scan quick" (or "--scan=quick", three words for bash), the path.
        out += "    local option=${COMP_WORDS[COMP_CWORD-2]}\n"
               "    [[ $option == = && $COMP_CWORD -ge 3 ]] && option=${COMP_WORDS[COMP_CWORD-3]}\n"
               "    if [[ $option == " +
               std::string(row.name) + " && $cur != -* ]]; then\n        case $prev in\n        " + words +
               ")\n            compopt -o filenames 2>/dev/null\n            local IFS=$'\\n'\n"
               "            COMPREPLY=($(compgen -" +
               (row.kind == ValueKind::Folder ? "d" : "f") +
               " -- \"$cur\"))\n            return\n            ;;\n        esac\n    fi\n";
    }
    out += R"(
    # Each option is given once, and not with one it excludes; nothing after --.
    local word used=" "
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [[ $word == -- ]] && return
        case $word in -*) used+="$word " ;; esac
    done
    local options=""
)";
    // The used list starts with a blank and has one after each word, so a name is matched whole:
    // --scan is not found inside a longer name. A row --a excluding --b gives a test for " --a "
    // or " --b ", and --a is added only when both are absent. Only long names are offered, though
    // short ones block too.
    for (const OptionRow& row : optionTable()) {
        std::string test;
        for (const std::string& name : blockers(row))
            test += (test.empty() ? "" : " || ") + std::string("$used == *\" ") + name + " \"*";
        out += "    [[ " + test + " ]] || options+=\"" + row.name + " \"\n";
    }
    out += R"(    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _kalderyn_cli kalderyn-cli
)";
    return out;
}

// A description inside zsh's [...] of an _arguments spec.
std::string zshDescription(const std::string& text)
{
    std::string out;
    // Unescaped, a closing bracket would end the description and a colon would start the next
    // field of the spec. "size [MB]" becomes "size \[MB\]". Value names go through here too, since
    // they stand between colons.
    for (const char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The zsh function completing the value of a row that takes a word or a path.
std::string zshValueFunction(const OptionRow& row)
{
    std::string name = "_kalderyn_cli_value";
    // Dashes become underscores, so --scan gives _kalderyn_cli_value__scan. The spec and the
    // helper's definition both take the name from here and therefore agree.
    for (const char c : std::string(row.name))
        name += c == '-' ? '_' : c;
    return name;
}

// Gives one quoted spec per name, in the form (exclusions)--name=[description]:value:action. The
// long and the short name each list both, so using one withdraws the other.
std::string zshSpecs(core::Language language)
{
    std::string out;
    for (const OptionRow& row : optionTable()) {
        std::string exclusions;
        // For _arguments, "-" stands for all the options and "*" for the remaining arguments:
        // nothing is offered beside such an option.
        if (row.endsReading) {
            exclusions = "- *";
        } else {
            for (const std::string& name : blockers(row))
                exclusions += (exclusions.empty() ? "" : " ") + name;
        }
        const std::string description = zshDescription(std::string(core::say(row.summary, language)));
        const std::string valueName = zshDescription(std::string(core::say(row.valueName, language)));
        std::string action;
        switch (row.kind) {
        case ValueKind::None:
            break;
        case ValueKind::Folder:
            action = ":" + valueName + ":_files -/";
            break;
        case ValueKind::File:
            action = ":" + valueName + ":_files";
            break;
        case ValueKind::Word:
        case ValueKind::Number:
            action = ":" + valueName + ":(" + row.words + ")";
            break;
        }
        // Replaces the plain path action set above. The double colon makes a second argument
        // optional, so the option accepts a path alone or a word and then a path.
        if (wordThenPath(row))
            action = ":" + valueName + ":" + zshValueFunction(row) + ":: :_kalderyn_cli_after_word";
        for (const std::string& name : namesOf(row)) {
            const bool takesValue = row.kind != ValueKind::None;
            // The "=" lets zsh take the value after an equals sign or as the next word; a short
            // name takes it as a separate word.
            const std::string spec = "(" + exclusions + ")" + name + (takesValue && name.starts_with("--") ? "=" : "") +
                                     "[" + description + "]" + action;
            // Quoting keeps the brackets, parentheses and blanks of a spec literal, and copes with
            // apostrophes in the descriptions.
            out += "            " + singleQuoted(spec, false) + "\n";
        }
    }
    return out;
}

// The helpers of the rows whose value may start with a word: that word or a path, and
// the path after the word.
std::string zshHelpers()
{
    std::string pairs;
    std::string joined;
    for (const OptionRow& row : optionTable()) {
        if (!wordThenPath(row))
            continue;
        // For --scan with quick and full, pairs becomes --scan:quick|--scan:full, matched against
        // the two previous words joined by a colon, and joined becomes --scan=quick|--scan=full,
        // matched against the previous word alone.
        for (const std::string& word : splitWords(row.words)) {
            // Appended piece by piece: GCC 12 warns of a false overlap in "|" + std::string.
            for (auto [list, between] : {std::pair{&pairs, ':'}, std::pair{&joined, '='}}) {
                *list += list->empty() ? "" : "|";
                *list += row.name;
                *list += between;
                *list += word;
            }
        }
    }
    std::string out;
    for (const OptionRow& row : optionTable())
        if (wordThenPath(row))
            out.append("# The value of ").append(row.name).append(": one of its words, or straight away a path.\n") +=
                zshValueFunction(row) + "()\n{\n    _alternative 'words:word:(" + row.words + ")' " +
                (row.kind == ValueKind::Folder ? "'folders:path:_files -/'" : "'files:path:_files'") + "\n}\n\n";
    out += "# After such an option and its word, the path; after the path, nothing more.\n"
           "_kalderyn_cli_after_word()\n"
           "{\n";
    // Without such a row the patterns would be empty and the case invalid in zsh, so the function
    // is left with its failing return.
    if (!pairs.empty())
        out += "    case ${words[CURRENT-2]}:${words[CURRENT-1]} in\n        " + pairs +
               ") _files; return ;;\n    esac\n    case ${words[CURRENT-1]} in\n        " + joined +
               ") _files; return ;;\n    esac\n";
    out += "    return 1\n"
           "}\n"
           "\n";
    return out;
}

std::string zshScript()
{
    // The #compdef tag has to be the first line, where compinit looks for it.
    std::string out = "#compdef kalderyn-cli\n"
                      "# zsh completion for kalderyn-cli, made from its table of options\n"
                      "\n"
                      "_kalderyn_cli()\n"
                      "{\n"
                      "    local -a specs\n"
                      "    # The descriptions in the language kalderyn-cli speaks by the locale.\n"
                      "    case ${LC_ALL:-${LC_MESSAGES:-$LANG}} in\n"
                      "        ";
    // Left unquoted so that its stars and bars act as patterns; its '' matches when no locale
    // variable is set.
    out += frenchLocalePattern;
    out += ")\n            specs=(\n";
    out += zshSpecs(core::French);
    out += "            ) ;;\n        *)\n            specs=(\n";
    out += zshSpecs(core::English);
    out += "            ) ;;\n"
           "    esac\n"
           "    _arguments -s -S $specs\n"
           "}\n"
           "\n";
    out += zshHelpers();
    // zsh loads the file as the body of the function at the first completion, so it must end by
    // calling what it has just defined, or that first attempt would offer nothing.
    out += "_kalderyn_cli \"$@\"\n";
    return out;
}

std::string fishScript()
{
    // These names let the condition drop a last token that is still waiting for its value.
    // Otherwise, after "--scan ", the option would count as used and block its own value. Each
    // name brings its leading blank, since the list is joined directly to the contains command.
    std::string takingValue;
    for (const OptionRow& row : optionTable())
        if (row.kind != ValueKind::None)
            for (const std::string& name : namesOf(row))
                takingValue += " " + name;
    std::string out = "# fish completion for kalderyn-cli, made from its table of options\n"
                      "\n"
                      "# True when none of the options given is on the command line yet; the option whose\n"
                      "# value is being completed does not count, nor anything after --.\n"
                      "function __kalderyn_cli_unused\n"
                      "    set -l tokens (commandline -opc)\n"
                      "    set -e tokens[1]\n"
                      "    if set -q tokens[1]; and contains -- $tokens[-1]" +
                      takingValue +
                      "\n"
                      "        set -e tokens[-1]\n"
                      "    end\n"
                      "    for token in $tokens\n"
                      "        test \"$token\" = --; and return 1\n"
                      "        contains -- (string split -m 1 = -- $token)[1] $argv; and return 1\n"
                      "    end\n"
                      "    return 0\n"
                      "end\n"
                      "\n"
                      "complete -c kalderyn-cli -f\n"
                      "# The descriptions in the language kalderyn-cli speaks by the locale.\n"
                      "set -l __kalderyn_cli_locale $LC_ALL\n"
                      "test -n \"$__kalderyn_cli_locale\"; or set __kalderyn_cli_locale $LC_MESSAGES\n"
                      "test -n \"$__kalderyn_cli_locale\"; or set __kalderyn_cli_locale $LANG\n"
                      "set -l __kalderyn_cli_french 0\n"
                      "switch \"$__kalderyn_cli_locale\"\n"
                      "    case 'fr*' C 'C.*' POSIX ''\n"
                      "        set __kalderyn_cli_french 1\n"
                      "end\n";
    // The order matters: French opens the if and English supplies the else, closed by the single
    // end after the loop.
    for (const core::Language language : {core::French, core::English}) {
        out += language == core::French ? "if test $__kalderyn_cli_french = 1\n" : "else\n";
        for (const OptionRow& row : optionTable()) {
            std::string blocking;
            for (const std::string& name : blockers(row))
                blocking += " " + name;
            // fish wants names without dashes: two characters are cut from the long name and one
            // from the short, so the table must write them as --name and -n.
            std::string line = "    complete -c kalderyn-cli -n " +
                               singleQuoted("__kalderyn_cli_unused" + blocking, true) + " -l " +
                               std::string(row.name).substr(2);
            if (row.shortName)
                line += " -s " + std::string(row.shortName).substr(1);
            // The script turns file proposals off for the whole command, so a file value turns
            // them on again with -F. -x requires a value and keeps files out, leaving only the
            // listed words or folders.
            switch (row.kind) {
            case ValueKind::None:
                break;
            case ValueKind::Folder:
                line += " -x -a '(__fish_complete_directories (commandline -ct))'";
                break;
            case ValueKind::File:
                line += " -r -F";
                break;
            case ValueKind::Word:
            case ValueKind::Number:
                line += " -x -a " + singleQuoted(row.words, true);
                break;
            }
            if (wordThenPath(row))
                line += " -a " + singleQuoted(row.words, true);
            line += " -d " + singleQuoted(std::string(core::say(row.summary, language)), true);
            out += line + "\n";
        }
    }
    out += "end\n";
    // After --scan and its mode, the path.
    for (const OptionRow& row : optionTable()) {
        if (!wordThenPath(row))
            continue;
        std::string words;
        for (const std::string& word : splitWords(row.words))
            words.append(" ").append(row.name).append("=").append(word);
        std::string function = "__kalderyn_cli_after";
        for (const char c : std::string(row.name).substr(1))
            function += c == '-' ? '_' : c;
        function += "_word";
        // The condition holds right after the mode in both spellings: the last token is
        // --scan=quick, or it is quick with --scan before it. Once a path follows, neither matches
        // and no second path is offered.
        out += "\nfunction " + function +
               "\n"
               "    set -l tokens (commandline -opc)\n"
               "    set -q tokens[2]; or return 1\n"
               "    contains -- $tokens[-1]" +
               words +
               "; and return 0\n"
               "    test \"$tokens[-2]\" = " +
               row.name + "; and contains -- $tokens[-1] " + row.words +
               "\n"
               "end\n"
               "complete -c kalderyn-cli -n " +
               function +
               (row.kind == ValueKind::Folder ? " -x -a '(__fish_complete_directories (commandline -ct))'\n" : " -F\n");
    }
    return out;
}

} // namespace

// The shell name is matched exactly, in lower case. Any other name gives an empty string, which
// the generator program answers with its usage line and exit code 2.
std::string completionScript(const std::string& shell)
{
    if (shell == "bash")
        return bashScript();
    if (shell == "zsh")
        return zshScript();
    if (shell == "fish")
        return fishScript();
    return {};
}

} // namespace kalderyn::cli
