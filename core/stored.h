// A finished test as the results store keeps it, and what both programs say about
// kept results. Standard C++ only: the store's SQLite side lives in platform/.
#pragma once

#include "catalogue.h"
#include "caveats.h"
#include "drivereport.h"
#include "drivetest.h"
#include "interfaces.h"
#include "surfacescan.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kalderyn::core {

// What was tested. Written in the store as the text of kindName.
enum class StoredKind {
    MediaFolder, // the folder media beside the program
    FoundFiles,  // one file per size class found on a volume
    Folder,      // every file of a folder given to kalderyn-cli
    DriveScan,   // a drive's surface read from its device
    AccessTest,  // a drive's access times
    SurfaceScan, // every block of a medium read, its verdict and the files at risk
    Other,       // a kind a newer version of the program wrote
};

std::string_view kindName(StoredKind kind);
std::optional<StoredKind> kindFromName(std::string_view name);
// "Dossier media" / "Media folder" and so on.
std::string kindText(StoredKind kind, Language language);

// The figures of an access test, ms: the reads at random places (average, lowest,
// highest), and the mean back-and-forth read a third of the medium and the whole
// medium apart.
struct StoredAccess {
    double averageMs = 0;
    double lowestMs = 0;
    double highestMs = 0;
    double thirdStrokeMs = 0;
    double fullStrokeMs = 0;
};

// The figures of a drive scan beside its average, Ko / s: over the first and last bands of
// zones, the lowest and highest; the pattern the rates follow and how well it fits; the
// spin-up's wait, ms, when there was one; and whether the scan was quick or full.
struct StoredScan {
    ScanMode mode = ScanMode::quick;
    double startKoS = 0;
    double endKoS = 0;
    double lowestKoS = 0;
    double highestKoS = 0;
    RatePattern pattern = RatePattern::unknown;
    double fit = 0;
    std::optional<double> spinUpMs;
};

// A surface scan as it is kept: its verdict and how the medium was read with the result
// row; its buckets, its map and its areas as runs of bytes (never one row per block, so
// that a large disc's stays small), and its files at risk, read with the result whole.
struct StoredSurface {
    SurfaceVerdict verdict = SurfaceVerdict::good;
    ReadPath path = ReadPath::device;
    std::uint32_t blockBytes = 0;
    std::uint64_t mediumBytes = 0;
    std::uint64_t readableBytes = 0;
    std::optional<double> spinUpMs;
    SurfaceBuckets buckets{};
    std::vector<MapBlock> map; // the ddrescue map's runs, in increasing position
    std::vector<MediumRange> unreadable;
    std::vector<MediumRange> slow;
    std::vector<MediumRange> recovered;
    std::vector<FileAtRisk> files;
};

// "good", "worn", "damaged" and back; "device", "files" and back.
std::optional<SurfaceVerdict> surfaceVerdictFromWord(std::string_view word);
std::string_view readPathWord(ReadPath path);
std::optional<ReadPath> readPathFromWord(std::string_view word);

// "quick" / "full", and back; the words the store, the JSON and the CSV use.
std::string_view scanModeName(ScanMode mode);
std::optional<ScanMode> scanModeFromName(std::string_view name);
// "unknown", "cav", "clv", "zoned", and back.
std::string_view patternName(RatePattern pattern);
std::optional<RatePattern> patternFromName(std::string_view name);

// One file of a kept result.
struct StoredFile {
    std::string path; // exact bytes
    std::uint64_t listedBytes = 0;
    std::uint64_t bytes = 0; // read, the figure is made of them
    std::uint32_t ms = 0;
    std::uint64_t ns = 0;
    bool cacheDropped = false;
    std::vector<CurveSample> curve;
};

struct StoredResult {
    std::int64_t id = 0;  // given by the store
    std::string takenUtc; // "2026-12-15T13:35:32Z"
    std::string program;  // "kalderyn" or "kalderyn-cli"
    std::string version;
    StoredKind kind = StoredKind::FoundFiles;
    std::string mountPoint; // exact bytes; empty when unknown
    std::string label;      // the volume's label; empty when unknown
    std::string uuid;       // the volume's UUID; empty when unknown
    std::string drive;      // the drive's name where the drive look-up gave it
    std::uint64_t bytes = 0;
    std::uint64_t ms = 0;
    std::uint64_t ns = 0;
    std::int64_t speed = 0;           // Ko / s as shown
    std::string factor;               // "53.25": the X factor as shown, with '.'
    std::optional<double> speedExact; // bytes per ms from the nanoseconds
    int testNumber = 1;               // in its session
    std::vector<Caveat> caveats;
    std::vector<StoredFile> files;
    std::optional<StoredAccess> access;   // an access test's figures; its speed and factor stay 0 and empty
    std::optional<StoredScan> scan;       // a drive scan's figures beside its average
    std::optional<StoredSurface> surface; // a surface scan's verdict, map, areas and files at risk

