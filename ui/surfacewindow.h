// The surface scan window: a volume from the drive list, the retries, the ddrescue map
// file it goes on from and writes as it scans, Start/Stop; the map of the medium filling in as the scan reads, its
// speed curve on the shared plot; at the end the verdict and the files at risk, which can be copied; "Enregistrer…" for
// the map as PNG or SVG and for the ddrescue map file. The scan and the walk for the
// files run through the house's Worker; their reports arrive as queued signals.
#pragma once

#include "savedfile.h"
#include "worker.h"

#include "core/catalogue.h"
#include "core/surfacescan.h"
#include "core/surfacesource.h"
#include "platform/volumes.h"

#include <QObject>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

namespace kalderyn::ui {

class CurvePlot;
class ResultKeeper;
class DriveComboBox;
class SurfaceMap;

// What the scan opened, for the window to lay its map out.
struct SurfaceOpened {
    std::string device;
    std::string volume;
    std::string deviceRefused;
    core::ReadPath path = core::ReadPath::device;
    std::uint64_t mediumBytes = 0;
    std::uint32_t blockBytes = 0;
    std::vector<core::MediumRange> readable;
    core::DriveIdentity drive;
    std::optional<core::MemoryMedium> memory;
    std::optional<core::SurfaceResult> resumed; // where the scan stood in the map it goes on from
};

// Forwards a surface scan's reports to the window. The reads come far faster than the
// eye needs (one each 64 KiB): what they found is gathered here area by area, the last
// summary of each area read since the window last took them, and one queued signal says
// that some wait; the window takes them all at once when it next draws, so that at most
// one signal is on its way and what waits stays bounded whatever the pace, and a read
// that holds the drive for seconds never holds back those made before it.
class SurfaceReports : public QObject, public core::SurfaceListener {
    Q_OBJECT
public:
    explicit SurfaceReports(QObject* parent = nullptr) : QObject(parent) {}
    void progress(const core::SurfaceProgress& progress) override;
    void areaRead(std::size_t index, const core::SurfaceArea& area) override;

    struct Batch {
        std::map<std::size_t, core::SurfaceArea> areas; // by their index, each as it stands
        std::optional<core::SurfaceProgress> progress;
    };
    // What was gathered since the last take; on the window's thread.
    Batch take();

signals:
    void opened(kalderyn::ui::SurfaceOpened medium);
    // Reads or progress wait to be taken.
    void pending();
    // The scan has ended (cut or not), after every read it made; the files are looked up after it.
    void scanned(kalderyn::core::SurfaceResult result);
    void filesFound(kalderyn::core::FilesAtRisk risk);
    // The map file was written (failure empty) or not, after a write that went otherwise.
    void mapWritten(std::string failure);

private:
    void gathered(); // with m_mutex held
    std::mutex m_mutex;
    Batch m_batch;
    bool m_signalled = false; // pending() sent and the batch not taken since
};

class SurfaceWindow : public QWidget {
    Q_OBJECT
public:
    // writeFile writes a file the user named: empty, or the French text of the failure.
    using WriteFile = ui::WriteFile;
    SurfaceWindow(platform::VolumeSource& volumes, core::SurfaceSource& source, char decimalSeparator,
                  WriteFile writeFile, QWidget* parent = nullptr);
    ~SurfaceWindow() override;

    void setLanguage(core::Language language);
    // Scans the volume mounted at path (or a device node), as Start does.
    void start(const std::string& path);
    // Asks the scan to stop at its next read; true when it ended within wait.
    bool stopScan(std::chrono::milliseconds wait);
    // Where a finished scan is kept; none: not kept.
    void setResultKeeper(ResultKeeper* keeper) { m_keeper = keeper; }
    bool running() const { return m_worker.busy(); }
    // The last scan that ended, cut or not, and the files found at risk.
    const std::optional<core::SurfaceResult>& result() const { return m_result; }
    const core::FilesAtRisk& filesAtRisk() const { return m_risk; }

    // Writes the map as PNG or SVG by the name's ending, the ddrescue map file otherwise;
    // empty, or the text of the failure.
    QString saveTo(const QString& path);

    DriveComboBox* VolumeBox = nullptr;
    QSpinBox* RetriesBox = nullptr;
    QLineEdit* MapEdit = nullptr; // the map file's name; empty: none
    QPushButton* MapButton = nullptr;
    QPushButton* StartButton = nullptr;
    QLabel* ReadLabel = nullptr;
    QLabel* ProgressLabel = nullptr;
    QLabel* MapLine = nullptr; // the map gone on from, or why it could not be written
    SurfaceMap* Map = nullptr;
    CurvePlot* Plot = nullptr;
    QLabel* VerdictLabel = nullptr;
    QLabel* FilesLabel = nullptr;
    QLabel* KeepLine = nullptr; // why the last result was not kept
    QListWidget* FilesList = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* SaveButton = nullptr;

    void setVisible(bool visible) override;

public slots:
    void StartButtonClick();
    void MapButtonClick();
    void SaveButtonClick();
    void CopyButtonClick();

signals:
    // A scan ended to the end (not cut) and its files were looked up: what a keeper of
    // results would keep. On the window's thread.
    void finished(const kalderyn::core::SurfaceResult& result, const kalderyn::core::FilesAtRisk& risk);
    // A run ended (finished, stopped or failed), on the window's thread.
    void scanEnded();

protected:
    // Closing the window stops a scan under way, as Stop does: it shows no verdict.
    void closeEvent(QCloseEvent* event) override;

private:
    void requestStop();
    void setChoicesEnabled(bool enabled);
    void opened(const SurfaceOpened& medium);
    // Shows the reads and progress gathered since the last time.
    void takeReads();
    void scanned(const core::SurfaceResult& result);
    void filesFound(const core::FilesAtRisk& risk);
    void ended(bool stopped);
    void failed(const std::exception_ptr& error);
    void mapWritten(const std::string& failure);
    void updateTexts();
    void updatePlot();
    void updateFiles();
    void keepResult();
    QString say(const core::Text& text) const;
    QString plain(const std::string& text) const;

    platform::VolumeSource& m_volumes;
    core::SurfaceSource& m_source;
    char m_separator;
    WriteFile m_writeFile;
    core::Language m_language = core::French;
    int m_listLanguage = core::French;

    // The reports outlive the worker, which is stopped and joined first.
    SurfaceReports m_reports;
    Worker m_worker;
    bool m_stopping = false;
    // The map, the curve and the progress follow at most ten times a second.
    QTimer* m_redraw = nullptr;

    SurfaceOpened m_medium;
    std::optional<core::SurfaceProgress> m_progress;
    core::SurfaceBuckets m_liveBuckets{};
    // The speed curve: the bytes and time of the reads in each of a few hundred equal zones.
    std::uint64_t m_zoneBytes = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_zones; // bytes, ns of each of the scan's areas
    std::optional<core::SurfaceResult> m_result;
    core::FilesAtRisk m_risk;
    bool m_filesLooked = false; // the walk for the files ended
    QString m_error;
    std::string m_mapPath;    // the run's map file, in the file-name encoding; empty: none
    std::string m_mapFailure; // the last write of the map failed: the French text
    ResultKeeper* m_keeper = nullptr;
    int m_run = 0; // runs started: an answer of the store about an earlier run is not shown
    core::StoreProblem m_notKept = core::StoreProblem::None;
};

} // namespace kalderyn::ui
