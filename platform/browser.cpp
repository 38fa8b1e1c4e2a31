#include "browser.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace kalderyn::platform {

namespace {

const std::string Placeholder = "\"%1\"";

struct ExecArgument {
    std::string text;
    bool quoted = false;
};

// Splits a command line into arguments: spaces separate; inside double quotes a
// backslash escapes '"', '`', '$' and '\'.
std::vector<ExecArgument> splitExec(const std::string& exec)
{
    std::vector<ExecArgument> arguments;
    ExecArgument current;
    bool inArgument = false;
    bool inQuotes = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                current.text += exec[++i];
            } else {
                current.text += c;
            }
        } else if (c == '"') {
            inQuotes = true;
            inArgument = true;
            current.quoted = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument)
                arguments.push_back(std::move(current));
            current = {};
            inArgument = false;
        } else {
            current.text += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

struct Word {
    std::string text;
    bool hasPlaceholder = false;
    bool keepWhenEmpty = false;
};

// One argument with its field codes expanded; %i splits it in two ("--icon", the
// icon), so it may give several words.
std::vector<Word> expandFieldCodes(const ExecArgument& argument, const DesktopEntryFields& fields)
{
    std::vector<Word> words;
    Word current;
    bool onlyFieldCodes = true;
    const std::string& text = argument.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            current.text += text[i];
            onlyFieldCodes = false;
            continue;
        }
        switch (text[++i]) {
        case '%':
            current.text += '%';
            onlyFieldCodes = false;
            break;
        case 'u':
        case 'U':
        case 'f':
        case 'F':
            current.text += Placeholder;
            current.hasPlaceholder = true;
            break;
        case 'c':
            current.text += fields.name;
            break;
        case 'k':
            current.text += fields.location;
            break;
        case 'i':
            if (!fields.icon.empty()) {
                current.text += "--icon";
                words.push_back(std::move(current));
                current = {};
                current.text = fields.icon;
            }
            break;
        default:
            // The deprecated codes (%d, %D, %n, %N, %v, %m) expand to nothing.
            break;
        }
    }
    // A literal "" stays an empty argument; field codes that gave nothing leave none.
    current.keepWhenEmpty = argument.quoted && onlyFieldCodes && text.empty();
    words.push_back(std::move(current));
    return words;
}

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GAppInfo, ObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using OwnedText = std::unique_ptr<char, GFree>;

std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

DesktopEntryFields fieldsOf(GAppInfo* info)
{
    DesktopEntryFields fields;
    fields.name = text(g_app_info_get_name(info));
    if (G_IS_DESKTOP_APP_INFO(info)) {
        GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(info);
        fields.location = text(g_desktop_app_info_get_filename(entry));
        const OwnedText icon(g_desktop_app_info_get_string(entry, "Icon"));
        fields.icon = text(icon.get());
    }
    return fields;
}

std::string quotedIfSpaced(const std::string& value)
{
    return value.find(' ') == std::string::npos ? value : '"' + value + '"';
}

} // namespace

std::string commandFromExec(const std::string& exec, const DesktopEntryFields& fields)
{
    std::string command;
    bool hasPlaceholder = false;
    for (const ExecArgument& argument : splitExec(exec)) {
        for (const Word& word : expandFieldCodes(argument, fields)) {
            if (word.text.empty() && !word.keepWhenEmpty)
                continue;
            hasPlaceholder = hasPlaceholder || word.hasPlaceholder;
            if (!command.empty())
                command += ' ';
            if (word.hasPlaceholder)
                command += word.text;
            else if (word.text.empty() || word.text.find(' ') != std::string::npos)
                command += '"' + word.text + '"';
            else
                command += word.text;
        }
    }
    if (command.empty())
        return {};
    if (!hasPlaceholder)
        command += ' ' + Placeholder;
    return command;
}

std::string GioBrowserSource::openCommand()
{
    AppInfoPtr info(g_app_info_get_default_for_uri_scheme("http"));
    if (!info)
        info.reset(g_app_info_get_default_for_type("text/html", FALSE));
    if (info) {
        // Already unescaped: what is left are the command line's own quoting rules.
        const char* commandLine = g_app_info_get_commandline(info.get());
        if (!commandLine || !*commandLine)
            throw BrowserLookupError("no command line for " + text(g_app_info_get_id(info.get())));
        return commandFromExec(commandLine, fieldsOf(info.get()));
    }

    // $BROWSER is a list separated by ':'; its first program is taken.
    const std::string browsers = text(std::getenv("BROWSER"));
    const auto first = browsers.find_first_not_of(':');
    const std::string browser =
        first == std::string::npos ? std::string() : browsers.substr(first, browsers.find(':', first) - first);
    if (!browser.empty()) {
        const auto placeholder = browser.find("%s");
        if (placeholder != std::string::npos)
            return browser.substr(0, placeholder) + Placeholder + browser.substr(placeholder + 2);
        return browser + ' ' + Placeholder;
    }

    const OwnedText fallback(g_find_program_in_path("x-www-browser"));
    if (fallback)
        return quotedIfSpaced(fallback.get()) + ' ' + Placeholder;
    return {};
}

} // namespace kalderyn::platform
