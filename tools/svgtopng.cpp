// Renders an SVG picture into square PNG files, one per size, laid out as an icon
// theme wants them: <folder>/<size>x<size>/apps/<name>.png.
// usage: svgtopng PICTURE.svg FOLDER NAME SIZE...
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

// Returns 2 for bad arguments, 1 when the picture cannot be read or a file cannot be written, and
// 0 once each size is done. A size is checked only when its turn comes, so the files of the sizes
// before a bad one stay on disk.
int main(int argc, char* argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: svgtopng PICTURE.svg FOLDER NAME SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "svgtopng: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size <= 0 || size > 4096) {
            std::fprintf(stderr, "svgtopng: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, and the picture may not cover the whole square.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Whole and undistorted, centred.
            QSizeF drawn = renderer.viewBoxF().size();
            // A 200x100 view box at size 64 becomes 64x32 and is drawn at (0, 16), leaving 16
            // transparent rows above and below.
            drawn.scale(size, size, Qt::KeepAspectRatio);
            renderer.render(&painter, QRectF(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn));
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = dir + '/' + name + ".png";
        if (!QDir().mkpath(dir) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "svgtopng: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
