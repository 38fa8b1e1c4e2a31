// The French/English switch over the three windows, the start-up restoration, the
// language commands, the flag button's picture and the first-start choice, with the
// settings file in a temporary folder.
#include "core/languages.h"
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakevolumes.h"
#include "platform/settingsfile.h"
#include "ui/errorreport.h"
#include "ui/languages.h"
#include "ui/pictures.h"
#include "ui/unit1.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui_info_fakes.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <map>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace kalderyn;

namespace {

// The settings file in a folder of its own and the three windows made in the
// program's order, none shown.
struct Rig {
    // Members are destroyed in reverse order of declaration, so the folder, declared first, is
    // removed last, after the settings object and the windows that use it are gone.
    QTemporaryDir dir;
    std::string path;
    std::unique_ptr<platform::SettingsFile> settings;
    fakes::FakeClock clock;
    // Takes the address of clock, which therefore has to be declared above it.
    fakes::FakeFileSystem fs{&clock};
    fakes::FakeVolumes volumes;
    fakes::FakeBrowserSource browser;
    fakes::FakeLauncher launcher;
    // The language state shared by the three windows: each is built on this one object, and the
    // tests read CurrentLanguage and SourceLanguage from it.
    core::Commun commun;
    std::unique_ptr<ui::TForm1> form1;
    std::unique_ptr<ui::TForm2> form2;
    std::unique_ptr<ui::TForm3> form3;

    // saved: the settings file's bytes; none: no file at all.
    explicit Rig(const std::optional<QByteArray>& saved, bool onlyForm3 = false)
    {
        path = fakes::settingsPathIn(dir.path());
        if (saved) {
            // QFile::open creates a missing file but not its parent folders, so they are made
            // first. The path from settingsPathIn has to lie in this folder, otherwise the open
            // fails and qFatal ends the run. With no saved bytes neither folder nor file is made
            // here, which is the state of a first start.
            QDir().mkpath(dir.path() + "/config/kalderyn");
            QFile file(QString::fromStdString(path));
            // A short write counts as a failure too, so that no test runs on a truncated file.
            if (!file.open(QIODevice::WriteOnly) || file.write(*saved) != saved->size())
                qFatal("cannot write the settings file");
        }
        // Made once the bytes are on disk, so a read at any later moment finds them.
        settings = std::make_unique<platform::SettingsFile>(path);
        fs.addFile("/opt/kalderyn/media/piste01.dat", 300000, 1000);
        if (!onlyForm3) {
            form1 = std::make_unique<ui::TForm1>(commun,
                                                 ui::MeasureSetup{fs, fs, clock, "/opt/kalderyn/kalderyn", '.',
                                                                  [](const std::string&) { return std::string("/"); }},
                                                 *settings);
            form1->Timer1->stop(); // no start-up presentation here
            form2 = std::make_unique<ui::TForm2>(commun, fs, volumes);
        }
        // With onlyForm3 both window pointers passed here are null, and the information window has
        // to work without the other two.
        form3 =
            std::make_unique<ui::TForm3>(commun, form1.get(), form2.get(), ui::LinkSetup{browser, launcher}, *settings);
        // The link back needs form3, so it is set after the last window is made; it is left out
        // when there is no main window to receive it.
        if (form1)
            form1->setForms(form2.get(), form3.get());
    }
    ~Rig()
    {
        // The reverse of the making: form3 was given raw pointers to the other two windows, so it
        // goes while both still exist.
        form3.reset();
        form2.reset();
        form1.reset();
    }

    // The pointers are borrowed from the rig; form1 and form2 are null in a rig made with
    // onlyForm3.
    ui::Forms forms() const { return {form1.get(), form2.get(), form3.get()}; }

