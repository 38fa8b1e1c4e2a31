// The main window: the choice of test source, the start and restart of a test, its
// results, history and average, and the ways to the two other windows.
#pragma once

#include "core/catalogue.h"
#include "core/caveats.h"
#include "core/commun.h"
#include "core/filetest.h"
#include "core/interfaces.h"
#include "core/measure.h"
#include "core/stored.h"
#include "historywindow.h"
#include "worker.h"

#include <QMainWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace kalderyn::platform {
class IniFile;
}

namespace kalderyn::ui {

class ClickableImage;
class CurveWindow;
class DriveTestWindow;
class SurfaceWindow;
class ResultKeeper;
class TForm2;
class TForm3;

// What the main window measures with: the platform's services in the program, fakes
// in the tests.
struct MeasureSetup {
    core::DirectoryLister& lister;
    core::FileReader& reader;
    core::TickClock& clock;
    // Full path of the executable, exact bytes; the folder media is looked for beside it.
    std::string executablePath;
    // The user's decimal separator, for the factor and average texts.
    char decimalSeparator = '.';
    // Mount point of the volume holding a file; platform::mountPointOf when empty.
    std::function<std::string(const std::string&)> mountPointOf;
};

// What the caveats of a result are made of besides the reading itself: the platform's
// answers in the program, fakes in the tests. Called on the test's worker thread.
using VolumeProbes = core::VolumeProbes;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // settings: where the language commands save the choice.
    TForm1(core::Commun& commun, MeasureSetup setup, platform::IniFile& settings, QWidget* parent = nullptr);
    ~TForm1() override;

    // The two other windows, once they exist (they are created after this one).
    void setForms(TForm2* form2, TForm3* form3);
    // The drive-test window the menu "Lecteur" opens; none: the menu is not shown.
    void setDriveTestWindow(DriveTestWindow* window);
    // Or what makes it, the first time the menu opens it: a window not used costs nothing
    // at start.
    void setDriveTestWindowMaker(std::function<DriveTestWindow*(QWidget* parent)> make);
    // The surface scan window, made when first opened, as the drive-test window is.
    void setSurfaceWindow(SurfaceWindow* window);
    void setSurfaceWindowMaker(std::function<SurfaceWindow*(QWidget* parent)> make);

    // Heading and the buttons beside it.
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label6 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QToolButton* SpeedButton7 = nullptr; // French flag holder, hidden
    QToolButton* SpeedButton8 = nullptr; // British flag holder, hidden

    // Pages 0 "Début", 1 "calcul", 2 "Fin".
    QStackedWidget* Notebook1 = nullptr;

    // Page 0.
    QToolButton* SpeedButton1 = nullptr;
    ClickableImage* Image1 = nullptr;
    QLabel* Label10 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QLabel* Label11 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLabel* Label12 = nullptr;
    QToolButton* SpeedButton4 = nullptr;

    // Page 1.
    QLabel* Label2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // Page 2.
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QLabel* Label7 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    // What the figure may not be (the cache kept, holes, the device's share, the
    // processor, the tick): one short line, the whole sentences as its tool tip and
    // accessible description; hidden when there is nothing to say.
    QLabel* CaveatLine = nullptr;

    QTimer* Timer1 = nullptr;

    // Made when the window first shows; its items exist from the start.
    QMenuBar* MainMenu1 = nullptr;
    QAction* Quitter1 = nullptr;
    QMenu* Langue1 = nullptr;
    QAction* Franais1 = nullptr;
    QAction* English1 = nullptr;
    // The read curve, beside the design's menus; its texts follow the language switch.
    QMenu* Courbe1 = nullptr;
    QAction* CourbeDeLecture1 = nullptr;
    QMenu* Lecteur1 = nullptr;
    QAction* TestDuLecteur1 = nullptr;
    DriveTestWindow* DriveTestWindow1 = nullptr; // made when first opened, when made here
    QAction* AnalyseDeSurface1 = nullptr;
    SurfaceWindow* SurfaceWindow1 = nullptr; // made when first opened, when made here
    CurveWindow* CurveWindow1 = nullptr;
    // The kept results: whether finished tests are kept (remembered in the settings
    // file), and the window that lists them.
    QMenu* Historique1 = nullptr;
    QAction* Historique2 = nullptr; // "Historique…": the window of kept results
    QAction* ConserverResultats1 = nullptr;
    HistoryWindow* HistoryWindow1 = nullptr; // made when first opened
    // On page 2 when the result shown could not be kept: a short line, why as its tool
    // tip and accessible description.
    QLabel* KeepLine = nullptr;

    // Number of the current test, from 1.
    int TestNumber = 1;
    // Mask of the default test folder, set by the last start from it.
    std::string MediaMask;