    // Where the result comes from, in a line of a list: the drive's name, else the
    // volume's label and mount point, else the mount point.
    std::string place() const;
    // The medium the result was taken on, for grouping: a disc's scans and its file tests
    // fall together. The volume's UUID where it is known, else its label and mount point,
    // else the drive (a device read with no volume mounted).
    std::string mediumKey() const;
    // The medium as a person knows it: the volume's label and mount point where known,
    // else the drive.
    std::string mediumName() const;
    // The curves as a run gives them, for the plots.
    std::vector<FileCurve> curves() const;
};

// A finished test made into a result to keep: the figures as they were shown (speed,
// factor with '.'), its caveats and curves. takenUtc is the moment it ended.
StoredResult storedResultOf(const RunReport& report, StoredKind kind, int testNumber, std::string takenUtc);

// The drive's name a kept result and the JSON documents give: its vendor and model, else
// device (the node read) when the system names neither.
std::string driveNameOf(const DriveIdentity& drive, const std::string& device);

// A drive scan made into a result to keep: its average as the figure (Ko / s and X), its
// points as the curve of one "file", the device read; the drive's name from its vendor
// and model. Nothing when the report holds no scan, or one cut short or never timed.
std::optional<StoredResult> storedScanOf(const DriveTestReport& report);

// An access test made into a result to keep: its times in ms, the drive's name as for a
// scan. Nothing when the report holds no access test, or one cut short or without reads.
std::optional<StoredResult> storedAccessOf(const DriveTestReport& report);

// A finished surface scan made into a result to keep: its figure is the rate of its reads
// (the bytes read over the time they took), the drive named as for a scan (drive.device
// when it gives no name), its map and areas as runs, its files at risk. Nothing for a
// scan cut short or that read nothing.
std::optional<StoredResult> storedSurfaceOf(const SurfaceResult& result, const FilesAtRisk& risk,
                                            const DriveIdentity& drive);

// A kept surface scan as the scan gave it, for the words and the layout a live scan is
// shown with: the result (never cut) and its files at risk (their areas unnamed).
struct KeptSurface {
    SurfaceResult result;
    FilesAtRisk risk;
};
KeptSurface keptSurfaceOf(const StoredSurface& surface);

// Whether two kept results are surface scans of one medium: the same size, and the same
// volume UUID where both have one, else the same label and the same drive or mount point.
bool sameSurfaceMedium(const StoredResult& a, const StoredResult& b);

// What changed between two surface scans of one medium, earlier then later: the places
// and files that got worse, and those that got better.
struct SurfaceChanges {
    std::vector<MediumRange> newlyUnreadable; // unreadable now, not before
    std::vector<MediumRange> newlySlow;       // slow now, neither slow nor unreadable before
    std::vector<MediumRange> readableAgain;   // unreadable before, not now
    std::vector<MediumRange> noLongerSlow;    // slow before, neither slow nor unreadable now
    // Per file, the bytes that became unreadable, and those more at risk beside them
    // (slow); in the later scan's order, then the earlier's.
    std::vector<FileAtRisk> worse;
    std::vector<FileAtRisk> better; // the same, the other way
};
SurfaceChanges surfaceChanges(const StoredSurface& earlier, const StoredSurface& later);

// What changed, in language, one line each, as --compare gives it: since which result,
// the areas that became unreadable and slow, the files hit with their bytes, then in one
// line what got better. Names as they are: the caller makes them safe where shown.
std::vector<std::string> surfaceChangesLines(const SurfaceChanges& changes, std::int64_t earlierId,
                                             std::uint64_t mediumBytes, Language language, char separator);

// a less b: the parts of the ranges of a that no range of b covers. Both in increasing
// position, apart from each other.
std::vector<MediumRange> rangesLess(const std::vector<MediumRange>& a, const std::vector<MediumRange>& b);

// The figure of a kept access test as shown: "12,34 ms" with the decimal separator.
std::string accessFigureText(const StoredAccess& access, char separator);

