// The history window's opening over a results file of COUNT results: milliseconds from
// the window's creation to its first frame, and to the list filled and painted. The
// store is read as the program reads it (opened anew, off the window's thread).
//
//   history_window_bench DATA_HOME COUNT ROUNDS
//
// DATA_HOME/kalderyn/results.sqlite3 is filled first when it holds another count.
#include "ui/historywindow.h"
#include "platform/resultstore.h"
#include "storesample.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <iostream>

using namespace kalderyn;

namespace {

ui::HistoryStore storeAt(const platform::StoreLocation& where)
{
    ui::HistoryStore store;
    store.list = [where] {
        ui::HistoryList listed;
        platform::readStore(where, listed.notice,
                            [&](platform::ResultStore* opened) { listed.results = opened->list(); });
        return listed;
    };
    store.get = [where](std::int64_t id) {
        return platform::ResultStore::open(where, platform::StoreAccess::Read)->get(id);
    };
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
        auto store = platform::ResultStore::open(where, platform::StoreAccess::Keep);
        if (static_cast<int>(store->list().size()) != count) {
            store->forgetAll();
            for (int n = 0; n < count; ++n)
                store->add(bench::storeSample(n));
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
