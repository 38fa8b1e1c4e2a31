/*
 * Draws read speed over position in two forms: a one-row bar of block characters, and an SVG
 * document built up as a string. For the SVG, core turns the tests into segments and axes, two
 * small functions map bytes and speeds to drawing units, and the parts are appended from back to
 * front: grid and labels, frame, file marks, curves with their legend. That order matters, because
 * SVG paints later elements over earlier ones. Coordinates are written with a point, while tick
 * labels take the caller's decimal separator.
 */
#include "curveplot.h"

#include "core/curve.h"
#include "core/results.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kalderyn::cli {

namespace {

// In SVG units. The margins leave a plot of 900 - 80 - 70 = 750 by 520 - 50 - 70 = 400, and they
// hold the tick labels and axis titles, so shrinking one can push text out of the picture.
constexpr double width = 900, height = 520;
constexpr double left = 80, right = 70, top = 50, bottom = 70;

// The default point is what SVG needs inside coordinates, where a comma separates numbers. Pass a
// separator for text that is read by people, not for positions.
std::string number(double value, int decimals, char separator = '.')
{
    return core::decimalText(value, decimals, separator);
}

// Escapes in one pass over the input, so the "&" of an entity just written is not escaped again.
std::string xmlText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The latest test in a strong blue, earlier ones in greys, lighter the older they are.
std::string colourOf(std::size_t test, std::size_t tests)
{
    // Needs test < tests. A lone test counts as the latest and gets the blue.
    if (test + 1 == tests)
        return "#1f5fbf";
    const std::size_t age = tests - 1 - test; // 1 for the test before the latest
    // Grey levels by age: 1 gives 135 (#878787), 2 gives 160 (#a0a0a0), 3 gives 185 (#b9b9b9), and
    // from 4 on the cap of 200 (#c8c8c8) keeps old curves visible on the white background.
    const int grey = static_cast<int>(std::min<std::size_t>(110 + 25 * age, 200));
    // Exactly "#", six hex digits and the closing null.
    std::array<char, 8> hex{};
    std::snprintf(hex.data(), hex.size(), "#%02x%02x%02x", grey, grey, grey);
    return hex.data();
}

} // namespace

std::string curveBlocks(const std::vector<double>& speeds)
{
    static const std::array<const char*, 8> blocks = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
    // max_element returns end() for an empty vector, which must not be dereferenced.
    const double highest = speeds.empty() ? 0 : *std::max_element(speeds.begin(), speeds.end());
    // Guards the division below. Written as a negation so that a NaN also ends here.
    if (!(highest > 0))
        return {};
    std::string row;
    for (const double speed : speeds) {
        // Rounds the share of the highest speed to eighths, then shifts to an index. With a
        // highest of 1000, 1000 gives 8 - 1 = 7, the full block, and 500 gives 4 - 1 = 3, the half
        // block. A speed of 0 gives -1, which the clamp lifts to the lowest block, so a share
        // never vanishes from the row.
        const auto level = static_cast<std::size_t>(std::clamp(std::lround(speed / highest * 8.0) - 1, 0L, 7L));
        row += blocks[level];
    }
    return row;
}

