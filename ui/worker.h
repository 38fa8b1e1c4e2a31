// Long work off the user-interface thread: one test's reading, one walk of a drive or one
// run of the drive's own tests, each on a thread of its own, started anew for every run.
//
// The work is a core function (core::Measurement's runs, core::FileSearch's walk,
// core::DriveTester's tests)
// given a std::stop_token, which the core checks before each block it reads and each
// folder it enters. While it works it reports through the core's listeners; the
// adapters below (RunReports, WalkReports) forward every report as a signal that the
// window receives queued, on its own thread, in the order the reports were made. The
// worker never touches a widget, and shares nothing with the window but the stop
// token and what it hands over when it ends (a last queued signal of its adapter, which
// arrives before finished). A new kind of report (say, a sample per
// block) is one more listener callback forwarded as one more queued signal.
#pragma once

#include "core/drivescan.h"
#include "core/interfaces.h"
#include "core/search.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace kalderyn::ui {

class Worker : public QObject {
    Q_OBJECT
public:
    explicit Worker(QObject* parent = nullptr);
    // Asks the work to stop and waits for its thread.
    ~Worker() override;

    // Starts work on a new thread; false, and nothing started, while a run is busy.
    bool start(std::function<void(std::stop_token)> work);
    // From start until its end has been delivered to this thread.
    bool busy() const { return m_busy; }
    // Asks the work to stop at its next block or folder.
    void requestStop();
    // Waits at most timeout for the thread to end; true when no work is left running.
    bool waitFor(std::chrono::milliseconds timeout);

signals:
    // The work has ended, after every report it made: stopped when it was left at a
    // stop request (core::RunStopped, or a walk that returned after one).
    void finished(bool stopped);
    // The work threw: the error to report, as the handler that started it would have.
    void failed(std::exception_ptr error);

private:
    void end(bool stopped, const std::exception_ptr& error);

    std::jthread m_thread;
    bool m_busy = false; // this thread's view
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_running = false; // the worker thread's view, under m_mutex
};

// Forwards a test's reports to the window.
class RunReports : public QObject, public core::RunListener {
    Q_OBJECT
public:
    using QObject::QObject;
    void progress(int percent) override { emit progressed(percent); }
    void fileTimed(const core::FileTiming& timing) override { emit timed(timing); }
    // The curve so far is not copied: only what a receiver adds to its own copy.
    void curveSampled(std::size_t file, const core::FileCurve& curve) override;

signals:
    void progressed(int percent);
    void timed(kalderyn::core::FileTiming timing);
    // The file's path and place in the run, and its newest sample.
    void sampled(std::size_t file, kalderyn::core::FileCurve latest);
};

// Forwards a walk's reports to the window. The folder being entered is forwarded for
// the first folder and then at most once every minimumGapMs by clock: the eye sees no
// more, and a report costs far more than entering a folder.
class WalkReports : public QObject, public core::SearchListener {
    Q_OBJECT
public:
    explicit WalkReports(QObject* parent = nullptr) : QObject(parent) {}
    // Called on the worker's thread before each walk.
    void begin(core::TickClock& clock, std::uint32_t minimumGapMs);
    void folderEntered(const std::string& folder) override;
    void fileTaken(int sizeClass, const std::string& path) override
    {
        emit taken(sizeClass, QByteArray::fromStdString(path));
    }

signals:
    // Paths as their exact bytes.
    void entered(QByteArray folder);
    void taken(int sizeClass, QByteArray path);

private:
    core::TickClock* m_clock = nullptr;
    std::uint32_t m_gapMs = 0;
    bool m_shown = false;
    std::uint32_t m_shownAt = 0;
};

// Forwards the drive's tests' reports to the window, and what the run handed over at its
// end (ended, before the worker's finished).
class DriveReports : public QObject, public core::DriveTestListener {
    Q_OBJECT
public:
    using QObject::QObject;
    void opened(const core::DriveTestReport& report) override { emit driveOpened(report); }
    void accessStarted() override { emit accessBegun(); }
    void progress(int percent) override { emit progressed(percent); }
    void spinUp(std::optional<std::uint64_t> ns) override { emit spunUp(ns); }
    void scanPoint(const core::ScanPoint& point) override { emit scanned(point); }
    // Each access read is counted by the progress already: nothing more to show.
    void accessRead(const core::AccessSample&) override {}

signals:
    void driveOpened(kalderyn::core::DriveTestReport report);
    void accessBegun();
    void progressed(int percent);
    void spunUp(std::optional<std::uint64_t> ns);
    void scanned(kalderyn::core::ScanPoint point);
    void ended(kalderyn::core::DriveTestReport report);
};

} // namespace kalderyn::ui
