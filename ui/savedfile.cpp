#include "savedfile.h"

#include "shown.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSvgGenerator>

namespace kalderyn::ui {

QByteArray pngBytes(const QSize& size, const Paint& paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, size);
    painter.end();
    QByteArray content;
    QBuffer buffer(&content);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return content;
}

QByteArray svgBytes(const QSize& size, const QString& title, const QString& description, const Paint& paint)
{
    QByteArray content;
    QBuffer buffer(&content);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    svg.setDescription(description);
    QPainter painter(&svg);
    paint(painter, size);
    painter.end();
    return content;
}

QString writeNamedFile(const WriteFile& write, const QString& path, const QByteArray& content)
{
    const QByteArray name = QFile::encodeName(path);
    const std::string failure = write(std::string(name.constData(), static_cast<std::size_t>(name.size())),
                                      std::string(content.constData(), static_cast<std::size_t>(content.size())));
    return QString::fromUtf8(failure.data(), static_cast<qsizetype>(failure.size()));
}

void showSaveFailure(QWidget* parent, const QString& failure, const QString& path, core::Language language)
{
    const QString told =
        fromBytes(core::say(core::texts::ErrorAtPath, language, {failure.toStdString(), path.toStdString()}));
    QMessageBox box(QMessageBox::Warning, parent->windowTitle(), told, QMessageBox::Ok, parent);
    box.setObjectName("SaveMessage");
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace kalderyn::ui
