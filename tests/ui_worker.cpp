// Tests and walks on a worker thread, over faultfs volumes that answer slowly: the
// main window keeps answering during a test and its ways out end the program within a
// second; the search window's "annuler" stops a walk that would never end and hands
// over what it found, its close box and Escape hand over nothing.
#include "fakes/fakesettings.h"
#include "fakes/fakevolumes.h"
#include "fuse_support.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "platform/tickclock.h"
#include "ui/drivecombobox.h"
#include "ui/errorreport.h"
#include "ui/unit1.h"
#include "ui/unit2.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace kalderyn;
using namespace std::chrono_literals;

namespace {

// Counts the modal windows that come up and closes them.
class ModalCounter {
public:
    ModalCounter()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_allowed) {
                ++count;
                modal->close();
            }
        });
        m_timer.start(10);
    }
    void allow(QWidget* window) { m_allowed = window; }
    int count = 0;

private:
    QTimer m_timer;
    QWidget* m_allowed = nullptr;
};

class SlowVolume : public test::FaultFsTest {
protected:
    platform::PosixDirectoryLister lister;
    platform::PosixFileReader reader;
    platform::MonotonicTickClock clock;
    core::Commun commun;
    fakes::MemorySettings settings;
};

// A media folder holding one file that takes 50 ms a block (5 s in all): the window
// repaints and runs its timers meanwhile, nothing can start a second test, and
// "Quitter" or the close box end the program and the reading within a second, with
// nothing shown for the test cut short.
TEST_F(SlowVolume, TheWindowAnswersDuringATestAndItsWayOutEndsItWithinASecond)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=slow,slow_size=819200,slow_ms=50");
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const std::string folder = QFile::encodeName(program.path()).toStdString();
    // The program's media folder is the slow volume.
    ASSERT_EQ(::symlink(faultFs.root().c_str(), (folder + "/media").c_str()), 0);

    for (const char* way : {"Quitter", "close box"}) {
        SCOPED_TRACE(way);
        auto form = std::make_unique<ui::TForm1>(
            commun, ui::MeasureSetup{lister, reader, clock, folder + "/kalderyn", '.', {}}, settings);
        form->Timer1->stop();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(form->RadioButton1->isChecked());
        ModalCounter boxes;

        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        ASSERT_TRUE(form->testRunning());
        EXPECT_EQ(form->Notebook1->currentIndex(), 1);

        // While the drive is read the window's events go on: a 10 ms timer ticks, and a
        // paint asked for is done.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        int paints = 0;
        struct PaintCounter : QObject {
            int* count;
            explicit PaintCounter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&paints);
        form->Label2->installEventFilter(&counter);
        form->Label2->update();
        QTest::qWait(200);
        form->Label2->removeEventFilter(&counter);
        EXPECT_GE(ticks, 8);
        EXPECT_GE(paints, 1);
        EXPECT_TRUE(form->testRunning());
        EXPECT_EQ(form->Notebook1->currentIndex(), 1);
        // The commands that start a test or change its source answer nothing meanwhile.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 form->SpeedButton1, form->SpeedButton3, form->SpeedButton4, form->RadioButton1, form->RadioButton2})
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        // Page 1 looks as it did.
        EXPECT_TRUE(form->Label2->isEnabled());
        EXPECT_TRUE(form->ProgressBar1->isEnabled());

        QElapsedTimer elapsed;
        QTimer::singleShot(0, form.get(), [&] {
            elapsed.start();
            if (std::string(way) == "Quitter")
                form->Quitter1->trigger();
            else
                form->close();
        });
        QTimer failsafe;
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        failsafe.start(5000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(form->stopTest(1000ms)) << "the reading goes on after the window closed";
        EXPECT_LT(elapsed.elapsed(), 1000);
        QTest::qWait(50); // anything the stopped test would still show
        EXPECT_EQ(boxes.count, 0);
        EXPECT_EQ(form->Notebook1->currentIndex(), 1);
        EXPECT_EQ(form->Label3->text(), QStringLiteral("0 k/s"));
    }
}

