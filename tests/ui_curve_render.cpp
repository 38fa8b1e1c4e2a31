// Writes the read-curve window drawn from a fixed set of curves, in French and in
// English, to PNG files for looking at them: ui_curve_render <folder>. Also 50 tests
// with a read served from a cache in the third and the pointer over the tenth
// (curve-many-*.png), and two tests read from memory, whose marks have seven digits
// (curve-memory-*.png).
#include "curve_samples.h"
#include "ui/curvewindow.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include <cstdio>

using namespace kalderyn;

namespace {

using Tests = std::vector<std::vector<core::FileCurve>>;

// The window in language with tests drawn, shown at size.
void showTests(ui::CurveWindow& window, int language, const Tests& tests, QSize size)
{
    window.setLanguage(static_cast<core::Language>(language));
    for (const auto& test : tests) {
        window.startTest();
        window.finishTest(test);
    }
    window.resize(size);
    window.show();
    QApplication::processEvents();
}

// Saves the window to <name>-fr.png or <name>-en.png and prints the path.
bool save(QWidget& window, const QString& name, int language)
{
    const QString path = name + (language == 2 ? "-en.png" : "-fr.png");
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

std::string noWrite(const std::string&, const std::string&)
{
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    if (!QDir().mkpath(folder))
        return 1;
    for (const int language : {1, 2}) {
        ui::CurveWindow window(language == 2 ? '.' : ',', noWrite);
        showTests(window, language, test::fixedCurveTests(), {760, 440});
        if (!save(window, folder + "/curve", language))
            return 1;
    }
    for (const int language : {1, 2}) {
        ui::CurveWindow window(language == 2 ? '.' : ',', noWrite);
        Tests tests = test::testsWith(50, 3);
        test::scaleTimes(tests[9], 2, 1);
        showTests(window, language, tests, {640, 400});
        const QRect plot = window.Plot->plotArea(window.Plot->size()).toAlignedRect();
        const int x = plot.left() + plot.width() * 9 / 10;
        for (int y = plot.top(); y < plot.bottom(); ++y)
            if (window.Plot->curveAt(QPoint(x, y)) == 9) {
                QMouseEvent move(QEvent::MouseMove, QPointF(x, y), window.Plot->mapToGlobal(QPointF(x, y)),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(window.Plot, &move);
                break;
            }
        if (!save(window, folder + "/curve-many", language))
            return 1;
    }
    for (const int language : {1, 2}) {
        ui::CurveWindow window(language == 2 ? '.' : ',', noWrite);
        Tests tests = test::fixedCurveTests();
        for (auto& test : tests)
            test::scaleTimes(test, 1, 1000);
        showTests(window, language, tests, {640, 400});
        if (!save(window, folder + "/curve-memory", language))
            return 1;
    }
    return 0;
}
