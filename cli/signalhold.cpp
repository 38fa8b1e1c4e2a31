#include "signalhold.h"

#include <cstddef>
#include <iterator>

#include <unistd.h>

namespace kalderyn::cli {

namespace {

constexpr int Held[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t noted = 0;
// Which of Held this program holds: one it was told to ignore stays ignored.
volatile std::sig_atomic_t holding[std::size(Held)] = {};

// Notes the signal and gives every held signal back its default action, so that the
// next one ends the program at once.
void note(int signal)
{
    noted = signal;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (std::size_t i = 0; i < std::size(Held); ++i)
        if (holding[i])
            sigaction(Held[i], &fallback, nullptr);
}

} // namespace

SignalHold::SignalHold()
{
    noted = 0;
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    for (const int held : Held)
        sigaddset(&action.sa_mask, held);
    // Writes go on where they were.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Held); ++i) {
        sigaction(Held[i], nullptr, &m_old[i]);
        holding[i] = m_old[i].sa_handler != SIG_IGN;
        if (holding[i])
            sigaction(Held[i], &action, nullptr);
    }
}

SignalHold::~SignalHold()
{
    for (std::size_t i = 0; i < std::size(Held); ++i) {
        if (holding[i])
            sigaction(Held[i], &m_old[i], nullptr);
        holding[i] = 0;
    }
    const int signal = noted;
    if (signal == 0)
        return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    ::_exit(128 + signal); // not reached: the signal ends the program
}

} // namespace kalderyn::cli