// A drive whose every folder takes 30 ms to list and that holds a million folders,
// one.bin (class 1) in its root: the walk is stopped by the window's three ways out.
TEST_F(SlowVolume, AWalkStopsAtTheNextFolderWhenTheSearchWindowCloses)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=tree,tree_depth=6,tree_width=10,list_ms=30");
    fakes::FakeVolumes volumes;
    const std::string drive = faultFs.path("tree");
    volumes.add(drive);
    ui::TForm2 form(commun, lister, volumes);

    const struct Case {
        const char* way;
        bool commits;
    } cases[] = {{"annuler", true}, {"close box", false}, {"Escape", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        core::ClearTestFiles(commun.TestFiles);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(form.DriveComboBox1->setDrive(drive));
        ModalCounter boxes;
        boxes.allow(&form);

        QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
        ASSERT_TRUE(form.searching());
        // one.bin is found in the first folder; the walk goes on below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.Label2->text().endsWith("one.bin"); }, 5000));
        QTest::qWait(100);
        ASSERT_TRUE(form.searching());
        EXPECT_FALSE(form.SpeedButton1->isEnabled());
        EXPECT_FALSE(form.DriveComboBox1->isEnabled());
        EXPECT_TRUE(form.Button2->isEnabled());
        EXPECT_NE(form.Label10->text(), QStringLiteral("- - -"));

        QElapsedTimer elapsed;
        elapsed.start();
        if (std::string(c.way) == "annuler")
            QTest::mouseClick(form.Button2, Qt::LeftButton);
        else if (std::string(c.way) == "close box")
            form.close();
        else
            QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible() && !form.searching(); }, 1000));
        EXPECT_LT(elapsed.elapsed(), 1000);
        EXPECT_EQ(form.result(), c.commits ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(commun.TestFiles[1], c.commits ? drive + "/one.bin" : std::string());
        EXPECT_EQ(commun.TestFiles.filled(), c.commits ? 1 : 0);
        EXPECT_EQ(boxes.count, 0) << "a walk cut short shows no message";
        EXPECT_EQ(form.Label10->text(), QStringLiteral("- - -"));
        EXPECT_TRUE(form.SpeedButton1->isEnabled());
    }
}

// A media folder whose file stops answering after its first 64 KiB, as a drive the
// kernel holds in a read: every way out of the program, taken while that read waits,
// ends the process within a second (its reading thread may linger as a zombie until the
// kernel lets it go; nothing else of it runs).
TEST_F(SlowVolume, EveryWayOutEndsTheProgramWithinASecondDuringAHungRead)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=hang,hang_ms=3000");
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const std::string folder = QFile::encodeName(program.path()).toStdString();
    ASSERT_EQ(::symlink(faultFs.root().c_str(), (folder + "/media").c_str()), 0);

    // The four ways out are taken at once, each in a program of its own.
    struct Way {
        const char* name = nullptr;
        pid_t pid = -1;
        int out = -1;
        QElapsedTimer elapsed;
        bool reaped = false, ended = false;
    };
    Way ways[4];
    const char* const names[] = {"door", "quitter", "close-box", "sigterm"};
    for (std::size_t i = 0; i < std::size(ways); ++i)
        ways[i].name = names[i];
    for (Way& way : ways) {
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string probe = KALDERYN_WAY_OUT;
        std::vector<char*> argv{probe.data(), const_cast<char*>(way.name), const_cast<char*>(folder.c_str()), nullptr};
        ASSERT_EQ(::posix_spawn(&way.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        way.out = out[0];
    }
    for (Way& way : ways) {
        SCOPED_TRACE(way.name);
        std::string line;
        char c = 0;
        while (::read(way.out, &c, 1) == 1 && c != '\n')
            line += c;
        ::close(way.out);
        way.elapsed.start();
        EXPECT_EQ(line, "reading 1") << "the test was not under way";
        if (std::string(way.name) == "sigterm")
            ::kill(way.pid, SIGTERM);
    }
    // Gone, or only a zombie left: its main thread has ended.
    auto allEnded = [&] {
        bool all = true;
        for (Way& way : ways) {
            if (way.ended || way.elapsed.elapsed() >= 1000)
                continue;
            int status = 0;
            way.reaped = ::waitpid(way.pid, &status, WNOHANG) == way.pid;
            std::ifstream stat("/proc/" + std::to_string(way.pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const std::size_t paren = text.rfind(')');
            way.ended = way.reaped || (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z');
            all = all && way.ended;
        }
        return all;
    };
    while (!allEnded())
        QTest::qSleep(10);
    for (Way& way : ways) {
        SCOPED_TRACE(way.name);
        EXPECT_TRUE(way.ended) << "the process still runs after " << way.elapsed.elapsed() << " ms";
        if (!way.reaped) {
            ::kill(way.pid, SIGKILL);
            ::waitpid(way.pid, nullptr, 0); // once faultfs gives up the read, at the latest
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    char base[] = "/tmp/kalderyn-worker-XXXXXX";
    if (::mkdtemp(base)) {
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
            ::setenv(variable, base, 1);
    }
    ui::ReportingApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    QDir(QString::fromLocal8Bit(base)).removeRecursively();
    return status;
}
