// The main window as a user drives it: the source choice, tests with their results,
// history and average, failed runs, the start-up presentation and the ways out.
#include "core/errors.h"
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakesettings.h"
#include "platform/browser.h"
#include "platform/launcher.h"
#include "ui/errorreport.h"
#include "ui/pictures.h"
#include "ui/resultkeeper.h"
#include "ui/unit1.h"
#include "ui/unit3.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

using namespace kalderyn;

namespace {

// The window looks for its media folder beside the executable, so these two paths belong together:
// /opt/kalderyn/kalderyn leads to /opt/kalderyn/media, which must stay the folder of MediaFile.
// Changing one without the other starts the window with its default source disabled.
const std::string Executable = "/opt/kalderyn/kalderyn";
const std::string MediaFile = "/opt/kalderyn/media/piste01.dat";

// A reader over the fake tree that can lose a file between listing and opening, and
// lets a test look at the window at the moment a file is opened. It can also keep
// the files' cache, and spend processor time on the fake clock while reading.
class WatchedReader : public core::FileReader {
public:
    // Both arguments are kept by reference, so the wrapped reader and the clock must outlive this
    // object. Rig ensures that by declaring them before it.
    WatchedReader(core::FileReader& inner, fakes::FakeClock& clock) : m_inner(inner), m_clock(clock) {}
    std::unique_ptr<core::OpenFile> open(const std::string& path) override
    {
        // The hook runs before the vanished check, so it also sees the opening of a file that is
        // about to fail. It is called on whichever thread opens the file, which during a test is
        // the worker thread; a hook that touches widgets must go through onWindowThread().
        if (onOpen)
            onOpen(path);
        // The listing comes from the fake tree, which still holds the file, so the loss shows up
        // at opening and not before. The match is on the exact path, byte for byte.
        if (path == vanished)
            throw core::IoError("Fichier introuvable", path);
        return std::make_unique<File>(m_inner.open(path), *this);
    }
    std::string vanished;
    std::function<void(const std::string&)> onOpen;
    // Read through the owner each time cacheDropped() is asked, so a change also takes effect on
    // files that are already open.
    bool keepCache = false;
    std::uint64_t cpuNsPerFile = 0; // spent on the file's first read

private:
    class File : public core::OpenFile {
    public:
        File(std::unique_ptr<core::OpenFile> inner, WatchedReader& owner) : m_inner(std::move(inner)), m_owner(owner) {}
        std::size_t read(std::span<std::byte> buffer) override
        {
            // std::exchange hands over the stored time and leaves 0 behind, so the cost falls on
            // the first read alone. With cpuNsPerFile at 800'000'000, the first read advances the
            // processor clock by 800 ms and each later one by 0, however many buffers the file
            // takes.
            m_owner.m_clock.advanceCpuNs(std::exchange(m_cpuNs, 0));
            return m_inner->read(buffer);
        }
        void close() override { m_inner->close(); }
        // The cache counts as dropped when keepCache is off and the wrapped file agrees; keepCache
        // can turn a yes into a no, but not the reverse.
        bool cacheDropped() const override { return !m_owner.keepCache && m_inner->cacheDropped(); }

    private:
        std::unique_ptr<core::OpenFile> m_inner;
        WatchedReader& m_owner;
        // Copied from the owner when the file is opened, so cpuNsPerFile has to be set before the
        // run starts. The initializer reads m_owner, which must therefore stay declared above this
        // member.
        std::uint64_t m_cpuNs = m_owner.cpuNsPerFile;
    };
    core::FileReader& m_inner;
    fakes::FakeClock& m_clock;
};

struct NoBrowser : platform::BrowserSource {
    std::string command;
    // Nothing is searched for: the answer is whatever command the test has put in, empty by
    // default.
    platform::Browser lookUp() override { return {command, nullptr, {}}; }
};

struct RecordingLauncher : platform::Launcher {
    std::vector<std::string> launched; // the browser's command + " | " + the address
    // Starts no process. It notes the command as received, placeholders included, and gives back a
    // fixed result, so a test can compare the exact text.
    platform::LaunchResult launch(const platform::Browser& browser, const std::string& address) override
    {
        launched.push_back(browser.command + " | " + address);
        return {42, "navigateur"};
    }
};

// The main window over a fake tree with a media folder beside the executable.
struct Rig {
    // The order of these members matters. The file system takes the clock's address, the reader
    // refers to both, and the form is given references to the rest; being last, the form is
    // destroyed first, while everything it was handed still exists.
    fakes::FakeClock clock;
    fakes::FakeFileSystem fs{&clock};
    WatchedReader reader{fs, clock};
    core::Commun commun;
    fakes::MemorySettings settings;
    std::unique_ptr<ui::TForm1> form;

    // Kept apart from construction because the window examines the tree and the settings as it is
    // built. Files, leftovers in TestFiles and a KEEP line must therefore be in place before this
    // call; a media folder added later would not be seen by the start state that start() checks.
    void create(const std::string& executable = Executable, char separator = '.')
    {
        form = std::make_unique<ui::TForm1>(commun,
                                            ui::MeasureSetup{fs, reader, clock, executable, separator,
                                                             [](const std::string& path) {
                                                                 // Stands in for the lookup of a path's volume.
                                                                 // /disc/petit.dat gives "/disc", while any path
                                                                 // outside /disc/ gives an empty string, which the
                                                                 // window takes as a volume it cannot examine and
                                                                 // answers by showing the file's folder.
                                                                 return path.starts_with("/disc/")
                                                                            ? std::string("/disc")
                                                                            : std::string();
                                                             }},
                                            settings);
        // Timer1 would begin the start-up presentation and show the window in its own time.
        // Stopping it lets a test work with the window at once; startupPresentation() builds its
        // form without this method because it needs the timer running.
        form->Timer1->stop();
        form->show();
    }
    // One media file read in 1000 ms at speed Ko/s.
    void setMediaSpeed(int speed)
    {
        // The old file is removed first so that the new size and time replace it.
        fs.remove(MediaFile);
        // A Ko is 1000 bytes here: speed 300 makes 300000 bytes read in 1000 ms, shown as 300 Ko /
        // s. The factor is that speed divided by 150, so 300 gives X 2.00. The cast comes before
        // the multiplication so that the product is computed in 64 bits.
        fs.addFile(MediaFile, static_cast<std::uint64_t>(speed) * 1000, 1000);
    }
    // The tests meet page 0 while the source is chosen, page 1 while files are read and page 2
    // once there is a result.
    int page() const { return form->Notebook1->currentIndex(); }
    QStringList history() const
    {
        QStringList items;
        for (int row = 0; row < form->ListBox1->count(); ++row)
            items << form->ListBox1->item(row)->text();
        return items;
    }
};

// Closes every modal window that comes up, keeping what the message boxes said.
class ModalWatcher : public QObject {
public:
    struct Seen {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        Qt::TextFormat format = Qt::AutoText;
    };
    // A modal window runs its own event loop, which keeps this timer firing, so poll() can close a
    // box while the code that opened it is still waiting. The watcher must exist before the box
    // opens: code that waits on a box would otherwise never get past it.
    explicit ModalWatcher(std::function<void(QWidget*)> beforeClose = {}) : m_beforeClose(std::move(beforeClose))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
        m_timer.start(10);
    }
    std::vector<Seen> seen;
    int others = 0; // modal windows that are not message boxes

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A modal window that is not on screen yet is left for a later tick, so a box is recorded
        // and closed after it has really been shown.
        if (!modal || !modal->isVisible())
            return;
        // The callback runs while the window is still up and must leave it alive, since the same
        // pointer is used below.
        if (m_beforeClose)
            m_beforeClose(modal);
        // QMessageBox is itself a QDialog, so it has to be tried first; in the other order each
        // message box would be counted in others and its text lost. The text, icon and buttons are
        // recorded before done() ends the box.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.push_back({box->text(), box->icon(), static_cast<int>(box->buttons().size()), box->textFormat()});
            box->done(QMessageBox::Ok);
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            ++others;
            dialog->done(QDialog::Accepted);
        }
    }
    QTimer m_timer;
    std::function<void(QWidget*)> m_beforeClose;
};

