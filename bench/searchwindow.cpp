// The search window over one folder, for the walk benchmark: its drive list offers only
// that folder, and "&Rechercher" is clicked once the window is on screen. Prints the
// milliseconds from the click to the message box that ends the search (the walk with the
// window's repaints) and the classes found.
//
//   searchwindow FOLDER
#include "core/commun.h"
#include "platform/dirlister.h"
#include "platform/volumes.h"
#include "ui/unit2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

class OneFolder : public kalderyn::platform::VolumeSource {
public:
    explicit OneFolder(std::string folder) : m_folder(std::move(folder)) {}
    std::vector<kalderyn::platform::Volume> volumes() override
    {
        return {{m_folder, QStringLiteral("bench"), "/dev/bench", "ext4", kalderyn::platform::VolumeKind::Fixed}};
    }

private:
    std::string m_folder;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: searchwindow FOLDER\n");
        return 2;
    }
    kalderyn::core::Commun commun;
    kalderyn::platform::PosixDirectoryLister lister;
    OneFolder volumes(argv[1]);
    kalderyn::ui::TForm2 window(commun, lister, volumes);
    window.show();
    QElapsedTimer timer;
    qint64 searchNs = -1;
    // The search ends with a message box: the time is taken when it shows, then it is closed.
    QTimer boxWatch;
    boxWatch.setInterval(1);
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            if (searchNs < 0)
                searchNs = timer.nsecsElapsed();
            box->close();
        }
    });
    QTimer::singleShot(200, [&] { // let the window be mapped and painted first
        boxWatch.start();
        timer.start();
        window.SpeedButton1->click();
        // The walk runs on its own thread; its end and the message box come as events.
        while (window.searching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (searchNs < 0)
            searchNs = timer.nsecsElapsed();
        std::printf("%.3f %d\n", static_cast<double>(searchNs) / 1e6, window.foundMask());
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}
