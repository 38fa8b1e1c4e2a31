#include "stored.h"

#include "commun.h"
#include "curve.h"
#include "drivescan.h"
#include "results.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <ctime>

namespace kalderyn::core {

namespace {

struct KindEntry {
    StoredKind kind;
    std::string_view name;
    const char* french;
    const char* english;
};

constexpr std::array<KindEntry, 6> kinds = {{
    {StoredKind::MediaFolder, "media_folder", "Dossier media", "Media folder"},
    {StoredKind::FoundFiles, "found_files", "Fichiers trouvés", "Files found"},
    {StoredKind::Folder, "folder", "Dossier", "Folder"},
    {StoredKind::DriveScan, "drive_scan", "Lecture du lecteur", "Drive scan"},
    {StoredKind::AccessTest, "access_test", "Temps d'accès", "Access test"},
    {StoredKind::Other, "other", "Autre", "Other"},
}};

constexpr unsigned char curveFormat = 1;
// A packed curve never holds more samples than this: a longer count is not ours.
constexpr std::uint64_t maxPackedSamples = 1u << 24;

void putVarint(std::string& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

bool getVarint(std::string_view text, std::size_t& pos, std::uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= text.size())
            return false;
        const auto byte = static_cast<unsigned char>(text[pos++]);
        const std::uint64_t bits = byte & 0x7Fu;
        if (shift == 63 && bits > 1)
            return false;
        value |= bits << shift;
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

std::uint64_t zigzag(std::int64_t value)
{
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value)
{
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

} // namespace

std::string_view kindName(StoredKind kind)
{
    for (const KindEntry& entry : kinds)
        if (entry.kind == kind)
            return entry.name;
    return kinds[0].name;
}

std::optional<StoredKind> kindFromName(std::string_view name)
{
    for (const KindEntry& entry : kinds)
        if (entry.name == name)
            return entry.kind;
    return std::nullopt;
}

std::string kindText(StoredKind kind, int language)
{
    for (const KindEntry& entry : kinds)
        if (entry.kind == kind)
            return language == English ? entry.english : entry.french;
    return {};
}

std::string StoredResult::place() const
{
    if (!drive.empty())
        return drive;
    if (!label.empty() && !mountPoint.empty())
        return label + " (" + mountPoint + ")";
    if (!mountPoint.empty())
        return mountPoint;
    return label;
}

std::vector<FileCurve> StoredResult::curves() const
{
    std::vector<FileCurve> curves;
    std::uint64_t runOffset = 0;
    for (const StoredFile& file : files) {
        curves.push_back(FileCurve{file.path, runOffset, file.curve});
        runOffset += file.bytes;
    }
    return curves;
}

StoredResult storedResultOf(const RunReport& report, StoredKind kind, int testNumber, std::string takenUtc)
{
    StoredResult stored;
    stored.takenUtc = std::move(takenUtc);
    stored.kind = kind;
    stored.bytes = report.result.bytes;
    stored.ms = report.result.ms;
    stored.ns = report.result.ns;
    stored.speed = report.result.speed;
    stored.factor = factorText(factorOf(report.result.speed), '.');
    stored.speedExact = precisionOf(report.result, report.files.size(), report.deviceBytes).speedExact;
    stored.testNumber = testNumber;
    stored.caveats = caveatsOf(report);
    for (std::size_t i = 0; i < report.files.size(); ++i) {
        const FileTiming& timing = report.files[i];
        StoredFile file{timing.path, timing.listedBytes, timing.bytes, timing.ms, timing.ns, timing.cacheDropped, {}};
        // Curves come in reading order, one per file timed.
        if (i < report.result.curves.size() && report.result.curves[i].path == timing.path)
            file.curve = report.result.curves[i].samples;
        stored.files.push_back(std::move(file));
    }
    return stored;
}

namespace {

// The caveats of a drive test kept: that its medium is served from memory.
std::vector<Caveat> driveCaveatsOf(const DriveTestReport& report)
{
    if (!report.memory)
        return {};
    Caveat caveat;
    caveat.kind = Caveat::MemoryMedium;
    caveat.backing = report.memory->backing;
    caveat.path = report.memory->file;
    return {caveat};
}

} // namespace

std::optional<StoredResult> storedScanOf(const DriveTestReport& report)
{
    if (!report.scan || report.scan->cut || report.scan->points.empty() || report.scan->figures.average <= 0)
        return std::nullopt;
    const ScanResult& scan = *report.scan;
    StoredResult stored;
    stored.kind = StoredKind::DriveScan;
    stored.mountPoint = report.volume;
    stored.drive = report.drive.vendor;
    if (!report.drive.model.empty())
        stored.drive += (stored.drive.empty() ? "" : " ") + report.drive.model;
    if (stored.drive.empty())
        stored.drive = report.device;
    for (const ScanPoint& point : scan.points) {
        stored.bytes += point.bytes;
        stored.ns += point.ns;
    }
    stored.ms = stored.ns / 1'000'000;
    stored.speed = std::llround(scan.figures.average);
    stored.factor = factorText(factorOf(stored.speed), '.');
    stored.speedExact = scan.figures.average;
    stored.caveats = driveCaveatsOf(report);
    FileCurve curve = scanCurve(scan, report.device);
    stored.files.push_back(StoredFile{report.device, scan.mediumBytes, stored.bytes,
                                      static_cast<std::uint32_t>(stored.ms), stored.ns, true, std::move(curve.samples)});
    return stored;
}

namespace {

std::string driveNameOf(const DriveTestReport& report)
{
    std::string drive = report.drive.vendor;
    if (!report.drive.model.empty())
        drive += (drive.empty() ? "" : " ") + report.drive.model;
    return drive.empty() ? report.device : drive;
}

} // namespace

std::optional<StoredResult> storedAccessOf(const DriveTestReport& report)
{
    if (!report.access || report.access->cut || report.access->randomFigures.reads == 0)
        return std::nullopt;
    const AccessResult& access = *report.access;
    StoredResult stored;
    stored.kind = StoredKind::AccessTest;
    stored.mountPoint = report.volume;
    stored.drive = driveNameOf(report);
    for (const auto* samples : {&access.random, &access.thirdStroke, &access.fullStroke})
        for (const AccessSample& sample : *samples) {
            stored.bytes += access.blockBytes;
            stored.ns += sample.ns;
        }
    stored.ms = stored.ns / 1'000'000;
    const auto ms = [](std::uint64_t ns) { return static_cast<double>(ns) / 1e6; };
    stored.access = StoredAccess{ms(access.randomFigures.average), ms(access.randomFigures.lowest),
                                 ms(access.randomFigures.highest), ms(access.thirdStrokeFigures.average),
                                 ms(access.fullStrokeFigures.average)};
    stored.caveats = driveCaveatsOf(report);
    return stored;
}

std::string accessFigureText(const StoredAccess& access, char separator)
{
    return decimalText(access.averageMs, 2, separator) + " ms";
}

std::string utcText(std::int64_t secondsSinceEpoch)
{
    const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm parts{};
    if (::gmtime_r(&seconds, &parts) == nullptr)
        return {};
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string packCurve(const std::vector<CurveSample>& samples)
{
    std::string out;
    out += static_cast<char>(curveFormat);
    putVarint(out, samples.size());
    std::uint64_t offset = 0, ns = 0, device = 0;
    for (const CurveSample& sample : samples) {
        // Offsets and times only grow within a file; a sample that went back is kept
        // as a move of zero rather than lost.
        putVarint(out, sample.offset >= offset ? sample.offset - offset : 0);
        putVarint(out, sample.ns >= ns ? sample.ns - ns : 0);
        offset = std::max(offset, sample.offset);
        ns = std::max(ns, sample.ns);
        if (sample.device) {
            // 0 says "no place"; a place is its move from the last, zigzagged, plus 1.
            putVarint(out, zigzag(static_cast<std::int64_t>(*sample.device - device)) + 1);
            device = *sample.device;
        } else {
            putVarint(out, 0);
        }
    }
    return out;
}

std::vector<CurveSample> unpackCurve(std::string_view packed)
{
    if (packed.empty() || static_cast<unsigned char>(packed[0]) != curveFormat)
        return {};
    std::size_t pos = 1;
    std::uint64_t count = 0;
    // Each sample takes at least three bytes.
    if (!getVarint(packed, pos, count) || count > maxPackedSamples || count > (packed.size() - pos) / 3)
        return {};
    std::vector<CurveSample> samples;
    samples.reserve(static_cast<std::size_t>(count));
    std::uint64_t offset = 0, ns = 0, device = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t offsetStep = 0, nsStep = 0, place = 0;
        if (!getVarint(packed, pos, offsetStep) || !getVarint(packed, pos, nsStep) || !getVarint(packed, pos, place))
            return {};
        offset += offsetStep;
        ns += nsStep;
        CurveSample sample{offset, std::nullopt, ns};
        if (place != 0) {
            device += static_cast<std::uint64_t>(unzigzag(place - 1));
            sample.device = device;
        }
        samples.push_back(sample);
    }
    if (pos != packed.size())
        return {};
    return samples;
}

namespace {

// Length of the well-formed UTF-8 sequence at text[pos], 0 when none starts there.
std::size_t sequenceLength(std::string_view text, std::size_t pos)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(pos);
    std::size_t length = 0;
    std::uint32_t low = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    std::uint32_t code = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((at(pos + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (at(pos + i) & 0x3Fu);
    }
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::uint32_t codeOf(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1)
        return lead;
    std::uint32_t code = lead & (0x7Fu >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    return code;
}

std::string escapedText(std::string_view text)
{
    std::string out;
    char hex[12];
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = sequenceLength(text, pos);
        if (length == 0) {
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[pos]));
            out += hex;
            ++pos;
            continue;
        }
        const std::string_view sequence = text.substr(pos, length);
        const std::uint32_t code = codeOf(sequence);
        pos += length;
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
                   (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) {
            std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(code));
            out += hex;
        } else {
            out += sequence;
        }
    }
    return out;
}

// A quoted CSV field of escaped text, its quotes doubled.
std::string csvText(std::string_view text)
{
    std::string out = "\"";
    for (const char c : escapedText(text)) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

} // namespace

std::string storedResultsCsv(const std::vector<StoredResult>& results)
{
    std::string out = "id,taken_utc,program,program_version,kind,mount_point,label,uuid,drive,test_number,bytes,ms,"
                      "ns,speed,factor,speed_exact,files,access_average_ms,access_lowest_ms,access_highest_ms,"
                      "access_third_stroke_ms,access_full_stroke_ms\r\n";
    for (const StoredResult& result : results) {
        std::string files;
        for (const StoredFile& file : result.files)
            files += (files.empty() ? "" : "\n") + file.path;
        // A point whatever the C library's locale.
        const std::string exact = result.speedExact ? decimalText(*result.speedExact, 3, '.') : std::string();
        out += std::to_string(result.id) + "," + csvText(result.takenUtc) + "," + csvText(result.program) + "," +
               csvText(result.version) + "," + std::string(kindName(result.kind)) + "," + csvText(result.mountPoint) +
               "," + csvText(result.label) + "," + csvText(result.uuid) + "," + csvText(result.drive) + "," +
               std::to_string(result.testNumber) + "," + std::to_string(result.bytes) + "," +
               std::to_string(result.ms) + "," + std::to_string(result.ns) + "," + std::to_string(result.speed) +
               "," + csvText(result.factor) + "," + exact + "," + csvText(files);
        // An access test's times, ms; empty for the other kinds.
        const std::optional<StoredAccess>& a = result.access;
        for (const double ms : {a ? a->averageMs : 0, a ? a->lowestMs : 0, a ? a->highestMs : 0,
                                a ? a->thirdStrokeMs : 0, a ? a->fullStrokeMs : 0})
            out.append(",").append(a ? decimalText(ms, 3, '.') : std::string());
        out += "\r\n";
    }
    return out;
}

std::string notKeptText(StoreProblem problem, int language)
{
    const bool english = language == English;
    std::string why;
    switch (problem) {
    case StoreProblem::None:
        return {};
    case StoreProblem::Full:
        why = english ? "the disk is full" : "disque plein";
        break;
    case StoreProblem::ReadOnly:
        why = english ? "the results file cannot be written" : "le fichier des résultats ne peut être écrit";
        break;
    case StoreProblem::Refused:
        why = english ? "the results file or its folder is a link to another user's, or not yours"
                      : "le fichier des résultats ou son dossier est un lien vers celui d'un autre, ou n'est pas à "
                        "vous";
        break;
    case StoreProblem::Newer:
        why = english ? "the results file comes from a newer version of the program"
                      : "le fichier des résultats vient d'une version plus récente du programme";
        break;
    case StoreProblem::Damaged:
        why = english ? "the results file is damaged" : "le fichier des résultats est endommagé";
        break;
    case StoreProblem::Busy:
        why = english ? "the results file stayed busy" : "le fichier des résultats est resté occupé";
        break;
    case StoreProblem::Other:
        why = english ? "the results file could not be written" : "le fichier des résultats n'a pu être écrit";
        break;
    }
    return english ? "Result not kept: " + why + "." : "Résultat non conservé : " + why + ".";
}

std::string movedAsideText(const std::string& movedTo, bool damaged, int language)
{
    if (language == English)
        return std::string(damaged ? "The results file was damaged" : "The results file was not Kalderyn's") +
               ": it was moved aside to " + movedTo + " and a new one begun.";
    return std::string(damaged ? "Le fichier des résultats était endommagé"
                               : "Le fichier des résultats n'était pas celui de Kalderyn") +
           " : il a été mis de côté sous " + movedTo + " et un nouveau commencé.";
}

std::string newerStoreText(int language)
{
    return language == English ? "The results file comes from a newer version of the program: it is read, never "
                                 "written."
                               : "Le fichier des résultats vient d'une version plus récente du programme : il est "
                                 "lu, jamais écrit.";
}

} // namespace kalderyn::core
