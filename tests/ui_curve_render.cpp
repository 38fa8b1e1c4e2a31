// Writes the read-curve window drawn from a fixed set of curves, in French and in
// English, to PNG files for looking at them: ui_curve_render <folder>.
#include "curve_samples.h"
#include "ui/curvewindow.h"

#include <QApplication>
#include <QDir>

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
    return 0;
}
