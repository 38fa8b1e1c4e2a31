#include "pictures.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

namespace kalderyn::ui {

QPixmap picture(const QString& resource, QSize size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return {};
    const QSize pixels(qCeil(size.width() * devicePixelRatio), qCeil(size.height() * devicePixelRatio));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn whole and undistorted, centred in the size asked for.
        QSizeF drawn = renderer.viewBoxF().size();
        drawn.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        const QPointF corner((pixels.width() - drawn.width()) / 2, (pixels.height() - drawn.height()) / 2);
        renderer.render(&painter, QRectF(corner, drawn));
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(std::move(image));
}

QPixmap greyed(const QPixmap& normal)
{
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int level = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    image.setDevicePixelRatio(normal.devicePixelRatio());
    return QPixmap::fromImage(std::move(image));
}

QIcon glyph(const QString& resource, QSize size)
{
    QIcon icon;
    // Both the plain size and its double, so that high-density screens stay sharp.
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap normal = picture(resource, size, ratio);
        if (normal.isNull())
            continue;
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(greyed(normal), QIcon::Disabled);
    }
    return icon;
}

// The press is kept so that the release comes back here.
void ClickableImage::mousePressEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ClickableImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    emit clicked();
}

} // namespace kalderyn::ui
