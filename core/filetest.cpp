/*
 * Runs one file test, over a folder or a set of picked files, and gathers its result with the
 * figures the caveats need. The measurement reports to a recorder, which fills the report and
 * hands each call on to the caller's listener. Device counters taken before and after the reading
 * give the bytes the device moved meanwhile. A finished report can then be turned into a stored
 * result stamped with program and version.
 */
#include "filetest.h"

namespace kalderyn::core {

namespace {

// Keeps what the caveats are made of while passing every report on.
class Recorder : public RunListener {
public:
    Recorder(RunReport& report, const VolumeProbes& probes, RunListener& next)
        : m_report(report), m_probes(probes), m_next(next)
    {
    }
    void progress(int percent) override { m_next.progress(percent); }
    void fileTimed(const FileTiming& timing) override
    {
        m_report.files.push_back(timing);
        // One entry per timed file even without a probe, so that allocated[i] belongs to files[i].
        m_report.allocated.push_back(m_probes.allocatedBytes ? m_probes.allocatedBytes(timing.path) : std::nullopt);
        m_next.fileTimed(timing);
    }
    void curveSampled(std::size_t file, const FileCurve& curve) override { m_next.curveSampled(file, curve); }

private:
    RunReport& m_report;
    const VolumeProbes& m_probes;
    RunListener& m_next;
};

} // namespace

// Picks keep their slot order and repeats stay; with no pick the list is empty, and runFileTest
// then takes no device counter.
std::vector<std::string> testPlaces(const FileTestSource& source)
{
    if (source.fromFolder())
        return {source.folder};
    std::vector<std::string> places;
    for (int slot = TestFilesSlots::First; slot <= TestFilesSlots::Last; ++slot)
        if (!source.picks[slot].empty())
            places.push_back(source.picks[slot]);
    return places;
}

// An exception from the measurement passes through, and the partly filled report is lost with it.
RunReport runFileTest(Measurement& measurement, const FileTestSource& source, const VolumeProbes& probes,
                      RunListener& listener)
{
    RunReport report;
    Recorder recorder(report, probes, listener);
    const std::vector<std::string> places = testPlaces(source);
    const auto deviceCounter = [&]() -> std::optional<std::uint64_t> {
        if (!probes.deviceBytes || places.empty())
            return std::nullopt;
        return probes.deviceBytes(places);
    };

    measurement.FilesDone = 0;
    const std::optional<std::uint64_t> deviceBefore = deviceCounter();
    if (source.fromFolder()) {
        const std::string mask = folderMask(source.folder);
        // Counted between the two counter readings, so device reads caused by the counting are in
        // the difference too.
        measurement.FileTotal = measurement.CountFiles(mask);
        report.result = measurement.ReadFiles(mask, recorder);
    } else {
        report.result = measurement.ReadFilesbis(source.picks, recorder);
    }
    // From 1000 before to 5000 after, deviceBytes becomes 4000; if either reading is missing it
    // stays unset.
    const std::optional<std::uint64_t> deviceAfter = deviceCounter();
    // Counters only grow; one that went back was reset (the device went away and came back).
    if (deviceBefore && deviceAfter && *deviceAfter >= *deviceBefore)
        report.deviceBytes = *deviceAfter - *deviceBefore;
    return report;
}

void stampKept(StoredResult& result, Program program)
{
    result.program = program == Program::Window ? "kalderyn" : "kalderyn-cli";
    result.version = KALDERYN_VERSION;
}

StoredResult keptFileTest(const RunReport& report, StoredKind kind, int testNumber, Program program)
{
    StoredResult result = storedResultOf(report, kind, testNumber, {});
    // Stamped last, so these values replace whatever program and version the conversion left.
    stampKept(result, program);
    return result;
}

} // namespace kalderyn::core
