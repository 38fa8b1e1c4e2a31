// Prints the browser's open command as this process's environment gives it:
// "command:<text>", or "error:<text>" when the look-up fails. GIO reads the XDG
// folders once per process, so every set-up of the look-up test runs one of these.
#include "platform/browser.h"

#include <iostream>
#include <string>

int main()
{
    try {
        const std::string command = kalderyn::platform::GioBrowserSource().openCommand();
        std::cout << "command:" << command << '\n';
    } catch (const kalderyn::platform::BrowserLookupError& error) {
        std::cout << "error:" << error.what() << '\n';
    }
    return 0;
}
