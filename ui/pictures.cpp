#include "pictures.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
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

namespace {

// A clickable picture as assistive technology sees it: a link named by its
// accessible name, else by its hint, that can be pressed.
class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(ClickableImage* image) : QAccessibleWidget(image, QAccessible::Link) {}

    QString text(QAccessible::Text type) const override
    {
        QString text = QAccessibleWidget::text(type);
        if (text.isEmpty() && type == QAccessible::Name)
            text = widget()->toolTip();
        return text;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && widget()->isEnabled())
            static_cast<ClickableImage*>(widget())->activate();
    }
};

QAccessibleInterface* accessibleLinkFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(ClickableImage::staticMetaObject.className()) && object && object->isWidgetType())
        return new AccessibleLink(static_cast<ClickableImage*>(object));
    return nullptr;
}

} // namespace

ClickableImage::ClickableImage(QWidget* parent) : QLabel(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleLinkFactory);
        return true;
    }();
    (void)factoryInstalled;
    // Tab reaches it; a click does not take the focus away from where it was.
    setFocusPolicy(Qt::TabFocus);
}

void ClickableImage::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat()) {
            event->accept();
            emit clicked();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

// The picture as it is; a focus frame around it only while it has the keyboard focus.
void ClickableImage::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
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