    // The file's bytes; none when there is no file.
    std::optional<QByteArray> saved() const
    {
        QFile file(QString::fromStdString(path));
        if (!file.exists())
            return std::nullopt;
        // An existing file that cannot be opened gives a marker text instead of nullopt, so a
        // failed comparison does not pass it off as a missing file.
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("(unreadable)");
        return file.readAll();
    }
};

// The data tables carry these as int. The values run from 0 to 3, so French is 1 and British is 2,
// the same numbers the tables use for the languages French and English: read the flag and language
// columns with care, as they often differ.
enum class Flag { None, French, British, Other };

// Tells which flag the button shows by comparing its icon with those of the two flag buttons,
// SpeedButton7 for French and SpeedButton8 for British.
Flag flagOf(const ui::TForm1& f)
{
    const QIcon icon = f.SpeedButton9->icon();
    if (icon.isNull())
        return Flag::None;
    // Copies of a QIcon share their cache key, whereas an icon built separately from the same
    // picture has another one. The match therefore holds for an icon copied from that button; a
    // lookalike ends up as Other.
    if (icon.cacheKey() == f.SpeedButton7->icon().cacheKey())
        return Flag::French;
    if (icon.cacheKey() == f.SpeedButton8->icon().cacheKey())
        return Flag::British;
    return Flag::Other;
}

// Every text the three windows show that a switch could touch, and the menu's
// ticks and the memos' visibility, by window and control name.
std::map<QString, QString> everyText(const Rig& rig)
{
    std::map<QString, QString> texts;
    const QList<QWidget*> windows = {rig.form1.get(), rig.form2.get(), rig.form3.get()};
    for (QWidget* window : windows) {
        // A rig made with onlyForm3 has null entries here.
        if (!window)
            continue;
        const QString prefix = window->objectName() + "/";
        texts[prefix + "title"] = window->windowTitle();
        // The search is recursive, so controls on notebook pages that are not current are found as
        // well.
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            // Unnamed widgets would all share one key, and names starting with "qt_" belong to the
            // inner parts of Qt's own controls.
            if (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
                continue;
            const QString key = prefix + w->objectName();
            // The first matching type decides what is recorded. A memo gives its visibility rather
            // than its text, because a language switch swaps memos instead of rewriting them.
            // isVisibleTo asks whether the memo itself is hidden relative to its parent, so the
            // answer holds although the window was never shown; isVisible would be false
            // throughout.
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                texts[key] = button->text();
            else if (auto* label = qobject_cast<QLabel*>(w))
                texts[key] = label->text();
            else if (auto* box = qobject_cast<QGroupBox*>(w))
                texts[key] = box->title();
            else if (auto* menu = qobject_cast<QMenu*>(w))
                texts[key] = menu->title();
            else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
                texts[key] = memo->isVisibleTo(memo->parentWidget()) ? "shown" : "hidden";
            // A tooltip gets a key of its own, and an empty one gets none. One that appears later
            // is then listed by changes() with "(none)" as its old text.
            if (!w->toolTip().isEmpty())
                texts[key + ".hint"] = w->toolTip();
        }
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->objectName().isEmpty())
                continue;
            // The tick mark is added to plain commands too, which read " [ ]" since an action that
            // is not checkable is never checked.
            texts[prefix + action->objectName()] = action->text() + (action->isChecked() ? " [x]" : " [ ]");
        }
    }
    return texts;
}

// What differs between two sets of texts, one line per control.
QStringList changes(const std::map<QString, QString>& before, const std::map<QString, QString>& after)
{
    // Walks the keys of after in the map's sorted order and looks up the old text of each. An
    // empty list means that no control differs, which is why the tests compare the result with
    // QStringList(): on failure QCOMPARE prints the differing line.
    QStringList lines;
    for (const auto& [key, text] : after) {
        const auto old = before.find(key);
        if (old == before.end() || old->second != text)
            lines << key + ": " + (old == before.end() ? QString("(none)") : old->second) + " -> " + text;
    }
    return lines;
}

// The texts of Rig::forms() in English, in the order a switch goes through them.
const std::vector<std::pair<QString, QString>> EnglishTexts = {
    {"Form3/Button3", "&Next >"},
    {"Form3/Button5", "< &Last"},
    {"Form3/Button6", "&Next >"},
    {"Form3/Button8", "< &Last"},
    {"Form1/SpeedButton1", "&Start"},
    {"Form1/GroupBox1", "Test Files"},
    {"Form1/RadioButton1", "Default directory"},
    {"Form1/RadioButton2", "Change Drive"},
    {"Form1/Label13", "This software estimates"},
    {"Form1/Label14", "your CDROM Drive speed"},
    {"Form1/Label12", "?:\\"},
    {"Form1/Label2", "Please Wait..."},
    {"Form1/Label1", "Result :"},
    {"Form1/Label4", "Speed :"},
    {"Form1/Label7", "Previous Tests :"},
    {"Form1/Label8", "Average :"},
    {"Form1/SpeedButton3", "&Do it again"},
    {"Form2/Button2", "cancel"},
    {"Form2/SpeedButton1", "&Search"},
    {"Form2/GroupBox1", "Drive to test"},
    {"Form2/GroupBox2", "selected files"},
    {"Form2/Label1", "File from 200 Ko to 500 Ko"},
    {"Form2/Label2", "not found"},
    {"Form2/Label3", "File from 500 Ko to 1 Mo"},
    {"Form2/Label4", "not found"},
    {"Form2/Label5", "File from 1 Mo to 5 Mo"},
    {"Form2/Label6", "not found"},
    {"Form2/Label7", "File from 5 Mo to 20 Mo"},
    {"Form2/Label8", "not found"},
    {"Form2/Label9", "Search in :"},
    {"Form2/title", "Searching for suitable test files"},
    {"Form3/Image1.hint", "go to MORVANTIS Web Site"},
    {"Form1/Image1.hint", "go to MORVANTIS Web Site"},
};