// A kept result as (label, value) rows, in language, the way --show and the history
// window give it: what and where (the date, the program, the kind, the place), or the
// figures of its kind (a drive scan's mode, start, end, lowest, highest, pattern and
// spin-up; an access test's times). Values hold the store's texts as they are: the
// caller makes them safe for where they are shown.
using ResultRow = ReportRow;
std::vector<ResultRow> storedResultRows(const StoredResult& result, bool figures, Language language, char separator);

// A number kept as text ("53.25"), read back: digits, at most one point between digits.
// Nothing for any other text, which a damaged or crafted file may hold.
std::optional<double> storedNumber(std::string_view text);
// The kept factor as shown, with the language's separator ("53,25"); "?" when the text
// kept is not a number.
std::string shownFactor(std::string_view factor, char separator);
// "2026-12-15 13:43:36" from "2026-12-15T13:43:36Z"; any other text as it is (the caller
// makes it safe for where it is shown).
std::string shownDate(std::string_view utc);

// "2026-12-15T13:35:32Z" from seconds since 1970, UTC.
std::string utcText(std::int64_t secondsSinceEpoch);

// A file's curve packed for keeping: a version byte, the sample count, then for each
// sample the growth of the offset and of the nanoseconds since the one before, and the
// device place (none, or its move from the last known place), as LEB128 varints.
std::string packCurve(const std::vector<CurveSample>& samples);
// The samples back; empty for a text that packCurve did not make (never throws, never
// reads past the text).
std::vector<CurveSample> unpackCurve(std::string_view packed);

// The kept results as CSV: a header line, then one line per result, each text a field of
// csvField (core/visibletext.h) so that no name's raw bytes reach the file and each line
// stays one line; numbers are bare, and empty when unknown. Lines end in CR LF.
std::string storedResultsCsvHeader();
std::string storedResultCsvLine(const StoredResult& result);
std::string storedResultsCsv(const std::vector<StoredResult>& results);

// Why a result was not kept, as the store reports it.
enum class StoreProblem {
    None,
    Full,     // no room left on the volume
    ReadOnly, // the folder or the file cannot be written
    Refused,  // a link to another owner's file, or a folder that is not the user's
    Newer,    // written by a newer version of the program: read, never written
    Damaged,  // a damaged or foreign file, moved aside
    Busy,     // another program held it longer than the busy time-out
    Other,
};

// What was copied from a damaged store into the new one: results saved, and results
// known to have been there that could not be read.
struct Salvage {
    std::size_t saved = 0;
    std::size_t lost = 0;
};

// What opening the store found besides the results.
struct StoreNotice {
    std::string movedAside;         // the full path a damaged or foreign file was moved to; empty when none
    bool damaged = false;           // moved aside because damaged (else not a store of ours)
    std::optional<Salvage> salvage; // what was copied from a damaged one into the new store
    bool begun = false;             // a new store was begun in its place
    bool newer = false;             // from a newer schema: read only
};

// A store operation that failed: problem says why, for the user's one line; what() is
// the detail for a log, never shown as it stands (a database's own English).
class StoreFailure : public std::runtime_error {
public:
    StoreFailure(StoreProblem problem, const std::string& detail) : std::runtime_error(detail), m_problem(problem) {}
    StoreProblem problem() const { return m_problem; }

private:
    StoreProblem m_problem;
};

// What keeping a finished test in the store gave.
struct KeepOutcome {
    StoreProblem problem = StoreProblem::None;
    std::string movedAside; // where a damaged or foreign store was moved; empty when none
    bool damaged = false;
    bool newer = false;  // the store comes from a newer version: not written
    std::int64_t id = 0; // the result's number when kept
    std::optional<Salvage> salvage;
};

// One line after a result: "Résultat non conservé : disque plein." and so on, in language.
std::string notKeptText(StoreProblem problem, Language language);
// The message when the store's file was moved aside: movedTo is the new name (exact
// bytes, to be made safe by the caller for where it is shown), and what was copied
// from it into the new one.
// begun: a new one was begun in its place.
std::string movedAsideText(const std::string& movedTo, bool damaged, Language language,
                           std::optional<Salvage> salvage = std::nullopt, bool begun = true);
// The message when the store was written by a newer version: it is read only.
std::string newerStoreText(Language language);
// The notice's sentences, in language, one per line; empty when there is nothing to say.
std::vector<std::string> storeNoticeTexts(const StoreNotice& notice, Language language);
// Why the kept results could not be read (writing: or changed), in language, without a
// system's own words: "Le fichier des résultats est resté occupé." and so on.
std::string storeFailureText(StoreProblem problem, bool writing, Language language);

} // namespace kalderyn::core
