// Where the web browser comes from: the desktop's default handler for web pages,
// then $BROWSER, then x-www-browser.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalderyn::platform {

// The default handler cannot be started (its desktop entry has no command line).
class BrowserLookupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A desktop entry found by GIO, kept to be started as it is (platform/desktopentry.h).
struct DesktopEntry;

// What the look-up found.
struct Browser {
    // The open command as found: the desktop entry's command line, the value of
    // $BROWSER or x-www-browser's path. Empty when no browser was found.
    std::string command;
    // The desktop entry to start, or null when the browser is a command.
    std::shared_ptr<const DesktopEntry> entry;
    // Otherwise the commands to try in turn, each as its words.
    std::vector<std::vector<std::string>> commands;
};

class BrowserSource {
public:
    virtual ~BrowserSource() = default;
    // Throws BrowserLookupError.
    virtual Browser lookUp() = 0;
};

// Asks GIO for the default handler of http addresses, then for an application that
// opens text/html and takes addresses (not a program that only opens files, nor one
// that runs in a terminal), so the answer is the one every other program on the
// desktop gets: it follows the mimeapps.list files (desktop-specific ones first),
// mimeinfo.cache and defaults.list, finds entries in vendor sub-folders and skips
// entries whose program is gone. GIO reads the XDG folders once per process. Then
// $BROWSER (the commands whose program is found), then x-www-browser.
class GioBrowserSource : public BrowserSource {
public:
    Browser lookUp() override;
};

// A command split into words by the shell's quoting rules (GLib's; no shell is ever
// run): nothing when it cannot be split or has no word.
std::optional<std::vector<std::string>> shellWords(const std::string& command);

} // namespace kalderyn::platform
