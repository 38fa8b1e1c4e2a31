/*
 * Turns SVG resources into images and converts those images to and from a flat byte format that
 * loads without an image decoder. renderPicture draws, greyedImage derives the disabled look, and
 * bakedPixels and imageFromBaked are exact inverses for the pixels, sharing one header layout. The
 * pixel ratio is not among the bytes; it appears in the name made by bakedName, and whoever loads
 * the image sets it again.
 */
#include "picturerender.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <QtMath>

#include <cstring>

namespace kalderyn::ui {

QImage renderPicture(const QString& resource, QSize size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return {};
    // Rounded up so that a fractional ratio does not cut the picture: 162x43 at 1.5 gives
    // 243x64.5, hence 243x65 pixels.
    const QSize pixels(qCeil(size.width() * devicePixelRatio), qCeil(size.height() * devicePixelRatio));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn whole and undistorted, centred in the size asked for.
        QSizeF drawn = renderer.viewBoxF().size();
        // A 100x50 view box in 20x20 pixels becomes 20x10, and the corner below is then (0, 5).
        drawn.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        const QPointF corner((pixels.width() - drawn.width()) / 2, (pixels.height() - drawn.height()) / 2);
        renderer.render(&painter, QRectF(corner, drawn));
    }
    // Set only after painting: with the ratio already on the image, the painter would work in
    // logical units and the pixel rectangle above would come out too large.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage greyedImage(const QImage& normal)
{
    // Unpremultiplied, so that the grey is computed from the real colours and not from colours
    // already scaled by their alpha. If the format is already this one the data is shared, and
    // scanLine() detaches it before normal could change.
    QImage image = normal.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Maps 0..255 to the lighter half: black gives 128, white 128 + 127 = 255.
            const int level = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    image.setDevicePixelRatio(normal.devicePixelRatio());
    return image;
}

QString bakedName(const QString& resource, QSize size, qreal devicePixelRatio, bool greyed)
{
    return QStringLiteral("%1_%2x%3@%4x%5.kpx")
        .arg(QFileInfo(resource).completeBaseName())
        .arg(size.width())
        .arg(size.height())
        .arg(devicePixelRatio)
        .arg(greyed ? QStringLiteral("_greyed") : QString());
}

namespace {

constexpr char BakedMagic[4] = {'K', 'P', 'X', '1'};
// Four bytes of magic, then format, width and height of four bytes each.
constexpr qsizetype BakedHeader = 16;

bool bakedFormat(quint32 format)
{
    return format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

QByteArray bakedPixels(const QImage& image)
{
    if (image.isNull() || !bakedFormat(static_cast<quint32>(image.format())))
        return {};
    const auto width = static_cast<quint32>(image.width());
    const auto height = static_cast<quint32>(image.height());
    // Computed in qsizetype, not in 32 bits. A 16x16 image takes 16 + 16 * 16 * 4 = 1040 bytes.
    QByteArray data(BakedHeader + qsizetype(width) * qsizetype(height) * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(data.data());
    std::memcpy(out, BakedMagic, 4);
    qToLittleEndian(static_cast<quint32>(image.format()), out + 4);
    qToLittleEndian(width, out + 8);
    qToLittleEndian(height, out + 12);
    out += BakedHeader;
    for (int y = 0; y < image.height(); ++y) {
        qToLittleEndian<quint32>(image.constScanLine(y), image.width(), out);
        out += qsizetype(width) * 4;
    }
    return data;
}

QImage imageFromBaked(QByteArrayView data)
{
    if (data.size() < BakedHeader || std::memcmp(data.data(), BakedMagic, 4) != 0)
        return {};
    const auto* in = reinterpret_cast<const uchar*>(data.data());
    const quint32 format = qFromLittleEndian<quint32>(in + 4);
    const quint32 width = qFromLittleEndian<quint32>(in + 8);
    const quint32 height = qFromLittleEndian<quint32>(in + 12);
    // The limits come before the multiplication, which keeps the product at 1 GiB or less and the
    // casts to int in range. The size must match exactly, so truncated data and trailing bytes are
    // both refused before a pixel is read.
    if (!bakedFormat(format) || width == 0 || height == 0 || width > 16384 || height > 16384 ||
        data.size() != BakedHeader + qsizetype(width) * qsizetype(height) * 4)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), static_cast<QImage::Format>(format));
    if (image.isNull())
        return {};
    in += BakedHeader;
    for (int y = 0; y < image.height(); ++y) {
        qFromLittleEndian<quint32>(in, image.width(), image.scanLine(y));
        in += qsizetype(width) * 4;
    }
    return image;
}

} // namespace kalderyn::ui
