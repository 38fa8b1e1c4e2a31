// The files a user names from a window: a drawing's bytes, written under the name given,
// and a failure told.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <string>

#include "core/catalogue.h"

class QPainter;
class QWidget;

namespace kalderyn::ui {

// Writes a file the user named: empty, or the French text of the failure.
using WriteFile = std::function<std::string(const std::string& path, const std::string& content)>;
// Draws a picture at the size given into painter.
using Paint = std::function<void(QPainter& painter, const QSize& size)>;

// The picture as PNG bytes, on white.
QByteArray pngBytes(const QSize& size, const Paint& paint);
// The picture as an SVG document with its title and description.
QByteArray svgBytes(const QSize& size, const QString& title, const QString& description, const Paint& paint);

// Writes content under the name the user gave (in the file-name encoding): empty, or the
// text of the failure.
QString writeNamedFile(const WriteFile& write, const QString& path, const QByteArray& content);

// The warning box "failure : path" in plain text, in language, titled as parent is.
void showSaveFailure(QWidget* parent, const QString& failure, const QString& path, core::Language language);

} // namespace kalderyn::ui
