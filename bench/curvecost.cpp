// The figure with and without the read curve's samples: reads one file rounds times,
// sampling every other round, each with the file's cached pages dropped first, and
// prints one line per round: "curve" or "plain", the bytes, the ns and the bytes per ms.
//
//   curvecost FILE ROUNDS
//
// The curve window's drawing cost with a history of tests (offscreen): for each number
// of tests kept, the processor time of a pointer move over the plot away from the
// curves, of one that crosses from curve to curve (the curve under the pointer is drawn
// out), of a resize, and of the whole drawing made from the tests with nothing kept
// (what every repaint cost before the drawing was cached: the reference), each the
// median over rounds, in microseconds; one line per count.
//
//   curvecost --plot ROUNDS [COUNT...]      (QT_QPA_PLATFORM=offscreen)
#include "core/curve.h"
#include "core/measure.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "platform/tickclock.h"
#include "ui/curvewindow.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using namespace kalderyn;

namespace {

double processorUs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One test of a disc read over four files, 200 samples each, a little slower the older
// the test, so that the curves lie apart.
std::vector<core::FileCurve> discTest(int age)
{
    constexpr std::uint64_t mib = 1024 * 1024;
    std::vector<core::FileCurve> curves;
    std::uint64_t runOffset = 0;
    for (std::uint64_t f = 0; f < 4; ++f) {
        core::FileCurve curve;
        curve.path = "/media/cdrom/file" + std::to_string(f);
        curve.runOffset = runOffset;
        const std::uint64_t at = f * 150 * mib, size = 100 * mib, stride = size / 200;
        double ns = 0;
        for (std::uint64_t offset = 0; offset <= size; offset += stride) {
            const double rate = (1.5 + 2.0 * static_cast<double>(at + offset) / (650.0 * mib)) * (1.0 - 0.01 * age);
            if (offset > 0)
                ns += static_cast<double>(stride) / rate * (1.0 + 0.02 * std::sin(static_cast<double>(offset) / 3e6));
            curve.samples.push_back({offset, at + offset, static_cast<std::uint64_t>(ns)});
        }
        runOffset += size;
        curves.push_back(std::move(curve));
    }
    return curves;
}

void move(QWidget* plot, QPoint at)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(at), plot->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(plot, &event);
    QApplication::processEvents(); // the repaint it asked for
}

int plotCost(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = std::max(1, std::atoi(argv[2]));
    std::vector<int> counts;
    for (int i = 3; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1, 10, 50, 100};
    std::printf("tests move_us cross_us resize_us uncached_us\n");
    for (const int count : counts) {
        ui::CurveWindow window('.', [](const std::string&, const std::string&) { return std::string(); });
        for (int test = 0; test < count; ++test) {
            window.startTest();
            window.finishTest(discTest(count - 1 - test));
        }
        window.resize(900, 520);
        window.show();
        QApplication::processEvents();
        QWidget* plot = window.Plot;
        const QRect area = window.Plot->plotArea(plot->size()).toAlignedRect();
        std::vector<double> moves, crossings, resizes, uncached;
        for (int round = 0; round < rounds; ++round) {
            // Along the top of the plot, above every curve: 20 moves.
            double start = processorUs();
            for (int i = 0; i < 20; ++i)
                move(plot, QPoint(area.left() + 20 + 25 * i, area.top() + 6));
            moves.push_back((processorUs() - start) / 20);
            // Down through the curves at one place: the curve under the pointer changes.
            start = processorUs();
            int steps = 0;
            for (int y = area.top() + area.height() / 4; y < area.bottom(); y += 3, ++steps)
                move(plot, QPoint(area.left() + area.width() * 3 / 4, y));
            crossings.push_back((processorUs() - start) / steps);
            start = processorUs();
            window.resize(round % 2 ? 900 : 880, 520);
            QApplication::processEvents();
            resizes.push_back(processorUs() - start);
            // The reference: the whole drawing from the tests, nothing kept.
            QImage image(plot->size(), QImage::Format_RGB32);
            start = processorUs();
            {
                const core::CurvePlotData data = core::curvePlotData(window.tests());
                (void)data;
                QPainter painter(&image);
                window.Plot->paintCurves(painter, plot->size());
            }
            uncached.push_back(processorUs() - start);
        }
        std::printf("%d %.1f %.1f %.1f %.1f\n", count, median(moves), median(crossings), median(resizes),
                    median(uncached));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--plot") == 0)
        return plotCost(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: curvecost FILE ROUNDS\n");
        return 2;
    }
    platform::PosixDirectoryLister lister;
    platform::PosixFileReader reader;
    platform::MonotonicTickClock clock;
    core::Measurement measurement(lister, reader, clock);
    struct : core::RunListener {
        void progress(int) override {}
    } listener;
    core::TestFilesSlots files;
    files[1] = argv[1];
    const int rounds = std::atoi(argv[2]);
    try {
        for (int round = 0; round < rounds; ++round) {
            measurement.sampleCurves = round % 2 == 0;
            const core::RunResult result = measurement.ReadFilesbis(files, listener);
            std::printf("%s %llu %llu %.3f\n", measurement.sampleCurves ? "curve" : "plain",
                        static_cast<unsigned long long>(result.bytes), static_cast<unsigned long long>(result.ns),
                        result.ns ? static_cast<double>(result.bytes) * 1e6 / static_cast<double>(result.ns) : 0.0);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
