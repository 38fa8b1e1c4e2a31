// The plot of read curves that every window drawing them shares: speed in Ko / s (a
// factor of the 150 Ko / s reference on the right) over a position in Mo, each curve a
// colour and a label, a bounded legend in the corner where it hides the fewest points,
// and the value under the pointer, drawn once inside the plot.
//
// Use:
//   CurvePlot* plot = new CurvePlot(parent);
//   plot->setLanguage(language, decimalSeparator);   // digits and the legend's group text
//   plot->setAxisTitles(positionTitle, "Ko / s", "X"); // an empty factor title: no right axis
//   plot->setCurves({PlotCurve{segments, colour, label}, ...});  // the last one on top
//   plot->setLastCurve(curve);                        // a live curve grows: the others untouched
//
// Speeds are scaled to what the curves show most of their time (core::curveSpeedScale):
// the few segments above are drawn on the top edge and marked by a small triangle, and
// clippedText() says so for an accessible description.
//
// Drawing costs: every curve but the last is drawn once into a cached picture, redrawn
// only when the curves, the size, the language or the scale change; a pointer move
// repaints the pointer's line and box, and the whole plot only when the curve under it
// changes. A paint never walks the earlier curves.
#pragma once

#include "core/catalogue.h"
#include "core/curve.h"

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace kalderyn::ui {

struct PlotCurve {
    // Speed steps over positions in bytes (core::CurveSegment: from, to, bytes, ns); a
    // segment of another file than the one before starts a new line.
    std::vector<core::CurveSegment> segments;
    QColor colour;
    QString label; // in the legend and the pointer's text
    // Listed in the legend only as the group entry (setGroupEntry), unless the pointer is
    // over it; for the many earlier tests of a session.
    bool grouped = false;
};

class CurvePlot : public QWidget {
    Q_OBJECT
public:
    explicit CurvePlot(QWidget* parent = nullptr);

    // Replaces every curve; the last one is drawn on top.
    void setCurves(std::vector<PlotCurve> curves);
    // Replaces the last curve (adds one when there is none): what a running test calls as
    // its samples come. Costs what that curve costs, unless the scale changes.
    void setLastCurve(PlotCurve curve);
    const std::vector<PlotCurve>& curves() const { return m_curves; }

    // Digits grouped and the decimal separator as the language writes them; the
    // separator is the user's.
    void setLanguage(core::Language language, char decimalSeparator);
    // Below, left and right; an empty factor title leaves out the right axis.
    void setAxisTitles(const QString& position, const QString& speed, const QString& factor);
    // setLanguage, with the axes of a plot of speeds across the medium: the position on
    // it below, Ko/s on the left, X on the right.
    void setMediumAxes(core::Language language, char decimalSeparator);
    const QString& positionTitle() const { return m_positionTitle; }
    // The text drawn in the middle when no curve has a timed segment.
    void setEmptyText(const QString& text);
    // The legend entry that stands for every grouped curve (e.g. "earlier tests" in grey).
    void setGroupEntry(const QString& label, const QColor& colour);
    // Dashed vertical lines at these positions (bytes): where files start.
    void setMarks(std::vector<double> positions);
    // A fixed span of positions in bytes (the whole medium); low >= high: the curves' span.
    void setPositionRange(double low, double high);
    // The span of positions drawn, bytes.
    std::pair<double, double> positionSpan() const { return {m_lowPosition, m_highPosition}; }
    // A scale in % of wholeBytes along the top (0: none).
    void setPercentOf(double wholeBytes);

    // The top of the speed axis (bytes per ms) and how many segments lie above it.
    double speedScale() const { return m_scale; }
    std::size_t clippedCount() const { return m_clipped; }
    // What the plot says of its clipped segments in the language in force; empty for none.
    QString clippedText() const;

    // Where the curves are drawn at a size, with the widget's font: room is left around
    // for the widest mark of each axis and its title.
    QRectF plotArea(const QSize& size) const;
    // Where the legend was last drawn on the widget (empty: none).
    QRect legendRect() const { return m_legendRect; }
    // Where the value under the pointer is drawn (empty: none): always inside the plot.
    QRect pointerRect() const;

    // Draws the whole plot, without the pointer, on any painter (screen, image, SVG).
    void paintCurves(QPainter& painter, const QSize& size) const;
    // The text the pointer shows at a point of the widget: the curve under it, else the
    // last one; empty off the plot.
    QString valueAt(const QPoint& point) const;
    // The curve under a point of the widget (within a few pixels), or -1.
    int curveAt(const QPoint& point) const;
    int hoveredCurve() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Frame;
    // Where the legend goes at a size: a corner, or a band of rows below the plot.
    struct Placement {
        bool valid = false;
        QSize size;
        int lineHeight = 0;
        int corner = 0;
        int rows = 0;
        double band = 0; // pixels the band below takes
    };
    Frame frameFor(const QSize& size, const QFontMetrics& metrics) const;
    Frame plainFrame(const QSize& size, const QFontMetrics& metrics, double band) const;
    Placement placementFor(const QSize& size, const QFontMetrics& metrics) const;
    void rescale();
    void invalidate();
    void drawBackground(QPainter& painter, const Frame& frame) const;
    void drawCurve(QPainter& painter, const Frame& frame, std::size_t curve, double width) const;
    void drawClipMarks(QPainter& painter, const Frame& frame, const PlotCurve& curve) const;
    struct LegendRow {
        QString label;
        QColor colour;
        bool strong;
    };
    std::vector<LegendRow> legendRows(const Frame& frame, int hovered) const;
    QSizeF legendSize(const Frame& frame, const std::vector<LegendRow>& rows) const;
    QRectF legendBox(const Frame& frame, const QSizeF& size, int corner) const;
    // The corner whose box hides the fewest pixels of the curves, and how many.
    std::pair<int, double> legendCorner(const Frame& frame, const QSizeF& size) const;
    QRect drawLegend(QPainter& painter, const Frame& frame, int hovered) const;
    QRect pointerBox(const Frame& frame, const QPoint& pointer, const QString& text) const;
    QPainterPath pathOf(const Frame& frame, std::size_t curve) const;
    QRegion pointerRegionFor(const QPoint& pointer, const QString& text) const;
    void buildCache();
    void buildColumns();

    std::vector<PlotCurve> m_curves;
    core::Language m_language = core::French;
    char m_separator = '.';
    QString m_positionTitle, m_speedTitle = QStringLiteral("Ko / s"), m_factorTitle = QStringLiteral("X");
    QString m_emptyText, m_groupLabel;
    QColor m_groupColour{0x90, 0x90, 0x90};
    std::vector<double> m_marks;
    double m_fixedLow = 0, m_fixedHigh = 0, m_whole = 0;

    // Derived once per change of the curves.
    bool m_any = false;
    double m_lowPosition = 0, m_highPosition = 0, m_scale = 0;
    std::size_t m_clipped = 0;

    // Derived once per size: the cached picture of everything but the last curve, the
    // last curve's path, and per pixel column the span of each curve (for the pointer).
    QPixmap m_cache;
    bool m_cacheValid = false;
    QPainterPath m_lastPath;
    std::vector<std::vector<std::pair<float, float>>> m_columns;
    core::CurveAxes m_axes;
    QPainterPath m_hoverPath;
    QString m_pointerText;
    QRegion m_pointerRegion;

    QRect m_legendRect;
    mutable Placement m_placement; // for the last size asked: derived once per change
    QPoint m_pointer{-1, -1};
    int m_hovered = -1;
};

// Titles the axes for the curves of plotted in the language: below, the position on the
// device when the curves are on it (or there is none), else the bytes read across the
// files when the tests spread out, else the bytes of each run; speed on the left and the
// factor on the right.
void setCurveAxisTitles(CurvePlot& plot, const core::CurvePlotData& plotted, int language);

// The plot drawn as an SVG document at its size (at least 640 x 360), with the title
// and the description given.
// The plot's curves in size, under heading (wrapped, as many lines as it needs) when there is one.
void paintTitledPlot(const CurvePlot& plot, QPainter& painter, const QSize& size, const QString& heading);
// The plot as an SVG document with title and description; heading, when given, is drawn above the curves.
QByteArray plotSvg(const CurvePlot& plot, const QString& title, const QString& description,
                   const QString& heading = QString());

// Asks for the file to save a plot to (PNG, SVG or CSV, the filters in language) under
// the caption given, and gives its
// name to saveTo; the failure saveTo returns (empty for none) is shown in a warning box
// "failure : path" in plain text, titled as parent is.
void savePlotAs(QWidget* parent, const QString& caption, core::Language language,
                const std::function<QString(const QString& path)>& saveTo);

} // namespace kalderyn::ui
