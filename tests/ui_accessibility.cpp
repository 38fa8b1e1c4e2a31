// Screen readers and the keyboard: every button and picture of the three windows has
// a name in the language in force, the logos are links that can be pressed, and
// every command is reached from the keyboard alone.
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakesettings.h"
#include "fakes/fakevolumes.h"
#include "ui/errorreport.h"
#include "ui/pictures.h"
#include "ui/unit1.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui_info_fakes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace kalderyn;

namespace {

// The three windows as the program makes them, over a fake tree and a settings file
// in memory that holds saved (or nothing).
struct Windows {
    // Order matters: fs is given the address of clock, and the windows, declared last, are
    // destroyed first, while the fakes, settings and shared commun they were built on still exist.
    // Among them form3 goes first, since it was handed plain pointers to the other two.
    fakes::FakeClock clock;
    fakes::FakeFileSystem fs{&clock};
    fakes::FakeVolumes volumes;
    fakes::MemorySettings settings;
    fakes::FakeBrowserSource browser;
    fakes::FakeLauncher launcher;
    core::Commun commun;
    std::unique_ptr<ui::TForm1> form1;
    std::unique_ptr<ui::TForm2> form2;
    std::unique_ptr<ui::TForm3> form3;

    // An empty saved gives an empty settings text, so no language is stored; "FR" gives a KALDERYN
    // section with LANG=FR. The text has to be in place before the windows are built below.
    // Passing false for withMedia leaves the fake tree without the media file, which puts the main
    // window on the drive choice.
    explicit Windows(const std::string& saved, bool withMedia = true)
        : settings(saved.empty() ? std::string() : "[KALDERYN]\nLANG=" + saved + "\n")
    {
        if (withMedia)
            fs.addFile("/opt/kalderyn/media/piste01.dat", 300000, 1000);
        // The %u stays as it is on the way to the launcher: the logo test expects this same string
        // as the command and the site address in a separate field.
        browser.command = "/usr/bin/browser --new %u";
        form1 = std::make_unique<ui::TForm1>(commun, ui::MeasureSetup{fs, fs, clock, "/opt/kalderyn/kalderyn", '.', {}},
                                             settings);
        // Stopped straight away, so that no timeout of it falls into the event loops that the
        // keyboard tests run.
        form1->Timer1->stop();
        form2 = std::make_unique<ui::TForm2>(commun, fs, volumes);
        // Built last because it takes the other two windows as raw pointers; the call after it
        // closes the circle by giving the main window its pointers to them.
        form3 =
            std::make_unique<ui::TForm3>(commun, form1.get(), form2.get(), ui::LinkSetup{browser, launcher}, settings);
        form1->setForms(form2.get(), form3.get());
    }
};

QString accessibleText(QWidget* widget, QAccessible::Text which)
{
    // A widget without an accessible interface gives an empty text, so the callers report a
    // missing name instead of crashing.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(which) : QString();
}

QString pathOf(const QWidget* widget)
{
    QString path = widget->objectName();
    // Climbs to the topmost parent and puts each name in front, which gives for example
    // Form1/client/SpeedButton9. A parent without an object name leaves an empty part between two
    // slashes.
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        path = w->objectName() + '/' + path;
    return path;
}

// Every button and every picture of window, shown or not, with what a screen reader
// would call it.
std::map<QString, QString> namesOf(QWidget* window)
{
    // Keyed by path, so two widgets with the same path share one entry and the later one wins; a
    // control needs an object name of its own to be checked by itself.
    std::map<QString, QString> names;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(widget);
        // A label counts only when it holds a pixmap, so plain text labels are left out. Clickable
        // images are taken by their type below, even with no pixmap set.
        const bool picture = label && !label->pixmap().isNull();
        if (qobject_cast<QAbstractButton*>(widget) || picture || qobject_cast<ui::ClickableImage*>(widget))
            names[pathOf(widget)] = accessibleText(widget, QAccessible::Name);
    }
    return names;
}

TEST(ScreenReaders, EveryButtonAndPictureOfEveryWindowHasAName)
{
    // New windows are built for each saved value, the empty one standing for a first start, so no
    // language carries over from the pass before.
    for (const std::string saved : {"", "FR", "UK"}) {
        SCOPED_TRACE("saved language '" + saved + "'");
        Windows windows(saved);
        int walked = 0;
        for (QWidget* window : {static_cast<QWidget*>(windows.form1.get()), static_cast<QWidget*>(windows.form2.get()),
                                static_cast<QWidget*>(windows.form3.get())}) {
            for (const auto& [path, name] : namesOf(window)) {
                ++walked;
                // Trimmed, so a name made only of blanks counts as missing. The check does not
                // stop the walk, and one run lists every nameless widget.
                EXPECT_FALSE(name.trimmed().isEmpty()) << path.toStdString() << " has no accessible name";
            }
        }
        // The walk saw the picture buttons and both logos, not an empty list.
        EXPECT_TRUE(namesOf(windows.form1.get()).contains("Form1/client/SpeedButton9"));
        EXPECT_TRUE(namesOf(windows.form3.get()).contains(QString::fromUtf8("Form3/Notebook1/Défaut/Image1")));
        EXPECT_GT(walked, 20);
    }
}

