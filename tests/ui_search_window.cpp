// The search window over real folders offered as drives: the search, the commit,
// the title-bar close, file names that are not UTF-8, and a walk over hostile trees.
#include "core/errors.h"
#include "core/measure.h"
#include "core/results.h"
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakesettings.h"
#include "fakes/fakevolumes.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "ui/drivecombobox.h"
#include "ui/languages.h"
#include "ui/unit1.h"
#include "ui/unit2.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <set>

using namespace kalderyn;

namespace {

constexpr std::uint64_t Ko = 1024;
// One size per class, and one that belongs to none.
constexpr std::uint64_t Class1 = 300 * Ko, Class2 = 700 * Ko, Class3 = 2048 * Ko, Class4 = 8192 * Ko;
constexpr std::uint64_t TooSmall = 199 * Ko;

const QString NotFound = QString::fromUtf8("pas trouvé");
const QString AllFound = QString::fromUtf8("Fichiers trouvés");
const QString SomeMissing =
    QString::fromUtf8("Certains fichiers n'ont pu être trouvés, les résultats en seront affectés");

// A file of the given size without writing its bytes (a hole reads as zeros).
void makeFile(const std::string& path, std::uint64_t bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0) << path;
    ::close(fd);
}

void makeFolder(const std::string& path)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

std::string bytesOf(const QTemporaryDir& dir)
{
    return QFile::encodeName(dir.path()).toStdString();
}

// Answers the modal boxes as they come up, remembering what they said, and plays
// steps on the search window while it is the modal window.
class ModalDriver {
public:
    struct Box {
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat format = Qt::AutoText;
    };

    explicit ModalDriver(QWidget* window = nullptr) : m_window(window)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(10);
    }

    // A step to run when window is the modal window (e.g. a click that ends in a box).
    void then(std::function<void()> step) { m_steps.push_back(std::move(step)); }

    std::vector<Box> boxes;
    bool timedOut = false;

private:
    void tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.push_back({box->text(), box->icon(), box->standardButtons(), box->textFormat()});
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
            return;
        }
        if (modal && modal == m_window && !m_busy && !m_steps.empty()) {
            // Run from its own event, so that this timer goes on ticking while the step waits
            // in a box's event loop.
            auto step = std::move(m_steps.front());
            m_steps.pop_front();
            m_busy = true;
            QTimer::singleShot(0, [this, step] {
                step();
                m_busy = false;
            });
            return;
        }
        if (++m_ticks > 3000 && modal) { // 30 s: never leave a test hanging
            timedOut = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    }

    QWidget* m_window;
    QTimer m_timer;
    std::deque<std::function<void()>> m_steps;
    bool m_busy = false;
    int m_ticks = 0;
};

// Clicks "&Rechercher" and waits, the events running, until the walk's end has been
// shown (the message box answered by a ModalDriver).
void searchAndWait(ui::TForm2& form)
{
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.searching(); }, 20000));
}

// Records the texts Label10 is painted with.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint)
            painted.push_back(m_label->text());
        return false;
    }
    std::vector<QString> painted;

private:
    QLabel* m_label;
};

class SearchWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driveA.isValid() && driveB.isValid());
        volumes.add(bytesOf(driveA), QStringLiteral("A"));
        volumes.add(bytesOf(driveB), QStringLiteral("B"));
        form = std::make_unique<ui::TForm2>(commun, lister, volumes);
    }

    std::string a(const std::string& relative) const { return bytesOf(driveA) + "/" + relative; }

    // Opens the window non-modally on a drive, as a user would see it.
    void showOn(const QTemporaryDir& drive)
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(form->DriveComboBox1->setDrive(bytesOf(drive)));
    }

    // Clicks "&Rechercher" and answers the box that ends the search.
    ModalDriver::Box search()
    {
        ModalDriver driver;
        searchAndWait(*form);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(driver.boxes.size(), 1u);
        return driver.boxes.empty() ? ModalDriver::Box{} : driver.boxes.front();
    }

    std::array<QString, 4> resultTexts() const
    {
        return {form->Label2->text(), form->Label4->text(), form->Label6->text(), form->Label8->text()};
    }

    QTemporaryDir driveA, driveB;
    fakes::FakeVolumes volumes;
    platform::PosixDirectoryLister lister;
    core::Commun commun;
    std::unique_ptr<ui::TForm2> form;
};

