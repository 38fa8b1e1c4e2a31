// The read curves of a run's tests as an SVG plot.
#pragma once

#include "core/interfaces.h"

#include <string>
#include <vector>

namespace kalderyn::cli {

// Speed in Ko / s (X on the right axis) over the position in Mo, one line per test and
// file, the latest test in colour and the earlier ones in lighter shades, dashed lines
// where the files of the latest test start, texts in language. tests[i] is test i + 1.
std::string curveSvg(const std::vector<std::vector<core::FileCurve>>& tests, int language, char decimalSeparator);

// A row of block characters, one per share of the test's bytes, the full block
// standing for the highest speed; empty when nothing was timed.
std::string curveBlocks(const std::vector<double>& speeds);

} // namespace kalderyn::cli
