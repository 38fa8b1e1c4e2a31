// The history window's opening over a results file of COUNT results: milliseconds from
// the window's creation to its first frame, and to the list filled and painted. The
// store is read as the program reads it (opened anew, off the window's thread).
//
//   history_window_bench DATA_HOME COUNT ROUNDS
//
// DATA_HOME/kalderyn/results.sqlite3 is filled first when it holds another count.
#include "platform/resultstore.h"
#include "ui/historywindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <iostream>

using namespace kalderyn;

namespace {

core::StoredResult sample(int n)
{
    core::StoredResult r;
    r.takenUtc = core::utcText(1'700'000'000 + n * 600);
    r.program = n % 2 ? "kalderyn" : "kalderyn-cli";
    r.version = "2.1.0";
    r.kind = n % 3 ? core::StoredKind::FoundFiles : core::StoredKind::MediaFolder;
    r.mountPoint = "/media/drive" + std::to_string(n % 12);
    r.label = "DRIVE" + std::to_string(n % 12);
    r.uuid = "uuid-" + std::to_string(n % 12);
    r.bytes = 16'000'000;
    r.ms = 2000;
    r.ns = 2'000'000'000;
    r.speed = 8000 + n % 500;
    r.factor = "53.33";
    r.speedExact = 8000.5;
    r.testNumber = n % 5 + 1;
    // Four files of 128 samples each: a test's 512 samples.
    for (int f = 0; f < 4; ++f) {
        core::StoredFile file{r.mountPoint + "/file" + std::to_string(f) + ".bin", 4'000'000, 4'000'000, 500,
                              500'000'000, true, {}};
        for (std::uint64_t i = 0; i < 128; ++i)
            file.curve.push_back({i * 31'250, 1'000'000 + i * 31'250, i * 3'900'000 + (i * 7919) % 1000});
        r.files.push_back(std::move(file));
    }
    return r;
}

ui::HistoryStore storeAt(const platform::StoreLocation& where)
{
    ui::HistoryStore store;
    store.list = [where] { return platform::ResultStore::open(where, false)->list(); };
    store.get = [where](std::int64_t id) { return platform::ResultStore::open(where, false)->get(id); };
    store.forget = [](const std::vector<std::int64_t>&) -> std::size_t { return 0; };
    return store;
}

// Notes when the list's rows are first painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::cerr << "usage: history_window_bench DATA_HOME COUNT ROUNDS\n";
        return 2;
    }
    QApplication app(argc, argv);
    const platform::StoreLocation where{platform::FolderChain{argv[1], "kalderyn"}, "results.sqlite3"};
    const int count = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    {
        auto store = platform::ResultStore::open(where, true);
        if (static_cast<int>(store->list().size()) != count) {
            store->forgetAll();
            for (int n = 0; n < count; ++n)
                store->add(sample(n));
        }
    }
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        auto* window = new ui::HistoryWindow('.', storeAt(where));
        PaintWatch firstFrame;
        window->installEventFilter(&firstFrame);
        bool loaded = false;
        QObject::connect(window, &ui::HistoryWindow::loaded, [&] { loaded = true; });
        window->show();
        while (!firstFrame.painted)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        while (!loaded)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        PaintWatch rows;
        window->List->viewport()->installEventFilter(&rows);
        window->List->viewport()->update();
        while (!rows.painted)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double filledMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        std::printf("%.1f %.1f %d\n", shownMs, filledMs, window->List->model()->rowCount());
        std::fflush(stdout);
        delete window;
    }
    return 0;
}
