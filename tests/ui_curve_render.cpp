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

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    if (!QDir().mkpath(folder))
        return 1;
    for (const int language : {1, 2}) {
        ui::CurveWindow window(language == 2 ? '.' : ',', [](const std::string&, const std::string&) { return std::string(); });
        window.setLanguage(language);
        for (const auto& test : test::fixedCurveTests()) {
            window.startTest();
            window.finishTest(test);
        }
        window.resize(760, 440);
        window.show();
        QApplication::processEvents();
        const QString path = folder + (language == 2 ? "/curve-en.png" : "/curve-fr.png");
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    for (const int language : {1, 2}) {
        ui::CurveWindow window(language == 2 ? '.' : ',', [](const std::string&, const std::string&) { return std::string(); });
        window.setLanguage(language);
        auto tests = test::testsWith(50, 3);
        for (auto& curve : tests[9])
            for (auto& sample : curve.samples)
                sample.ns *= 2;
        for (const auto& test : tests) {
            window.startTest();
            window.finishTest(test);
        }
        window.resize(640, 400);
        window.show();
        QApplication::processEvents();
        const QRect plot = window.Plot->plotArea(window.Plot->size()).toAlignedRect();
        const int x = plot.left() + plot.width() * 9 / 10;
        for (int y = plot.top(); y < plot.bottom(); ++y)
            if (window.Plot->curveAt(QPoint(x, y)) == 9) {
                QMouseEvent move(QEvent::MouseMove, QPointF(x, y), window.Plot->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(window.Plot, &move);
                break;
            }
        const QString path = folder + (language == 2 ? "/curve-many-en.png" : "/curve-many-fr.png");
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    for (const int language : {1, 2}) {
        ui::CurveWindow window(language == 2 ? '.' : ',', [](const std::string&, const std::string&) { return std::string(); });
        window.setLanguage(language);
        for (auto test : test::fixedCurveTests()) {
            for (auto& curve : test)
                for (auto& sample : curve.samples)
                    sample.ns /= 1000;
            window.startTest();
            window.finishTest(test);
        }
        window.resize(640, 400);
        window.show();
        QApplication::processEvents();
        const QString path = folder + (language == 2 ? "/curve-memory-en.png" : "/curve-memory-fr.png");
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
