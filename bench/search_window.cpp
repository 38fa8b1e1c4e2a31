// Times the search window's walk over one folder, as "&Rechercher" runs it, under the
// offscreen platform (or any other QT_QPA_PLATFORM given), and prints the seconds it
// took: wall time, then this process's processor time.
//
//   search_window_bench FOLDER [--every-folder]
//
// --every-folder gives the window a clock that moves 40 ms at every reading, so that
// Label10 is repainted for every folder entered: the cost of a window without the
// 40 ms spacing. The message box that ends the search is closed at once.
#include "platform/dirlister.h"
#include "platform/volumes.h"
#include "ui/drivecombobox.h"
#include "ui/unit2.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace kalderyn;

namespace {

class OneVolume : public platform::VolumeSource {
public:
    explicit OneVolume(std::string folder) : m_folder(std::move(folder)) {}
    std::vector<platform::Volume> volumes() override
    {
        return {{m_folder, QStringLiteral("bench"), "/dev/bench", "ext4"}};
    }

private:
    std::string m_folder;
};

class EveryReadingMoves : public core::TickClock {
public:
    std::uint32_t GetTickCount() override { return m_now += 40; }
    core::ClockReading reading() override { return core::ClockReading{m_now, std::uint64_t{m_now} * 1000000u, 0}; }

private:
    std::uint32_t m_now = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: search_window_bench FOLDER [--every-folder]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool everyFolder = argc > 2 && std::strcmp(argv[2], "--every-folder") == 0;

    core::Commun commun;
    platform::PosixDirectoryLister lister;
    OneVolume volumes(folder);
    ui::TForm2 form(commun, lister, volumes);
    EveryReadingMoves movingClock;
    if (everyFolder)
        form.setClock(movingClock);
    form.show();
    form.DriveComboBox1->setDrive(folder);

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Ok);
    });
    closer.start(1);

    // Wall time, and the processor time of this process (less disturbed by a loaded machine).
    const auto cpuSeconds = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double cpuStart = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    form.SpeedButton1Click();
    // The walk runs on its own thread; its end (and the box) comes as an event.
    while (form.searching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %.3f\n", seconds.count(), cpuSeconds() - cpuStart);
    return 0;
}
