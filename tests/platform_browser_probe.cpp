// Looks up the browser as this process's environment gives it and prints
// "command:<text>", or "error:<text>" when the look-up fails. With an address as its
// argument it then starts the browser with it and prints "launch:<code>:<program>".
// KALDERYN_PROBE_REMOVE names a file removed between the look-up and the launch.
// GIO reads the XDG folders once per process, so every desktop set-up runs one of these.
#include "platform/browser.h"
#include "platform/launcher.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

int main(int argc, char* argv[])
{
    using namespace kalderyn::platform;
    Browser browser;
    try {
        browser = GioBrowserSource().lookUp();
        std::cout << "command:" << browser.command << '\n';
    } catch (const BrowserLookupError& error) {
        std::cout << "error:" << error.what() << '\n';
        return 0;
    }
    if (argc < 2 || browser.command.empty())
        return 0;
    if (const char* remove = std::getenv("KALDERYN_PROBE_REMOVE"))
        ::unlink(remove);
    const LaunchResult result = ProcessLauncher().launch(browser, argv[1]);
    std::cout << "launch:" << result.code << ':' << result.program << '\n';
    return 0;
}
