/*
 * Runs one piece of work at a time on its own thread and brings its outcome back to the thread the
 * Worker lives in. The thread's lambda sorts the outcome into stopped, finished or error, then
 * queues end, which joins the thread, clears m_busy and emits one signal. m_running drops earlier,
 * before that call is queued, so waitFor can succeed without an event loop.
 */
#include "worker.h"

#include "core/errors.h"

#include <QMetaObject>

namespace kalderyn::ui {

Worker::Worker(QObject* parent) : QObject(parent) {}

Worker::~Worker()
{
    requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

bool Worker::start(std::function<void(std::stop_token)> work)
{
    if (m_busy)
        return false;
    if (m_thread.joinable())
        m_thread.join(); // the last run has ended; its thread is done or nearly so
    m_busy = true;
    {
        // Set before the thread exists; otherwise a short run could clear the flag first and leave
        // it true.
        const std::lock_guard lock(m_mutex);
        m_running = true;
    }
    m_thread = std::jthread([this, work = std::move(work)](std::stop_token stop) {
        bool stopped = false;
        std::exception_ptr error;
        try {
            work(stop);
            stopped = stop.stop_requested();
        } catch (const core::RunStopped&) {
            stopped = true;
        } catch (...) {
            // An exception escaping the thread function would call std::terminate.
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_ended.notify_all();
        // Posted after every report of the run, so it is delivered after them.
        QMetaObject::invokeMethod(
            this, [this, stopped, error] { end(stopped, error); }, Qt::QueuedConnection);
    });
    return true;
}

void Worker::requestStop()
{
    m_thread.request_stop();
}

bool Worker::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, timeout, [this] { return !m_running; });
}

void Worker::end(bool stopped, const std::exception_ptr& error)
{
    if (m_thread.joinable())
        m_thread.join();
    m_busy = false;
    if (error)
        emit failed(error);
    else
        emit finished(stopped);
}

void RunReports::curveSampled(std::size_t file, const core::FileCurve& curve)
{
    core::FileCurve latest{curve.path, curve.runOffset, {}};
    // After 500 samples only the 500th is sent; an empty curve still sends its path and offset.
    if (!curve.samples.empty())
        latest.samples.push_back(curve.samples.back());
    emit sampled(file, latest);
}

void WalkReports::begin(core::TickClock& clock, std::uint32_t minimumGapMs)
{
    m_clock = &clock;
    m_gapMs = minimumGapMs;
    m_shown = false;
    m_shownAt = 0;
}

void WalkReports::folderEntered(const std::string& folder)
{
    const std::uint32_t now = m_clock ? m_clock->GetTickCount() : 0;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    if (m_shown && now - m_shownAt < m_gapMs)
        return;
    m_shown = true;
    m_shownAt = now;
    emit entered(QByteArray::fromStdString(folder));
}

} // namespace kalderyn::ui
