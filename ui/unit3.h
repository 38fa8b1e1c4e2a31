// The information window: logo, licence and manual pages, the browser link.
#pragma once

#include "core/commun.h"
#include "platform/browser.h"

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kalderyn::platform {
class IniFile;
class Launcher;
} // namespace kalderyn::platform

namespace kalderyn::ui {

class ClickableImage;
class TForm1;
class TForm2;

// Where the window finds the browser and how it starts it: the platform's in the
// program, fakes in the tests.
struct LinkSetup {
    platform::BrowserSource& browser;
    platform::Launcher& launcher;
};

class TForm3 : public QDialog {
    Q_OBJECT
public:
    // Created last: its creation reaches into the main window (and, for the
    // languages, the search window), which must exist already; either may be null.
    // settings: where the language is restored from and saved to.
    TForm3(core::Commun& commun, TForm1* form1, TForm2* form2, LinkSetup link, platform::IniFile& settings,
           QWidget* parent = nullptr);

    // Pages 0 "Défaut", 1, 2 and 3 (language choice).
    QStackedWidget* Notebook1 = nullptr;

    // Page 0.
    ClickableImage* Image1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;

    // Page 1: the licence, French and English.
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;

    // Page 2: the manual, French and English.
    QPlainTextEdit* Memo2 = nullptr;
    QPlainTextEdit* Memo4 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;

    // Page 3: the first-start language choice.
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;

    // The browser's open command, empty when none was found; read once, when the window
    // is first on screen.
    std::string BrowserCommand;

    // The maker's web site, opened by the logos.
    static const std::string WebSiteAddress;

public slots:
    void FormCreate();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void Button6Click();
    void Button8Click();
    // Page 3, the first-start choice: "&Français" and "&English".
    void SpeedButton1Click();
    void SpeedButton2Click();
    // The web-site link; the main window's logo calls it too.
    void Image1Click();
    // Starts the browser that was found with address; a failure is shown with the
    // program's name and its code.
    void LanceExe(const std::string& address);

protected:
    // No close box, and Escape does not close either: the "&OK" buttons are the way out.
    void keyPressEvent(QKeyEvent* event) override;
    // The first showing watches for the window's first exposure, when the browser is
    // looked up.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage0(QWidget* page);
    void buildPage1(QWidget* page);
    void buildPage2(QWidget* page);
    void buildPage3(QWidget* page);
    QPushButton* button(QWidget* page, const char* name, const QString& caption, int left);
    QPlainTextEdit* memo(QWidget* page, const char* name, const QString& resource);
    void showPage(int index);
    // The saved language, applied before anything is shown; page 3 when none.
    void restoreLanguage();
    // Asks the desktop for the browser, once: after the window's first exposure is
    // painted, so that the first window does not wait for the desktop's answer, or at
    // the first click of a logo if that comes first.
    void lookUpBrowser();

    core::Commun& m_commun;
    TForm1* m_form1;
    TForm2* m_form2;
    LinkSetup m_link;
    platform::Browser m_browser; // what BrowserCommand was found with
    platform::IniFile& m_settings;
    bool m_browserLookedUp = false;
    bool m_watchingExposure = false;
};

} // namespace kalderyn::ui
