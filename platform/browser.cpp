#include "browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <optional>
#include <vector>

namespace kalderyn::platform {

namespace {

const std::string Placeholder = "\"%1\"";

// The escapes every string value of a desktop entry may hold. Others are left for
// the Exec quoting rules, which run afterwards.
std::string unescapeValue(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

struct ExecArgument {
    std::string text;
    bool quoted = false;
};

// Splits an Exec line into arguments: spaces separate; inside double quotes a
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
        } else if (c == ' ' || c == '\t') {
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

struct Expanded {
    std::string text;
    bool hasPlaceholder = false;
    bool onlyFieldCodes = true;
};

Expanded expandFieldCodes(const std::string& argument)
{
    Expanded out;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%' || i + 1 == argument.size()) {
            out.text += argument[i];
            out.onlyFieldCodes = false;
            continue;
        }
        const char code = argument[++i];
        if (code == '%') {
            out.text += '%';
            out.onlyFieldCodes = false;
        } else if (code == 'u' || code == 'U' || code == 'f' || code == 'F') {
            out.text += Placeholder;
            out.hasPlaceholder = true;
            out.onlyFieldCodes = false;
        }
        // Every other field code (%i, %c, %k, the deprecated ones) is dropped.
    }
    return out;
}

// The value of key in group of an INI-like file (desktop entry, mimeapps.list),
// nullopt when absent or unreadable.
std::optional<std::string> iniValue(const QString& path, const std::string& group, const std::string& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inGroup = false;
    while (!file.atEnd()) {
        std::string line = file.readLine().toStdString();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (line[first] == '[') {
            const auto close = line.find(']', first);
            inGroup = close != std::string::npos && line.substr(first + 1, close - first - 1) == group;
            continue;
        }
        if (!inGroup)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name = line.substr(first, equals - first);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        if (name != key)
            continue;
        const auto valueStart = line.find_first_not_of(" \t", equals + 1);
        return valueStart == std::string::npos ? std::string() : line.substr(valueStart);
    }
    return std::nullopt;
}

QString envOr(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QStringList envList(const char* name, const QString& fallback)
{
    return envOr(name, fallback).split(':', Qt::SkipEmptyParts);
}

QStringList applicationDirs()
{
    QStringList dirs{envOr("XDG_DATA_HOME", QDir::homePath() + "/.local/share") + "/applications"};
    for (const QString& dir : envList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        dirs << dir + "/applications";
    return dirs;
}

// mimeapps.list files in the order they take precedence, desktop-specific ones
// before the general one in each folder.
QStringList mimeappsFiles()
{
    QStringList folders{envOr("XDG_CONFIG_HOME", QDir::homePath() + "/.config")};
    folders << envList("XDG_CONFIG_DIRS", "/etc/xdg");
    for (const QString& dir : applicationDirs())
        folders << dir;
    QStringList desktops;
    for (const QString& desktop : envList("XDG_CURRENT_DESKTOP", QString()))
        desktops << desktop.toLower();
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            files << folder + '/' + desktop + "-mimeapps.list";
        files << folder + "/mimeapps.list";
    }
    return files;
}

// The file of a desktop ID: "a-b.desktop" may live as applications/a-b.desktop or
// applications/a/b.desktop.
QString desktopFile(const QString& id)
{
    if (id.isEmpty() || id.contains('/'))
        return {};
    QStringList candidates{id};
    QString nested = id;
    for (qsizetype dash = nested.indexOf('-'); dash >= 0; dash = nested.indexOf('-', dash + 1)) {
        nested[dash] = '/';
        candidates << nested;
    }
    for (const QString& dir : applicationDirs())
        for (const QString& candidate : candidates)
            if (QFileInfo(dir + '/' + candidate).isFile())
                return dir + '/' + candidate;
    return {};
}

QString defaultHandler(const std::string& mimeType)
{
    for (const QString& list : mimeappsFiles()) {
        const auto ids = iniValue(list, "Default Applications", mimeType);
        if (!ids)
            continue;
        for (const QString& id : QString::fromStdString(*ids).split(';', Qt::SkipEmptyParts)) {
            const QString file = desktopFile(id.trimmed());
            if (!file.isEmpty())
                return file;
        }
    }
    return {};
}

std::string quotedIfSpaced(const std::string& text)
{
    return text.find(' ') == std::string::npos ? text : '"' + text + '"';
}

} // namespace

std::string commandFromExec(const std::string& exec)
{
    std::string command;
    bool hasPlaceholder = false;
    for (const ExecArgument& argument : splitExec(unescapeValue(exec))) {
        Expanded expanded = expandFieldCodes(argument.text);
        if (expanded.onlyFieldCodes && !argument.quoted && !argument.text.empty())
            continue;
        hasPlaceholder = hasPlaceholder || expanded.hasPlaceholder;
        if (!command.empty())
            command += ' ';
        if (expanded.hasPlaceholder)
            command += expanded.text;
        else if (expanded.text.empty() || expanded.text.find(' ') != std::string::npos)
            command += '"' + expanded.text + '"';
        else
            command += expanded.text;
    }
    if (command.empty())
        return {};
    if (!hasPlaceholder)
        command += ' ' + Placeholder;
    return command;
}

std::string XdgBrowserSource::openCommand()
{
    for (const char* mimeType : {"x-scheme-handler/http", "text/html"}) {
        const QString entry = defaultHandler(mimeType);
        if (entry.isEmpty())
            continue;
        const auto exec = iniValue(entry, "Desktop Entry", "Exec");
        if (!exec || exec->empty())
            throw BrowserLookupError("no Exec line in " + QFile::encodeName(entry).toStdString());
        return commandFromExec(*exec);
    }

    const QStringList browsers = qEnvironmentVariable("BROWSER").split(':', Qt::SkipEmptyParts);
    if (!browsers.isEmpty()) {
        const std::string browser = browsers.front().toStdString();
        const auto placeholder = browser.find("%s");
        if (placeholder != std::string::npos)
            return browser.substr(0, placeholder) + Placeholder + browser.substr(placeholder + 2);
        return browser + ' ' + Placeholder;
    }

    const QString fallback = QStandardPaths::findExecutable("x-www-browser");
    if (!fallback.isEmpty())
        return quotedIfSpaced(QFile::encodeName(fallback).toStdString()) + ' ' + Placeholder;
    return {};
}

} // namespace kalderyn::platform