TEST(ScreenReaders, PictureButtonNamesFollowTheLanguage)
{
    struct Case {
        const char* name;
        std::string saved;
        bool pressFlag;
        // Keys are object names looked up below the main window. A case lists only the controls it
        // cares about; the others go unchecked.
        std::map<QString, QString> expected; // control of the main window -> its name
    };
    // The flag button is named after the language it would switch to: with FR saved it says
    // "Anglais", with UK "French". After a press from UK the names are French and the flag offers
    // "Anglais" again.
    const Case cases[] = {
        {"no language yet: French names, no flag",
         "",
         false,
         {{"SpeedButton5", "infos"},
          {"SpeedButton6", "quitter"},
          {"SpeedButton9", "Langue"},
          {"SpeedButton4", QString::fromUtf8("Changer d'unité")},
          {"Image1", "connexion au site MORVANTIS"}}},
        {"French saved: the British flag",
         "FR",
         false,
         {{"SpeedButton5", "infos"}, {"SpeedButton9", "Anglais"}, {"SpeedButton7", QString::fromUtf8("Français")}}},
        {"English saved: English names, the French flag",
         "UK",
         false,
         {{"SpeedButton5", "information"},
          {"SpeedButton6", "quit"},
          {"SpeedButton9", "French"},
          {"SpeedButton4", "Change Drive"},
          {"Image1", "go to MORVANTIS Web Site"}}},
        {"English, then the flag: French names again",
         "UK",
         true,
         {{"SpeedButton5", "infos"},
          {"SpeedButton9", "Anglais"},
          {"SpeedButton4", QString::fromUtf8("Changer d'unité")},
          {"Image1", "connexion au site MORVANTIS"}}},
        {"French, then the flag: English names",
         "FR",
         true,
         {{"SpeedButton6", "quit"}, {"SpeedButton9", "French"}, {"SpeedButton8", "English"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Windows windows(c.saved);
        if (c.pressFlag)
            windows.form1->SpeedButton9->click();
        for (const auto& [control, name] : c.expected) {
            auto* widget = windows.form1->findChild<QWidget*>(control);
            // Stops the whole test when a control is not found, since the lines below need a real
            // widget.
            ASSERT_TRUE(widget) << control.toStdString();
            EXPECT_EQ(accessibleText(widget, QAccessible::Name), name) << control.toStdString();
            EXPECT_FALSE(accessibleText(widget, QAccessible::Description).isEmpty()) << control.toStdString();
        }
        // The information window's logo speaks the same language as the main window's.
        EXPECT_EQ(accessibleText(windows.form3->Image1, QAccessible::Name),
                  accessibleText(windows.form1->Image1, QAccessible::Name));
    }
}

TEST(ScreenReaders, NothingVisibleChanges)
{
    // Hints stay as designed: "infos" and "quitter" in both languages, and the
    // picture buttons still show no text.
    Windows windows("UK");
    // English is the telling case: the accessible name of this button is then "information", so a
    // hint that followed the name would no longer read "infos".
    EXPECT_EQ(windows.form1->SpeedButton5->toolTip(), "infos");
    EXPECT_EQ(windows.form1->SpeedButton6->toolTip(), "quitter");
    for (QToolButton* button : {windows.form1->SpeedButton4, windows.form1->SpeedButton5, windows.form1->SpeedButton6,
                                windows.form1->SpeedButton9})
        EXPECT_TRUE(button->text().isEmpty()) << pathOf(button).toStdString();
}

TEST(ScreenReaders, TheLogosAreLinksThatCanBePressed)
{
    Windows windows("FR");
    for (ui::ClickableImage* logo : {windows.form1->Image1, windows.form3->Image1}) {
        SCOPED_TRACE(pathOf(logo).toStdString());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(logo);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->role(), QAccessible::Link);
        EXPECT_TRUE(face->text(QAccessible::Description).contains(QString::fromStdString(ui::TForm3::WebSiteAddress)));
        QAccessibleActionInterface* actions = face->actionInterface();
        ASSERT_TRUE(actions);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Both logos share one launcher, so each press is judged by the growth of its list:
        // exactly one more call, whose last entry is then examined.
        const std::size_t before = windows.launcher.calls.size();
        actions->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_EQ(windows.launcher.calls.size(), before + 1);
        EXPECT_EQ(windows.launcher.calls.back().command, "/usr/bin/browser --new %u");
        EXPECT_EQ(windows.launcher.calls.back().address, ui::TForm3::WebSiteAddress);
    }
}

// Shows window as the active one and returns the widget with the keyboard focus.
QWidget* activate(QWidget* window)
{
    // The window must be shown and active before the application reports a focus widget in it. If
    // activation times out, the failure is recorded and the result may be null, which the callers'
    // comparisons then show.
    window->show();
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    return QApplication::focusWidget();
}

// The widgets that Tab visits from the focus, once round and back to it.
QStringList tabRound(QWidget* window)
{
    // Needs a focused widget to start from, so activate the window first. The start is itself
    // recorded when Tab comes back to it, which makes the list complete for a closed round.
    QStringList visited;
    QWidget* start = QApplication::focusWidget();
    // The limit ends the walk if Tab falls into a circle that never passes the start again.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // Focus lost or gone to another window ends the round without recording that widget.
        if (!now || now->window() != window)
            break;
        visited << now->objectName();
        if (now == start)
            break;
    }
    return visited;
}

TEST(Keyboard, TabReachesEveryCommandOfTheMainWindow)
{
    // Tab skips disabled widgets, so SpeedButton4 can only be visited with the drive choice on,
    // hence no media folder here.
    Windows windows("FR", false);
    // Without the media folder the drive choice is on and its button enabled.
    EXPECT_EQ(activate(windows.form1.get()), windows.form1->RadioButton2);
    const QStringList visited = tabRound(windows.form1.get());
    for (const char* command : {"SpeedButton4", "Image1", "SpeedButton5", "SpeedButton6", "SpeedButton9"})
        EXPECT_TRUE(visited.contains(command))
            << command << " not reached; Tab visits " << visited.join(' ').toStdString();
    windows.form1->hide();
}

TEST(Keyboard, TheDriveChoiceOpensTheSearchWindowFromTheKeyboard)
{
    Windows windows("FR");
    // The focus starts on the default folder, as it always did.
    ASSERT_EQ(activate(windows.form1.get()), windows.form1->RadioButton1);
    // In a group of radio buttons the arrow key moves the focus and the check mark together, so
    // the Tab below starts from RadioButton2.
    QTest::keyClick(windows.form1->RadioButton1, Qt::Key_Down);
    ASSERT_TRUE(windows.form1->RadioButton2->isChecked());
    ASSERT_TRUE(windows.form1->SpeedButton4->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), windows.form1->SpeedButton4);

    // Stays null if no modal window appears, and the comparison below then fails. The callback is
    // set before the key press because the window opens while that press is being handled.
    QWidget* opened = nullptr;
    fakes::whenModal([&](QWidget* modal) { opened = modal; });
    QTest::keyClick(windows.form1->SpeedButton4, Qt::Key_Space);
    EXPECT_EQ(opened, windows.form2.get());
    windows.form1->hide();
}