void click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks "&Commencer" or "&Recommencer" and waits, the events running, until the
// test's end has been shown (its result, a message or the error report).
void runTest(ui::TForm1& form, QAbstractButton* button)
{
    click(button);
    // Waiting runs the event loop, which lets the worker's results and a ModalWatcher's timer
    // through. If the click starts nothing, testRunning() is already false and the wait ends at
    // once. A QVERIFY that fails here leaves this helper only, and the calling test goes on to its
    // next line.
    QVERIFY(QTest::qWaitFor([&] { return !form.testRunning(); }, 20000));
}

// Runs what on the window's thread and waits for it: a reader that looks at the window
// is called on the test's worker thread.
void onWindowThread(const std::function<void()>& what)
{
    // The calling thread is held until the window's thread has run the function, so references
    // captured by it stay valid. Calling this from the window's own thread would deadlock, and the
    // window's thread must be handling events, as it does inside runTest().
    QMetaObject::invokeMethod(qApp, what, Qt::BlockingQueuedConnection);
}

// Radio buttons answer a click on their indicator, not anywhere in their frame.
void clickRadio(QRadioButton* button)
{
    // Six pixels from the left edge at mid-height falls on the indicator. A plain click() would
    // aim at the middle of the widget.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls a slot named with _data first to
// supply the rows of its test. Tests that need a window build their own Rig, so no window state
// passes from one to the next; the application object from main() is shared. As the class with
// Q_OBJECT stands in a .cpp file, the generated .moc file is included at the end.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void designedControls_data();
    void designedControls();
    void start_data();
    void start();
    void sourceChoice();
    void threeTests_data();
    void threeTests();
    void chosenFiles();
    void driveChoiceWithoutFiles();
    void failedRun_data();
    void failedRun();
    void runWithoutTime_data();
    void runWithoutTime();
    void errorReportNeverPilesUp();
    void markupInNamesIsShownAsText();
    void namesThatReorderOrBreakAreMarked();
    void caveats_data();
    void caveats();
    void pageTwoWithoutACaveatIsUnchanged();
    void escapedErrorReachesTheReport();
    void startupPresentation();
    void infoButtonAndLogo();
    void quit_data();
    void quit();
    void keepsFinishedTests_data();
    void keepsFinishedTests();
};

void MainWindowTest::designedControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("enabled");

    const auto row = [](const char* name, const char* text, const char* hint, QRect geometry, int pixelSize,
                        bool enabled) {
        // The name serves twice: as the row's tag in the test output and as the object name that
        // designedControls() looks up. The accented texts go through fromUtf8 because they arrive
        // as plain char pointers.
        QTest::newRow(name) << QString(name) << QString::fromUtf8(text) << QString::fromUtf8(hint) << geometry
                            << pixelSize << enabled;
    };
    // A null rectangle tells designedControls() not to compare the geometry; it is used for
    // controls whose place is not fixed by these rows.
    const QRect any;
    row("Label13", "Cet utilitaire estime la vitesse", "", any, 16, true);
    row("Label14", "de votre lecteur de CDROM", "", any, 16, true);
    row("Label6", "Test n° 1", "", any, 13, true);
    row("SpeedButton5", "", "infos", QRect(360, 8, 25, 25), 11, true);
    row("SpeedButton6", "", "quitter", QRect(360, 40, 25, 25), 11, true);
    row("SpeedButton9", "", "", QRect(360, 72, 25, 25), 11, true);
    row("SpeedButton1", "&Commencer", "", QRect(48, 16, 105, 25), 11, true);
    row("Image1", "", "connexion au site MORVANTIS", QRect(16, 56, 162, 43), 11, true);
    row("Label10", KALDERYN_WEBSITE_ADDRESS, "", any, 11, true);
    row("GroupBox1", "", "", QRect(200, 16, 177, 105), 11, true);
    row("RadioButton1", "Répertoire par défaut", "répertoire utilisateur lorsque cet utilitaire est lancé depuis un CD",
        any, 11, true);
    row("RadioButton2", "Changer d'unité", "sélectionner l'unité à tester", any, 11, true);
    // The enabled column describes a window that found its media folder: the default source is
    // selected, so the controls of the other drive, this label and SpeedButton4, start disabled.
    row("Label12", "?:\\", "", any, 11, false);
    row("SpeedButton4", "", "", QRect(144, 52, 25, 25), 11, false);
    row("Label2", "Veuillez patienter ...", "", any, 13, true);
    row("Label1", "Résultat :", "", any, 16, true);
    row("Label3", "0 k/s", "", any, 16, true);
    row("Label4", "Vitesse :", "", any, 16, true);
    row("Label5", "X n", "", any, 16, true);
    row("SpeedButton3", "&Recommencer", "", QRect(8, 88, 105, 25), 11, true);
    // The history and the average start disabled because no test has finished yet; threeTests()
    // shows them coming alive with the second result.
    row("Label7", "Tests précédants :", "", any, 13, false);
    row("ListBox1", "", "", QRect(228, 26, 81, 57), 13, false);
    row("Label8", "Moyenne :", "", any, 13, false);
    row("Label9", "- - . - -", "", any, 13, false);
}

