// The drive-test window: a volume from the drive list, a quick or full scan, the access
// time on or off, Start/Stop; the scan's curve drawn live by the shared plot, a table of
// the figures, the drive's name and the pattern; "Enregistrer…" for PNG, SVG or CSV.
// The tests run on a worker thread; the window takes their progress five times a second.
#pragma once

#include "core/stored.h"

#include "core/drivescan.h"
#include "platform/volumes.h"

#include <QWidget>

#include <atomic>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace kalderyn::ui {

class CurvePlot;
class DriveComboBox;

class DriveTestWindow : public QWidget {
    Q_OBJECT
public:
    // writeFile writes a file the user named: empty, or the French text of the failure.
    using WriteFile = std::function<std::string(const std::string& path, const std::string& content)>;
    DriveTestWindow(platform::VolumeSource& volumes, core::DriveTester& tester, char decimalSeparator,
                    WriteFile writeFile, QWidget* parent = nullptr);
    ~DriveTestWindow() override;

    void setLanguage(int language);
    // Tests the volume mounted at path (or a device node), as Start does with the choices.
    void start(const std::string& path);
    // Asks the tests to stop at the next zone or read; true when they ended within wait.
    bool stopTests(std::chrono::milliseconds wait);
    bool running() const { return m_running; }
    // The last report shown (empty before the first test ends).
    const std::optional<core::DriveTestReport>& report() const { return m_report; }

    // Says in one line that the last result could not be kept (problem says why, in the
    // tool tip and the accessible description); StoreProblem::None clears it.
    void showNotKept(core::StoreProblem problem);

    // Writes the curve as PNG, SVG or CSV by the name's ending (SVG otherwise); empty, or
    // the text of the failure.
    QString saveTo(const QString& path);

    DriveComboBox* VolumeBox = nullptr;
    QRadioButton* QuickButton = nullptr;
    QRadioButton* FullButton = nullptr;
    QCheckBox* AccessBox = nullptr;
    QPushButton* StartButton = nullptr;
    QLabel* DriveLabel = nullptr;
    QLabel* ReadLabel = nullptr;
    QLabel* MemoryLabel = nullptr; // shown when the kernel serves the medium from memory
    CurvePlot* Plot = nullptr;
    QTableWidget* FiguresTable = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* KeepLine = nullptr; // "Résultat non conservé" when the store refused the result
    QPushButton* SaveButton = nullptr;

    // The drive list is read each time the window opens, as the search window's is.
    void setVisible(bool visible) override;

public slots:
    void StartButtonClick();
    void SaveButtonClick();

signals:
    // A run ended (finished, stopped or failed), on the window's thread.
    void testsEnded();

private:
    // What the worker hands over; guarded by m_lock.
    struct Progress {
        std::optional<core::DriveTestReport> opened;
        std::vector<core::ScanPoint> points;
        std::optional<std::uint64_t> spinUpNs;
        bool spinUpKnown = false;
        bool accessPhase = false;
        int percent = 0;
        std::size_t accessReads = 0;
    };
    class Listener;

    void takeProgress();
    void finished(std::optional<core::DriveTestReport> report, QString error);
    void updateTexts();
    void updatePlot();
    void updateFigures();
    QString text(const char* french, const char* english) const;
    QString number(double value, int decimals) const;
    // Where a read failed and why, in one line of plain text.
    QString readErrorLine(const core::ReadFailure& failure) const;

    platform::VolumeSource& m_volumes;
    core::DriveTester& m_tester;
    char m_separator;
    WriteFile m_writeFile;
    int m_language = 1;
    core::StoreProblem m_notKept = core::StoreProblem::None;

    std::mutex m_lock;
    Progress m_progress;
    std::jthread m_worker;
    std::atomic<bool> m_workerDone{true}; // the worker's function has returned
    bool m_running = false;
    bool m_stopping = false;
    QTimer* m_poll = nullptr;

    // What is shown: the live points, then the finished report.
    core::DriveTestReport m_shown;
    std::optional<core::DriveTestReport> m_report;
    bool m_accessPhase = false;
    int m_percent = 0;
    QString m_error;
};

// The line that says a result was not kept: "Résultat non conservé" / "Result not kept"
// in the language (English when language is, French otherwise), the reason in its tool
// tip and accessible description; StoreProblem::None hides and clears it.
void showNotKeptLine(QLabel& line, core::StoreProblem problem, int language);

} // namespace kalderyn::ui
