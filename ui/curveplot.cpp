/*
 * Draws speed against position as stepped curves, with axes, a legend and a readout under the
 * pointer. The setters store their data, work out the scale again where it depends on them, and
 * drop the cached picture; the next paint or pointer move rebuilds it. The cache holds the
 * background and all curves but the last, while each paint adds the last curve, the highlighted
 * one, the legend and the pointer's box on top. A frame, computed from size and font, turns bytes
 * and speeds into pixels for drawing and hit testing alike. Drawing for a file takes the same
 * routines without the cache or the pointer.
 */
#include "curveplot.h"

#include "savedfile.h"
#include "shown.h"

#include "core/commun.h"
#include "core/curve.h"
#include "core/results.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kalderyn::ui {

namespace {

constexpr int legendRowHeight = 16;
// Applies to a legend below the plot too, since its rows are first counted as if it lay inside.
constexpr int legendMostRows = 8;
constexpr int hoverReach = 5; // pixels above or below a curve that still point at it

// Assistive technology sees the plot as a graphic, named and described by the window
// that shows it.
QAccessibleInterface* accessiblePlotFactory(const QString& className, QObject* object)
{
    // Qt asks with a class name and any object, so both are checked: isWidgetType is what makes
    // the static_cast valid. A null answer leaves the object to other factories.
    if (className == QLatin1String(CurvePlot::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

// The layout of one drawing, for one size and font. Code that draws a point and code that finds it
// under the pointer must use equal frames, or the pointer would name the wrong curve.
struct CurvePlot::Frame {
    core::CurveAxes axes;
    QRectF plot;
    QFontMetrics metrics;
    double width = 0;     // of the whole drawing
    int legendCorner = 0; // 0 to 3 clockwise from the top left; 4 below the plot
    int legendRoom = 0;   // rows the legend may take below the plot
    double x(double bytes) const
    {
        // Bytes become Mo before scaling. With axes from 0 to 700 Mo, a position of 350 Mo falls
        // in the middle of the plot's width.
        return plot.left() + (bytes / core::BytesPerMo - axes.lowMo) / (axes.highMo - axes.lowMo) * plot.width();
    }
    // Above the scale: on the top edge.
    double y(double speed) const
    {
        // Pixels grow downwards, so the height is taken off the bottom edge. With a top speed of
        // 6000, 3000 lies halfway up, and 7500 is held to 6000.
        return plot.bottom() - std::min(speed, axes.topSpeed) / axes.topSpeed * plot.height();
    }
};

CurvePlot::CurvePlot(QWidget* parent) : QWidget(parent)
{
    // A static local is set once per process, so further plots do not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessiblePlotFactory);
        return true;
    }();
    (void)factoryInstalled;
    // Without tracking, move events would come only while a button is held, and hovering would
    // show nothing.
    setMouseTracking(true);
    setMinimumSize(320, 200);
    // Qt no longer clears the widget before painting, so paintEvent must cover every dirty pixel
    // itself; the cached picture, filled with white first, does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    rescale();
}

void CurvePlot::setCurves(std::vector<PlotCurve> curves)
{
    m_curves = std::move(curves);
    // The index refers to the old list and could point past the end of the new one.
    m_hovered = -1;
    m_hoverPath = {};
    rescale();
    invalidate();
}

// The cheap way to show a curve that grows: while the scale and the legend's place hold, only the
// last curve's path and the hit-test columns are made again, and the cached picture stays.
void CurvePlot::setLastCurve(PlotCurve curve)
{
    if (m_curves.empty()) {
        setCurves({std::move(curve)});
        return;
    }
    m_curves.back() = std::move(curve);
    // Kept before rescale overwrites them. The cached grid and older curves were drawn with these
    // values, so any difference makes that picture useless.
    const double lowPosition = m_lowPosition, highPosition = m_highPosition, scale = m_scale;
    const bool any = m_any;
    rescale();
    if (any != m_any || lowPosition != m_lowPosition || highPosition != m_highPosition || scale != m_scale ||
        m_curves.size() == 1) {
        invalidate();
        return;
    }
    // Only the last curve changed: the cached picture of the others still holds, unless
    // the growing curve ran into the legend's corner and the legend moves.
    const Placement placed = m_placement;
    // Marked invalid so that frameFor searches for the legend's place again; size and font are
    // unchanged, so it would otherwise return the old one.
    m_placement.valid = false;
    const Frame frame = frameFor(size(), fontMetrics());
    if (placed.valid && (placed.corner != m_placement.corner || placed.band != m_placement.band)) {
        invalidate();
        return;
    }
    // With no valid cache there is nothing to patch: buildCache makes the path and the columns
    // from the new curve anyway.
    if (m_cacheValid) {
        m_lastPath = pathOf(frame, m_curves.size() - 1);
        buildColumns();
        // The highlight is drawn from its own copy of the path, which would otherwise keep the
        // curve's former shape.
        if (m_hovered == static_cast<int>(m_curves.size()) - 1)
            m_hoverPath = m_lastPath;
    }
    update();
}

void CurvePlot::setLanguage(core::Language language, char decimalSeparator)
{
    m_language = language;
    m_separator = decimalSeparator;
    // Number texts change width with language and separator, and the margins are measured from
    // them, so the layout goes as well as the picture.
    invalidate();
}

void CurvePlot::setMediumAxes(core::Language language, char decimalSeparator)
{
    setLanguage(language, decimalSeparator);
    setAxisTitles(fromBytes(core::curveText(core::CurveText::DeviceAxis, language)),
                  fromBytes(core::curveText(core::CurveText::SpeedAxis, language)),
                  fromBytes(core::curveText(core::CurveText::FactorAxis, language)));
}

void CurvePlot::setAxisTitles(const QString& position, const QString& speed, const QString& factor)
{
    m_positionTitle = position;
    m_speedTitle = speed;
    m_factorTitle = factor;
    invalidate();
}

void CurvePlot::setEmptyText(const QString& text)
{
    m_emptyText = text;
    invalidate();
}

void CurvePlot::setGroupEntry(const QString& label, const QColor& colour)
{
    m_groupLabel = label;
    m_groupColour = colour;
    invalidate(); // the legend's rows, so its place
}

void CurvePlot::setMarks(std::vector<double> positions)
{
    // The marks are part of the cached picture; an equal list keeps it and spares a full redraw.
    if (positions == m_marks)
        return;
    m_marks = std::move(positions);
    invalidate();
}

// Both ends are in bytes. The range counts only while high is above low; equal values, such as 0
// and 0, give the axis back to the extent of the curves.
void CurvePlot::setPositionRange(double low, double high)
{
    m_fixedLow = low;
    m_fixedHigh = high;
    rescale();
    invalidate();
}

// A size above zero adds the percentage scale along the top, which takes height from the plot;
// zero or less removes it. The position axis keeps its range, so no rescale is needed.
void CurvePlot::setPercentOf(double wholeBytes)
{
    m_whole = wholeBytes;
    invalidate();
}

QString CurvePlot::clippedText() const
{
    return fromBytes(core::clippedText(m_clipped, m_scale, m_language));
}

// Derives the position range, the axes, the top speed and the count of clipped segments from the
// curves. Run it after any change to the curves or the fixed range and before the next frame,
// which copies these axes.
void CurvePlot::rescale()
{
    std::vector<std::vector<core::CurveSegment>> all;
    all.reserve(m_curves.size());
    m_any = false;
    bool first = true;
    for (const PlotCurve& curve : m_curves) {
        for (const core::CurveSegment& s : curve.segments) {
            // A segment may run backwards, from a higher position to a lower one, so its ends are
            // put in order before they widen the range.
            const double from = std::min(s.from, s.to), to = std::max(s.from, s.to);
            m_lowPosition = first ? from : std::min(m_lowPosition, from);
            m_highPosition = first ? to : std::max(m_highPosition, to);
            first = false;
            // A segment without time still widens the range, but at least one with time is needed
            // before the plot counts as having data.
            m_any = m_any || s.ns > 0;
        }
        all.push_back(curve.segments);
    }
    // With no segment at all, the limits would keep the values of the curves shown before.
    if (first)
        m_lowPosition = m_highPosition = 0;
    // Comes after the loop so that a fixed range replaces the measured one, even when there are no
    // curves.
    if (m_fixedHigh > m_fixedLow) {
        m_lowPosition = m_fixedLow;
        m_highPosition = m_fixedHigh;
    }
    m_axes = core::curveAxes(m_lowPosition, m_highPosition, core::curveSpeedScale(all));
    m_scale = m_axes.topSpeed;
    // Needs the final scale, since a segment is clipped only in relation to the top speed.
    m_clipped = core::clippedSegments(all, m_scale);
}

// The pointer's text goes too, because it was read from the old data; the next move writes it
// again. update only schedules a paint, so several setters in a row cost one rebuild.
void CurvePlot::invalidate()
{
    m_cacheValid = false;
    m_placement.valid = false;
    m_pointerText.clear();
    m_pointerRegion = {};
    update();
}

// The legend's place is remembered between calls, because finding it walks through the curves for
// all four corners. Drawing at another size replaces the remembered place, and the next call for
// the widget works it out again.
CurvePlot::Frame CurvePlot::frameFor(const QSize& size, const QFontMetrics& metrics) const
{
    if (!m_placement.valid || m_placement.size != size || m_placement.lineHeight != metrics.height())
        m_placement = placementFor(size, metrics);
    Frame frame = plainFrame(size, metrics, m_placement.band);
    frame.legendCorner = m_placement.corner;
    if (m_placement.corner == 4)
        frame.legendRoom = m_placement.rows;
    return frame;
}

CurvePlot::Placement CurvePlot::placementFor(const QSize& size, const QFontMetrics& metrics) const
{
    // In the corner of the plot that hides no point of any curve; where every corner
    // would, below the plot, which then gives up the room it takes.
    Placement placement{true, size, metrics.height(), 0, 0, 0};
    // Built without frameFor, which calls this method and would recurse.
    const Frame inside = plainFrame(size, metrics, 0);
    // No hovered curve is passed, so moving the pointer never makes the legend change place.
    const std::vector<LegendRow> rows = legendRows(inside, -1);
    if (rows.empty())
        return placement;
    const QSizeF box = legendSize(inside, rows);
    const auto [corner, covered] = legendCorner(inside, box);
    placement.corner = corner;
    if (covered > 0) {
        placement.corner = 4;
        placement.rows = static_cast<int>(rows.size());
        // Three rows take 8 + 48 + 6 = 62 pixels, which plainFrame adds to the bottom margin.
        placement.band = 8.0 + legendRowHeight * static_cast<double>(rows.size()) + 6;
    }
    return placement;
}

// Works out the margins from the texts that must fit in them and gives the rest to the plot. It
// knows nothing of the legend except the height of the band to leave below.
CurvePlot::Frame CurvePlot::plainFrame(const QSize& size, const QFontMetrics& metrics, double band) const
{
    Frame frame{m_axes, {}, metrics};
    frame.width = size.width();
    // Room for the widest mark of each axis and its title beside it.
    const int speedDecimals = core::axisDecimals(m_axes.speedTicks);
    int speedWidth = 0;
    for (const double tick : m_axes.speedTicks)
        speedWidth = std::max(speedWidth, metrics.horizontalAdvance(fromBytes(
                                              core::groupedText(tick, speedDecimals, m_separator, m_language))));
    const int factorDecimals = core::axisDecimals(m_axes.factorTicks);
    int factorWidth = 0;
    for (const double tick : m_axes.factorTicks)
        factorWidth = std::max(factorWidth, metrics.horizontalAdvance(fromBytes(
                                                core::groupedText(tick, factorDecimals, m_separator, m_language))));
    const int line = metrics.height();
    // From the edge inwards: the turned title, one line high, then the marks. With a line of 15
    // and marks 36 wide, the plot starts at 4 + 15 + 6 + 36 + 6 = 67.
    const double left = 4 + line + 6 + speedWidth + 6;
    const double right = m_factorTitle.isEmpty() ? 24.0 : 6 + factorWidth + 6 + line + 4;
    const double top = m_whole > 0 ? 10.0 + line + 4 : 12.0;
    // Two lines of text, the marks and the title, then the band for the legend.
    const double bottom = 2.0 * line + 14 + band;
    // The floor of 10 keeps width and height above zero in a very small drawing; valueAt divides
    // by the width.
    frame.plot =
        QRectF(left, top, std::max(10.0, size.width() - left - right), std::max(10.0, size.height() - top - bottom));
    return frame;
}

// Builds a staircase: each segment is level at its speed, joined to the one before by a line at
// its start. Segments 0 to 10 at y 50 and 10 to 20 at y 40 give the points (0, 50), (10, 50), (10,
// 40) and (20, 40).
QPainterPath CurvePlot::pathOf(const Frame& f, std::size_t curve) const
{
    QPainterPath path;
    // Starts at a value no real file index should reach, so the first segment moves the pen
    // instead of drawing a line from the origin.
    std::size_t file = std::numeric_limits<std::size_t>::max();
    for (const core::CurveSegment& s : m_curves[curve].segments) {
        const double y = f.y(s.speed());
        // A new file starts a separate piece, so no line joins the end of one file to the start of
        // the next.
        if (s.file != file) {
            path.moveTo(f.x(s.from), y);
            file = s.file;
        } else {
            path.lineTo(f.x(s.from), y);
        }
        path.lineTo(f.x(s.to), y);
    }
    return path;
}

void CurvePlot::drawCurve(QPainter& painter, const Frame& f, std::size_t curve, double width) const
{
    const PlotCurve& c = m_curves[curve];
    painter.setPen(QPen(c.colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(pathOf(f, curve));
    drawClipMarks(painter, f, c);
}

// Segments above the scale lie on the top edge: a small triangle marks each.
void CurvePlot::drawClipMarks(QPainter& painter, const Frame& f, const PlotCurve& c) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.colour);
    for (const core::CurveSegment& s : c.segments) {
        // A speed equal to the top of the scale is in its right place and gets no triangle.
        if (!(s.speed() > f.axes.topSpeed))
            continue;
        const double x = (f.x(s.from) + f.x(s.to)) / 2;
        const QPointF triangle[3] = {{x - 4, f.plot.top() + 7}, {x + 4, f.plot.top() + 7}, {x, f.plot.top() + 1}};
        painter.drawPolygon(triangle, 3);
    }
    painter.setBrush(Qt::NoBrush);
}

// Draws what stays the same while the pointer moves: grid, marks, titles, boundaries and every
// curve but the last. The callers draw the last one over it, which lets setLastCurve keep this
// picture.
void CurvePlot::drawBackground(QPainter& painter, const Frame& f) const
{
    // The frame holds no height, so the fill goes well past the plot; the pixmap's edge or the
    // caller's clip cuts it off.
    const QRectF all(0, 0, f.plot.right() + 1000, f.plot.bottom() + 1000);
    painter.fillRect(all, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics& metrics = f.metrics;
    // Lowers the baseline so that the figures sit centred on their grid line: 5 pixels for an
    // ascent of 12.
    const double half = metrics.ascent() / 2.0 - 1;

    const int speedDecimals = core::axisDecimals(f.axes.speedTicks);
    for (const double tick : f.axes.speedTicks) {
        const double y = f.y(tick);
        painter.setPen(QColor(0xe4, 0xe4, 0xe4));
        painter.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
        painter.setPen(Qt::black);
        const QString text = fromBytes(core::groupedText(tick, speedDecimals, m_separator, m_language));
        painter.drawText(QPointF(f.plot.left() - 6 - metrics.horizontalAdvance(text), y + half), text);
    }
    if (!m_factorTitle.isEmpty()) {
        const int factorDecimals = core::axisDecimals(f.axes.factorTicks);
        // Each factor is turned back into a speed, so both vertical axes share one scale and a
        // mark on the right lines up with the speed it stands for.
        for (const double tick : f.axes.factorTicks)
            painter.drawText(QPointF(f.plot.right() + 6, f.y(tick * core::SingleSpeedRate) + half),
                             fromBytes(core::groupedText(tick, factorDecimals, m_separator, m_language)));
    }
    const int positionDecimals = core::axisDecimals(f.axes.positionTicks);
    // Wide positions on a narrow plot: a mark whose text would run into the one
    // before keeps its grid line and loses its text.
    double lastTextEnd = -std::numeric_limits<double>::infinity();
    for (const double tick : f.axes.positionTicks) {
        const double x = f.x(tick * core::BytesPerMo);
        painter.setPen(QColor(0xe4, 0xe4, 0xe4));
        painter.drawLine(QPointF(x, f.plot.top()), QPointF(x, f.plot.bottom()));
        painter.setPen(Qt::black);
        const QString text = fromBytes(core::groupedText(tick, positionDecimals, m_separator, m_language));
        const double textLeft = x - metrics.horizontalAdvance(text) / 2.0;
        // At least 8 pixels must part two texts. After one ending at 100, a text starting at 105
        // is left out and lastTextEnd stays 100, so the next mark is measured against the last
        // text really drawn.
        if (textLeft < lastTextEnd + 8)
            continue;
        painter.drawText(QPointF(textLeft, f.plot.bottom() + metrics.height()), text);
        lastTextEnd = textLeft + metrics.horizontalAdvance(text);
    }
    if (m_whole > 0) {
        // The share of the whole medium, along the top, every 10 % where the marks
        // have room, else every 20, 25, 50 or 100 %.
        const QString unit = said(core::texts::PlotPercentSign, m_language);
        const double room = metrics.horizontalAdvance(QStringLiteral("100") + unit) + 8.0;
        // The width of 10 %. If that is 15 pixels and a text needs 40, steps of 10, 20 and 25 give
        // 15, 30 and 37.5, all too narrow; 50 gives 75 and is taken.
        const double tenth = std::abs(f.x(m_whole / 10.0) - f.x(0.0));
        int step = 100;
        for (const int candidate : {10, 20, 25, 50}) {
            if (tenth * candidate / 10.0 >= room) {
                step = candidate;
                break;
            }
        }
        for (int percent = 0; percent <= 100; percent += step) {
            const double x = f.x(m_whole * percent / 100.0);
            // When the axis covers only part of the whole, the marks outside it are dropped. The
            // half pixel keeps those on the very edge in spite of rounding.
            if (x < f.plot.left() - 0.5 || x > f.plot.right() + 0.5)
                continue;
            const QString text = QString::number(percent) + unit;
            painter.drawLine(QPointF(x, f.plot.top() - 3), QPointF(x, f.plot.top()));
            painter.drawText(QPointF(x - metrics.horizontalAdvance(text) / 2.0, f.plot.top() - 5), text);
        }
    }
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.drawRect(f.plot);

    // Axis titles.
    painter.setPen(Qt::black);
    // With a factor axis, the title's rectangle runs from 0 to right + left, which centres it
    // under the plot: for a plot from 70 to 570 it is 640 wide, and its middle, 320, is the
    // plot's.
    const double width = f.plot.right() + (m_factorTitle.isEmpty() ? 24 : 0);
    painter.drawText(QRectF(0, f.plot.bottom() + metrics.height() + 4, all.width(), metrics.height() + 4)
                         .intersected(QRectF(0, 0, width + f.plot.left(), all.height())),
                     Qt::AlignHCenter | Qt::TextSingleLine,
                     metrics.elidedText(m_positionTitle, Qt::ElideRight, int(width)));
    painter.save();
    // Moves the origin to the title's place before turning, so that the text is centred around it
    // and reads upwards. The restore afterwards is needed, or all later drawing would be turned as
    // well.
    painter.translate(4 + metrics.ascent(), f.plot.center().y());
    painter.rotate(-90);
    painter.drawText(QPointF(-metrics.horizontalAdvance(m_speedTitle) / 2.0, 0), m_speedTitle);
    painter.restore();
    if (!m_factorTitle.isEmpty()) {
        // The same width as plainFrame measures for the right margin. The two must stay alike, or
        // the title would run over the marks or off the edge.
        int factorWidth = 0;
        const int factorDecimals = core::axisDecimals(f.axes.factorTicks);
        for (const double tick : f.axes.factorTicks)
            factorWidth = std::max(factorWidth, metrics.horizontalAdvance(fromBytes(
                                                    core::groupedText(tick, factorDecimals, m_separator, m_language))));
        painter.save();
        painter.translate(f.plot.right() + 6 + factorWidth + 6 + metrics.descent(), f.plot.center().y());
        painter.rotate(90);
        painter.drawText(QPointF(-metrics.horizontalAdvance(m_factorTitle) / 2.0, 0), m_factorTitle);
        painter.restore();
    }

    // The message takes the place of marks and curves. It returns before the save below, so the
    // painter's states stay balanced.
    if (!m_any) {
        painter.drawText(f.plot, Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        return;
    }
    painter.save();
    // One pixel of slack on each side, so that a line lying on the edge of the plot keeps its full
    // thickness.
    painter.setClipRect(f.plot.adjusted(-1, -1, 1, 1));
    QPen boundary(QColor(0xc0, 0x80, 0x00));
    boundary.setStyle(Qt::DashLine);
    painter.setPen(boundary);
    for (const double mark : m_marks)
        painter.drawLine(QPointF(f.x(mark), f.plot.top()), QPointF(f.x(mark), f.plot.bottom()));
    // Oldest first, so that the latest lies on top.
    for (std::size_t curve = 0; curve + 1 < m_curves.size(); ++curve)
        drawCurve(painter, f, curve, 1.2);
    painter.restore();
}

// Chooses the rows for a given frame. Inside a plot 200 pixels high there is room for (100 - 8) /
// 16, so 5 rows; below the plot, for the number placementFor reserved. A curve without segments
// gets no row.
std::vector<CurvePlot::LegendRow> CurvePlot::legendRows(const Frame& f, int hovered) const
{
    if (!m_any)
        return {};
    // The curves of their own, latest first; the group for the others; the one under the
    // pointer when it is not listed yet; never more rows than fill half the plot's height,
    // so that the legend always leaves most of the data in sight.
    const int room = f.legendCorner == 4
                         ? f.legendRoom
                         : std::clamp(static_cast<int>((f.plot.height() / 2 - 8) / legendRowHeight), 1, legendMostRows);
    std::vector<int> own;
    bool grouped = false;
    for (int curve = static_cast<int>(m_curves.size()) - 1; curve >= 0; --curve) {
        if (m_curves[static_cast<std::size_t>(curve)].segments.empty())
            continue;
        if (m_curves[static_cast<std::size_t>(curve)].grouped)
            grouped = true;
        else
            own.push_back(curve);
    }
    const bool groupRow = grouped && !m_groupLabel.isEmpty();
    const bool hoverRow = hovered >= 0 && std::find(own.begin(), own.end(), hovered) == own.end();
    std::vector<LegendRow> rows;
    // The group and the hovered curve get their rows first. With room for 5, both of them present
    // and 8 curves of their own, ownRoom is 3: two curves are listed, one row says 6 more, and the
    // other two rows complete the 5.
    const int ownRoom = std::max(0, room - (groupRow ? 1 : 0) - (hoverRow ? 1 : 0));
    const bool cut = static_cast<int>(own.size()) > ownRoom;
    const int shown = cut ? std::max(0, ownRoom - 1) : static_cast<int>(own.size());
    for (int i = 0; i < shown; ++i) {
        const PlotCurve& c = m_curves[static_cast<std::size_t>(own[static_cast<std::size_t>(i)])];
        rows.push_back({c.label, c.colour, own[static_cast<std::size_t>(i)] == hovered});
    }
    if (cut && ownRoom > 0)
        rows.push_back({said(core::texts::PlotMoreInLegend, m_language).arg(static_cast<int>(own.size()) - shown),
                        QColor(), false});
    if (groupRow)
        rows.push_back({m_groupLabel, m_groupColour, false});
    // A hovered curve of the group is named here. Below the plot the room does not grow for it:
    // two curves and the group fill 3 rows, and on hovering the two curves shrink to a single
    // "more" row.
    if (hoverRow) {
        const PlotCurve& c = m_curves[static_cast<std::size_t>(hovered)];
        rows.push_back({c.label, c.colour.darker(150), true});
    }
    // With room for one row only, a group and a hovered curve would still make two; the first
    // stays.
    rows.resize(std::min<std::size_t>(rows.size(), static_cast<std::size_t>(room)));
    return rows;
}

QSizeF CurvePlot::legendSize(const Frame& f, const std::vector<LegendRow>& rows) const
{
    int textWidth = 0;
    for (const LegendRow& row : rows)
        textWidth = std::max(textWidth, f.metrics.horizontalAdvance(row.label));
    const double widest = f.legendCorner == 4 ? f.width - f.plot.left() - 6 : f.plot.width() - 12;
    // The label starts 34 pixels in, after the colour sample, and 8 remain behind it. A label 100
    // wide makes the box 142 wide, and three rows make it 56 high.
    return {std::min(widest, 8.0 + 26 + textWidth + 8), 8.0 + legendRowHeight * static_cast<double>(rows.size())};
}

// The place below the plot starts 12 pixels under two lines of text, within the margin plainFrame
// leaves. Three rows are 56 high against a band of 62, so 8 pixels remain under the box.
QRectF CurvePlot::legendBox(const Frame& f, const QSizeF& size, int corner) const
{
    // 0 top left, 1 top right, 2 bottom right, 3 bottom left; 4 below the position axis's title.
    if (corner == 4)
        return {QPointF(f.plot.left(), f.plot.bottom() + 2.0 * f.metrics.height() + 12), size};
    const double left = corner == 1 || corner == 2 ? f.plot.right() - 6 - size.width() : f.plot.left() + 6;
    const double top = corner >= 2 ? f.plot.bottom() - 6 - size.height() : f.plot.top() + 6;
    return {QPointF(left, top), size};
}

std::pair<int, double> CurvePlot::legendCorner(const Frame& f, const QSizeF& size) const
{
    // The corner whose box covers the fewest pixels of the curves (none, most often: a
    // scan rises or falls from one corner to the other); the top left on a tie.
    std::array<double, 4> covered{};
    for (int corner = 0; corner < 4; ++corner) {
        // Grown by 3 pixels each way, so that a curve passing just beside the box counts as
        // covered too.
        const QRectF box = legendBox(f, size, corner).adjusted(-3, -3, 3, 3);
        double sum = 0;
        for (std::size_t curve = 0; curve < m_curves.size(); ++curve) {
            std::size_t file = std::numeric_limits<std::size_t>::max();
            double lastY = 0;
            for (const core::CurveSegment& s : m_curves[curve].segments) {
                const double a = f.x(std::min(s.from, s.to)), b = f.x(std::max(s.from, s.to)), y = f.y(s.speed());
                // Adds the length of the level line inside the box, and 1 when its left end is
                // there, so that even a segment of no width counts. A line from 100 to 140 over a
                // box from 120 to 220 adds 20.
                if (y >= box.top() && y <= box.bottom())
                    sum += std::max(0.0, std::min(b, box.right()) - std::max(a, box.left())) +
                           (a >= box.left() && a <= box.right() ? 1 : 0);
                // The step up or down from the segment before.
                if (s.file == file && f.x(s.from) >= box.left() && f.x(s.from) <= box.right())
                    sum += std::max(0.0, std::min(std::max(lastY, y), box.bottom()) -
                                             std::max(std::min(lastY, y), box.top()));
                file = s.file;
                lastY = y;
            }
        }
        covered[static_cast<std::size_t>(corner)] = sum;
    }
    // The amount goes back with the corner because placementFor needs it: anything above zero
    // means that no corner is free.
    const auto least = std::min_element(covered.begin(), covered.end());
    return {static_cast<int>(least - covered.begin()), *least};
}

QRect CurvePlot::drawLegend(QPainter& painter, const Frame& f, int hovered) const
{
    const std::vector<LegendRow> rows = legendRows(f, hovered);
    if (rows.empty())
        return {};
    const QRectF box = legendBox(f, legendSize(f, rows), f.legendCorner);
    const QFontMetrics& metrics = f.metrics;
    painter.setPen(QColor(0xc8, 0xc8, 0xc8));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The middle of the row, for the colour sample. In a box starting at 100, the second row
        // gives 100 + 4 + 16 + 8 = 128.
        const double y = box.top() + 4 + legendRowHeight * static_cast<double>(i) + legendRowHeight / 2.0;
        // The row that counts the curves left out has no valid colour, so no sample is drawn for
        // it.
        if (rows[i].colour.isValid()) {
            painter.setPen(QPen(rows[i].colour, rows[i].strong ? 3 : 2));
            painter.drawLine(QPointF(box.left() + 6, y), QPointF(box.left() + 28, y));
        }
        painter.setPen(Qt::black);
        // A label wider than the plot loses its middle: its name's start and its figures
        // at the end stay.
        painter.drawText(QPointF(box.left() + 34, y + metrics.ascent() / 2.0 - 1),
                         metrics.elidedText(rows[i].label, Qt::ElideMiddle, static_cast<int>(box.width() - 40)));
    }
    return box.toAlignedRect();
}

QRectF CurvePlot::plotArea(const QSize& size) const
{
    return frameFor(size, fontMetrics()).plot;
}

// Draws the whole plot on any painter at any size, with no highlight or pointer box. The layout is
// measured with the painter's own font, so set that font before the call.
void CurvePlot::paintCurves(QPainter& painter, const QSize& size) const
{
    const Frame f = frameFor(size, painter.fontMetrics());
    painter.save();
    // Holds in the background's fill, which goes far beyond the drawing and would paint over
    // whatever lies around it.
    painter.setClipRect(QRect(QPoint(0, 0), size));
    drawBackground(painter, f);
    if (m_any && !m_curves.empty()) {
        painter.save();
        painter.setClipRect(f.plot.adjusted(-1, -1, 1, 1));
        drawCurve(painter, f, m_curves.size() - 1, 1.8);
        painter.restore();
        drawLegend(painter, f, -1);
    }
    painter.restore();
}

// Notes, for each curve and each pixel column, the smallest and largest y it reaches, so that a
// pointer move looks at one column per curve instead of every segment. NaN marks a column the
// curve does not touch.
void CurvePlot::buildColumns()
{
    const int width = std::max(1, this->width());
    const Frame f = frameFor(size(), fontMetrics());
    m_columns.assign(m_curves.size(), {});
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t curve = 0; curve < m_curves.size(); ++curve) {
        auto& columns = m_columns[curve];
        columns.assign(static_cast<std::size_t>(width), {none, none});
        for (const core::CurveSegment& s : m_curves[curve].segments) {
            const double a = f.x(std::min(s.from, s.to)), b = f.x(std::max(s.from, s.to));
            const auto y = static_cast<float>(f.y(s.speed()));
            for (int x = std::max(0, static_cast<int>(std::floor(a)));
                 x <= std::min(width - 1, static_cast<int>(std::ceil(b))); ++x) {
                // Where two segments meet, the column takes both heights, 40 and 50 for instance,
                // so the upright step between them can be pointed at as well. The smaller y is the
                // one higher on screen.
                auto& [low, high] = columns[static_cast<std::size_t>(x)];
                low = std::isnan(low) ? y : std::min(low, y);
                high = std::isnan(high) ? y : std::max(high, y);
            }
        }
    }
}

void CurvePlot::buildCache()
{
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp: at a ratio of 2, a widget of 600 by 400 gets a pixmap
    // of 1200 by 800. With the ratio set on it, drawing still uses widget coordinates.
    m_cache = QPixmap(size() * ratio);
    m_cache.setDevicePixelRatio(ratio);
    const Frame f = frameFor(size(), fontMetrics());
    {
        QPainter painter(&m_cache);
        // A painter on a pixmap does not take the widget's font by itself, and the frame was
        // measured with that font.
        painter.setFont(font());
        drawBackground(painter, f);
    }
    // Kept apart from the picture, because it is drawn anew on each paint and replaced as the
    // curve grows.
    m_lastPath = m_curves.empty() || !m_any ? QPainterPath() : pathOf(f, m_curves.size() - 1);
    m_hoverPath = m_hovered >= 0 && m_hovered < static_cast<int>(m_curves.size())
                      ? pathOf(f, static_cast<std::size_t>(m_hovered))
                      : QPainterPath();
    buildColumns();
    m_cacheValid = true;
}

int CurvePlot::curveAt(const QPoint& point) const
{
    if (!m_any || point.x() < 0 || point.x() >= width())
        return -1;
    const auto column = static_cast<std::size_t>(point.x());
    int best = -1;
    // One more than the reach, because the test below is strict: a curve 5 pixels away is
    // accepted, one 6 away is not.
    float distance = hoverReach + 1;
    // The latest first: it wins a tie.
    for (int curve = static_cast<int>(m_columns.size()) - 1; curve >= 0; --curve) {
        const auto& columns = m_columns[static_cast<std::size_t>(curve)];
        if (column >= columns.size() || std::isnan(columns[column].first))
            continue;
        const auto [low, high] = columns[column];
        const auto y = static_cast<float>(point.y());
        // Zero anywhere between the two heights. For a column from 40 to 50, a pointer at 45 gives
        // 0, at 37 gives 3, and at 58 gives 8, which is too far.
        const float d = y < low ? low - y : y > high ? y - high : 0.0f;
        if (d < distance) {
            best = curve;
            distance = d;
        }
    }
    return best;
}

// The text for the pointer's box: the position under the pointer and the speed of the curve there.
// Away from every curve it reads the last one, so any point of the plot gives a value if that
// curve has segments.
QString CurvePlot::valueAt(const QPoint& point) const
{
    if (!m_any || m_curves.empty())
        return {};
    const Frame f = frameFor(size(), fontMetrics());
    if (!f.plot.contains(point))
        return {};
    // The columns are used only if they were built for the same number of curves; otherwise the
    // last curve is read.
    int curve = m_columns.size() == m_curves.size() ? curveAt(point) : -1;
    if (curve < 0)
        curve = static_cast<int>(m_curves.size()) - 1;
    const PlotCurve& c = m_curves[static_cast<std::size_t>(curve)];
    // Its segment under the pointer, else the nearest one.
    const double position =
        (point.x() - f.plot.left()) / f.plot.width() * (f.axes.highMo - f.axes.lowMo) + f.axes.lowMo;
    const core::CurveSegment* best = nullptr;
    double distance = 0;
    for (const core::CurveSegment& s : c.segments) {
        const double from = std::min(s.from, s.to) / core::BytesPerMo, to = std::max(s.from, s.to) / core::BytesPerMo;
        // Zero inside the segment, else the gap to its nearer end. At 12.5, a segment ending at 12
        // is 0.5 away and one starting at 14 is 1.5 away, so the first is read.
        const double d = position < from ? from - position : position > to ? position - to : 0;
        if (!best || d < distance) {
            best = &s;
            distance = d;
        }
    }
    if (!best)
        return {};
    // The measured speed, not the drawn height, so a segment held to the top edge still reads its
    // real value.
    const double speed = best->speed();
    // No line may break before a unit or, in French, before the colon.
    const QString value = fromBytes(core::groupedText(position, 1, m_separator, m_language)) +
                          said(core::texts::PlotPositionUnit, m_language) +
                          fromBytes(core::groupedText(std::round(speed), 0, m_separator, m_language)) +
                          QStringLiteral("\u00a0Ko / s (X\u00a0") +
                          fromBytes(core::decimalText(speed / core::SingleSpeedRate, 2, m_separator)) + ")";
    return c.label.isEmpty() ? value : c.label + " — " + value;
}

QRect CurvePlot::pointerBox(const Frame& f, const QPoint& pointer, const QString& text) const
{
    // Beside the pointer, above and to its right where there is room, else on its other
    // side; always within the plot, never over the axes' marks nor cut by the widget's edge.
    const QFontMetrics& metrics = f.metrics;
    const QRect plot = f.plot.toAlignedRect().adjusted(2, 2, -2, -2);
    const int width = std::min(metrics.horizontalAdvance(text) + 10, plot.width());
    const int height = metrics.height() + 6;
    QRect box(pointer.x() + 10, pointer.y() - height - 8, width, height);
    // Turns to the pointer's left when the right side is too narrow. With the plot ending at 600
    // and the pointer at 580, a box 90 wide would start at 590, so it is moved to end at 570.
    if (box.right() > plot.right())
        box.moveRight(pointer.x() - 10);
    if (box.top() < plot.top())
        box.moveTop(pointer.y() + 14);
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow. QRect's right edge is left + width - 1, hence the + 1.
    box.moveLeft(std::clamp(box.left(), plot.left(), std::max(plot.left(), plot.right() - width + 1)));
    box.moveTop(std::clamp(box.top(), plot.top(), std::max(plot.top(), plot.bottom() - height + 1)));
    return box;
}

QRegion CurvePlot::pointerRegionFor(const QPoint& pointer, const QString& text) const
{
    if (text.isEmpty())
        return {};
    const QRect box = pointerBox(frameFor(size(), fontMetrics()), pointer, text);
    // The box with a small margin, and a strip 5 pixels wide for the upright line at the pointer.
    // Anything paintEvent draws for the pointer must fit in here, or moving would leave traces.
    return QRegion(box.adjusted(-2, -2, 2, 2)) + QRegion(pointer.x() - 2, 0, 5, height());
}

QRect CurvePlot::pointerRect() const
{
    return m_pointerText.isEmpty() ? QRect() : pointerBox(frameFor(size(), fontMetrics()), m_pointer, m_pointerText);
}

void CurvePlot::paintEvent(QPaintEvent* event)
{
    // Compares device pixels and ratio, so a move to a screen with another ratio rebuilds the
    // picture as a new size does.
    if (!m_cacheValid || m_cache.size() != size() * devicePixelRatioF() ||
        m_cache.devicePixelRatio() != devicePixelRatioF())
        buildCache();
    QPainter painter(this);
    const QRegion dirty = event->region();
    // Copies only the parts to repaint. The source is in device pixels: at a ratio of 2, a part at
    // (10, 20) is read from (20, 40).
    for (const QRect& part : dirty)
        painter.drawPixmap(part, m_cache,
                           QRectF(QPointF(part.topLeft()) * m_cache.devicePixelRatio(),
                                  QSizeF(part.size()) * m_cache.devicePixelRatio()));
    if (!m_any || m_curves.empty()) {
        m_legendRect = {};
        return;
    }
    const Frame f = frameFor(size(), fontMetrics());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.save();
    // A clip set here replaces the one before it, so the dirty region is joined in by hand.
    painter.setClipRegion(dirty.intersected(f.plot.adjusted(-1, -1, 1, 1).toAlignedRect()));
    const PlotCurve& last = m_curves.back();
    painter.setPen(QPen(last.colour, 1.8));
    painter.drawPath(m_lastPath);
    drawClipMarks(painter, f, last);
    if (m_hovered >= 0 && m_hovered < static_cast<int>(m_curves.size())) {
        const QColor colour = m_curves[static_cast<std::size_t>(m_hovered)].colour;
        // The last curve keeps its colour when hovered; the others are darkened so that they stand
        // out among their neighbours.
        painter.setPen(QPen(m_hovered + 1 == static_cast<int>(m_curves.size()) ? colour : colour.darker(150), 2.6));
        painter.drawPath(m_hoverPath);
    }
    painter.restore();
    // After the restore, since a legend below the plot lies outside the clip used for the curves.
    m_legendRect = drawLegend(painter, f, m_hovered);

    if (m_pointerText.isEmpty())
        return;
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(QPointF(m_pointer.x(), f.plot.top()), QPointF(m_pointer.x(), f.plot.bottom()));
    // The one place the value shows (no tool tip besides); a label too wide for the plot
    // loses its middle, never its figures.
    const QRect box = pointerBox(f, m_pointer, m_pointerText);
    // Smoothing would blur the box's border of one pixel. The rectangle below is one pixel smaller
    // because drawRect puts its right and bottom lines just past the given size.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(box, QColor(255, 255, 225));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, f.metrics.elidedText(m_pointerText, Qt::ElideMiddle, box.width() - 8));
}

void CurvePlot::mouseMoveEvent(QMouseEvent* event)
{
    // curveAt reads the columns, which may still describe the former curves or size until the
    // cache is rebuilt.
    if (!m_cacheValid)
        buildCache();
    const QPoint pointer = event->position().toPoint();
    const int hovered = curveAt(pointer);
    const QString text = valueAt(pointer);
    // Taken before it is overwritten: the old place must be repainted as well as the new one, or
    // the former box would stay on screen.
    const QRegion before = m_pointerRegion;
    m_pointer = pointer;
    m_pointerText = text;
    m_pointerRegion = pointerRegionFor(pointer, text);
    // A change of curve alters its highlight and possibly the legend, which lie outside the
    // pointer's region, so the whole widget is repainted.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        m_hoverPath =
            hovered >= 0 ? pathOf(frameFor(size(), fontMetrics()), static_cast<std::size_t>(hovered)) : QPainterPath();
        update();
        return;
    }
    update(before.united(m_pointerRegion));
}

void CurvePlot::leaveEvent(QEvent*)
{
    m_pointer = QPoint(-1, -1);
    // An empty text is what makes paintEvent leave out the line and the box.
    m_pointerText.clear();
    const QRegion before = m_pointerRegion;
    m_pointerRegion = {};
    if (m_hovered >= 0) {
        m_hovered = -1;
        m_hoverPath = {};
        update();
    } else {
        update(before);
    }
}

void CurvePlot::resizeEvent(QResizeEvent*)
{
    // No update is asked for, since Qt repaints a resized widget; the paint then finds the cache
    // invalid and rebuilds it.
    m_cacheValid = false;
    m_placement.valid = false;
}

void CurvePlot::changeEvent(QEvent* event)
{
    // Margins, legend and cached texts were all measured with the old font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        invalidate();
    QWidget::changeEvent(event);
}

void setCurveAxisTitles(CurvePlot& plot, const core::CurvePlotData& plotted, int language)
{
    // With nothing plotted, the device axis is named whatever the other flags say; spreadOut
    // counts only for data that is not on the device.
    plot.setAxisTitles(fromBytes(core::curveText(plotted.onDevice || !plotted.any ? core::CurveText::DeviceAxis
                                                 : plotted.spreadOut              ? core::CurveText::ReadBytesAxis
                                                                                  : core::CurveText::RunBytesAxis,
                                                 language)),
                       fromBytes(core::curveText(core::CurveText::SpeedAxis, language)),
                       fromBytes(core::curveText(core::CurveText::FactorAxis, language)));
}

void paintTitledPlot(const CurvePlot& plot, QPainter& painter, const QSize& size, const QString& heading)
{
    if (heading.isEmpty()) {
        plot.paintCurves(painter, size);
        return;
    }
    QFont font = plot.font();
    font.setBold(true);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int margin = 8;
    // The heading wraps within the margins. The height is the whole drawing's, so that all its
    // lines are measured.
    const QRect room(margin, margin, std::max(1, size.width() - 2 * margin), size.height());
    const QRect used = painter.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, heading);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, heading);
    // Gives the painter its former font back before the plot is drawn, as paintCurves measures its
    // texts with the font it finds.
    painter.restore();
    // A heading 30 pixels high starts at 8 and ends at 37, so the band is 45, and in a drawing 400
    // high the plot gets 355. The limit of half leaves the plot its share under a very long
    // heading.
    const int band = std::min(used.bottom() + margin, size.height() / 2);
    painter.save();
    painter.translate(0, band);
    plot.paintCurves(painter, QSize(size.width(), size.height() - band));
    painter.restore();
}

QByteArray plotSvg(const CurvePlot& plot, const QString& title, const QString& description, const QString& heading)
{
    // Each side is raised on its own to the minimum: 800 by 300 becomes 800 by 360, so a small
    // window still gives a readable picture.
    return svgBytes(plot.size().expandedTo(QSize(640, 360)), title, description,
                    [&](QPainter& painter, const QSize& size) { paintTitledPlot(plot, painter, size, heading); });
}

void savePlotAs(QWidget* parent, const QString& caption, core::Language language,
                const std::function<QString(const QString& path)>& saveTo)
{
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, QString(), said(core::texts::PlotFileFilters, language));
    // An empty path means the dialog was cancelled, which is no failure and shows nothing.
    if (path.isEmpty())
        return;
    const QString failure = saveTo(path);
    // saveTo does the writing and reports back with text; an empty answer counts as success.
    if (!failure.isEmpty())
        showSaveFailure(parent, failure, path, language);
}

} // namespace kalderyn::ui