// Builds the same keys as everyText(), so that one table serves both for checking the order of
// LanguageTexts() and for patching a snapshot. The hint of Image1 in the information window, for
// example, gives "Form3/Image1.hint", while a title is keyed by its window alone.
QString keyOf(const ui::LanguageText& text)
{
    const QWidget* window = text.control->window();
    if (text.part == ui::LanguageText::Title)
        return window->objectName() + "/title";
    return window->objectName() + "/" + text.control->objectName() +
           (text.part == ui::LanguageText::Hint ? ".hint" : "");
}

// Serves both as a starting file and as the exact bytes expected after French has been saved, so
// it has to match what the program writes, final newline included.
const char* const FrenchSaved = "[KALDERYN]\nLANG=FR\n";

bool runningAsRoot()
{
    // File permission checks go by the effective user, not the real one.
    return ::geteuid() == 0;
}

} // namespace

// QTest runs these slots in the order declared and calls a slot named with _data first to fill the
// rows of its test. The tests share one QApplication, so a Qt translation loaded by one is still
// there for the next; toolkitTexts() puts French back at its end for that reason.
class LanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void everyListedTextTurnsAndComesBack();
    void translationCases();
    void startup_data();
    void startup();
    void flagPicture_data();
    void flagPicture();
    void firstStartEnglish();
    void menuEnglishWhileEnglish();
    void informationWindowAlone();
    void toolkitTexts();
    void unwritableFile();
};

// French to English turns exactly the listed texts, English to French gives every
// text back; a switch over texts already in the target language changes nothing.
void LanguagesTest::everyListedTextTurnsAndComesBack()
{
    // The braces matter: with parentheses this line would declare a function named rig with a
    // QByteArray parameter.
    Rig rig{QByteArray(FrenchSaved)};
    const auto french = everyText(rig);

    // The list the program switches has to equal the table entry for entry and in the same order.
    // A text added to one and not to the other fails here, before the comparisons below build on
    // the table.
    QStringList order;
    for (const auto& text : ui::LanguageTexts(rig.forms()))
        order << keyOf(text);
    QStringList expectedOrder;
    for (const auto& [key, english] : EnglishTexts)
        expectedOrder << key;
    QCOMPARE(order, expectedOrder);

    // The windows are already in French, so no English text is found and nothing changes, yet the
    // pair of languages is still recorded in commun.
    ui::ApplyLanguage(rig.commun, rig.forms(), core::English, core::French);
    QCOMPARE(changes(french, everyText(rig)), QStringList());
    QCOMPARE(rig.commun.SourceLanguage, int(core::English));
    QCOMPARE(rig.commun.CurrentLanguage, int(core::French));

    ui::ApplyLanguage(rig.commun, rig.forms(), core::French, core::English);
    // Starting from the complete French snapshot and overwriting the known entries makes an
    // unlisted control count as one that must not change.
    auto expected = french;
    for (const auto& [key, english] : EnglishTexts)
        expected[key] = english;
    // Memo1 and Memo2 hold the French texts, Memo3 and Memo4 the English ones; a switch hides one
    // pair and shows the other.
    expected["Form3/Memo1"] = expected["Form3/Memo2"] = "hidden";
    expected["Form3/Memo3"] = expected["Form3/Memo4"] = "shown";
    // The read curve's menu and window are beside the table and carry both languages.
    expected["Form1/Courbe1"] = "&Curve";
    expected["Form1/SaveButton"] = QString::fromUtf8("Save…");
    expected["Form1/CourbeDeLecture1"] = QString::fromUtf8("&Read curve… [ ]");
    // So are the kept results' menu and its checkable item.
    expected["Form1/Historique1"] = "&History";
    expected["Form1/Historique2"] = QString::fromUtf8("&History… [ ]");
    // The tick is part of the expected text: this item is checked before the switch and has to
    // stay so.
    expected["Form1/ConserverResultats1"] = "&Keep the results [x]";
    // So are the drive-test menu's.
    expected["Form1/Lecteur1"] = "D&rive";
    expected["Form1/TestDuLecteur1"] = QString::fromUtf8("&Drive test… [ ]");
    expected["Form1/AnalyseDeSurface1"] = QString::fromUtf8("&Surface scan… [ ]");
    QCOMPARE(changes(expected, everyText(rig)), QStringList());

    // Once more: nothing French is left to find.
    ui::ApplyLanguage(rig.commun, rig.forms(), core::French, core::English);
    QCOMPARE(changes(expected, everyText(rig)), QStringList());

    // The way back is compared with the first snapshot, so a text that was translated but not
    // restored exactly shows up as a difference.
    ui::ApplyLanguage(rig.commun, rig.forms(), core::English, core::French);
    QCOMPARE(changes(french, everyText(rig)), QStringList());
}

