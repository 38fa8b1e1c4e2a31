// kalderyn-cli's commands on the kept results: --history, --show, --compare, --export,
// --forget and --forget-all.
#pragma once

#include "options.h"

#include "core/catalogue.h"
#include "core/comparison.h"
#include "core/stored.h"
#include "platform/outputfile.h"
#include "platform/resultstore.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kalderyn::cli {

// The exit status of a command on the kept results that could not be done: the results
// file could not be read or written, or a result asked for is not kept.
inline constexpr int ExitStore = 4;

struct HistoryServices {
    platform::StoreLocation where;
    // Writes a file the user named (--export, --curve); empty, or the French text of the failure.
    std::function<std::string(const std::string& path, const std::string& content)> writeFile;
    bool utf8Terminal = false; // --show draws the curve in block characters
    // Writes a file the user named piece by piece (--export): empty, or the French text
    // of the failure.
    std::function<std::string(const std::string& path,
                              const std::function<void(const std::function<void(std::string_view)>&)>& stream)>
        writeStreamed = platform::writeOwnFileStreamed;
};

// Runs options.command and returns the exit status: 0 done, ExitStore otherwise.
int runHistoryCommand(const Options& options, char decimalSeparator, const HistoryServices& services, std::ostream& out,
                      std::ostream& err);

// The kept results as one JSON document; full: with their files, curves and caveats;
// comparisons (--compare's, one per result): each after the first beside it, in "comparison".
std::string resultsJson(const std::vector<core::StoredResult>& results, bool full, core::Language language,
                        char decimalSeparator, const std::vector<core::Comparison>* comparisons = nullptr);

} // namespace kalderyn::cli
