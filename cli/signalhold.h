// How kalderyn-cli takes SIGINT, SIGTERM and SIGHUP: in one watcher thread, never in a
// handler, so that a thread the kernel holds in a wait (a stopped FUSE volume) neither
// keeps a signal pending for ever nor stops a second one from ending the program.
#pragma once

#include <csignal>
#include <stop_token>

namespace kalderyn::cli {

// Blocks the three signals in the calling thread, and so in every thread started after,
// and starts the watcher that waits for them (sigwait). Called first thing in main; a
// signal the program was started ignoring stays ignored. Without it, a signal acts as
// the system's default: it ends the program.
void watchSignals();

// While one lives, a signal asks stop to stop (a drive test ends at its next zone or
// read); a second ends the program at once, as that signal would.
class SignalStop {
public:
    explicit SignalStop(std::stop_source stop);
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;
    ~SignalStop();
};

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
    bool m_watched = false;
};

} // namespace kalderyn::cli