TEST_F(SearchWindow, FindsAllFourClassesAndCommitsThem)
{
    makeFolder(a("sub"));
    makeFile(a("sub/one.bin"), Class1);
    makeFile(a("two.bin"), Class2);
    makeFile(a("three.bin"), Class3);
    makeFile(a("four.bin"), Class4);
    makeFile(a("small.bin"), TooSmall);
    showOn(driveA);
    PaintWatcher watcher(form->Label10);
    commun.TestFiles[2] = "/left/over"; // a search starts from empty slots

    const auto box = search();

    EXPECT_EQ(box.text, AllFound);
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(form->foundMask(), 15);
    EXPECT_EQ(form->Button2->text(), QStringLiteral("OK"));
    EXPECT_EQ(form->Label10->text(), QStringLiteral("- - -"));
    // The folder being entered is painted while the walk is still in the handler.
    EXPECT_NE(std::find(watcher.painted.begin(), watcher.painted.end(), QFile::decodeName(a("sub").c_str())),
              watcher.painted.end());
    EXPECT_EQ(commun.TestFiles.filled(), 0) << "nothing is handed over before the commit";

    const std::array<std::string, 4> expected{a("sub/one.bin"), a("two.bin"), a("three.bin"), a("four.bin")};
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_EQ(resultTexts()[static_cast<std::size_t>(slot - 1)],
                  QFile::decodeName(expected[static_cast<std::size_t>(slot - 1)].c_str()));

    QTest::mouseClick(form->Button2, Qt::LeftButton);

    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_EQ(commun.TestFiles[slot], expected[static_cast<std::size_t>(slot - 1)]) << "slot " << slot;
}

// A tick that moves by step ms at every reading.
class SteppingClock : public fakes::FakeClock {
public:
    explicit SteppingClock(std::uint32_t stepMs) : step(stepMs) {}
    std::uint32_t GetTickCount() override
    {
        const std::uint32_t tick = now;
        now += step;
        return tick;
    }
    std::uint32_t step;
};

// Label10 follows the walk, but is repainted at most once every 40 ms, and shows
// "- - -" again at the end.
TEST_F(SearchWindow, FolderLabelIsRepaintedAtMostEveryFortyMs)
{
    constexpr int folders = 100;
    for (int i = 0; i < folders; ++i) {
        // Appended rather than "d" + a temporary, which GCC 12 at -O3 takes for an
        // overlapping copy (-Wrestrict).
        std::string name = "d";
        name += std::to_string(i);
        makeFolder(a(name));
    }
    const struct Case {
        std::uint32_t msPerFolder;
        std::size_t repaints;
    } cases[] = {{0, 1}, {10, 25}, {39, 50}, {40, 100}};
    showOn(driveA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msPerFolder);
        SteppingClock clock(c.msPerFolder);
        form->setClock(clock);
        PaintWatcher watcher(form->Label10);
        search();
        // Each folder the walk reports is painted at once (a later paint may show it again).
        std::set<QString> folderPaints(watcher.painted.begin(), watcher.painted.end());
        folderPaints.erase(QStringLiteral("- - -"));
        EXPECT_EQ(folderPaints.size(), c.repaints);
        ASSERT_FALSE(watcher.painted.empty());
        EXPECT_EQ(watcher.painted.back(), QStringLiteral("- - -"));
    }
}

// A link to a file, here into another drive, is never taken: its target may lie on
// another volume, whose speed would then be measured and named.
TEST_F(SearchWindow, ALinkToAFileIsNotTaken)
{
    const std::string elsewhere = bytesOf(driveB) + "/one.bin";
    makeFile(elsewhere, Class1);
    ASSERT_EQ(::symlink(elsewhere.c_str(), a("link-one.bin").c_str()), 0);
    makeFile(a("three.bin"), Class3);
    showOn(driveA);
    search();
    EXPECT_EQ(resultTexts(),
              (std::array<QString, 4>{NotFound, NotFound, QFile::decodeName(a("three.bin").c_str()), NotFound}));
    EXPECT_EQ(form->foundMask(), 4);
}

