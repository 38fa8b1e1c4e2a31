// A drive report in words: the drive, how the medium was read, its figures as rows of a
// label and a value, and why a test ended early, in French or English. The window lays
// the rows out in its table and kalderyn-cli prints them as lines, so that both say the
// same; the JSON document stays data and takes none of them.
//
// Names and the system's messages are put in as they are: each face makes the whole
// text safe for where it shows it (a label, a terminal).
#pragma once

#include "catalogue.h"
#include "drivetest.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalderyn::core {

struct ReportRow {
    std::string label;
    std::string value;
    std::string hint = {}; // what the figure means, for a tool tip
};

struct DriveReportWords {
    std::string drive;  // "Lecteur : PLEXTOR DVDR PX-891SA (1.06), ata, amovible, disque DVD, /dev/sr0"
    std::string read;   // how the medium was read, a sentence
    std::string memory; // that the kernel serves the medium from memory; empty for a drive
    std::string extent; // "Balayage rapide : 100 zones, 700 Mo lisibles sur 700 Mo"; empty without a scan
    std::string when;   // "Le 2026-12-15 13:35:32 UTC, balayage rapide, durée 1 min 12 s"; empty before the start
    // The figures read first: the average speed, the pattern in a word, the average access
    // time, those the tests made (a label, a value and a hint each).
    std::vector<ReportRow> headline;
    std::string driveName; // "PLEXTOR DVDR PX-891SA", for a title
    std::vector<ReportRow> rows;
    // Why a test ended before its end (a read error, a stop), a sentence each, the scan's first.
    std::vector<std::string> endings;
};

// The report in language, numbers with separator. live: the tests are still running, so a
// figure not measured yet is left out rather than said not to be measurable, and the
// pattern, known only at the end, is "…".
DriveReportWords driveReportWords(const DriveTestReport& report, Language language, char separator, bool live = false);

// The report as plain text, one line each: the drive, read, memory, extent and when lines,
// then the rows and endings indented by two spaces. kalderyn-cli prints it and the window
// copies it; each face makes the lines safe for where they go.
std::vector<std::string> driveReportLines(const DriveReportWords& words, Language language);

// A saved plot's title: the drive, the date, the scan's kind and the headline's figures.
std::string driveReportTitle(const DriveReportWords& words, Language language);

// The pattern the speeds follow, in language: "vitesse linéaire constante (CLV) : ...".
std::string_view patternText(RatePattern pattern, Language language);

// "Début : 3600 Ko/s  X 24,00" in French, "Start: ..." in English.
std::string reportRowLine(const ReportRow& row, Language language);

// Where a read failed and why, with the system's message in language, in one sentence.
std::string readErrorSentence(const ReadFailure& failure, Language language, char separator);

// A failure that left no result: the system's message in language, then its path.
std::string failureText(const std::string& frenchText, const std::string& path, Language language);

} // namespace kalderyn::core