std::string curveSvg(const std::vector<std::vector<core::FileCurve>>& tests, int language, char decimalSeparator)
{
    const core::CurvePlotData data = core::curvePlotData(tests);
    const std::vector<std::vector<core::CurveSegment>>& segments = data.tests;
    const bool onDevice = data.onDevice, any = data.any;
    const core::CurveAxes axes = core::curveAxes(data);
    const double lowMo = axes.lowMo, highMo = axes.highMo, topSpeed = axes.topSpeed;
    const std::vector<double>& speedTicks = axes.speedTicks;
    const std::vector<double>& posTicks = axes.positionTicks;

    const double plotW = width - left - right, plotH = height - top - bottom;
    // Takes bytes, though the axis limits are in Mo. With an axis from 0 to 600 Mo, 300 Mo lands
    // at 80 + 0.5 * 750 = 455. The axis must span more than nothing, as its length is the divisor.
    const auto x = [&](double bytes) { return left + (bytes / core::BytesPerMo - lowMo) / (highMo - lowMo) * plotW; };
    // SVG's y grows downwards, so speed 0 is at 450, the bottom of the plot, and topSpeed at 50.
    // topSpeed must not be 0.
    const auto y = [&](double speed) { return top + plotH - speed / topSpeed * plotH; };

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      number(width, 0) + "\" height=\"" + number(height, 0) + "\" viewBox=\"0 0 " + number(width, 0) +
                      " " + number(height, 0) +
                      "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">\n"
                      "<title>" +
                      xmlText(core::curveText(core::CurveText::Title, language)) +
                      "</title>\n"
                      "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + number(width / 2, 0) + "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">" +
           xmlText(core::curveText(core::CurveText::Title, language)) + "</text>\n";
    // Grid, marks and labels.
    const int speedDecimals = core::axisDecimals(speedTicks);
    for (const double tick : speedTicks) {
        const std::string ty = number(y(tick), 1);
        svg += "<line x1=\"" + number(left, 1) + "\" y1=\"" + ty + "\" x2=\"" + number(left + plotW, 1) + "\" y2=\"" +
               ty + "\" stroke=\"#e4e4e4\"/>\n";
        // The label's baseline sits 4 units under the grid line, which centres the 12 unit text on
        // it.
        svg += "<text x=\"" + number(left - 6, 1) + "\" y=\"" + number(y(tick) + 4, 1) + "\" text-anchor=\"end\">" +
               number(tick, speedDecimals, decimalSeparator) + "</text>\n";
    }
    const std::vector<double>& factorTicks = axes.factorTicks;
    const int factorDecimals = core::axisDecimals(factorTicks);
    // The right axis shares the left one's scale: a factor is multiplied back to a speed before
    // y() places it. These ticks get labels but no grid lines.
    for (const double tick : factorTicks)
        svg += "<text x=\"" + number(left + plotW + 6, 1) + "\" y=\"" + number(y(tick * core::SingleSpeedRate) + 4, 1) +
               "\">" + number(tick, factorDecimals, decimalSeparator) + "</text>\n";
    const int posDecimals = core::axisDecimals(posTicks);
    for (const double tick : posTicks) {
        // Position ticks are in Mo and x() expects bytes.
        const std::string tx = number(x(tick * core::BytesPerMo), 1);
        svg += "<line x1=\"" + tx + "\" y1=\"" + number(top, 1) + "\" x2=\"" + tx + "\" y2=\"" +
               number(top + plotH, 1) + "\" stroke=\"#e4e4e4\"/>\n";
        svg += "<text x=\"" + tx + "\" y=\"" + number(top + plotH + 18, 1) + "\" text-anchor=\"middle\">" +
               number(tick, posDecimals, decimalSeparator) + "</text>\n";
    }
    svg += "<rect x=\"" + number(left, 1) + "\" y=\"" + number(top, 1) + "\" width=\"" + number(plotW, 1) +
           "\" height=\"" + number(plotH, 1) + "\" fill=\"none\" stroke=\"#606060\"/>\n";
    // The title tells what the positions mean. Reading on the device takes precedence over
    // spreadOut.
    svg += "<text x=\"" + number(left + plotW / 2, 1) + "\" y=\"" + number(height - 18, 1) +
           "\" text-anchor=\"middle\">" +
           xmlText(core::curveText(onDevice         ? core::CurveText::DeviceAxis
                                   : data.spreadOut ? core::CurveText::ReadBytesAxis
                                                    : core::CurveText::RunBytesAxis,
                                   language)) +
           "</text>\n";
    svg += "<text transform=\"translate(22 " + number(top + plotH / 2, 1) + ") rotate(-90)\" text-anchor=\"middle\">" +
           xmlText(core::curveText(core::CurveText::SpeedAxis, language)) + "</text>\n";
    svg += "<text transform=\"translate(" + number(width - 16, 1) + " " + number(top + plotH / 2, 1) +
           ") rotate(90)\" text-anchor=\"middle\">" + xmlText(core::curveText(core::CurveText::FactorAxis, language)) +
           "</text>\n";

    // Where the files of the latest test start.
    if (!segments.empty()) {
        // A value no real file index has, so the first segment counts as a new file.
        std::size_t lastFile = static_cast<std::size_t>(-1);
        for (const core::CurveSegment& s : segments.back()) {
            // Compares with the previous segment alone, so the segments of a file must follow one
            // another.
            if (s.file == lastFile)
                continue;
            lastFile = s.file;
            const std::string tx = number(x(s.from), 1);
            svg += "<line x1=\"" + tx + "\" y1=\"" + number(top, 1) + "\" x2=\"" + tx + "\" y2=\"" +
                   number(top + plotH, 1) + "\" stroke=\"#c08000\" stroke-dasharray=\"4 3\"/>\n";
        }
    }
    // The curves, oldest first so the latest is drawn on top; each file its own line.
    for (std::size_t test = 0; test < segments.size(); ++test) {
        const std::string colour = colourOf(test, segments.size());
        std::string points;
        std::size_t file = static_cast<std::size_t>(-1);
        // Ends the current line, if it has points, and empties the buffer for the next file.
        // Without the break, a stroke would join the end of one file to the start of another.
        const auto flush = [&] {
            if (!points.empty())
                svg += "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" points=\"" + points +
                       "\"/>\n";
            points.clear();
        };
        for (const core::CurveSegment& s : segments[test]) {
            if (s.file != file) {
                flush();
                file = s.file;
            }
            const std::string ty = number(y(s.speed()), 1);
            // Two points at the same height make each segment flat, as its speed holds from s.from
            // to s.to. Segments that touch are joined by a vertical step.
            points += number(x(s.from), 1) + "," + ty + " " + number(x(s.to), 1) + "," + ty + " ";
        }
        // The last file has no change of file after it to write it out.
        flush();
        // Legend, top left inside the plot, where a disc's curve, rising outwards, is lowest.
        const double ly = top + 16 + 16 * static_cast<double>(test);
        // Legend rows are 16 units apart, with baselines at 66, 82, 98 and so on.
        svg += "<line x1=\"" + number(left + 10, 1) + "\" y1=\"" + number(ly - 4, 1) + "\" x2=\"" +
               number(left + 32, 1) + "\" y2=\"" + number(ly - 4, 1) + "\" stroke=\"" + colour +
               "\" stroke-width=\"2\"/>\n";
        svg += "<text x=\"" + number(left + 38, 1) + "\" y=\"" + number(ly, 1) + "\">" +
               xmlText(core::testNumberText(static_cast<int>(test) + 1)) + "</text>\n";
    }
    // The axes are drawn even without a curve, so the message stands in the middle of an empty
    // plot.
    if (!any)
        svg += "<text x=\"" + number(left + plotW / 2, 1) + "\" y=\"" + number(top + plotH / 2, 1) +
               "\" text-anchor=\"middle\">" + xmlText(core::curveText(core::CurveText::NoCurve, language)) +
               "</text>\n";
    svg += "</svg>\n";
    return svg;
}

} // namespace kalderyn::cli