// An error that leaves the search goes to the error report, shown as plain text, and
// the window goes on.
TEST(SearchWindowErrors, AnErrorInTheSearchReachesTheReportAndTheWindowGoesOn)
{
    struct ThrowingLister : core::DirectoryLister {
        std::vector<core::DirEntry> list(const std::string& mask) override
        {
            throw core::IoError("Erreur d'entrée/sortie", mask.substr(0, mask.size() - 4) + "/<h1>X 52.00</h1>");
        }
        std::vector<core::DirEntry> lookUp(const std::string&) override { return {}; }
    } lister;
    QTemporaryDir drive;
    fakes::FakeVolumes volumes;
    volumes.add(bytesOf(drive), QStringLiteral("A"));
    core::Commun commun;
    ui::TForm2 form(commun, lister, volumes);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.DriveComboBox1->setDrive(bytesOf(drive)));

    ModalDriver driver;
    searchAndWait(form);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(driver.boxes[0].text, QString::fromUtf8("Erreur d'entrée/sortie : ") +
                                        QFile::decodeName(bytesOf(drive).c_str()) + "/<h1>X 52.00</h1>");
    EXPECT_EQ(driver.boxes[0].format, Qt::PlainText);
    EXPECT_EQ(form.Label10->text(), QStringLiteral("- - -"));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(SearchWindow, FindingOnlyClassThreeFillsOnlyItsSlot)
{
    makeFile(a("three.bin"), Class3);
    makeFile(a("small.bin"), TooSmall);
    showOn(driveA);

    const auto box = search();

    EXPECT_EQ(box.text, SomeMissing);
    EXPECT_EQ(form->foundMask(), 4);
    EXPECT_EQ(form->Button2->text(), QStringLiteral("OK"));
    EXPECT_EQ(resultTexts(),
              (std::array<QString, 4>{NotFound, NotFound, QFile::decodeName(a("three.bin").c_str()), NotFound}));

    QTest::mouseClick(form->Button2, Qt::LeftButton);

    EXPECT_EQ(commun.TestFiles[3], a("three.bin"));
    EXPECT_EQ(commun.TestFiles.filled(), 1);
}

TEST_F(SearchWindow, EmptyDriveFindsNothingAndKeepsCancel)
{
    showOn(driveB);
    // Labels in English, as a language switch leaves them: a search writes French again.
    form->Label2->setText(QStringLiteral("not found"));

    const auto box = search();

    EXPECT_EQ(box.text, SomeMissing);
    EXPECT_EQ(form->foundMask(), 0);
    EXPECT_EQ(form->Button2->text(), QStringLiteral("annuler"));
    EXPECT_EQ(resultTexts(), (std::array<QString, 4>{NotFound, NotFound, NotFound, NotFound}));
}

