// The search window: drive choice, the search, and the commit of the files taken.
#pragma once

#include "core/commun.h"
#include "core/interfaces.h"
#include "core/search.h"
#include "platform/tickclock.h"
#include "platform/volumes.h"
#include "worker.h"

#include <QDialog>

#include <array>
#include <chrono>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace kalderyn::ui {

class DriveComboBox;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // lister walks the chosen drive; volumes fills the drive list.
    TForm2(core::Commun& commun, core::DirectoryLister& lister, platform::VolumeSource& volumes,
           QWidget* parent = nullptr);

    // TForm1::SpeedButton4Click shows the window with exec() and then reads
    // commun.TestFiles, which the window's commit fills.

    QGroupBox* GroupBox1 = nullptr;
    DriveComboBox* DriveComboBox1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;

    // "&Rechercher": searches the chosen drive for one file per size class.
    void SpeedButton1Click();
    // "annuler" / "OK": hands the files taken to TestFiles and closes. During a walk,
    // stops it at its next folder first, then hands over what it found.
    void Button2Click();

    // The close box and Escape: during a walk, stop it; nothing is handed over.
    void reject() override;

    // Classes found by the last search (bits 1, 2, 4, 8).
    int foundMask() const { return m_foundMask; }

    // A walk is under way on its worker thread (until its end has been shown).
    bool searching() const { return m_worker.busy(); }
    // Asks a walk to stop and waits at most timeout for it to end; true when none is left.
    bool stopSearch(std::chrono::milliseconds timeout)
    {
        m_worker.requestStop();
        return m_worker.waitFor(timeout);
    }

    // Opening reads the mounted volumes (the first time, and again at every opening)
    // and centres the window on the screen.
    void setVisible(bool visible) override;

    // The clock that spaces the repaints of Label10; the system's unless a test gives one.
    void setClock(core::TickClock& clock) { m_clock = &clock; }

    // Label10 is repainted at most once in this many ms while the walk goes on: a person
    // sees no more, and a repaint costs far more than entering a folder.
    static constexpr std::uint32_t FolderRepaintMs = 40;

private:
    void folderEntered(const QByteArray& folder);
    void fileTaken(int sizeClass, const QByteArray& path);
    // The walk has ended (stopped or not), or failed.
    void walkFinished(bool stopped);
    void walkFailed(const std::exception_ptr& error);
    // Hands the result labels' files to TestFiles and closes.
    void commit();

    // Label2, Label4, Label6, Label8: the result label of size class 1 to 4.
    QLabel* resultLabel(int sizeClass) const;
    void setResult(int sizeClass, const QString& text, const std::string& path);

    core::Commun& m_commun;
    core::DirectoryLister& m_lister;
    platform::MonotonicTickClock m_systemClock;
    core::TickClock* m_clock = &m_systemClock;
    int m_foundMask = 0;
    // What the window does when a walk it asked to stop has ended.
    enum class AfterStop { Nothing, Commit } m_afterStop = AfterStop::Nothing;
    bool m_walkCancelled = false; // closed during the walk: its end shows no message
    // Written by the worker before it ends, read here once it has.
    std::shared_ptr<int> m_walkFound;
    // The reports outlive the worker, which is stopped and joined first.
    WalkReports m_reports;
    Worker m_worker;
    // The exact bytes behind each result label's text: a name that is not valid
    // UTF-8 cannot be rebuilt from what the label shows.
    std::array<std::string, 4> m_resultPaths;
};

} // namespace kalderyn::ui
