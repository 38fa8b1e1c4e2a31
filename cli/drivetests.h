// kalderyn-cli --scan and --access: the drive's own tests on the medium under a path,
// their text or JSON document, and the scan's plot.
#pragma once

#include "options.h"
#include "session.h"

#include "core/catalogue.h"
#include "core/drivescan.h"
#include "core/drivetest.h"
#include "core/stored.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <stop_token>
#include <string>

namespace kalderyn::cli {

using DriveReport = core::DriveTestReport;

// The report as text, in language, with the locale's decimal separator: the words of
// core::driveReportWords, a line each, the rows and endings indented.
std::string driveText(const DriveReport& report, core::Language language, char decimalSeparator);
// Where the scan and the access test of a report were kept, when they were.
struct DriveKept {
    std::optional<KeptResult> scan;
    std::optional<KeptResult> access;
};
// The report as the JSON document (source "drive"); its messages in language.
std::string driveJson(const DriveReport& report, core::Language language, const DriveKept& kept = {});
// The exit status: measured, not timed when no figure could be measured, or a partial
// result when a read error ended a test.
int driveExitStatus(const DriveReport& report);
// The line that says where a read failed and why, in language, as plain text for a
// terminal: "Erreur de lecture à l'octet 503316480 (480,0 Mo) : ...".
std::string readErrorText(const core::ReadFailure& failure, core::Language language, char decimalSeparator);

// Runs --scan and --access through tester, writing progress on err as statusLine says,
// and the result on out; returns the exit status.
// A finished scan is kept through keep unless --no-save (keep empty: nothing kept); a
// store that fails gets one line on err, the exit status unchanged.
int runDriveTests(const Options& options, core::DriveTester& tester, core::Language language, char decimalSeparator,
                  std::ostream& out, std::ostream& err, StatusLine statusLine, std::stop_token stop,
                  const std::function<core::KeepOutcome(core::StoredResult&)>& keep = {});

} // namespace kalderyn::cli