TEST_F(SearchWindow, ClosingWithNotFoundLabelsStoresNothing)
{
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {{"French", NotFound}, {"English", QStringLiteral("not found")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        commun.TestFiles[1] = "/kept/one.bin"; // a slot with a not-found label keeps its value
        form->show();
        for (QLabel* label : {form->Label2, form->Label4, form->Label6, form->Label8})
            label->setText(c.text);

        QTest::mouseClick(form->Button2, Qt::LeftButton);

        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(commun.TestFiles[1], "/kept/one.bin");
        EXPECT_EQ(commun.TestFiles.filled(), 1);
    }
}

TEST_F(SearchWindow, SecondOpeningCommitsThePreviousLabelsAgain)
{
    makeFile(a("one.bin"), Class1);
    makeFile(a("four.bin"), Class4);
    makeFile(a("three.bin"), Class3);
    makeFile(a("two.bin"), Class2);
    makeFile(driveB.filePath(QStringLiteral("other.bin")).toStdString(), Class1);
    ASSERT_TRUE(form->DriveComboBox1->setDrive(bytesOf(driveA)));

    ModalDriver first(form.get());
    first.then([&] { searchAndWait(*form); });
    first.then([&] { QTest::mouseClick(form->Button2, Qt::LeftButton); });
    EXPECT_EQ(form->exec(), QDialog::Accepted);
    ASSERT_EQ(commun.TestFiles.filled(), 4);

    core::ClearTestFiles(commun.TestFiles);
    ModalDriver second(form.get());
    second.then([&] { QTest::mouseClick(form->Button2, Qt::LeftButton); });
    EXPECT_EQ(form->exec(), QDialog::Accepted);

    EXPECT_FALSE(first.timedOut || second.timedOut);
    EXPECT_TRUE(second.boxes.empty());
    EXPECT_EQ(form->Button2->text(), QStringLiteral("OK"));
    EXPECT_EQ(form->DriveComboBox1->drive(), bytesOf(driveA));
    EXPECT_EQ(commun.TestFiles[1], a("one.bin"));
    EXPECT_EQ(commun.TestFiles[4], a("four.bin"));
    EXPECT_EQ(commun.TestFiles.filled(), 4);
}

// The title-bar close box (and Esc) reject the window: the labels stay, nothing is stored.
TEST_F(SearchWindow, TitleBarCloseCommitsNothing)
{
    makeFile(a("one.bin"), Class1);
    makeFile(a("three.bin"), Class3);

    ModalDriver driver(form.get());
    driver.then([&] { searchAndWait(*form); });
    driver.then([&] { form->close(); });
    EXPECT_EQ(form->exec(), QDialog::Rejected);

    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(form->Label2->text(), QFile::decodeName(a("one.bin").c_str()));
    EXPECT_EQ(commun.TestFiles.filled(), 0);

    // The next opening still offers them to the button.
    ModalDriver again(form.get());
    again.then([&] { QTest::keyClick(form.get(), Qt::Key_Escape); });
    EXPECT_EQ(form->exec(), QDialog::Rejected);
    EXPECT_EQ(commun.TestFiles.filled(), 0);
}

// A name that is not valid UTF-8 is shown as best it can be and handed over as listed,
// so that the measurement opens the very file.
TEST_F(SearchWindow, NonUtf8NameIsCommittedByItsExactBytes)
{
    const std::string name = a("caf\xe9 \xff.bin");
    makeFile(name, Class1);
    showOn(driveA);

    search();
    EXPECT_FALSE(form->Label2->text().isEmpty());
    EXPECT_NE(form->Label2->text(), NotFound);
    QTest::mouseClick(form->Button2, Qt::LeftButton);

    ASSERT_EQ(commun.TestFiles[1], name);
    platform::PosixFileReader reader;
    fakes::FakeClock clock;
    core::Measurement measurement(lister, reader, clock);
    struct : core::RunListener {
        void progress(int) override {}
    } quiet;
    EXPECT_EQ(measurement.ReadFilesbis(commun.TestFiles, quiet).bytes, Class1);
}

// A name holding a right-to-left override and a line break reads in its own order on
// one line, the drive's label too, and the file is handed over by its exact bytes.
TEST_F(SearchWindow, NamesThatReorderOrBreakAreMarkedAndCommittedExactly)
{
    const QString mark = QChar(0xFFFD);
    const std::string name = a("kr\u202Egpj.exe\nR\u00E9sultat : 99999 Ko");
    makeFile(name, Class1);
    volumes.list.clear();
    volumes.add(bytesOf(driveA), QString::fromUtf8("CL\u00C9\u2067USB\u2069"));
    form->DriveComboBox1->refresh();
    ASSERT_EQ(form->DriveComboBox1->count(), 1);
    EXPECT_FALSE(form->DriveComboBox1->itemText(0).contains(QChar(0x2067)));
    EXPECT_TRUE(form->DriveComboBox1->itemText(0).contains(QString::fromUtf8("CL\u00C9") + mark + "USB" + mark));
    showOn(driveA);

    search();
    EXPECT_EQ(form->Label2->text(),
              QFile::decodeName(a("kr").c_str()) + mark + "gpj.exe" + mark + QString::fromUtf8("Résultat : 99999 Ko"));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(commun.TestFiles[1], name);
}

// A label set by other means than the walk is handed over as it reads.
TEST_F(SearchWindow, HandEditedLabelIsCommittedAsItReads)
{
    form->Label6->setText(QString::fromUtf8("/média/trois.bin"));
    form->Button2Click();
    EXPECT_EQ(commun.TestFiles[3], "/m\xc3\xa9"
                                   "dia/trois.bin");
    EXPECT_EQ(commun.TestFiles.filled(), 1);
}

TEST(SearchWindowNoDrive, SearchesNothingWithoutAVolume)
{
    fakes::FakeFileSystem files;
    files.addFile("/root.bin", 300 * Ko); // would be found if the root were walked
    fakes::FakeVolumes none;
    core::Commun commun;
    ui::TForm2 form(commun, files, none);
    form.show();
    ASSERT_EQ(form.DriveComboBox1->count(), 0);

    ModalDriver driver;
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);

    EXPECT_EQ(files.listCalls, 0);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes.front().text, SomeMissing);
    EXPECT_EQ(form.Button2->text(), QStringLiteral("annuler"));
}