// Texts that are not the designed ones at the moment of a switch.
void LanguagesTest::translationCases()
{
    // One text put into a control, the switches applied to it as (from, to) pairs with 1 for
    // French and 2 for English, and the text it must end with. The control is given as a function
    // because each case has its own rig, whose windows do not exist yet when the table is built.
    struct Case {
        const char* name;
        std::function<QWidget*(Rig&)> control;
        QString before;
        std::vector<std::pair<int, int>> switches;
        QString after;
    };
    // Turns a pointer to member into a function that finds that control in a given rig. The member
    // is auto because labels and buttons have different pointer types; the return type brings them
    // to QWidget*. The window is dereferenced first since unique_ptr has no ->* operator.
    const auto form1 = [](auto member) { return [member](Rig& r) -> QWidget* { return (*r.form1).*member; }; };
    const auto form2 = [](auto member) { return [member](Rig& r) -> QWidget* { return (*r.form2).*member; }; };
    const auto form3 = [](auto member) { return [member](Rig& r) -> QWidget* { return (*r.form3).*member; }; };
    // Contains two French phrases of the search window inside a longer path. It has to survive
    // three switches unchanged, so a text is translated when it matches as a whole, not when it
    // merely contains a known phrase.
    const QString path = QString::fromUtf8("/media/cd/Fichier de 5 Mo à 20 Mo/pas trouvé");
    // The rows fix the matching rule: plain letters match whatever their case, so "&COMMENCER"
    // becomes "&Start" in the designed spelling, but É does not match é, so "PAS TROUVÉ" stays. A
    // text outside the table, such as a drive's path or "OK", is left alone in both directions.
    const Case cases[] = {
        {"capitals found", form1(&ui::TForm1::SpeedButton1), "&COMMENCER", {{1, 2}}, "&Start"},
        {"English capitals found", form3(&ui::TForm3::Button3), "&NEXT >", {{2, 1}}, QString::fromUtf8("&Suivant >")},
        {"accented capitals are other letters",
         form2(&ui::TForm2::Label4),
         QString::fromUtf8("PAS TROUVÉ"),
         {{1, 2}},
         QString::fromUtf8("PAS TROUVÉ")},
        {"not found turns", form2(&ui::TForm2::Label4), QString::fromUtf8("pas trouvé"), {{1, 2}}, "not found"},
        {"not found comes back",
         form2(&ui::TForm2::Label8),
         QString::fromUtf8("pas trouvé"),
         {{1, 2}, {2, 1}},
         QString::fromUtf8("pas trouvé")},
        {"a path stays", form2(&ui::TForm2::Label2), path, {{1, 2}, {2, 1}, {1, 2}}, path},
        {"no drive stays", form1(&ui::TForm1::Label12), "?:\\", {{1, 2}, {2, 1}}, "?:\\"},
        {"a drive stays", form1(&ui::TForm1::Label12), "/media/cd", {{1, 2}}, "/media/cd"},
        {"OK stays", form2(&ui::TForm2::Button2), "OK", {{1, 2}, {2, 1}}, "OK"},
        {"English over English", form1(&ui::TForm1::Label2), "Please Wait...", {{1, 2}}, "Please Wait..."},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so that neither the altered caption nor the language reached
        // carries over to the next one.
        Rig rig{QByteArray(FrenchSaved)};
        QWidget* control = c.control(rig);
        // Reads and writes the caption through the same type that LanguageTexts() returns, which
        // spares the test a cast to label or button.
        const ui::LanguageText text{control, ui::LanguageText::Caption};
        text.setText(c.before);
        for (const auto& [from, to] : c.switches)
            ui::ApplyLanguage(rig.commun, rig.forms(), from, to);
        // The message names the case, which a plain comparison inside the loop would not do.
        QVERIFY2(text.text() == c.after, qPrintable(QString("%1: %2").arg(c.name, text.text())));
    }
}

