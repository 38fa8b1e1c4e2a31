// The program's windows and end, as the program builds them, for the ways-out test:
// starts a test on the folder media beside the given executable path and, once its
// reading has been under way for a while, leaves by one way, then ends as the program
// does. Prints "reading 1" when the way out is about to be taken (for sigterm, when the
// test is to send the signal).
//
//   ui_way_out door|quitter|close-box|sigterm <folder holding media>
#include "fakes/fakesettings.h"
#include "fakes/fakevolumes.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "platform/tickclock.h"
#include "ui/errorreport.h"
#include "ui/leave.h"
#include "ui/unit1.h"
#include "ui/unit2.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <string>

using namespace kalderyn;

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string way = argv[1];
    ui::ReportingApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    core::Commun commun;
    platform::PosixDirectoryLister lister;
    platform::PosixFileReader reader;
    platform::MonotonicTickClock clock;
    fakes::FakeVolumes volumes;
    fakes::MemorySettings settings;
    ui::TForm1 Form1(commun, {lister, reader, clock, std::string(argv[2]) + "/kalderyn", '.', {}}, settings);
    ui::TForm2 Form2(commun, lister, volumes);
    Form1.setForms(&Form2, nullptr);
    Form1.Timer1->stop();
    Form1.FormCreate();
    Form1.show();

    QTimer::singleShot(0, &Form1, [&] { Form1.SpeedButton1Click(); });
    QTimer::singleShot(250, &Form1, [&] {
        std::printf("reading %d\n", Form1.testRunning() ? 1 : 0);
        std::fflush(stdout);
        if (way == "door")
            Form1.SpeedButton6->click();
        else if (way == "quitter")
            Form1.Quitter1->trigger();
        else if (way == "close-box") {
            // What the window system sends for the close box and for Alt+F4.
            QCloseEvent close;
            QApplication::sendEvent(Form1.windowHandle(), &close);
        }
        // sigterm: the test sends it.
    });
    return ui::leaveProgram(app.exec(), Form1, Form2);
}