TEST(SearchWindowLayout, ControlsWhereTheyWereDrawn)
{
    fakes::FakeVolumes volumes;
    fakes::FakeFileSystem files;
    core::Commun commun;
    ui::TForm2 form(commun, files, volumes);

    EXPECT_EQ(form.objectName(), QStringLiteral("Form2"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Recherche des fichiers test"));
    EXPECT_EQ(form.size(), QSize(427, 349));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "dialog border: not resizable";

    struct Case {
        QWidget* control;
        const char* name;
        QWidget* parent;
        QPoint at;
        QString text;
        bool bold;
    };
    const Case cases[] = {
        {form.GroupBox1, "GroupBox1", &form, {0, 8}, QString::fromUtf8("unité à tester"), false},
        {form.DriveComboBox1, "DriveComboBox1", form.GroupBox1, {8, 16}, {}, false},
        {form.SpeedButton1, "SpeedButton1", form.GroupBox1, {168, 16}, QStringLiteral("&Rechercher"), false},
        {form.Button2, "Button2", form.GroupBox1, {336, 16}, QStringLiteral("annuler"), false},
        {form.GroupBox2, "GroupBox2", &form, {0, 64}, QString::fromUtf8("fichiers sélectionnés"), false},
        {form.Label9, "Label9", form.GroupBox2, {16, 24}, QStringLiteral("Recherche :"), false},
        {form.Label10, "Label10", form.GroupBox2, {80, 24}, QStringLiteral("- - -"), false},
        {form.Label1, "Label1", form.GroupBox2, {16, 56}, QString::fromUtf8("Fichier de 200 Ko à 500 Ko"), true},
        {form.Label2, "Label2", form.GroupBox2, {16, 80}, NotFound, false},
        {form.Label3, "Label3", form.GroupBox2, {16, 112}, QString::fromUtf8("Fichier de 500 Ko à 1 Mo"), true},
        {form.Label4, "Label4", form.GroupBox2, {16, 136}, NotFound, false},
        {form.Label5, "Label5", form.GroupBox2, {16, 168}, QString::fromUtf8("Fichier de 1 Mo à 5 Mo"), true},
        {form.Label6, "Label6", form.GroupBox2, {16, 192}, NotFound, false},
        {form.Label7, "Label7", form.GroupBox2, {16, 224}, QString::fromUtf8("Fichier de 5 Mo à 20 Mo"), true},
        {form.Label8, "Label8", form.GroupBox2, {16, 248}, NotFound, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.control, nullptr);
        EXPECT_EQ(form.findChild<QWidget*>(QLatin1String(c.name)), c.control);
        EXPECT_EQ(c.control->parentWidget(), c.parent);
        EXPECT_EQ(c.control->pos(), c.at);
        EXPECT_EQ(c.control->font().pixelSize(), 11);
        EXPECT_EQ(c.control->font().bold(), c.bold);
        if (auto* label = qobject_cast<QLabel*>(c.control)) {
            EXPECT_EQ(label->text(), c.text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(c.control)) {
            EXPECT_EQ(button->text(), c.text);
        } else if (auto* box = qobject_cast<QGroupBox*>(c.control)) {
            EXPECT_EQ(box->title(), c.text);
        }
    }
    EXPECT_EQ(form.GroupBox1->size(), QSize(425, 49));
    EXPECT_EQ(form.GroupBox2->size(), QSize(425, 281));
    EXPECT_EQ(form.DriveComboBox1->size(), QSize(145, 19));
    EXPECT_EQ(form.SpeedButton1->size(), QSize(121, 25));
    EXPECT_EQ(form.Button2->size(), QSize(75, 25));
    EXPECT_FALSE(form.SpeedButton1->icon().isNull()) << "compact-disc glyph";
    // A path is never taken for markup.
    EXPECT_EQ(form.Label2->textFormat(), Qt::PlainText);
}

// The window as it looks before a search and after one that found two classes.
TEST_F(SearchWindow, Pictures)
{
    const char* dir = std::getenv("KALDERYN_SHOTS_DIR");
    const QString shots = dir ? QString::fromLocal8Bit(dir) : QDir::currentPath() + QStringLiteral("/shots");
    ASSERT_TRUE(QDir().mkpath(shots));
    makeFolder(a("Photos de vacances"));
    makeFolder(a("Photos de vacances/2001"));
    makeFile(a("Photos de vacances/2001/plage.jpg"), Class1);
    makeFile(a("Photos de vacances/video.avi"), Class4);
    showOn(driveA);

    const ui::Forms forms{nullptr, form.get(), nullptr};
    ui::ApplyLanguage(commun, forms, core::French, core::English);
    const QImage beforeEnglish = form->grab().toImage();
    ui::ApplyLanguage(commun, forms, core::English, core::French);
    const QImage before = form->grab().toImage();
    search();
    const QImage after = form->grab().toImage();
    ui::ApplyLanguage(commun, forms, core::French, core::English);
    const QImage afterEnglish = form->grab().toImage();

    EXPECT_EQ(before.size(), QSize(427, 349) * form->devicePixelRatio());
    EXPECT_NE(before, after);
    EXPECT_NE(before, beforeEnglish);
    EXPECT_TRUE(before.save(shots + QStringLiteral("/search-before.png")));
    EXPECT_TRUE(after.save(shots + QStringLiteral("/search-after.png")));
    EXPECT_TRUE(beforeEnglish.save(shots + QStringLiteral("/search-before_en.png")));
    EXPECT_TRUE(afterEnglish.save(shots + QStringLiteral("/search-after_en.png")));
}

// The whole way from the main window: "Changer d'unité", the drive button, a search,
// the commit, and a test over the files taken. A fake file system keeps the clock exact.
class DriveChoice : public testing::Test {
protected:
    void SetUp() override
    {
        volumes.add("/home", {}, platform::VolumeKind::Fixed);
        volumes.add("/media/cd", QStringLiteral("VACANCES"), platform::VolumeKind::Optical);
        form1.Timer1->stop(); // no start-up presentation here
        form1.setForms(&form2, nullptr);
        form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));
    }

    // Opens the search window from the main window and plays steps in it.
    std::vector<ModalDriver::Box> chooseDrive(const std::vector<std::function<void()>>& steps)
    {
        ModalDriver driver(&form2);
        for (const auto& step : steps)
            driver.then(step);
        QTest::mouseClick(form1.SpeedButton4, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_FALSE(form2.isVisible());
        return driver.boxes;
    }
    std::function<void()> pick(const std::string& drive)
    {
        return [this, drive] { ASSERT_TRUE(form2.DriveComboBox1->setDrive(drive)); };
    }
    std::function<void()> click(QAbstractButton* button)
    {
        return [button] { QTest::mouseClick(button, Qt::LeftButton); };
    }
    std::function<void()> search()
    {
        return [this] { searchAndWait(form2); };
    }

    fakes::FakeClock clock{1000};
    fakes::FakeFileSystem files{&clock};
    fakes::FakeVolumes volumes;
    core::Commun commun;
    // Stands in for the mount table: the disc is mounted on /media/cd, the rest is /.
    fakes::MemorySettings settings;
    ui::TForm1 form1{commun,
                     {files, files, clock, "/opt/kalderyn/kalderyn", ',',
                      [](const std::string& path) {
                          return path.starts_with("/media/cd/") ? std::string("/media/cd") : std::string("/");
                      }},
                     settings};
    ui::TForm2 form2{commun, files, volumes};
};

TEST_F(DriveChoice, SearchFindingAllClassesShowsTheDriveAndTheTestReadsTheFiles)
{
    files.addFile("/media/cd/docs/one.pdf", Class1, 10);
    files.addFile("/media/cd/two.bin", Class2, 20);
    files.addFile("/media/cd/video/three.avi", Class3, 30);
    files.addFile("/media/cd/video/four.avi", Class4, 40);
    ASSERT_FALSE(form1.SpeedButton1->isEnabled()) << "no media folder: no drive chosen yet";

    const auto boxes = chooseDrive({pick("/media/cd"), search(), click(form2.Button2)});

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text, AllFound);
    EXPECT_EQ(commun.TestFiles.filled(), 4);
    EXPECT_EQ(form1.Label12->text(), QStringLiteral("/media/cd"));
    EXPECT_TRUE(form1.SpeedButton1->isEnabled());

    QTest::mouseClick(form1.SpeedButton1, Qt::LeftButton); // "&Commencer"
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form1.testRunning(); }, 20000));

    const std::vector<std::string> read{"/media/cd/docs/one.pdf", "/media/cd/two.bin", "/media/cd/video/three.avi",
                                        "/media/cd/video/four.avi"};
    EXPECT_EQ(files.opened, read);
    EXPECT_EQ(form1.Notebook1->currentIndex(), 2);
    const auto speed = core::speedOf(Class1 + Class2 + Class3 + Class4, 100);
    EXPECT_EQ(form1.Label3->text().toStdString(), core::speedText(speed));
}

