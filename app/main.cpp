// Kalderyn: how fast does a drive really read.
#include "core/commun.h"
#include "platform/browser.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "platform/launcher.h"
#include "platform/medium.h"
#include "platform/mounts.h"
#include "platform/outputfile.h"
#include "platform/resultstore.h"
#include "platform/settings.h"
#include "platform/settingsfile.h"
#include "platform/surfacesource.h"
#include "platform/syslocale.h"
#include "platform/tickclock.h"
#include "platform/volumes.h"
#include "ui/commandline.h"
#include "ui/display.h"
#include "ui/drivetestwindow.h"
#include "ui/errorreport.h"
#include "ui/leave.h"
#include "ui/pictures.h"
#include "ui/resultkeeper.h"
#include "ui/surfacewindow.h"
#include "ui/unit1.h"
#include "ui/unit2.h"
#include "ui/unit3.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace kalderyn;

namespace {

// The history window's reads and changes, each through the store opened anew (another
// program may have written meanwhile); none kept yet reads as an empty list.
ui::HistoryStore historyStore()
{
    ui::HistoryStore store;
    store.list = [] {
        ui::HistoryList listed;
        platform::readStore(platform::storeLocation(), listed.notice, [&](platform::ResultStore* opened) {
            listed.results = opened ? opened->list() : std::vector<core::StoredResult>{};
        });
        return listed;
    };
    store.get = [](std::int64_t id) {
        std::optional<core::StoredResult> result;
        platform::StoreNotice notice;
        platform::readStore(platform::storeLocation(), notice,
                            [&](platform::ResultStore* opened) { result = opened ? opened->get(id) : std::nullopt; });
        return result;
    };
    store.forget = [](const std::vector<std::int64_t>& ids) -> std::size_t {
        // Opened to change it: the whole file checked before anything is written.
        const auto opened = platform::ResultStore::open(platform::storeLocation(), platform::StoreAccess::Change);
        return opened ? opened->forget(ids) : 0;
    };
    store.writeFile = platform::writeOwnFile;
    const std::string file = platform::storeLocation().path();
    store.watchedFile = QString::fromLocal8Bit(file.data(), static_cast<qsizetype>(file.size()));
    return store;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace kalderyn;

    // --help and --version answer on the terminal, with no display needed; an option
    // that neither the program nor the toolkit knows is refused in one line.
    const std::vector<std::string> args(argv, argv + argc);
    if (const ui::CommandLineAnswer answer =
            ui::readCommandLine(args, static_cast<core::Language>(platform::savedOrLocaleLanguage()));
        answer.kind != ui::CommandLineAnswer::Run) {
        const bool refused = answer.kind == ui::CommandLineAnswer::Refused;
        std::fputs(answer.text.c_str(), refused ? stderr : stdout);
        if (refused)
            std::fputc('\n', stderr);
        return refused ? 2 : std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }

    // Without a display the toolkit would abort with its own message: say what is
    // needed, and where to measure without one.
    const std::string noDisplay = ui::missingDisplayMessage(ui::currentDisplayEnvironment(args));
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "%s\n", noDisplay.c_str());
        return 1;
    }

    ui::ReportingApplication app(argc, argv);
    QApplication::setApplicationName("Kalderyn");
    QApplication::setApplicationVersion(KALDERYN_VERSION);
    QApplication::setOrganizationName("MORVANTIS");
    // Ties the windows to the installed desktop entry (its name and icon in docks).
    QGuiApplication::setDesktopFileName(KALDERYN_APP_ID);
    QApplication::setWindowIcon(ui::programIcon());
    // The main window's close ends the program; the windows hidden and shown on the
    // way (the information window before the main one) must not.
    QApplication::setQuitOnLastWindowClosed(false);

    const char decimalSeparator = platform::localeDecimalSeparator();
    std::string executable = platform::executablePath();
    if (executable.empty())
        executable = QFile::encodeName(QApplication::applicationFilePath()).toStdString();

    core::Commun commun;
    platform::PosixDirectoryLister lister;
    platform::PosixFileReader reader;
    platform::MonotonicTickClock clock;
    platform::MountedVolumes volumes;
    platform::GioBrowserSource browser;
    platform::ProcessLauncher launcher;
    platform::SettingsFile settings(platform::settingsFolder(), platform::SettingsFileName);
    platform::MediumDriveTester driveTester;
    platform::MediumSurfaceSource surfaceSource;
    // One keeper for every window that makes results: the main window and the drive test's.
    ui::ResultKeeper keeper(settings, platform::keepFinishedTest);

    // In this order: the information window reaches into the two others when created.
    ui::TForm1 Form1(commun, {lister, reader, clock, executable, decimalSeparator, {}}, settings);
    ui::TForm2 Form2(commun, lister, volumes);
    ui::TForm3 Form3(commun, &Form1, &Form2, {browser, launcher}, settings);
    Form1.setForms(&Form2, &Form3);
    Form1.setResultKeeper(&keeper);
    Form1.setHistoryStore(historyStore());
    // The drive-test window is made the first time it is opened.
    Form1.setDriveTestWindowMaker([&volumes, &driveTester, decimalSeparator](QWidget* parent) {
        return new ui::DriveTestWindow(volumes, driveTester, decimalSeparator, platform::writeOwnFile, parent);
    });
    Form1.setSurfaceWindowMaker([&volumes, &surfaceSource, decimalSeparator](QWidget* parent) {
        return new ui::SurfaceWindow(volumes, surfaceSource, decimalSeparator, platform::writeOwnFile, parent);
    });

    return ui::leaveProgram(app.exec(), Form1, Form2);
}
