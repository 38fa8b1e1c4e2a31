// The read curve: speeds between the samples a run took, where on the device they
// were read, and the texts that go with a drawing of them.
#pragma once

#include "interfaces.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalderyn::core {

// Positions are in Mo of 1 000 000 bytes, as speeds are in Ko of 1000 bytes (bytes per
// ms): one convention for every figure, said on each axis and in each file.
inline constexpr double BytesPerMo = 1'000'000.0;

// The bytes read between two samples of one file.
struct CurveSegment {
    std::size_t file = 0;      // index in the run's curves
    double from = 0, to = 0;   // position, bytes: on the device, or bytes of the run read (see curveOnDevice)
    std::uint64_t runFrom = 0; // bytes of the run read before the segment
    std::uint64_t bytes = 0;
    std::uint64_t ns = 0;
    // Bytes per ms ("Ko / s"); 0 when no time passed.
    double speed() const { return ns == 0 ? 0.0 : static_cast<double>(bytes) * 1e6 / static_cast<double>(ns); }
};

// Whether every sample of every file has its place on the device. Otherwise the
// positions of the whole run are the bytes it had read, and a drawing says so.
bool curveOnDevice(const std::vector<FileCurve>& curves);

// The segments of a run, file after file, those that read no byte left out.
std::vector<CurveSegment> curveSegments(const std::vector<FileCurve>& curves);

// Speeds (bytes per ms) over columns equal shares of the bytes the run read, in reading
// order: the bytes in each share over the time spent on them, a segment's time spread
// evenly over its bytes. Empty when nothing was read; a share read in no time is 0.
std::vector<double> speedProfile(const std::vector<FileCurve>& curves, std::size_t columns);

struct CurveSummary {
    double lowest = 0, mean = 0, highest = 0; // bytes per ms
    double slowestFrom = 0, slowestTo = 0;    // position of the slowest segment, bytes
    bool onDevice = false;
};

// Lowest and highest over the timed segments, mean over the whole time; empty when no
// segment was timed.
std::optional<CurveSummary> summarize(const std::vector<FileCurve>& curves);

// The segments of several tests on one set of axes: positions on the device when every
// test has them and they lie close enough together, else the bytes each test had read;
// the ranges they span.
inline constexpr double PlotSpreadFactor = 16;

struct CurvePlotData {
    std::vector<std::vector<CurveSegment>> tests;
    bool onDevice = false;
    bool spreadOut = false;                   // the places are known but too far apart to be drawn as such
    bool any = false;                         // some segment was timed
    double lowPosition = 0, highPosition = 0; // bytes
    double highSpeed = 0;                     // bytes per ms
};
CurvePlotData curvePlotData(const std::vector<std::vector<FileCurve>>& tests);

// The axes of a drawing of data: position in Mo from lowMo to highMo, speed from 0 to
// topSpeed bytes per ms, and their marks (the X factor's too, in X).
struct CurveAxes {
    double lowMo = 0, highMo = 1;
    double topSpeed = 150;
    std::vector<double> positionTicks, speedTicks, factorTicks;
};
CurveAxes curveAxes(const CurvePlotData& data);
// The same over a span of positions (bytes) and speeds from 0 to highSpeed (bytes per ms).
CurveAxes curveAxes(double lowPosition, double highPosition, double highSpeed);

// The highest speed a drawing of curves shows: their highest, unless a few short
// segments (a read served from a cache) stand far above what the curves show most of
// their time; then 1.25 times the 98th percentile of the speeds weighted by the time
// spent at them, and the segments above it are drawn clipped. 0 when nothing was timed.
double curveSpeedScale(const std::vector<std::vector<CurveSegment>>& curves);

// The segments faster than scale, over every curve.
std::size_t clippedSegments(const std::vector<std::vector<CurveSegment>>& curves, double scale);

// What a drawing says of its clipped segments: how many were faster than scale
// (bytes per ms) and that they are drawn at the top edge. Empty for none.
std::string clippedText(std::size_t count, double scale, int language);

// number with decimals digits after separator and its whole part grouped by three as
// language writes it: a no-break space in French, a comma in English (a no-break
// space there too when the separator is itself a comma). Texts in UTF-8.
std::string groupedText(double number, int decimals, char separator, int language);

// number with the given digits after the separator, whatever the C library's locale.
std::string decimalText(double number, int decimals, char separator);

// Digits after the separator that tell the marks of an axis apart.
int axisDecimals(const std::vector<double>& ticks);

// Round values for the marks of an axis from low to high, about count of them (1, 2
// or 5 times a power of ten apart), within [low, high].
std::vector<double> axisTicks(double low, double high, int count);

// Texts of a drawing of the curve, in the program's two languages.
enum class CurveText {
    Title,         // window title and heading
    SpeedAxis,     // left axis
    FactorAxis,    // right axis
    DeviceAxis,    // below, positions on the device
    RunBytesAxis,  // below, when the volume gave no positions
    ReadBytesAxis, // below, when the files lie too far apart on the device
    NoCurve,       // before any test
    Save,
};
std::string curveText(CurveText text, int language);

// The accessible description of a drawing: lowest, mean and highest speed and where the
// slowest part lies, with decimalSeparator; the no-curve text when there is none.
std::string curveDescription(const std::vector<FileCurve>& curves, int language, char decimalSeparator);

// The first line of curveCsv: the same in every language, naming each column's unit,
// so that a script reads any file.
inline constexpr std::string_view CurveCsvHeader =
    "test,file,offset (bytes),device offset (bytes),ns (since the file's clock started),"
    "position (Mo = 1000000 bytes),speed (Ko/s = bytes per ms)";

// Every sample of the tests, one line each after CurveCsvHeader, comma-separated with
// '.' decimals: test number, file, offset in bytes, device offset in bytes (empty where
// unknown), ns since the file's clock started, position in Mo (1 Mo = 1000000 bytes)
// and the speed in Ko/s (bytes per ms) of the segment that ends there (empty on a
// file's first sample). tests[i] is test number i + 1. The file's name is written as
// escapedText writes it (never its raw bytes: no control, no line break, no ill-formed
// UTF-8), then quoted as CSV quotes a field holding a comma or a quote.
std::string curveCsv(const std::vector<std::vector<FileCurve>>& tests);

} // namespace kalderyn::core
