#include "caveats.h"

#include "commun.h"
#include "curve.h"
#include "drivescan.h"

#include <algorithm>

namespace kalderyn::core {

namespace {

// A file of at least this size taking under half of it on its volume is mostly holes;
// smaller files may be kept inside their inode with nothing allocated.
constexpr std::uint64_t holeCheckMinBytes = 4096;

int rank(Caveat::Kind kind)
{
    switch (kind) {
    case Caveat::MemoryMedium:
    case Caveat::Holes:
    case Caveat::DeviceShare:
        return 0;
    case Caveat::CacheKept:
        return 1;
    case Caveat::ProcessorBound:
        return 2;
    case Caveat::Uncertainty:
        break;
    }
    return 3;
}

} // namespace

Precision precisionOf(const RunResult& result, std::size_t files, std::optional<std::uint64_t> deviceBytes)
{
    Precision precision;
    const double nsMs = static_cast<double>(result.ns) / 1e6;
    if (result.ns != 0 && result.bytes != 0)
        precision.speedExact = static_cast<double>(result.bytes) / nsMs;
    // Each file's count of ticks is less than one tick away from its true time, either way.
    if (files != 0) {
        if (result.ms != 0)
            precision.uncertaintyPercent = static_cast<double>(files) * 100.0 / static_cast<double>(result.ms);
        else if (result.ns != 0)
            precision.uncertaintyPercent = static_cast<double>(files) * 100.0 / nsMs;
    }
    precision.cpuMs = static_cast<double>(result.cpuNs) / 1e6;
    precision.processorBound = result.ns != 0 && result.cpuNs > result.ns / 2;
    if (deviceBytes && result.bytes != 0)
        precision.devicePercent = static_cast<double>(*deviceBytes) * 100.0 / static_cast<double>(result.bytes);
    return precision;
}

std::vector<Caveat> caveatsOf(const RunReport& report)
{
    std::vector<Caveat> caveats;
    const Precision precision = precisionOf(report.result, report.files.size(), report.deviceBytes);
    if (precision.uncertaintyPercent && *precision.uncertaintyPercent > UncertaintyWarningPercent) {
        Caveat caveat;
        caveat.kind = Caveat::Uncertainty;
        caveat.percent = *precision.uncertaintyPercent;
        caveats.push_back(caveat);
    }
    if (precision.processorBound) {
        Caveat caveat;
        caveat.kind = Caveat::ProcessorBound;
        caveat.cpuMs = precision.cpuMs;
        caveat.timedMs = static_cast<double>(report.result.ns) / 1e6;
        caveats.push_back(caveat);
    }
    // Holes are not read from the disk: the bytes come from nowhere, at memory speed.
    bool holes = false;
    for (std::size_t i = 0; i < report.files.size() && i < report.allocated.size() && !holes; ++i) {
        const FileTiming& file = report.files[i];
        const std::optional<std::uint64_t>& allocated = report.allocated[i];
        if (!allocated || file.bytes < holeCheckMinBytes || *allocated >= file.bytes / 2)
            continue;
        Caveat caveat;
        caveat.kind = Caveat::Holes;
        caveat.path = file.path;
        caveat.allocated = *allocated;
        caveat.read = file.bytes;
        caveats.push_back(caveat);
        holes = true;
    }
    if (!holes && precision.devicePercent && *precision.devicePercent < DeviceWarningPercent) {
        Caveat caveat;
        caveat.kind = Caveat::DeviceShare;
        caveat.percent = *precision.devicePercent;
        caveats.push_back(caveat);
    }
    // Only where the system could tell: a file it hides that from is left to the device's
    // counter (the device share above), never said to be cached.
    if (std::any_of(report.files.begin(), report.files.end(),
                    [](const FileTiming& f) { return f.cacheKnown && !f.cacheDropped; })) {
        Caveat caveat;
        caveat.kind = Caveat::CacheKept;
        caveats.push_back(caveat);
    }
    return caveats;
}

const Caveat& mostSerious(const std::vector<Caveat>& caveats)
{
    return *std::min_element(caveats.begin(), caveats.end(),
                             [](const Caveat& a, const Caveat& b) { return rank(a.kind) < rank(b.kind); });
}

std::string caveatSentence(const Caveat& caveat, int language, char decimalSeparator)
{
    const bool english = language == English;
    switch (caveat.kind) {
    case Caveat::Uncertainty: {
        const std::string percent = decimalText(caveat.percent, 1, decimalSeparator);
        return english ? "Uncertainty: ± " + percent +
                             " % (millisecond timing); larger files would give a more precise figure."
                       : "Incertitude : ± " + percent +
                             " % (chronométrage à la milliseconde) ; des fichiers plus gros donneraient une "
                             "mesure plus précise.";
    }
    case Caveat::ProcessorBound: {
        const std::string cpu = decimalText(caveat.cpuMs, 1, decimalSeparator);
        const std::string timed = decimalText(caveat.timedMs, 1, decimalSeparator);
        return english ? "The processor, not the drive, limited this figure (" + cpu + " ms of processor time in " +
                             timed + " ms of reading)."
                       : "Le processeur, et non le lecteur, a limité cette mesure (" + cpu + " ms de processeur sur " +
                             timed + " ms de lecture).";
    }
    case Caveat::Holes: {
        const std::string counts = std::to_string(caveat.allocated) +
                                   (english ? " bytes allocated of " : " octets alloués sur ") +
                                   std::to_string(caveat.read) + (english ? " read" : " lus");
        return english ? "This is not the drive's speed: the file " + caveat.path + " is mostly holes (" + counts +
                             "), which are not read from the disk."
                       : "Ce n'est pas la vitesse du lecteur : le fichier " + caveat.path +
                             " est surtout fait de trous (" + counts + "), qui ne sont pas lus sur le disque.";
    }
    case Caveat::DeviceShare: {
        const std::string percent = decimalText(caveat.percent, 1, decimalSeparator);
        return english ? "This is not the drive's speed: its device delivered only " + percent +
                             " % of the bytes read; the rest came from a cache or from compressed data."
                       : "Ce n'est pas la vitesse du lecteur : son périphérique n'a fourni que " + percent +
                             " % des octets lus ; le reste venait d'un cache ou de données compressées.";
    }
    case Caveat::MemoryMedium:
        return memoryMediumSentence({caveat.backing, caveat.path}, language);
    case Caveat::CacheKept:
        break;
    }
    return english
               ? "Note: the cache of some files could not be dropped; the speed may be the memory's, not the drive's."
               : "Remarque : le cache de certains fichiers n'a pu être vidé ; la vitesse peut être celle de la "
                 "mémoire, pas du lecteur.";
}

std::string caveatLine(const Caveat& caveat, int language, char decimalSeparator)
{
    const bool english = language == English;
    switch (caveat.kind) {
    case Caveat::Uncertainty: {
        const std::string percent = decimalText(caveat.percent, 1, decimalSeparator);
        return english ? "Uncertainty: ± " + percent + " %" : "Incertitude : ± " + percent + " %";
    }
    case Caveat::ProcessorBound:
        return english ? "Limited by the processor" : "Limitée par le processeur";
    case Caveat::Holes:
        return english ? "File of holes: not the drive" : "Fichier à trous : pas le lecteur";
    case Caveat::DeviceShare: {
        const std::string percent = decimalText(caveat.percent, 0, decimalSeparator);
        return english ? "Only " + percent + " % read from the drive" : "Lu à " + percent + " % sur le lecteur";
    }
    case Caveat::MemoryMedium:
        return english ? "Served from memory: not a drive" : "Servi par la mémoire : pas un lecteur";
    case Caveat::CacheKept:
        break;
    }
    return english ? "Cache kept: memory speed?" : "Cache non vidé : mémoire ?";
}

} // namespace kalderyn::core
