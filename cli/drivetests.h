// kalderyn-cli --scan and --access: the drive's own tests on the medium under a path,
// their text or JSON document, and the scan's plot.
#pragma once

#include "options.h"
#include "session.h"

#include "core/drivetest.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <stop_token>
#include <string>

namespace kalderyn::cli {

// What the tests found and measured, for the text and the document.
struct DriveReport {
    std::string path;          // as given
    std::string device;        // the node read, or whose volume's files were read
    std::string volume;        // its mount point; empty when none
    std::string deviceRefused; // the system's message when the files were read instead
    core::DriveIdentity drive;
    std::optional<core::ScanResult> scan;
    std::optional<core::AccessResult> access;
};

// The report as text, in language, with the locale's decimal separator.
std::string driveText(const DriveReport& report, int language, char decimalSeparator);
// The report as the JSON document (schema 3, source "drive").
std::string driveJson(const DriveReport& report);
// The exit status: measured, or not timed when no figure could be measured.
int driveExitStatus(const DriveReport& report);

// Runs --scan and --access on the real drive, writing progress on err as statusLine
// says, and the result on out; returns the exit status.
int runDriveTests(const Options& options, int language, char decimalSeparator, std::ostream& out, std::ostream& err,
                  StatusLine statusLine, std::stop_token stop);

} // namespace kalderyn::cli
