// The drive-test window: a volume from the drive list, a quick or full scan, the access
// time on or off, Start/Stop; the scan's curve drawn live by the shared plot, a table of
// the figures, the drive's name and the pattern; "Enregistrer…" for PNG, SVG or CSV.
// The tests run through the house's Worker, their reports arriving as queued signals;
// a finished result is kept through the ResultKeeper handed to the window.
#pragma once

#include "savedfile.h"
#include "worker.h"

#include "core/catalogue.h"
#include "core/drivescan.h"
#include "core/stored.h"
#include "platform/volumes.h"

#include <QList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace kalderyn::ui {

class CurvePlot;
class DriveComboBox;
class ResultKeeper;

class DriveTestWindow : public QWidget {
    Q_OBJECT
public:
    // writeFile writes a file the user named: empty, or the French text of the failure.
    using WriteFile = ui::WriteFile;
    DriveTestWindow(platform::VolumeSource& volumes, core::DriveTester& tester, char decimalSeparator,
                    WriteFile writeFile, QWidget* parent = nullptr);
    ~DriveTestWindow() override;

    void setLanguage(core::Language language);
    // Where finished results are kept; none: nothing is kept.
    void setResultKeeper(ResultKeeper* keeper) { m_keeper = keeper; }
    // Tests the volume mounted at path (or a device node), as Start does with the choices.
    void start(const std::string& path);
    // Asks the tests to stop at the next zone or read; true when they ended within wait.
    bool stopTests(std::chrono::milliseconds wait);
    bool running() const { return m_worker.busy(); }
    // The last report shown (empty before the first test ends).
    const std::optional<core::DriveTestReport>& report() const { return m_report; }

    // Writes the curve as PNG, SVG or CSV by the name's ending (SVG otherwise); empty, or
    // the text of the failure.
    QString saveTo(const QString& path);
    // The last report as plain text, the lines kalderyn-cli prints, each control character
    // replaced by the windows' mark; empty before the first test ends.
    QString reportText() const;

    DriveComboBox* VolumeBox = nullptr;
    QRadioButton* QuickButton = nullptr;
    QRadioButton* FullButton = nullptr;
    QCheckBox* AccessBox = nullptr;
    QPushButton* StartButton = nullptr;
    QLabel* DriveLabel = nullptr;
    QLabel* ReadLabel = nullptr;
    QLabel* MemoryLabel = nullptr; // shown when the kernel serves the medium from memory
    QLabel* WhenLabel = nullptr;   // the date, the scan's kind and how long the tests took
    // The figures read first, large: the average speed, the pattern, the access time.
    QList<QLabel*> HeadlineLabels;
    CurvePlot* Plot = nullptr;
    QTableWidget* FiguresTable = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* KeepLine = nullptr; // "Résultat non conservé" when the store refused the result
    QPushButton* SaveButton = nullptr;
    QPushButton* CopyButton = nullptr; // the report as plain text onto the clipboard

    // The drive list is read each time the window opens, as the search window's is.
    void setVisible(bool visible) override;

public slots:
    void StartButtonClick();
    void SaveButtonClick();
    void CopyButtonClick();

signals:
    // A run ended (finished, stopped or failed), on the window's thread.
    void testsEnded();

protected:
    // Closing the window stops a test under way, as Stop does: its result is cut.
    void closeEvent(QCloseEvent* event) override;

private:
    void requestStop();
    void setChoicesEnabled(bool enabled);
    void opened(const core::DriveTestReport& report);
    void scanned(const core::ScanPoint& point);
    void finished(bool stopped);
    void failed(const std::exception_ptr& error);
    void keepResult();
    void showNotKept(core::StoreProblem problem);
    void updateTexts();
    void updatePlot();
    QString say(const core::Text& text) const;
    QString typeset(QString text) const;
    // The drive's name, a system message: shown as it is, one line.
    QString plain(const std::string& text) const;

    platform::VolumeSource& m_volumes;
    core::DriveTester& m_tester;
    char m_separator;
    WriteFile m_writeFile;
    ResultKeeper* m_keeper = nullptr;
    core::Language m_language = core::French;
    int m_listLanguage = core::French; // the drive list reads it at every listing
    core::StoreProblem m_notKept = core::StoreProblem::None;

    // The reports outlive the worker, which is stopped and joined first.
    DriveReports m_reports;
    Worker m_worker;
    bool m_stopping = false;
    int m_run = 0; // runs started: an answer of the store about an earlier run is not shown
    // Points come far faster than the eye needs: the plot and the figures follow at most
    // five times a second.
    QTimer* m_redraw = nullptr;

    // What is shown: the live points, then the finished report.
    core::DriveTestReport m_shown;
    std::optional<core::DriveTestReport> m_report; // handed over by the run at its end
    std::optional<core::DriveTestReport> m_ended;  // handed over, not yet taken by finished()
    core::ScanMode m_mode = core::ScanMode::quick; // the running scan's
    bool m_accessPhase = false;
    int m_percent = 0;
    QString m_error;
};

} // namespace kalderyn::ui