void LanguagesTest::startup_data()
{
    // "none" has to be told from an empty array, which stands for a file that exists with no bytes
    // in it.
    QTest::addColumn<QByteArray>("saved"); // "none": no file
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("flag");

    // Page 3 offers the choice of language and page 0 is the first ordinary page; language 0 means
    // that none was chosen. After a start the button shows the flag of the other language: a saved
    // FR gives language 1 with the British flag.
    const int none = int(Flag::None), french = int(Flag::French), british = int(Flag::British);
    QTest::newRow("no file: first start") << QByteArray("none") << 3 << 0 << false << none;
    QTest::newRow("empty file") << QByteArray("") << 3 << 0 << false << none;
    QTest::newRow("FR") << QByteArray(FrenchSaved) << 0 << 1 << false << british;
    QTest::newRow("UK") << QByteArray("[KALDERYN]\nLANG=UK\n") << 0 << 2 << true << french;
    QTest::newRow("UK quoted, CRLF, lower-case section")
        << QByteArray("; mine\r\n[kalderyn]\r\n lang = \"UK\"\r\n") << 0 << 2 << true << french;
    // The value is matched by exact case, unlike the section name in the row above, so "uk" leads
    // to the first-start page.
    QTest::newRow("uk is no choice") << QByteArray("[KALDERYN]\nLANG=uk\n") << 3 << 0 << false << none;
    QTest::newRow("ERROR is no choice") << QByteArray("[KALDERYN]\nLANG=ERROR\n") << 3 << 0 << false << none;
    // The explicit length is needed because the bytes begin with a zero, at which a plain C string
    // would end.
    QTest::newRow("garbage") << QByteArray("\x00\xFF[KALDERYN\n=UK", 14) << 3 << 0 << false << none;
}

// The saved language is in force once the windows exist, before any is shown; the
// restoration writes nothing and leaves the menu as designed.
void LanguagesTest::startup()
{
    QFETCH(QByteArray, saved);
    QFETCH(int, page);
    QFETCH(int, language);
    QFETCH(bool, english);
    QFETCH(int, flag);

    const std::optional<QByteArray> file = saved == "none" ? std::nullopt : std::optional(saved);
    Rig rig(file);
    // Checked first: whatever language the lines below find was set without any window being
    // shown.
    QVERIFY(!rig.form1->isVisible() && !rig.form2->isVisible() && !rig.form3->isVisible());
    QCOMPARE(rig.form3->Notebook1->currentIndex(), page);
    QCOMPARE(rig.commun.CurrentLanguage, language);
    QCOMPARE(int(flagOf(*rig.form1)), flag);
    QCOMPARE(rig.form1->SpeedButton1->text(), english ? QString("&Start") : QString("&Commencer"));
    QCOMPARE(rig.form2->windowTitle(),
             english ? QString("Searching for suitable test files") : QString("Recherche des fichiers test"));
    QCOMPARE(rig.form3->Button3->text(), english ? QString("&Next >") : QString::fromUtf8("&Suivant >"));
    // Asked relative to page 1 of the notebook, since that page is not the current one after a
    // start.
    QCOMPARE(rig.form3->Memo3->isVisibleTo(rig.form3->Notebook1->widget(1)), english);
    QCOMPARE(rig.form3->Memo1->isVisibleTo(rig.form3->Notebook1->widget(1)), !english);
    // The menu keeps its designed ticks.
    QVERIFY(rig.form1->Franais1->isChecked());
    QVERIFY(!rig.form1->English1->isChecked());
    // Compares the raw bytes, so even a harmless rewrite, such as dropping the quotes or the CRLF
    // of one row, would fail, and a missing file has to stay missing.
    QCOMPARE(rig.saved(), file);
}

