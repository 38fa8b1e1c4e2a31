// The program's pictures: button glyphs with their greyed copies, the logos, and a
// picture that can be clicked.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>

namespace kalderyn::ui {

// Resource paths of the drawn pictures.
namespace pictures {
inline const QString Clock = QStringLiteral(":/pictures/clock.svg");
inline const QString Question = QStringLiteral(":/pictures/question.svg");
inline const QString Door = QStringLiteral(":/pictures/door.svg");
inline const QString FolderTree = QStringLiteral(":/pictures/foldertree.svg");
inline const QString Cdrom = QStringLiteral(":/pictures/cdrom.svg");
inline const QString FlagFr = QStringLiteral(":/pictures/flag_fr.svg");
inline const QString FlagUk = QStringLiteral(":/pictures/flag_uk.svg");
inline const QString Logo = QStringLiteral(":/pictures/logo.svg");
inline const QString AppIcon = QStringLiteral(":/pictures/kalderyn.svg");
} // namespace pictures

// The logo's own size (logical pixels), as its drawing says.
inline constexpr QSize LogoSize(162, 43);

// The SVG resource at size (logical pixels) for a screen of the given pixel ratio, its
// proportions kept and centred: the build's baked rendering when there is one, else
// drawn now. A null pixmap when the resource cannot be read.
QPixmap picture(const QString& resource, QSize size, qreal devicePixelRatio = 1.0);

// A button glyph: the normal picture and the greyed one shown while the button is
// disabled, as the two halves of an old two-image glyph were. Nothing is loaded or
// drawn until the button is painted, and then only at the pixel ratio of its screen.
QIcon glyph(const QString& resource, QSize size = QSize(16, 16));

// The program's icon for its windows, loaded or drawn at the sizes the window system asks for.
QIcon programIcon();

// The greyed copy of a picture: grey levels lightened, transparency kept.
QPixmap greyed(const QPixmap& normal);

// A picture that acts as a link, as the logos do: it reports a left click, and,
// reached with Tab, Enter or Space. Screen readers see it as a link they can press.
class ClickableImage : public QLabel {
    Q_OBJECT
public:
    explicit ClickableImage(QWidget* parent = nullptr);

    // What a click does, for the keyboard and assistive technology.
    void activate() { emit clicked(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kalderyn::ui
