// The window program's command line: --help and --version answered on the terminal
// without a window, the toolkit's own options let through, anything else refused.
#pragma once

#include "core/catalogue.h"

#include <string>
#include <vector>

namespace kalderyn::ui {

struct CommandLineAnswer {
    enum Kind {
        Run,     // start the windows; the toolkit reads its own options
        Help,    // text goes to standard output, exit 0
        Version, // text goes to standard output, exit 0
        Refused, // text (one line) goes to standard error, exit 2
    };
    Kind kind = Run;
    std::string text;
};

// args[0] is the program. The toolkit's options are taken with one or two dashes,
// with their values (-platform offscreen, -style=fusion). language: the one
// the texts of the answer are in.
CommandLineAnswer readCommandLine(const std::vector<std::string>& args, core::Language language);

} // namespace kalderyn::ui
