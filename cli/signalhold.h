// Signals held while a document is written, so that it is written whole.
#pragma once

#include <csignal>

namespace kalderyn::cli {

// While one lives, SIGINT, SIGTERM and SIGHUP do not interrupt: the first is noted and
// acted on when it ends, a second ends the program at once. When it ends, a noted
// signal ends the program as that signal would have, so its status says so.
class SignalHold {
public:
    SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
    ~SignalHold();

private:
    struct sigaction m_old[3];
};

} // namespace kalderyn::cli
