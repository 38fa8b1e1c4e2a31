// Where the web browser's open command comes from: the desktop's default handler
// for web pages, then $BROWSER, then x-www-browser. The command has the form the
// link expects: program, options, then the placeholder "%1" in double quotes.
#pragma once

#include <stdexcept>
#include <string>

namespace kalderyn::platform {

// The default handler's desktop entry cannot give a command (it has no Exec).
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

// Reads the freedesktop.org files itself (mimeapps.list and desktop entries, under
// the XDG folders of the environment at the time of the call), so the answer does
// not depend on which desktop tools happen to be installed.
class XdgBrowserSource : public BrowserSource {
public:
    std::string openCommand() override;
};

// An Exec value of a desktop entry (still with its string escapes) as an open
// command: arguments unquoted, the URL and file field codes turned into "%1" in
// quotes, other field codes dropped, arguments with spaces quoted again. A
// placeholder is appended when the entry has none.
std::string commandFromExec(const std::string& exec);

} // namespace kalderyn::platform
