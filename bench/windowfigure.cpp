// The main window's test over one test folder, run as a user runs it ("&Commencer",
// then "&Recommencer"), with the program's own platform services: prints the figure
// page 2 shows after each test, one line each ("300 Ko / s"), or "-" when a test gave
// none (a message came instead). The window draws offscreen unless QT_QPA_PLATFORM says
// otherwise.
//
//   window_figure_bench FOLDER TESTS
//
// FOLDER holds a folder named media with the test files; the window reads it as the
// media folder beside its program.
#include "core/commun.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "platform/settingsfile.h"
#include "platform/tickclock.h"
#include "ui/unit1.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

using namespace kalderyn;

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_figure_bench FOLDER TESTS\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int tests = std::atoi(argv[2]);
    QTemporaryDir home; // the settings file, never written here, stays out of the real home
    core::Commun commun;
    platform::PosixDirectoryLister lister;
    platform::PosixFileReader reader;
    platform::MonotonicTickClock clock;
    platform::SettingsFile settings(QFile::encodeName(home.filePath("qvo.ini")).toStdString());
    ui::TForm1 form(commun, {lister, reader, clock, folder + "/kalderyn", '.', {}}, settings);
    form.Timer1->stop();
    form.show();

    // A test too fast to time ends in a message box: closed at once.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(5);

    for (int test = 1; test <= tests; ++test) {
        // The window never reads Label3 back: a test that gives no figure leaves this mark.
        form.Label3->setText(QStringLiteral("-"));
        (form.Notebook1->currentIndex() == 2 ? form.SpeedButton3 : form.SpeedButton1)->click();
        while (form.testRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        std::printf("%s\n", qPrintable(form.Label3->text()));
        std::fflush(stdout);
    }
    return 0;
}
