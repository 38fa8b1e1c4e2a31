// Where the web browser's open command comes from: the desktop's default handler
// for web pages, then $BROWSER, then x-www-browser. The command has the form the
// link expects: program, options, then the placeholder "%1" in double quotes.
#pragma once

#include <stdexcept>
#include <string>

namespace kalderyn::platform {

// The default handler cannot give a command (its desktop entry has no Exec).
class BrowserLookupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BrowserSource {
public:
    virtual ~BrowserSource() = default;
    // The open command, empty when no browser is found. Throws BrowserLookupError.
    virtual std::string openCommand() = 0;
};

// Asks GIO for the default handler of http addresses, then of text/html, so the
// answer is the one every other program on the desktop gets: it follows the
// mimeapps.list files (desktop-specific ones first), mimeinfo.cache and
// defaults.list, finds entries in vendor sub-folders and skips entries whose
// program is gone. GIO reads the XDG folders once per process.
class GioBrowserSource : public BrowserSource {
public:
    std::string openCommand() override;
};

// What a desktop entry gives its field codes besides the address.
struct DesktopEntryFields {
    std::string name;     // %c: the translated Name
    std::string location; // %k: the desktop file's path
    std::string icon;     // %i: "--icon" and the Icon value, nothing when empty
};

// A command line of a desktop entry (its Exec value, string escapes already
// undone) as an open command: arguments unquoted, the URL and file field codes
// turned into "%1" in quotes, %c, %k and %i expanded from fields, the deprecated
// codes dropped, arguments with spaces quoted again. A placeholder is appended
// when the line has none.
std::string commandFromExec(const std::string& exec, const DesktopEntryFields& fields = {});

} // namespace kalderyn::platform