    // The text that means no drive has been chosen yet.
    static const QString NoDrive;

    // A test's reading is under way on its worker thread.
    bool testRunning() const { return m_worker.busy(); }
    // Asks a test's reading to stop and waits at most timeout for it to end; true when
    // none is left running. The program does not wait longer for a drive that hangs.
    bool stopTest(std::chrono::milliseconds timeout)
    {
        m_worker.requestStop();
        return m_worker.waitFor(timeout);
    }

    // The first showing makes the menu bar.
    void setVisible(bool visible) override;

    // The flag button takes a copy of the picture of holder (SpeedButton7, the French
    // flag, or SpeedButton8, the British one).
    void takeFlag(const QToolButton* holder);

    // platform::bytesDeliveredBehind and platform::allocatedBytes unless set here.
    void setVolumeProbes(VolumeProbes probes) { m_probes = std::move(probes); }

    // Shows the caveats of the result on page 2 in the language in force.
    void showCaveats();

    // Where finished tests are kept, and whether they are; none until set, so nothing is
    // kept. The drive-test window is handed the same.
    void setResultKeeper(ResultKeeper* keeper);
    // What the history window reads and changes.
    void setHistoryStore(HistoryStore store) { m_historyStore = std::move(store); }
    // Waits for the results being written; true when none is left.
    bool waitForKeeping(std::chrono::milliseconds timeout);
    // Shows on page 2 whether the result was kept, in the language in force.
    void showKeepOutcome();

public slots:
    void FormCreate();
    void RadioButton1Click();
    void RadioButton2Click();
    void SpeedButton1Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void Quitter1Click();
    // The flag button: switches to the other language (to French when none is set).
    void SpeedButton9Click();
    // The "Langue" menu: switch, tick and save.
    void Franais1Click();
    void English1Click();
    void Image1Click();
    void Timer1Timer();
    void Moyenne();
    // "Courbe de lecture…": shows the curve window, not modal.
    void CourbeDeLecture1Click();
    void TestDuLecteur1Click();
    void AnalyseDeSurface1Click();
    // The curve and drive menus and windows in language.
    void applyCurveLanguage(core::Language language);
    // "Conserver les résultats": on or off, remembered in the settings file.
    void ConserverResultats1Click();
    // "Historique…": shows the window of kept results, not modal.
    void Historique2Click();
    // The history menu in language.
    void applyHistoryLanguage(core::Language language);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The language in force, French before any choice.
    core::Language languageInForce() const;
    void buildHeading(QWidget* client);
    void buildPage0(QWidget* page);
    void buildPage1(QWidget* page);
    void buildPage2(QWidget* page);
    void buildMenu();
    void buildMenuBar();
    std::string programFolder() const;
    // The page from which a new test can be started after a run that gave no result.
    void returnFromFailedRun();
    void showRunMessage(const core::RunResult& result);
    // The result on page 2 into the results store, when keeping is on.
    void keepResult();
    // What the worker hands over when a test's reading ends.
    void runFinished(bool stopped);
    void runFailed(const std::exception_ptr& error);
    // The controls that start a test or change its source answer nothing while one runs:
    // they are on pages 0 and 2, out of sight meanwhile, so page 1 looks as it did.
    void setRunControlsEnabled(bool enabled);
    // Screen middle, by the window's outer size, truncating.
    void centreOnScreen();

    core::Commun& m_commun;
    MeasureSetup m_setup;
    VolumeProbes m_probes;
    platform::IniFile& m_settings;
    // The reports outlive the worker, which is stopped and joined first.
    RunReports m_reports;
    Worker m_worker;
    // Written by the worker before it ends, read here once it has.
    std::shared_ptr<core::RunReport> m_runReport;
    std::vector<core::Caveat> m_caveats; // of the result on page 2
    bool m_closing = false;              // the window is closing: a stopped test shows nothing
    TForm2* m_form2 = nullptr;
    TForm3* m_form3 = nullptr;
    bool m_hasResult = false;   // page 2 shows the result of a finished test
    bool m_resultFiled = false; // that result is already in the history
    ResultKeeper* m_keeper = nullptr;
    std::function<DriveTestWindow*(QWidget*)> m_makeDriveTestWindow;
    std::function<SurfaceWindow*(QWidget*)> m_makeSurfaceWindow;
    HistoryStore m_historyStore;
    // What the test under way reads, for the result kept when it ends.
    core::StoredKind m_runKind = core::StoredKind::MediaFolder;
    std::vector<std::string> m_runPlaces;
    core::KeepOutcome m_keepOutcome; // of the result on page 2
};

} // namespace kalderyn::ui