// The picture depends on how the language was reached. After a start or a press of the flag button
// it is the flag of the other language: pressing in French gives language 2 and the French flag.
// After the menu or the first-start choice it is the flag of the language just chosen: the menu's
// English gives language 2 and the British flag.
void LanguagesTest::flagPicture_data()
{
    QTest::addColumn<QByteArray>("saved"); // "none": no file
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("written"); // the file afterwards

    const int french = int(Flag::French), british = int(Flag::British);
    const QByteArray fr = FrenchSaved;
    const QByteArray uk = "[KALDERYN]\nLANG=UK\n";
    QTest::newRow("start, saved UK") << uk << "" << french << 2 << uk;
    QTest::newRow("start, saved FR") << fr << "" << british << 1 << fr;
    QTest::newRow("flag pressed in French") << fr << "flag" << french << 2 << uk;
    QTest::newRow("flag pressed in English") << uk << "flag" << british << 1 << fr;
    // With language 0 in force a press leads to French, not to English.
    QTest::newRow("flag pressed with no language") << QByteArray("none") << "flag" << british << 1 << fr;
    QTest::newRow("flag pressed twice") << fr << "flag flag" << british << 1 << fr;
    QTest::newRow("first-start Français") << QByteArray("none") << "first fr" << french << 1 << fr;
    QTest::newRow("first-start English") << QByteArray("none") << "first en" << british << 2 << uk;
    QTest::newRow("menu Français in English") << uk << "menu fr" << french << 1 << fr;
    QTest::newRow("menu English in French") << fr << "menu en" << british << 2 << uk;
    // The first choice leaves the British flag showing with English in force. The press then goes
    // to French, so it follows the current language and not the picture on the button.
    QTest::newRow("first-start English, then the flag") << QByteArray("none") << "first en flag" << british << 1 << fr;
}

// The flag button's picture after each event, with the language and the saved
// value that go with it.
void LanguagesTest::flagPicture()
{
    QFETCH(QByteArray, saved);
    QFETCH(QString, event);
    QFETCH(int, flag);
    QFETCH(int, language);
    QFETCH(QByteArray, written);

    Rig rig(saved == "none" ? std::nullopt : std::optional(saved));
    ui::TForm1& f = *rig.form1;
    f.show();
    // Without SkipEmptyParts an empty event would give one empty step instead of none.
    const QStringList steps = event.split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i < steps.size(); ++i) {
        const QString step = steps[i];
        if (step == "flag") {
            QTest::mouseClick(f.SpeedButton9, Qt::LeftButton);
        } else if (step == "first") {
            rig.form3->show();
            QCOMPARE(rig.form3->Notebook1->currentIndex(), 3);
            // Takes the next word as the argument and moves past it: in "first en flag" the index
            // goes from 0 to 1 here, and the loop resumes at 2 with "flag".
            const bool english = steps[++i] == "en";
            QTest::mouseClick(english ? rig.form3->SpeedButton2 : rig.form3->SpeedButton1, Qt::LeftButton);
            QCOMPARE(rig.form3->Notebook1->currentIndex(), 0);
        } else if (step == "menu") {
            (steps[++i] == "en" ? f.English1 : f.Franais1)->trigger();
        }
    }
    QCOMPARE(int(flagOf(f)), flag);
    QCOMPARE(rig.commun.CurrentLanguage, language);
    QCOMPARE(f.SpeedButton1->text(), language == 2 ? QString("&Start") : QString("&Commencer"));
    QCOMPARE(rig.saved(), std::optional(written));
    // Rows without an event are left out because a restored language does not move the menu's
    // ticks: with UK saved, Franais1 is still the ticked one.
    if (!event.isEmpty()) {
        QCOMPARE(f.English1->isChecked(), language == 2);
        QCOMPARE(f.Franais1->isChecked(), language == 1);
    }
}

