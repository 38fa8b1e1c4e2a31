// Waiting on a volume that may never answer, from a thread that must.
#pragma once

#include "core/errors.h"
#include "medium.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace kalderyn::platform {

// How many threads of offThread() have not ended yet. One still running once its caller
// has answered waits on a volume that does not answer: the program then ends without
// exit()'s handlers, which that thread could outlive or wait on for ever.
inline std::atomic<int>& offThreadsRunning()
{
    static std::atomic<int> running{0};
    return running;
}

// Runs what on a thread of its own and waits until it answers, a stop is asked, or limit
// (when given) passes. A volume whose server is stopped (a FUSE daemon, a stale network
// mount) holds stat() or readdir() for ever, and no signal ends that wait; the thread is
// then left to end when the kernel lets it go, and the caller answers at once.
template <typename Result>
Result offThread(std::function<Result()> what, const std::stop_token& stop,
                 std::optional<std::chrono::milliseconds> limit, const std::string& path)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Result> result;
        std::exception_ptr error;
        bool finished = false;
    };
    auto shared = std::make_shared<Shared>();
    ++offThreadsRunning();
    std::thread([shared, what = std::move(what)] {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(what());
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->error = error;
        shared->finished = true;
        shared->done.notify_all();
        --offThreadsRunning();
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::hours(24 * 365));
    std::unique_lock lock(shared->mutex);
    while (!shared->finished) {
        if (stop.stop_requested())
            throw core::RunStopped();
        if (std::chrono::steady_clock::now() >= deadline)
            throw core::IoError(VolumeNotAnsweringText, path);
        shared->done.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (shared->error)
        std::rethrow_exception(shared->error);
    return std::move(*shared->result);
}

} // namespace kalderyn::platform