void MainWindowTest::designedControls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(QRect, geometry);
    QFETCH(int, pixelSize);
    QFETCH(bool, enabled);

    Rig rig;
    rig.fs.addFile(MediaFile, 1000, 10);
    rig.create();
    auto* control = rig.form->findChild<QWidget*>(name);
    // Stops here when the name is unknown, since the checks below go through the pointer.
    QVERIFY2(control, qPrintable(name));
    // The kind of control decides which property holds its wording. A group box has a title
    // instead of a text, and it is compared with a fixed string, not with the row's text column.
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        QCOMPARE(group->title(), QString::fromUtf8("Fichiers de test"));
    QCOMPARE(control->toolTip(), hint);
    if (!geometry.isNull())
        QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QCOMPARE(control->isEnabled(), enabled);
}

void MainWindowTest::start_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("mediaFolder");
    QTest::addColumn<bool>("defaultSource");

    const auto row = [](const char* name, const char* executable, const char* mediaFolder, bool defaultSource) {
        QTest::newRow(name) << QString(executable) << QString(mediaFolder) << defaultSource;
    };
    row("media beside the executable", "/opt/kalderyn/kalderyn", "/opt/kalderyn/media", true);
    row("no media folder", "/opt/kalderyn/kalderyn", "", false);
    // This row has the same values as the one above; start() tells them apart by the row's name
    // and puts a plain file where the folder should be. Renaming the row means changing that
    // comparison too.
    row("media is a file", "/opt/kalderyn/kalderyn", "", false);
    // The executable's folder is the root itself, so the media folder must be found at /media.
    row("executable at a volume root", "/kalderyn", "/media", true);
}

void MainWindowTest::start()
{
    QFETCH(QString, executable);
    QFETCH(QString, mediaFolder);
    QFETCH(bool, defaultSource);

    Rig rig;
    if (!mediaFolder.isEmpty())
        rig.fs.addFile(mediaFolder.toStdString() + "/a.dat", 1000, 10);
    if (QByteArray(QTest::currentDataTag()) == "media is a file")
        rig.fs.addFile("/opt/kalderyn/media", 1000, 10);
    // Set before the window exists, so that the empty list checked below proves that building the
    // window clears files left over from earlier.
    rig.commun.TestFiles[2] = "/left/over.dat";
    rig.create(executable.toStdString());
    ui::TForm1& f = *rig.form;

    // The window is built above the visible screen. Rig has stopped Timer1, so nothing has moved
    // it to the centre yet.
    QCOMPARE(f.y(), -200);
    QCOMPARE(f.minimumSize(), f.maximumSize()); // fixed size
    QCOMPARE(f.centralWidget()->size(), QSize(389, 236));
    // The notebook reaches the bottom of the client area: 104 + 132 = 236.
    QCOMPARE(f.Notebook1->geometry(), QRect(0, 104, 389, 132));
    QCOMPARE(rig.commun.TestFiles.filled(), 0);
    QCOMPARE(rig.page(), 0);
    QCOMPARE(f.TestNumber, 1);
    // From here the two sources are checked as opposites: whatever the default source enables, the
    // other drive disables. The start button goes with the default source because no drive has
    // been chosen.
    QCOMPARE(f.RadioButton1->isChecked(), defaultSource);
    QCOMPARE(f.RadioButton1->isEnabled(), defaultSource);
    QCOMPARE(f.Label11->isEnabled(), defaultSource);
    QCOMPARE(f.SpeedButton1->isEnabled(), defaultSource);
    QCOMPARE(f.RadioButton2->isChecked(), !defaultSource);
    QCOMPARE(f.Label12->isEnabled(), !defaultSource);
    QCOMPARE(f.SpeedButton4->isEnabled(), !defaultSource);
    QCOMPARE(f.Label12->text(), ui::TForm1::NoDrive);
}

void MainWindowTest::sourceChoice()
{
    Rig rig;
    rig.fs.addFile(MediaFile, 1000, 10);
    rig.create();
    ui::TForm1& f = *rig.form;

    clickRadio(f.RadioButton2);
    QVERIFY(f.RadioButton2->isChecked());
    QVERIFY(!f.Label11->isEnabled());
    QVERIFY(!f.SpeedButton1->isEnabled()); // no drive chosen yet
    QVERIFY(f.Label12->isEnabled());
    QVERIFY(f.SpeedButton4->isEnabled());

    clickRadio(f.RadioButton1);
    QVERIFY(f.RadioButton1->isChecked());
    QVERIFY(f.Label11->isEnabled());
    QVERIFY(f.SpeedButton1->isEnabled());
    QVERIFY(!f.Label12->isEnabled());
    QVERIFY(!f.SpeedButton4->isEnabled());

    // Once a drive has been chosen, going back to it keeps the start button.
    f.Label12->setText("/disc");
    // Only the label's text was changed and TestFiles is still empty, so this expects the window
    // to judge by the label whether a drive has been chosen.
    clickRadio(f.RadioButton2);
    QVERIFY(f.SpeedButton1->isEnabled());
    QVERIFY(f.SpeedButton4->isEnabled());
}

void MainWindowTest::threeTests_data()
{
    QTest::addColumn<char>("separator");
    QTest::newRow("point") << '.';
    QTest::newRow("comma") << ',';
}

