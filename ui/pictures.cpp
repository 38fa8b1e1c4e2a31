#include "pictures.h"

#include "picturerender.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIconEngine>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResource>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <utility>
#include <vector>

namespace kalderyn::ui {

namespace {

// The baked rendering, or a null pixmap. Only the plain ratio and its double are baked.
QPixmap baked(const QString& resource, QSize size, qreal devicePixelRatio, bool grey)
{
    if (devicePixelRatio != 1.0 && devicePixelRatio != 2.0)
        return {};
    const QResource baked(QStringLiteral(":/baked/") + bakedName(resource, size, devicePixelRatio, grey));
    if (!baked.isValid())
        return {};
    QImage image = imageFromBaked(baked.uncompressedData());
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(std::move(image));
}

QPixmap greyedPicture(const QString& resource, QSize size, qreal devicePixelRatio)
{
    const QPixmap pixmap = baked(resource, size, devicePixelRatio, true);
    return pixmap.isNull() ? greyed(picture(resource, size, devicePixelRatio)) : pixmap;
}

// A glyph's pixels made when first asked for, for the size, pixel ratio and mode asked,
// and kept: a disabled button shows the greyed picture, every other mode the normal one.
class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(const QString& resource, QSize size) : m_resource(resource), m_size(size) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QSize size = actualSize(rect.size(), mode, state);
        QRect target(QPoint(), size);
        target.moveCenter(rect.center());
        painter->drawPixmap(target, pixels(size, ratio, mode));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return m_size.scaled(size, Qt::KeepAspectRatio);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixels(actualSize(size, mode, state), 1.0, mode);
    }
    // size is in device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QSize logical = size / scale;
        return pixels(actualSize(logical, mode, state), scale, mode);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }
    QString key() const override { return QStringLiteral("KalderynGlyph"); }
    QIconEngine* clone() const override { return new GlyphEngine(*this); }

private:
    QPixmap pixels(QSize size, qreal ratio, QIcon::Mode mode)
    {
        const bool grey = mode == QIcon::Disabled;
        const Key key{size.width(), size.height(), ratio, grey};
        for (const auto& [made, pixmap] : m_made)
            if (made == key)
                return pixmap;
        QPixmap pixmap = grey ? greyedPicture(m_resource, size, ratio) : picture(m_resource, size, ratio);
        m_made.push_back({key, pixmap});
        return pixmap;
    }

    struct Key {
        int width;
        int height;
        qreal ratio;
        bool grey;
        bool operator==(const Key&) const = default;
    };
    QString m_resource;
    QSize m_size;
    std::vector<std::pair<Key, QPixmap>> m_made;
};

} // namespace

QPixmap picture(const QString& resource, QSize size, qreal devicePixelRatio)
{
    const QPixmap pixmap = baked(resource, size, devicePixelRatio, false);
    return pixmap.isNull() ? QPixmap::fromImage(renderPicture(resource, size, devicePixelRatio)) : pixmap;
}

QPixmap greyed(const QPixmap& normal)
{
    return QPixmap::fromImage(greyedImage(normal.toImage()));
}

QIcon glyph(const QString& resource, QSize size)
{
    return QIcon(new GlyphEngine(resource, size));
}

QIcon programIcon()
{
    return QIcon(new GlyphEngine(pictures::AppIcon, QSize(128, 128)));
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