// "&English" at the first start: "UK" saved, page 0 of the information window with
// English captions, the main and search windows in English.
void LanguagesTest::firstStartEnglish()
{
    Rig rig(std::nullopt);
    ui::TForm3& f3 = *rig.form3;
    f3.show();
    QCOMPARE(f3.Notebook1->currentIndex(), 3);
    QTest::mouseClick(f3.SpeedButton2, Qt::LeftButton);

    QCOMPARE(rig.saved(), std::optional(QByteArray("[KALDERYN]\nLANG=UK\n")));
    QCOMPARE(f3.Notebook1->currentIndex(), 0);
    QCOMPARE(f3.Button3->text(), QString("&Next >"));
    QCOMPARE(f3.Button2->text(), QString("&OK"));
    QCOMPARE(f3.Image1->toolTip(), QString("go to MORVANTIS Web Site"));
    // Each memo is asked about relative to its own page, 1 for Memo1 and Memo3, 2 for Memo2 and
    // Memo4, as page 0 is the current one.
    QVERIFY(f3.Memo3->isVisibleTo(f3.Notebook1->widget(1)) && !f3.Memo1->isVisibleTo(f3.Notebook1->widget(1)));
    QVERIFY(f3.Memo4->isVisibleTo(f3.Notebook1->widget(2)) && !f3.Memo2->isVisibleTo(f3.Notebook1->widget(2)));
    QCOMPARE(rig.form1->RadioButton1->text(), QString("Default directory"));
    QCOMPARE(rig.form2->SpeedButton1->text(), QString("&Search"));
    QVERIFY(rig.form1->English1->isChecked() && !rig.form1->Franais1->isChecked());
    // The language buttons and the window's title keep their text.
    QCOMPARE(f3.SpeedButton1->text(), QString::fromUtf8("&Français"));
    QCOMPARE(f3.windowTitle(), QString("Informations"));
}

// "&English" while English is in force changes no text, ticks "&English" (which the
// toolkit had just unticked) and saves "UK" again.
void LanguagesTest::menuEnglishWhileEnglish()
{
    Rig rig{QByteArray(FrenchSaved)};
    ui::TForm1& f = *rig.form1;
    f.English1->trigger();
    QVERIFY(f.English1->isChecked());
    // Taken after the first switch, so the second trigger is compared with windows already in
    // English.
    const auto english = everyText(rig);

    // Rewrites the file behind the program's back with single quotes around the value. If the
    // second trigger saved nothing, the quotes would still be there in the final comparison.
    QFile file(QString::fromStdString(rig.path));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[KALDERYN]\nLANG='UK'\n") > 0);
    // Closing flushes the buffered bytes now; left open, they could land after the program's own
    // save and overwrite it.
    file.close();
    f.English1->trigger();
    QCOMPARE(changes(english, everyText(rig)), QStringList());
    QVERIFY(f.English1->isChecked());
    QVERIFY(!f.Franais1->isChecked());
    QCOMPARE(rig.saved(), std::optional(QByteArray("[KALDERYN]\nLANG=UK\n")));
}

// The information window's tests make it alone: the choice still switches it and
// is saved.
void LanguagesTest::informationWindowAlone()
{
    // With onlyForm3 the main and search windows are null, also in the forms the switch has to go
    // through.
    Rig rig(std::nullopt, true);
    ui::TForm3& f3 = *rig.form3;
    QCOMPARE(f3.Notebook1->currentIndex(), 3);
    f3.show();
    QTest::mouseClick(f3.SpeedButton2, Qt::LeftButton);
    QCOMPARE(f3.Notebook1->currentIndex(), 0);
    QCOMPARE(f3.Button5->text(), QString("< &Last"));
    QVERIFY(f3.Memo3->isVisibleTo(f3.Notebook1->widget(1)));
    QCOMPARE(rig.saved(), std::optional(QByteArray("[KALDERYN]\nLANG=UK\n")));
    QCOMPARE(rig.commun.CurrentLanguage, int(core::English));

    // The page buttons have to go on working after the choice, again without the other windows.
    QTest::mouseClick(f3.Button3, Qt::LeftButton);
    QCOMPARE(f3.Notebook1->currentIndex(), 1);
}