void MainWindowTest::threeTests()
{
    QFETCH(char, separator);
    // The expected figures are written with a point and converted to the row's separator. Whole
    // numbers such as "300 Ko / s" do not need it.
    const auto local = [separator](const char* text) { return QString(text).replace('.', QChar(separator)); };

    Rig rig;
    rig.setMediaSpeed(300);
    rig.create(Executable, separator);
    ui::TForm1& f = *rig.form;

    // What the window shows when the reading begins.
    QStringList atFirstOpen;
    // The hook is called for each file opened, on the worker thread. The reading of the widgets is
    // therefore passed to the window's thread, and the emptiness check keeps the first opening
    // alone. It stays installed for the later runs, which is why the list is cleared before the
    // second one.
    rig.reader.onOpen = [&](const std::string&) {
        onWindowThread([&] {
            if (atFirstOpen.isEmpty())
                atFirstOpen << QString::number(rig.page()) << QString::number(f.ProgressBar1->value())
                            << f.Label6->text() << rig.history().join(' ');
        });
    };

    runTest(f, f.SpeedButton1);
    // The four entries are the page, the progress, the test's title and the history, which is
    // still empty.
    QCOMPARE(atFirstOpen, QStringList({"1", "0", QString::fromUtf8("Test n° 1"), ""}));
    QCOMPARE(rig.page(), 2);
    QCOMPARE(f.ProgressBar1->value(), 100);
    QCOMPARE(f.Label3->text(), QString("300 Ko / s"));
    QCOMPARE(f.Label5->text(), local("X 2.00"));
    QCOMPARE(f.Label6->text(), QString::fromUtf8("Test n° 1"));
    QCOMPARE(f.Label9->text(), QString("- - . - -")); // no average for a single test
    QVERIFY(!f.Label8->isEnabled());
    QVERIFY(!f.Label9->isEnabled());
    QVERIFY(!f.ListBox1->isEnabled());

    atFirstOpen.clear();
    rig.setMediaSpeed(315);
    runTest(f, f.SpeedButton3);
    // The restart counts and files the test before the second run reads anything.
    QCOMPARE(atFirstOpen, QStringList({"1", "0", QString::fromUtf8("Test n° 2"), local("2.00")}));
    // 315 divided by 150 gives 2.10.
    QCOMPARE(f.Label5->text(), local("X 2.10"));
    QVERIFY(f.Label8->isEnabled());
    QVERIFY(f.Label9->isEnabled());
    QVERIFY(f.ListBox1->isEnabled());
    QVERIFY(f.Label7->isEnabled());

    rig.setMediaSpeed(345);
    runTest(f, f.SpeedButton3);
    QCOMPARE(rig.page(), 2);
    QCOMPARE(f.Label6->text(), QString::fromUtf8("Test n° 3"));
    // The history holds the earlier results, oldest first. The current one, 2.30, is not filed
    // until the next restart.
    QCOMPARE(rig.history(), QStringList({local("2.00"), local("2.10")}));
    QCOMPARE(f.Label3->text(), QString("345 Ko / s"));
    QCOMPARE(f.Label5->text(), local("X 2.30"));
    // The average does include the result on screen: (2.00 + 2.10 + 2.30) / 3 = 2.133, shown as
    // 2.13.
    QCOMPARE(f.Label9->text(), local("2.13"));
    QCOMPARE(f.MediaMask, std::string("/opt/kalderyn/media/*.*"));
}

void MainWindowTest::chosenFiles()
{
    Rig rig; // no media folder: the other drive is the only source
    rig.fs.addFile("/disc/films/grand.dat", 450000, 1000);
    rig.fs.addFile("/disc/petit.dat", 150000, 500);
    rig.create();
    ui::TForm1& f = *rig.form;
    QVERIFY(!f.SpeedButton1->isEnabled());

    // What the search window's commit leaves: classes 3 and 4 found.
    rig.commun.TestFiles[3] = "/disc/films/grand.dat";
    rig.commun.TestFiles[4] = "/disc/petit.dat";
    // Rig attaches no search window, so the click just takes up what TestFiles already holds.
    click(f.SpeedButton4);
    QCOMPARE(f.Label12->text(), QString("/disc"));
    QVERIFY(f.SpeedButton1->isEnabled());

    // Forgets openings made so far, so that the comparison below covers this run alone and in
    // order: the file of class 3, then that of class 4.
    rig.fs.opened.clear();
    runTest(f, f.SpeedButton1);
    QCOMPARE(rig.fs.opened, std::vector<std::string>({"/disc/films/grand.dat", "/disc/petit.dat"}));
    QCOMPARE(f.Label3->text(), QString("400 Ko / s")); // 600000 bytes in 1500 ms
    QCOMPARE(rig.page(), 2);
}

void MainWindowTest::driveChoiceWithoutFiles()
{
    Rig rig;
    rig.create();
    ui::TForm1& f = *rig.form;

    click(f.SpeedButton4);
    QCOMPARE(f.Label12->text(), ui::TForm1::NoDrive);
    QVERIFY(!f.SpeedButton1->isEnabled());

    // A chosen file whose volume can no longer be examined still names where it was.
    rig.commun.TestFiles[1] = "/gone/away/file.dat";
    click(f.SpeedButton4);
    // The lookup in Rig gives an empty string for this path, so the label falls back to the file's
    // folder with its closing slash, and that is enough to enable the start button.
    QCOMPARE(f.Label12->text(), QString("/gone/away/"));
    QVERIFY(f.SpeedButton1->isEnabled());
}

void MainWindowTest::failedRun_data()
{
    QTest::addColumn<bool>("afterAResult");
    QTest::newRow("first test") << false;
    QTest::newRow("restart after a result") << true;
}

void MainWindowTest::failedRun()
{
    QFETCH(bool, afterAResult);

    Rig rig;
    rig.setMediaSpeed(300);
    rig.create();
    ui::TForm1& f = *rig.form;
    if (afterAResult) {
        runTest(f, f.SpeedButton1);
        QCOMPARE(f.Label5->text(), QString("X 2.00"));
    }

    // The file is listed, then gone when it is opened.
    rig.reader.vanished = MediaFile;
    {
        // The watcher lives in this block only. The run that follows has to finish without a box,
        // as nothing would close one for it.
        ModalWatcher watcher;
        runTest(f, afterAResult ? f.SpeedButton3 : f.SpeedButton1);
        QCOMPARE(watcher.seen.size(), std::size_t(1));
        QVERIFY2(watcher.seen[0].text.contains("Fichier introuvable"), qPrintable(watcher.seen[0].text));
        QVERIFY(watcher.seen[0].text.contains(QString::fromStdString(MediaFile)));
    }
    // A failed run goes back to the page it was started from, with the texts of that page as they
    // were.
    QCOMPARE(rig.page(), afterAResult ? 2 : 0);
    QCOMPARE(f.Label5->text(), afterAResult ? QString("X 2.00") : QString("X n"));
    QCOMPARE(f.Label3->text(), afterAResult ? QString("300 Ko / s") : QString("0 k/s"));
    if (afterAResult) { // the failed restart has counted the test and filed the result
        QCOMPARE(f.Label6->text(), QString::fromUtf8("Test n° 2"));
        QCOMPARE(rig.history(), QStringList({"2.00"}));
    }

    // The program goes on: the next run reads again.
    rig.reader.vanished.clear();
    rig.setMediaSpeed(450);
    // The button follows the page: SpeedButton1 starts from page 0, SpeedButton3 from page 2. The
    // new speed gives 450 / 150 = 3.00.
    runTest(f, afterAResult ? f.SpeedButton3 : f.SpeedButton1);
    QCOMPARE(rig.page(), 2);
    QCOMPARE(f.Label5->text(), QString("X 3.00"));
    if (afterAResult) {
        // The figure filed before the failed run is not filed again: two figures, their
        // mean, under the third test's number.
        QCOMPARE(f.Label6->text(), QString::fromUtf8("Test n° 3"));
        QCOMPARE(rig.history(), QStringList({"2.00"}));
        // The failed run took a test number but added no figure: (2.00 + 3.00) / 2 = 2.50,
        // although this is test 3.
        QCOMPARE(f.Label9->text(), QString("2.50"));
    }
}