TEST_F(DriveChoice, SearchFindingOnlyClassThreeShowsThatFilesDrive)
{
    files.addFile("/home/small.txt", TooSmall);
    files.addFile("/media/cd/three.avi", Class3, 30);

    const auto boxes = chooseDrive({pick("/media/cd"), search(), click(form2.Button2)});

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text, SomeMissing);
    EXPECT_EQ(commun.TestFiles[3], "/media/cd/three.avi");
    EXPECT_EQ(commun.TestFiles.filled(), 1);
    EXPECT_EQ(form1.Label12->text(), QStringLiteral("/media/cd"));
    EXPECT_TRUE(form1.SpeedButton1->isEnabled());
}

// As after a switch to English: the labels read "not found" and the button stores nothing.
TEST_F(DriveChoice, ClosingBeforeAnySearchKeepsNoDrive)
{
    files.addFile("/media/cd/three.avi", Class3, 30);
    for (QLabel* label : {form2.Label2, form2.Label4, form2.Label6, form2.Label8})
        label->setText(QStringLiteral("not found"));
    form2.Button2->setText(QStringLiteral("cancel"));

    const auto boxes = chooseDrive({click(form2.Button2)});

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(commun.TestFiles.filled(), 0);
    EXPECT_EQ(files.listCalls, 1) << "only the look for the media folder at start";
    EXPECT_EQ(form1.Label12->text(), ui::TForm1::NoDrive);
    EXPECT_FALSE(form1.SpeedButton1->isEnabled());
}

