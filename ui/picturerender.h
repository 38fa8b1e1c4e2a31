// Drawing the program's SVG pictures into pixels: what the windows show, and what the
// build bakes so that the program need not draw them at start.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

namespace kalderyn::ui {

// The SVG resource drawn at size (logical pixels) for a screen of the given pixel ratio,
// its proportions kept and centred; a null image when the resource cannot be read.
QImage renderPicture(const QString& resource, QSize size, qreal devicePixelRatio = 1.0);

// The greyed copy of a picture: grey levels lightened, transparency kept.
QImage greyedImage(const QImage& normal);

// The name of the baked rendering of resource at size and pixel ratio, greyed or
// not: "clock_16x16@2x_greyed.kpx" for ":/pictures/clock.svg".
QString bakedName(const QString& resource, QSize size, qreal devicePixelRatio, bool greyed);

// A baked rendering holds an image's pixels exactly as the program draws with them,
// so that loading one is a copy: no image decoder (whose plug-ins cost more to load
// than the pictures to draw), and nothing rounded by an unpremultiplied format.
// "KPX1", then the image's format, width and height, then its pixels row by row, each
// value of four bytes with the least significant first. Only 32-bit ARGB formats.
QByteArray bakedPixels(const QImage& image);
// The image held by bakedPixels, without pixel ratio; a null image when data is not one.
QImage imageFromBaked(QByteArrayView data);

} // namespace kalderyn::ui