void MainWindowTest::runWithoutTime_data()
{
    QTest::addColumn<bool>("emptyFolder");
    QTest::addColumn<QString>("says");
    QTest::newRow("read within one tick") << false << "trop vite";
    QTest::newRow("empty media folder") << true << "Aucun octet";
}

void MainWindowTest::runWithoutTime()
{
    QFETCH(bool, emptyFolder);
    QFETCH(QString, says);

    Rig rig;
    if (emptyFolder)
        rig.fs.addDir("/opt/kalderyn/media");
    else
        rig.fs.addFile(MediaFile, 300000, 0);
    rig.create();
    ui::TForm1& f = *rig.form;
    // The folder's existence is enough to enable the start button; that it is empty comes out when
    // the test runs.
    QVERIFY(f.SpeedButton1->isEnabled());

    ModalWatcher watcher;
    runTest(f, f.SpeedButton1);
    QCOMPARE(watcher.seen.size(), std::size_t(1));
    QVERIFY2(watcher.seen[0].text.contains(says), qPrintable(watcher.seen[0].text));
    // A run that cannot be measured is reported as information, unlike the critical icon of a real
    // error in errorReportNeverPilesUp().
    QCOMPARE(watcher.seen[0].icon, QMessageBox::Information);
    QCOMPARE(watcher.seen[0].buttons, 1);
    QCOMPARE(rig.page(), 0);
    QCOMPARE(f.Label5->text(), QString("X n"));
}