TEST(Keyboard, TheLogosOpenTheSiteWithEnterOrSpace)
{
    Windows windows("FR");
    struct Case {
        const char* name;
        QWidget* window;
        ui::ClickableImage* logo;
        Qt::Key key;
    };
    const Case cases[] = {
        {"main window, Enter", windows.form1.get(), windows.form1->Image1, Qt::Key_Return},
        {"main window, Space", windows.form1.get(), windows.form1->Image1, Qt::Key_Space},
        {"information window, Enter", windows.form3.get(), windows.form3->Image1, Qt::Key_Enter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        activate(c.window);
        const QStringList visited = tabRound(c.window);
        EXPECT_TRUE(visited.contains("Image1")) << visited.join(' ').toStdString();
        // The Tab round ends where it began, not necessarily on the logo, so the focus is put
        // there before the key is sent.
        c.logo->setFocus(Qt::TabFocusReason);
        const std::size_t before = windows.launcher.calls.size();
        QTest::keyClick(c.logo, c.key);
        ASSERT_EQ(windows.launcher.calls.size(), before + 1);
        EXPECT_EQ(windows.launcher.calls.back().address, ui::TForm3::WebSiteAddress);
        // Hidden so that the next case starts by showing and activating its own window; the first
        // two cases use the same one.
        c.window->hide();
    }
}

TEST(Keyboard, TheInformationWindowStillStartsOnOk)
{
    Windows windows("FR");
    EXPECT_EQ(activate(windows.form3.get()), windows.form3->Button2);
    // The first-start language buttons are reached with Tab too.
    for (QToolButton* flag : {windows.form3->SpeedButton1, windows.form3->SpeedButton2})
        EXPECT_TRUE(flag->focusPolicy() & Qt::TabFocus) << pathOf(flag).toStdString();
    windows.form3->hide();
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever Qt wants to keep goes to a folder of our own, never the real home.
    char base[] = "/tmp/kalderyn-access-XXXXXX";
    // Fills in the X's inside base itself, hence the writable array. The variables are set before
    // the application object exists, so Qt finds them from its start; if no folder can be made
    // they keep their values.
    if (::mkdtemp(base)) {
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            ::setenv(variable, base, 1);
    }
    // Must exist before any test builds a widget, which is why this program has its own main.
    ui::ReportingApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Kept in a variable so that the temporary folder can be removed before the result is
    // returned.
    const int status = RUN_ALL_TESTS();
    QDir(QString::fromLocal8Bit(base)).removeRecursively();
    return status;
}
