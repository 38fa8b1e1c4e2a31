// The main window: the choice of test source, the start and restart of a test, its
// results, history and average, and the ways to the two other windows.
#pragma once

#include "core/commun.h"
#include "core/interfaces.h"
#include "core/measure.h"

#include <QMainWindow>

#include <functional>
#include <string>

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

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // settings: where the language commands save the choice.
    TForm1(core::Commun& commun, MeasureSetup setup, platform::IniFile& settings, QWidget* parent = nullptr);
    ~TForm1() override;

    // The two other windows, once they exist (they are created after this one).
    void setForms(TForm2* form2, TForm3* form3);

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

    QTimer* Timer1 = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QAction* Quitter1 = nullptr;
    QMenu* Langue1 = nullptr;
    QAction* Franais1 = nullptr;
    QAction* English1 = nullptr;
    // The read curve, beside the design's menus; its texts follow the language switch.
    QMenu* Courbe1 = nullptr;
    QAction* CourbeDeLecture1 = nullptr;
    CurveWindow* CurveWindow1 = nullptr;

    // Number of the current test, from 1.
    int TestNumber = 1;
    // Mask of the default test folder, set by the last start from it.
    std::string MediaMask;

    // The text that means no drive has been chosen yet.
    static const QString NoDrive;

    // The flag button takes a copy of the picture of holder (SpeedButton7, the French
    // flag, or SpeedButton8, the British one).
    void takeFlag(const QToolButton* holder);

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
    // The curve menu and window in language (1 French, 2 English).
    void applyCurveLanguage(int language);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildHeading(QWidget* client);
    void buildPage0(QWidget* page);
    void buildPage1(QWidget* page);
    void buildPage2(QWidget* page);
    void buildMenu();
    std::string programFolder() const;
    // The page from which a new test can be started after a run that gave no result.
    void returnFromFailedRun();
    void showRunMessage(const core::RunResult& result);
    // Screen middle, by the window's outer size, truncating.
    void centreOnScreen();

    core::Commun& m_commun;
    MeasureSetup m_setup;
    platform::IniFile& m_settings;
    core::Measurement m_measurement;
    TForm2* m_form2 = nullptr;
    TForm3* m_form3 = nullptr;
    bool m_hasResult = false; // page 2 shows the result of a finished test
};

} // namespace kalderyn::ui