void MainWindowTest::errorReportNeverPilesUp()
{
    int boxesWhileShown = 0;
    ModalWatcher watcher([&](QWidget* modal) {
        // A second error while the first is on screen must not open a second box.
        ui::showErrorReport("second");
        // The first box must still be the active modal window after the second report. The
        // callback also runs while the later box is up, so the guard is tried on both.
        boxesWhileShown = QApplication::activeModalWidget() == modal ? 1 : 2;
    });
    ui::reportErrors([] { throw core::IoError("Accès au fichier refusé", "/x"); });
    QCOMPARE(watcher.seen.size(), std::size_t(1));
    // The report joins the error's message and its path with " : ".
    QCOMPARE(watcher.seen[0].text, QString::fromUtf8("Accès au fichier refusé : /x"));
    QCOMPARE(watcher.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(boxesWhileShown, 1);

    // The guard is down again afterwards.
    ui::reportErrors([] { throw 7; });
    // The count goes on from the first box because the same watcher is used. Something thrown that
    // is no exception class must still end in a box, with a general text.
    QCOMPARE(watcher.seen.size(), std::size_t(2));
    QCOMPARE(watcher.seen[1].text, QString("Erreur inconnue"));
}

// A file name that reads as markup (a FIFO named "<h1>FAKE RESULT: X 52.00") is shown
// as the characters it holds, in the error box and in Label12 alike.
void MainWindowTest::markupInNamesIsShownAsText()
{
    const std::string folder = "/<h1>FAKE RESULT: X 52.00";
    const std::string file = folder + "/<b>x.dat";
    Rig rig;
    rig.fs.addFile(file, 300000, 100);
    rig.create();
    ui::TForm1& f = *rig.form;

    rig.commun.TestFiles[1] = file;
    click(f.SpeedButton4); // its volume cannot be examined: Label12 names its folder
    QCOMPARE(f.Label12->text(), QString::fromStdString(folder + "/"));
    // Shows that the check after it means something: Qt's automatic detection would take this text
    // for markup, so the plain format is what keeps the characters visible.
    QVERIFY(Qt::mightBeRichText(f.Label12->text()));
    QCOMPARE(f.Label12->textFormat(), Qt::PlainText);

    rig.reader.vanished = file;
    ModalWatcher watcher;
    clickRadio(f.RadioButton2);
    runTest(f, f.SpeedButton1);
    QCOMPARE(watcher.seen.size(), std::size_t(1));
    QCOMPARE(watcher.seen[0].text, QString::fromStdString("Fichier introuvable : " + file));
    QVERIFY(Qt::mightBeRichText(watcher.seen[0].text));
    QCOMPARE(watcher.seen[0].format, Qt::PlainText);
}

// A name holding a right-to-left override or a line break shows in its own order and
// on one line, each such character marked, in Label12 and in the error box; the file
// is still opened by its exact bytes.
void MainWindowTest::namesThatReorderOrBreakAreMarked()
{
    // U+FFFD, the replacement character, is what the window is expected to put in place of each
    // such character.
    const QString mark = QChar(0xFFFD);
    const std::string folder = "/media/kr\u202Egpj.exe";
    // Holds two breaks, a line feed and the paragraph separator U+2029. The accented letter is
    // ordinary text and must come through unmarked, so the whole path ends up with three marks:
    // one in the folder and two in the file name.
    const std::string file = folder + "/x\nR\u00E9sultat : 99999 Ko\u2029.dat";
    Rig rig;
    rig.fs.addFile(file, 300000, 100);
    rig.create();
    ui::TForm1& f = *rig.form;

    rig.commun.TestFiles[1] = file;
    click(f.SpeedButton4);
    QCOMPARE(f.Label12->text(), "/media/kr" + mark + "gpj.exe/");

    // The reader compares this with the path it is asked to open, so the error can arise only if
    // the unmarked name reached it.
    rig.reader.vanished = file;
    ModalWatcher watcher;
    clickRadio(f.RadioButton2);
    runTest(f, f.SpeedButton1);
    QCOMPARE(watcher.seen.size(), std::size_t(1));
    QCOMPARE(watcher.seen[0].text, QString::fromUtf8("Fichier introuvable : /media/kr") + mark + "gpj.exe/x" + mark +
                                       QString::fromUtf8("Résultat : 99999 Ko") + mark + ".dat");
}

void MainWindowTest::caveats_data()
{
    // A set of words that caveats() searches for with contains(): "10 ms", "processor", "holes",
    // "device", "cache" and "switch". They can be combined freely, and each sets up its own
    // condition. A new word has no effect until caveats() looks for it.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("sentences");

    const QString file = QString::fromStdString(MediaFile);
    const QString uncertainFr = QString::fromUtf8("Incertitude : ± 10.0 % (chronométrage à la milliseconde) ; des "
                                                  "fichiers plus gros donneraient une mesure plus précise.");
    const QString holesFr = QString::fromUtf8("Ce n'est pas la vitesse du lecteur : le fichier ") + file +
                            QString::fromUtf8(" est surtout fait de trous (0 octets alloués sur 300000 lus), qui ne "
                                              "sont pas lus sur le disque.");
    const auto row = [](const char* name, const char* setup, bool english, const char* line,
                        const QStringList& sentences) {
        QTest::newRow(name) << QString(setup) << english << QString::fromUtf8(line) << sentences;
    };
    row("tick uncertainty", "10 ms", false, "Incertitude : ± 10.0 %", {uncertainFr});
    row("processor-bound", "processor", false, "Limitée par le processeur",
        {QString::fromUtf8("Le processeur, et non le lecteur, a limité cette mesure (800.0 ms de processeur sur "
                           "1000.0 ms de lecture).")});
    row("mostly holes", "holes", false, "Fichier à trous : pas le lecteur", {holesFr});
    row("device share under 90 %", "device", false, "Lu à 10 % sur le lecteur",
        {QString::fromUtf8("Ce n'est pas la vitesse du lecteur : son périphérique n'a fourni que 10.0 % des octets "
                           "lus ; le reste venait d'un cache ou de données compressées.")});
    row("cache not dropped", "cache", false, "Cache non vidé : mémoire ?",
        {QString::fromUtf8("Remarque : le cache de certains fichiers n'a pu être vidé ; la vitesse peut être celle "
                           "de la mémoire, pas du lecteur.")});
    // The short line and the tool tip follow different orders. The holes are named on the line and
    // the uncertainty is counted as (+1), while the tool tip puts the uncertainty first.
    row("two caveats in English", "holes 10 ms", true, "File of holes: not the drive (+1)",
        {"Uncertainty: ± 10.0 % (millisecond timing); larger files would give a more precise figure.",
         "This is not the drive's speed: the file " + file +
             " is mostly holes (0 bytes allocated of 30000 read), which are not read from the disk."});
    row("switched to English after the test", "cache switch", true, "Cache kept: memory speed?",
        {"Note: the cache of some files could not be dropped; the speed may be the memory's, not the drive's."});
    // The longest lines: each short text with the others counted after it (only the
    // number of sentences is looked at then).
    row("cache and two more, French", "cache processor 10 ms", false, "Cache non vidé : mémoire ? (+2)", {});
    // The rows with several caveats fix which one is named: holes or the device's share come
    // before the cache, the cache before the processor, and the processor before the uncertainty.
    // The rest are only counted.
    row("cache and two more, English", "cache processor 10 ms", true, "Cache kept: memory speed? (+2)", {});
    row("holes and two more, French", "holes processor 10 ms cache", false, "Fichier à trous : pas le lecteur (+3)",
        {});
    row("holes and two more, English", "holes processor 10 ms cache", true, "File of holes: not the drive (+3)", {});
    row("device share and two more, French", "device processor cache", false, "Lu à 10 % sur le lecteur (+2)", {});
    row("device share and two more, English", "device processor cache", true, "Only 10 % read from the drive (+2)", {});
    row("processor and one more, French", "processor 10 ms", false, "Limitée par le processeur (+1)", {});
}

// Each caveat kalderyn-cli prints shows on page 2 as one short line in the language in
// force, the whole sentences as its tool tip and accessible description.
void MainWindowTest::caveats()
{
    QFETCH(QString, setup);
    QFETCH(bool, english);
    QFETCH(QString, line);
    QFETCH(QStringList, sentences);

    Rig rig;
    rig.setMediaSpeed(300);
    if (setup.contains("10 ms")) { // 30000 bytes in 10 ms: one tick is 10 % of the time
        rig.fs.remove(MediaFile);
        rig.fs.addFile(MediaFile, 30000, 10);
    }
    rig.create();
    ui::TForm1& f = *rig.form;
    // A row with "switch" runs its test in French and changes language afterwards, which checks
    // that a result already on screen is translated as well.
    if (english && !setup.contains("switch"))
        f.English1Click();
    std::uint64_t deviceCounter = 0;
    // The first probe gives a running count of bytes read from the device, the second the bytes
    // allocated to a file. An empty optional means that no figure can be had, and no caveat
    // follows from it. The first answers for the media folder alone, so being asked about other
    // places shows up as a missing caveat.
    f.setVolumeProbes({[&](const std::vector<std::string>& places) -> std::optional<std::uint64_t> {
                           if (!setup.contains("device") || places != std::vector<std::string>{"/opt/kalderyn/media"})
                               return std::nullopt;
                           // The value from before the increase is returned: the first ask gives 0
                           // and the second 30000. The difference, 30000 of the 300000 bytes read,
                           // is the 10 % the rows expect.
                           const std::uint64_t now = deviceCounter;
                           deviceCounter += 30000; // 10 % of the bytes, counted between the two asks
                           return now;
                       },
                       [&](const std::string&) -> std::optional<std::uint64_t> {
                           if (setup.contains("holes"))
                               return 0;
                           return std::nullopt;
                       }});
    // These are set before the run because each file copies its processor time when it is opened.
    rig.reader.keepCache = setup.contains("cache");
    if (setup.contains("processor"))
        rig.reader.cpuNsPerFile = 800'000'000;
    runTest(f, f.SpeedButton1);
    QCOMPARE(rig.page(), 2);
    if (setup.contains("switch"))
        f.English1Click();

    QVERIFY(f.CaveatLine->isVisible());
    QCOMPARE(f.CaveatLine->text(), line);
    if (sentences.isEmpty()) {
        // Finds the number in the closing "(+2)": mid(plus + 2) leaves "2)" and chopped(1) leaves
        // "2". The tool tip has one sentence per line, so the sentences beyond the first equal its
        // line breaks; a line without "(+" expects none.
        const qsizetype plus = line.lastIndexOf(QStringLiteral("(+"));
        QCOMPARE(f.CaveatLine->toolTip().count('\n'), plus < 0 ? 0 : line.mid(plus + 2).chopped(1).toInt());
    } else {
        QCOMPARE(f.CaveatLine->toolTip(), sentences.join('\n'));
        QCOMPARE(f.CaveatLine->accessibleDescription(), sentences.join('\n'));
    }
    QCOMPARE(f.CaveatLine->textFormat(), Qt::PlainText);
    // In the free space under the factor, clear of every other control of the page.
    for (QWidget* other :
         {static_cast<QWidget*>(f.Label3), static_cast<QWidget*>(f.Label5), static_cast<QWidget*>(f.SpeedButton3),
          static_cast<QWidget*>(f.ListBox1), static_cast<QWidget*>(f.Label9)})
        QVERIFY2(!f.CaveatLine->geometry().intersects(other->geometry()), qPrintable(other->objectName()));
    // The whole line fits, at this run's pixel ratio (QT_SCALE_FACTOR=2 runs it again).
    QVERIFY2(f.CaveatLine->fontMetrics().horizontalAdvance(line) <= f.CaveatLine->width(),
             qPrintable(QStringLiteral("%1 pixels for %2")
                            .arg(f.CaveatLine->fontMetrics().horizontalAdvance(line))
                            .arg(f.CaveatLine->width())));

    // A next result without a caveat takes it away.
    f.setVolumeProbes({[](const std::vector<std::string>&) { return std::optional<std::uint64_t>(); },
                       [](const std::string&) { return std::optional<std::uint64_t>(); }});
    rig.reader.keepCache = false;
    rig.reader.cpuNsPerFile = 0;
    // 450000 bytes in 1000 ms also removes the timing caveat, since one millisecond is then 0.1 %
    // of the time instead of 10 %.
    rig.setMediaSpeed(450);
    runTest(f, f.SpeedButton3);
    QCOMPARE(f.Label5->text(), QString("X 3.00"));
    QVERIFY(!f.CaveatLine->isVisible());
    // Hiding the line is not enough: the old sentences must be gone from the tool tip too.
    QVERIFY(f.CaveatLine->toolTip().isEmpty());
}

// With nothing to say, page 2 is drawn exactly as it is without the caveat line.
void MainWindowTest::pageTwoWithoutACaveatIsUnchanged()
{
    Rig rig;
    rig.setMediaSpeed(300);
    rig.create();
    ui::TForm1& f = *rig.form;
    runTest(f, f.SpeedButton1);
    QCOMPARE(rig.page(), 2);
    QWidget* page = f.Notebook1->widget(2);
    // Taken before the label is removed, so it shows the page as the user sees it after a test.
    const QImage shown = page->grab().toImage();

    // The reference: the same page with no caveat line at all.
    QLabel* caveatLine = f.CaveatLine;
    caveatLine->setParent(nullptr);
    const QImage reference = page->grab().toImage();
    QCOMPARE(shown, reference);

    // The line does draw when there is something to say.
    caveatLine->setParent(page);
    caveatLine->setText("Cache non vidé");
    // Changing a widget's parent hides it, so the line has to be shown again explicitly.
    caveatLine->show();
    // The counterpart to the equality above: without it, that comparison would also hold for a
    // label that never draws anything.
    QVERIFY(page->grab().toImage() != reference);
    caveatLine->hide();
}

void MainWindowTest::escapedErrorReachesTheReport()
{
    // An object whose own event handler throws, with no wrapper of ours around it.
    struct Thrower : QObject {
        bool event(QEvent* event) override
        {
            if (event->type() == QEvent::User)
                throw core::ConvertError("pas un nombre");
            return QObject::event(event);
        }
    } thrower;

    ModalWatcher watcher;
    QEvent event(QEvent::User);
    // The exception crosses sendEvent() and is caught by the ReportingApplication that main()
    // creates, which shows the box and reports the event as not handled, hence false. With a plain
    // QApplication the exception would reach this test instead.
    QVERIFY(!QCoreApplication::sendEvent(&thrower, &event));
    QCOMPARE(watcher.seen.size(), std::size_t(1));
    QCOMPARE(watcher.seen[0].text, QString("pas un nombre"));
}

void MainWindowTest::startupPresentation()
{
    Rig rig;
    rig.fs.addFile(MediaFile, 1000, 10);
    rig.form = std::make_unique<ui::TForm1>(
        rig.commun, ui::MeasureSetup{rig.fs, rig.reader, rig.clock, Executable, '.', {}}, rig.settings);
    ui::TForm1& f = *rig.form;
    NoBrowser browser;
    RecordingLauncher launcher;
    // Declared after the browser and the launcher it refers to, and after the rig, so it is
    // destroyed before them.
    ui::TForm3 form3(rig.commun, &f, nullptr, {browser, launcher}, rig.settings);
    f.setForms(nullptr, &form3);
    QVERIFY(!f.isVisible());
    QVERIFY(f.Timer1->isActive());
    QCOMPARE(f.Timer1->interval(), 10);

    QString seenWhileModal;
    // Notes the main window's state at the moment the presentation is up. The watcher then closes
    // it, which lets the start go on to show the main window.
    ModalWatcher watcher([&](QWidget* modal) {
        if (modal == &form3)
            seenWhileModal = f.isVisible() ? "main window visible" : "main window hidden";
    });
    QTRY_VERIFY_WITH_TIMEOUT(f.isVisible(), 5000);
    QCOMPARE(seenWhileModal, QString("main window hidden"));
    QCOMPARE(watcher.others, 1);
    QVERIFY(!f.Timer1->isActive());

    const QRect screen = f.screen()->geometry();
    const QSize outer = f.frameGeometry().size();
    // Centred by the outer frame, title bar and borders included, in whole pixels: with a screen
    // 800 wide and a frame 389 wide, 411 / 2 gives 205.
    QCOMPARE(f.pos(), QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
}

void MainWindowTest::infoButtonAndLogo()
{
    Rig rig;
    rig.create();
    ui::TForm1& f = *rig.form;
    NoBrowser browser;
    browser.command = "/usr/bin/navigateur --new-window %u";
    RecordingLauncher launcher;
    ui::TForm3 form3(rig.commun, &f, nullptr, {browser, launcher}, rig.settings);
    f.setForms(nullptr, &form3);

    // Moved off the first page beforehand, so that page 0 below proves that the button resets it.
    form3.Notebook1->setCurrentIndex(2);
    click(f.SpeedButton5);
    QVERIFY(form3.isVisible());
    QVERIFY(!form3.isModal());
    QCOMPARE(form3.Notebook1->currentIndex(), 0);

    QTest::mouseClick(f.Image1, Qt::LeftButton);
    QCOMPARE(launcher.launched.size(), std::size_t(1));
    // The command reaches the launcher with its %u untouched; filling in the address is not the
    // window's work.
    QCOMPARE(QString::fromStdString(launcher.launched[0]),
             QString::fromUtf8("/usr/bin/navigateur --new-window %u | " KALDERYN_WEBSITE_ADDRESS));
    form3.hide();
}

void MainWindowTest::quit_data()
{
    QTest::addColumn<QString>("how");
    // The values are compared as strings in quit(), where the last two both end in a plain
    // close(). The fourth differs by opening the information window first.
    QTest::newRow("quit button") << "SpeedButton6";
    QTest::newRow("menu Quitter") << "Quitter1";
    QTest::newRow("window close") << "close";
    QTest::newRow("close while the information window is open") << "close with Form3";
}

void MainWindowTest::quit()
{
    QFETCH(QString, how);

    Rig rig;
    rig.create();
    ui::TForm1& f = *rig.form;
    NoBrowser browser;
    RecordingLauncher launcher;
    ui::TForm3 form3(rig.commun, &f, nullptr, {browser, launcher}, rig.settings);
    f.setForms(nullptr, &form3);
    if (how == "close with Form3") {
        click(f.SpeedButton5);
        QVERIFY(form3.isVisible());
    }

    // Queued so that it runs once exec() has started; a quit asked for before the loop runs would
    // be lost.
    QTimer::singleShot(0, &f, [&] {
        if (how == "SpeedButton6")
            click(f.SpeedButton6);
        else if (how == "Quitter1")
            f.Quitter1->trigger();
        else
            f.close();
    });
    QTimer failsafe; // never hang
    failsafe.setSingleShot(true);
    connect(&failsafe, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    failsafe.start(5000);
    // main() turns off quitting on the last closed window, so a 0 here means that the window
    // itself ended the program. The failsafe leaves with another code, which turns a hang into a
    // failed comparison.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!f.isVisible());
    form3.hide();
}

// Each finished test goes to the keeper with the figures page 2 shows, unless keeping is
// off (from the menu, remembered, or from the settings file at start); a store that
// fails leaves the result shown and one line on page 2 saying it was not kept.
void MainWindowTest::keepsFinishedTests_data()
{
    QTest::addColumn<QString>("initialSetting");
    QTest::addColumn<bool>("turnOffFromMenu");
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("kept");
    // The problem travels as an int and is cast back to its enumeration in the test. An empty
    // setting means that no KEEP line is written, which leaves keeping on.
    QTest::newRow("on") << QString() << false << int(core::StoreProblem::None) << 2;
    QTest::newRow("turned off") << QString() << true << int(core::StoreProblem::None) << 0;
    QTest::newRow("off in the settings") << QString("0") << false << int(core::StoreProblem::None) << 0;
    // kept counts the results handed to the store, not those saved: both still arrive when the
    // disk is full, and the store then answers with the problem.
    QTest::newRow("disk full") << QString() << false << int(core::StoreProblem::Full) << 2;
}

void MainWindowTest::keepsFinishedTests()
{
    QFETCH(QString, initialSetting);
    QFETCH(bool, turnOffFromMenu);
    QFETCH(int, problem);
    QFETCH(int, kept);

    Rig rig;
    if (!initialSetting.isEmpty())
        rig.settings.text += "KEEP=" + initialSetting.toStdString() + "\n";
    rig.setMediaSpeed(300);
    rig.create();
    ui::TForm1& f = *rig.form;
    QCOMPARE(f.ConserverResultats1->isChecked(), initialSetting != "0");
    // These three are declared before the keeper, whose function refers to them, so they outlive
    // it. The lock lets that function be called from a thread other than the window's.
    std::vector<core::StoredResult> results;
    std::vector<std::vector<std::string>> places;
    std::mutex resultsMutex;
    ui::ResultKeeper keeper(rig.settings, [&](core::StoredResult& result, const std::vector<std::string>& where) {
        const std::lock_guard lock(resultsMutex);
        places.push_back(where);
        results.push_back(result);
        core::KeepOutcome outcome;
        outcome.problem = static_cast<core::StoreProblem>(problem);
        return outcome;
    });
    // Attached before the first run so that both finished tests are offered to it.
    f.setResultKeeper(&keeper);
    if (turnOffFromMenu) {
        f.ConserverResultats1->trigger();
        QVERIFY(rig.settings.text.find("KEEP=0") != std::string::npos);
    }

    runTest(f, f.SpeedButton1);
    rig.setMediaSpeed(315);
    runTest(f, f.SpeedButton3);
    // Keeping may go on after the result is shown. Waiting for it makes the vectors complete, so
    // they can be read below without the lock; the events handled next bring pending outcomes to
    // the window.
    QVERIFY(f.waitForKeeping(std::chrono::seconds(10)));
    QCoreApplication::processEvents();
    QCOMPARE(int(results.size()), kept);
    for (std::size_t i = 0; i < results.size(); ++i) {
        QCOMPARE(results[i].testNumber, int(i + 1));
        QCOMPARE(results[i].program, std::string("kalderyn"));
        QCOMPARE(results[i].kind, core::StoredKind::MediaFolder);
        QCOMPARE(results[i].files.size(), std::size_t(1));
        QCOMPARE(results[i].files[0].path, MediaFile);
        QCOMPARE(places[i], std::vector<std::string>{"/opt/kalderyn/media"});
    }
    if (kept == 2) {
        QCOMPARE(results[0].speed, std::int64_t(300));
        // The second stored factor is compared with the label itself, so the figure kept and the
        // figure shown cannot drift apart.
        QCOMPARE("X " + QString::fromStdString(results[1].factor), f.Label5->text());
    }
    QCOMPARE(rig.page(), 2);
    QCOMPARE(f.Label3->text(), QString("315 Ko / s"));
    const bool failed = problem != int(core::StoreProblem::None);
    QTRY_COMPARE(f.KeepLine->isVisible(), failed);
    if (failed) {
        QCOMPARE(f.KeepLine->text(), QString::fromUtf8("Résultat non conservé"));
        QVERIFY(f.KeepLine->toolTip().contains("disque plein"));
        // The language switch says it again in English.
        f.English1->trigger();
        QCOMPARE(f.KeepLine->text(), QString("Result not kept"));
        QVERIFY(f.KeepLine->accessibleDescription().contains("the disk is full"));
        QCOMPARE(f.ConserverResultats1->text(), QString("&Keep the results"));
    }
}

int main(int argc, char* argv[])
{
    // Settings written by the information window stay in a folder of their own.
    QTemporaryDir home;
    // Set before the application object exists, so that settings paths worked out from the
    // environment fall inside the temporary folder, which is deleted at the end.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());

    // This class, not a plain QApplication, is what escapedErrorReachesTheReport() relies on to
    // catch what an event handler throws.
    ui::ReportingApplication app(argc, argv);
    // The tests open and close many windows in one process; with the default, closing the last one
    // could end an event loop and would hide whether the window quits by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ui_main_window.moc"