// The program makes the window at start but reads the volumes only when it opens.
TEST_F(DriveChoice, TheVolumesAreReadWhenTheWindowOpens)
{
    EXPECT_EQ(volumes.calls, 0);
    int listed = -1;
    chooseDrive({[this, &listed] { listed = form2.DriveComboBox1->count(); }, click(form2.Button2)});
    EXPECT_EQ(listed, 2);
    EXPECT_GE(volumes.calls, 1);
}

// Run without root privileges (permission bits do not stop root).
TEST(SearchHazards, WalkEndsOnFifoLinkLoopAndUnreadableFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "needs an unprivileged user; ctest runs it through setpriv";
    QTemporaryDir drive;
    ASSERT_TRUE(drive.isValid());
    const std::string root = bytesOf(drive);
    ASSERT_EQ(::mkfifo((root + "/a-fifo").c_str(), 0644), 0);
    makeFolder(root + "/b-loop");
    ASSERT_EQ(::symlink("..", (root + "/b-loop/up").c_str()), 0);
    ASSERT_EQ(::symlink(root.c_str(), (root + "/c-root").c_str()), 0);
    makeFolder(root + "/d-locked");
    makeFile(root + "/d-locked/hidden-from-us.bin", Class1);
    ASSERT_EQ(::chmod((root + "/d-locked").c_str(), 0), 0);
    makeFolder(root + "/e-last");
    makeFile(root + "/e-last/found.bin", Class3);

    fakes::FakeVolumes volumes;
    volumes.add(root);
    platform::PosixDirectoryLister lister;
    core::Commun commun;
    ui::TForm2 form(commun, lister, volumes);
    form.show();

    ModalDriver driver;
    searchAndWait(form);
    ::chmod((root + "/d-locked").c_str(), 0755); // so that the folder can be removed

    EXPECT_FALSE(driver.timedOut);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes.front().text, SomeMissing);
    EXPECT_EQ(form.foundMask(), 4);
    EXPECT_EQ(form.Label6->text(), QFile::decodeName((root + "/e-last/found.bin").c_str()));
    EXPECT_EQ(form.Label2->text(), NotFound);
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever Qt wants to keep goes to a folder of our own, never the real home.
    char base[] = "/tmp/kalderyn-search-XXXXXX";
    if (::mkdtemp(base)) {
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            ::setenv(variable, base, 1);
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    QDir(QString::fromLocal8Bit(base)).removeRecursively();
    return status;
}
