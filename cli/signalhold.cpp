#include "signalhold.h"

#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace kalderyn::cli {

namespace {

constexpr int Held[] = {SIGINT, SIGTERM, SIGHUP};

// ---- The watcher ----

std::mutex watchMutex;
bool watching = false;
int holds = 0;      // SignalHold objects alive
int heldSignal = 0; // the signal noted while held
std::optional<std::stop_source> stopOnSignal;
bool stopAsked = false;

// Ends the program as signal would: its default action, taken in this thread.
[[noreturn]] void endBy(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_kill(::pthread_self(), signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::_exit(128 + signal); // not reached: the signal ends the program
}

void watch(sigset_t set)
{
    for (;;) {
        int signal = 0;
        if (::sigwait(&set, &signal) != 0)
            continue;
        std::unique_lock lock(watchMutex);
        if (holds > 0 && heldSignal == 0) {
            heldSignal = signal;
            continue;
        }
        if (holds == 0 && stopOnSignal && !stopAsked) {
            stopAsked = true;
            stopOnSignal->request_stop();
            continue;
        }
        endBy(signal);
    }
}

// ---- Handlers, where no watcher runs (the program's code tested in one process) ----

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

void watchSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : Held) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        if (now.sa_handler != SIG_IGN)
            sigaddset(&set, signal);
    }
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    std::thread(watch, set).detach();
    const std::lock_guard lock(watchMutex);
    watching = true;
}

SignalStop::SignalStop(std::stop_source stop)
{
    const std::lock_guard lock(watchMutex);
    stopOnSignal = std::move(stop);
    stopAsked = false;
}

SignalStop::~SignalStop()
{
    const std::lock_guard lock(watchMutex);
    stopOnSignal.reset();
}

SignalHold::SignalHold()
{
    {
        const std::lock_guard lock(watchMutex);
        m_watched = watching;
        if (m_watched) {
            if (holds++ == 0)
                heldSignal = 0;
            return;
        }
    }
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
    int signal = 0;
    if (m_watched) {
        std::unique_lock lock(watchMutex);
        if (--holds == 0)
            signal = heldSignal;
        if (signal != 0)
            endBy(signal);
        return;
    }
    for (std::size_t i = 0; i < std::size(Held); ++i) {
        if (holding[i])
            sigaction(Held[i], &m_old[i], nullptr);
        holding[i] = 0;
    }
    signal = noted;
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
