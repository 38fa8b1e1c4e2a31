// Bakes a picture of the windows: its SVG drawn at each size given, at the plain pixel
// ratio and at twice it, greyed too when asked, into files of pixels named as the
// program looks for them. The program then loads these at start instead of drawing.
// usage: bakepictures FOLDER PICTURE.svg [--greyed] WIDTHxHEIGHT...
#include "ui/picturerender.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bakepictures FOLDER PICTURE.svg [--greyed] WIDTHxHEIGHT...\n");
        return 2;
    }
    // A picture's text needs the font database, hence an application; no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString picture = QString::fromLocal8Bit(argv[2]);
    int next = 3;
    const bool greyed = QString::fromLocal8Bit(argv[next]) == QLatin1String("--greyed");
    if (greyed)
        ++next;
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "bakepictures: cannot make %s\n", argv[1]);
        return 1;
    }
    const QRegularExpression sizePattern(QStringLiteral("^([1-9][0-9]{0,3})x([1-9][0-9]{0,3})$"));
    for (int i = next; i < argc; ++i) {
        const QRegularExpressionMatch match = sizePattern.match(QString::fromLocal8Bit(argv[i]));
        if (!match.hasMatch()) {
            std::fprintf(stderr, "bakepictures: bad size %s\n", argv[i]);
            return 2;
        }
        const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage normal = kalderyn::ui::renderPicture(picture, size, ratio);
            if (normal.isNull()) {
                std::fprintf(stderr, "bakepictures: cannot read %s\n", argv[2]);
                return 1;
            }
            for (const bool grey : {false, true}) {
                if (grey && !greyed)
                    continue;
                const QString name = folder + '/' + kalderyn::ui::bakedName(picture, size, ratio, grey);
                const QByteArray pixels = kalderyn::ui::bakedPixels(grey ? kalderyn::ui::greyedImage(normal) : normal);
                QFile file(name);
                if (pixels.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(pixels) != pixels.size() ||
                    !file.flush()) {
                    std::fprintf(stderr, "bakepictures: cannot write %s\n", qPrintable(name));
                    return 1;
                }
            }
        }
    }
    return 0;
}