// Qt's own texts (here the memos' context menu) are French before any choice, at a
// start in French and after a switch to French, English after a switch to English,
// from the restored English and after a first-start choice of English.
void LanguagesTest::toolkitTexts()
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_fr.qm"))
        QSKIP("Qt's French translation is not installed (Debian: qt6-translations-l10n)");
    // The text of the memo's "Select All" entry, without its shortcut.
    const auto selectAll = [](QPlainTextEdit* memo) {
        // createStandardContextMenu() builds a new menu in the language of the moment and leaves
        // its deletion to the caller.
        std::unique_ptr<QMenu> menu(memo->createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            // The entry is found by its object name, which stays the same in every language, while
            // its text is what the test is after.
            if (action->objectName() == "select-all")
                return action->text().section('\t', 0, 0);
        }
        return QString("(no select-all entry)");
    };
    const QString english = "Select All";
    // Never installed on the application, so it only supplies the expected French text and does
    // not influence the menus under test.
    QTranslator reference;
    QVERIFY(reference.load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    const QString french = reference.translate("QWidgetTextControl", "Select All");
    // translate() returns an empty string for an entry it lacks, and a translation equal to the
    // English text would make the comparisons below prove nothing.
    QVERIFY2(!french.isEmpty() && french != english, qPrintable(french));

    {
        // The rigs live in separate blocks so that one is gone before the next is made. The blocks
        // also alternate: this one ends in French.
        Rig rig(std::nullopt);
        QCOMPARE(selectAll(rig.form3->Memo1), french);
        rig.form1->English1->trigger();
        QCOMPARE(selectAll(rig.form3->Memo3), english);
        QTest::mouseClick(rig.form1->SpeedButton9, Qt::LeftButton);
        QCOMPARE(rig.commun.CurrentLanguage, int(core::French));
        QCOMPARE(selectAll(rig.form3->Memo1), french);
    }
    {
        // Qt's texts are in French from the block before, so the English found here has to come
        // from the restored setting.
        Rig rig{QByteArray("[KALDERYN]\nLANG=UK\n")};
        QCOMPARE(selectAll(rig.form3->Memo3), english);
    }
    {
        // The reverse case: English is still loaded from the previous block, and a start in French
        // has to replace it.
        Rig rig{QByteArray(FrenchSaved)};
        QCOMPARE(selectAll(rig.form3->Memo1), french);
    }
    {
        Rig rig(std::nullopt);
        rig.form3->show();
        QTest::mouseClick(rig.form3->SpeedButton2, Qt::LeftButton);
        QCOMPARE(selectAll(rig.form3->Memo3), english);
        ui::LoadToolkitTranslation(core::French); // as the next window test expects
    }
}

// A settings file its owner made read-only: the switch happens, the error report
// names the file, and the file keeps its bytes. Root writes anyway, so CTest runs
// this one again as an unprivileged user.
void LanguagesTest::unwritableFile()
{
    if (runningAsRoot())
        QSKIP("permission bits do not stop root");
    const QByteArray old = "; kept\n[KALDERYN]\nLANG=FR\n";
    Rig rig(old);
    // Done after the rig is made, because the rig writes the file itself. The folder stays
    // writable, so QTemporaryDir can still delete the file at the end.
    QVERIFY(::chmod(rig.path.c_str(), 0444) == 0);
    ui::TForm1& f = *rig.form1;
    f.show();

    QStringList reports;
    // Set before the command is triggered, so that the hook is in place when the box opens. The
    // lambda fills reports by reference, which therefore has to outlive it.
    kalderyn::fakes::whenModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            reports << box->objectName() + ": " + box->text();
    });
    f.English1->trigger();
    // Runs the event loop for up to five seconds, as the report may appear after trigger() has
    // returned.
    QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 5000);
    // The report is expected in French even though the windows have just turned to English.
    QCOMPARE(reports.front(),
             "ErrorReport: " + QString::fromUtf8("Ne peut écrire dans ") + QString::fromStdString(rig.path));
    QCOMPARE(f.SpeedButton1->text(), QString("&Start"));
    QVERIFY(f.English1->isChecked());
    QCOMPARE(rig.saved(), std::optional(old));

    // The flag button too reports, after its switch, and keeps the file.
    reports.clear();
    // A second hook for the second report; the object name is enough here, as the text was
    // compared above.
    kalderyn::fakes::whenModal([&](QWidget* modal) { reports << modal->objectName(); });
    QTest::mouseClick(f.SpeedButton9, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(reports, QStringList{"ErrorReport"}, 5000);
    QCOMPARE(f.SpeedButton1->text(), QString("&Commencer"));
    QCOMPARE(rig.saved(), std::optional(old));
}

int main(int argc, char* argv[])
{
    ui::ReportingApplication app(argc, argv);
    // The tests show and destroy windows one after another; without this, the closing of the last
    // visible one would ask the application to quit in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    LanguagesTest test;
    // qExec() returns the number of failed tests, so the exit code is 0 when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "ui_languages.moc"
