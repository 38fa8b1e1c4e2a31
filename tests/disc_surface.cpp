// The surface scan on emulated worn discs: discfs plays a CAV drive whose disc has
// unreadable, slow and weak places laid on the files of its EROFS volume. The scan finds
// the unreadable places to the block and the slow one alone, never calls a weak place
// unreadable, names the files there, gives the verdict, writes maps that ddrescuelog
// accepts, goes on from its own cut map and from one GNU ddrescue wrote. On the device
// and on the volume's files. Needs root, FUSE, loop devices, EROFS, mkfs.erofs and
// filefrag; skips saying which is missing.
#include "disc_support.h"
#include "fuse_support.h"

#include "core/surfacescan.h"
#include "platform/medium.h"
#include "platform/outputfile.h"
#include "platform/tickclock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#ifndef KALDERYN_DISCFS
#define KALDERYN_DISCFS ""
#endif
#ifndef KALDERYN_CLI_PATH
#error "KALDERYN_CLI_PATH: the kalderyn-cli the tests run"
#endif

namespace kalderyn {
namespace {

using core::MediumRange;
using core::SurfaceVerdict;
using test::runQuietly;

constexpr std::uint64_t KiB = 1024;
constexpr double timeScale = 0.25;
constexpr int files = 4;
constexpr std::size_t fileBytes = 2 * 1024 * 1024;

// Where each file's bytes lie on the disc, as filefrag says: "N: a.. b: p.. q: length: ...".
// Inline and unaligned tails are left out, as the scan leaves them.
std::map<std::string, std::vector<MediumRange>> extentsOf(const std::string& folder)
{
    std::map<std::string, std::vector<MediumRange>> out;
    for (int f = 0; f < files; ++f) {
        const std::string name = "file" + std::to_string(f) + ".bin";
        FILE* pipe = ::popen(("filefrag -e -b1 " + folder + "/" + name + " 2>/dev/null").c_str(), "r");
        if (!pipe)
            continue;
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            unsigned long long logical = 0, logicalEnd = 0, physical = 0, physicalEnd = 0, length = 0;
            if (std::sscanf(line, " %*d: %llu.. %llu: %llu.. %llu: %llu:", &logical, &logicalEnd, &physical,
                            &physicalEnd, &length) == 5 &&
                !std::strstr(line, "inline") && !std::strstr(line, "not_aligned"))
                out[folder + "/" + name].push_back({physical, length});
        }
        ::pclose(pipe);
    }
    return out;
}

class Scanning : public core::SurfaceListener {
public:
    void readEnded(const MediumRange&, std::optional<std::uint64_t>) override
    {
        if (stopAfter && ++reads == stopAfter)
            stopper.request_stop();
    }
    void saveDue(const core::SurfaceResult& result) override
    {
        if (!mapPath.empty())
            saveFailure = platform::writeOwnFile(mapPath, core::surfaceMapfile(result));
    }
    std::size_t stopAfter = 0;
    std::size_t reads = 0;
    std::stop_source stopper;
    std::string mapPath;
    std::string saveFailure;
};

struct Scan {
    core::SurfaceResult result;
    core::FilesAtRisk risk;
};

class WornDiscs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_why = prepare(); }
    static std::string prepare()
    {
        if (runQuietly({"filefrag", "-V"}) < 0)
            return "filefrag is not installed (e2fsprogs)";
        if (std::string why = test::makeDiscFolder("kalderyn-worn", files, fileBytes, 11, s_base, s_image);
            !why.empty())
            return why;
        // Every kalderyn-cli run here keeps its results and reads its settings in folders of
        // this test's own, never the user's.
        ::setenv("XDG_DATA_HOME", (s_base + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (s_base + "/config").c_str(), 1);
        // The files' places, from the image itself on a plain loop device.
        const std::string plain = s_base + "/plain";
        ::mkdir(plain.c_str(), 0755);
        const std::string loop = test::firstLineOf("losetup --read-only --find --show " + s_image);
        if (loop.empty() || runQuietly({"mount", "-t", "erofs", "-o", "ro", loop, plain}) != 0)
            return "mounting the image failed";
        s_extents = extentsOf(plain);
        runQuietly({"umount", plain});
        runQuietly({"losetup", "-d", loop});
        if (s_extents.size() != files)
            return "filefrag gave no places for the files";
        return {};
    }
    static void TearDownTestSuite() { test::removeDiscFolder(s_base); }
    void SetUp() override
    {
        if (!s_why.empty())
            GTEST_SKIP() << s_why;
    }
    void TearDown() override { m_drive.stop(); }

    // The path of file f on the mounted volume, and a place inside its first extent.
    static std::string fileName(int f) { return s_base + "/disc/file" + std::to_string(f) + ".bin"; }
    static std::uint64_t inFile(int f, std::uint64_t offset)
    {
        return s_extents.at(s_base + "/plain/file" + std::to_string(f) + ".bin").front().offset + offset;
    }
    static std::string ranges(const std::vector<MediumRange>& list)
    {
        std::string text;
        for (const MediumRange& range : list)
            text += (text.empty() ? "" : ":") + std::to_string(range.offset) + "-" + std::to_string(range.end());
        return text;
    }

    bool start(const std::vector<MediumRange>& unreadable, const std::vector<MediumRange>& slow,
               const std::vector<MediumRange>& weak, const std::string& kind = "cav")
    {
        m_drive.stop();
        const std::string volume = s_base + "/disc";
        ::mkdir(volume.c_str(), 0755);
        std::string options = "image=" + s_image + ",kind=" + kind +
                              (kind == "clv" ? ",inner_rate=9000000" : ",inner_rate=6000000") +
                              ",spinup_ms=400,idle_ms=400,rpm=6000" +
                              ",fail_ms=100,slow_ms=400,weak_chance=1,time_scale=" + std::to_string(timeScale);
        if (!unreadable.empty())
            options += ",unreadable=" + ranges(unreadable);
        if (!slow.empty())
            options += ",slow=" + ranges(slow);
        if (!weak.empty())
            options += ",weak=" + ranges(weak);
        m_why = m_drive.start(options, 2048, volume);
        return m_why.empty();
    }

    static core::SurfaceOptions options()
    {
        core::SurfaceOptions options;
        // The drive plays its times at timeScale: so do the thresholds.
        options.slowNs = static_cast<std::uint64_t>(50e6 * timeScale);
        options.spinUpThresholdNs = static_cast<std::uint64_t>(100e6 * timeScale);
        options.saveEveryNs = 200'000'000;
        return options;
    }

    // A scan of the drive, on the device or the volume's files, from a map's text when given.
    Scan scan(bool device, Scanning* listener = nullptr, const std::string& mapText = {})
    {
        const platform::MediumSource source = platform::mediumOf(m_drive.loop());
        platform::OpenedMedium medium = platform::openMedium(source, device);
        platform::MonotonicTickClock clock;
        Scan out;
        out.result = mapText.empty() ? core::newSurface(*medium.reader, options())
                                     : core::surfaceFromMapfile(mapText, *medium.reader, options());
        core::runSurfaceScan(*medium.reader, clock, out.result, options(),
                             listener ? listener->stopper.get_token() : std::stop_token(), listener);
        out.risk = core::filesAtRisk(out.result, platform::placedFilesOf(source.volume));
        return out;
    }

    // A scan whose slow places are all among expected; scanned again (up to three times) when
    // the machine's other work made a healthy place look slow.
    Scan scanUntilSteady(bool device, const std::vector<MediumRange>& expectedSlow)
    {
        Scan out;
        for (int attempt = 0; attempt < 3; ++attempt) {
            test::sleepMs(static_cast<long>(400 * timeScale) + 150); // the disc stops between scans
            out = scan(device);
            bool stray = false;
            for (const MediumRange& found : out.result.slow) {
                bool known = false;
                for (const MediumRange& slow : expectedSlow)
                    known = known || (found.offset < slow.end() && slow.offset < found.end());
                stray = stray || !known;
            }
            if (!stray)
                break;
        }
        return out;
    }

    static bool ddrescuelogAccepts(const std::string& map) { return runQuietly({"ddrescuelog", "-t", map}) == 0; }

    inline static std::string s_why, s_base, s_image;
    inline static std::map<std::string, std::vector<MediumRange>> s_extents;
    test::EmulatedDrive m_drive{KALDERYN_DISCFS};
    std::string m_why;
};

std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs(const std::vector<MediumRange>& ranges)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const MediumRange& range : ranges)
        out.emplace_back(range.offset, range.bytes);
    return out;
}

std::vector<std::pair<std::string, std::uint64_t>> atRisk(const core::FilesAtRisk& risk)
{
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const core::FileAtRisk& file : risk.files)
        out.emplace_back(file.path, file.bytes());
    return out;
}

// The files with unreadable bytes, and those bytes: what a read held up by a busy machine
// (taken for a slow one) cannot change.
std::vector<std::pair<std::string, std::uint64_t>> unreadableAtRisk(const core::FilesAtRisk& risk)
{
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const core::FileAtRisk& file : risk.files)
        if (file.unreadableBytes > 0)
            out.emplace_back(file.path, file.unreadableBytes);
    return out;
}

// On each kind of drive: a CAV drive's slower inner tracks, a zoned one's steps and the
// spin-up are no slow places.
TEST_F(WornDiscs, AHealthyDiscIsGoodOnBothPaths)
{
    for (const auto& [kind, device] :
         {std::pair{"cav", true}, std::pair{"cav", false}, std::pair{"clv", true}, std::pair{"zoned", true}}) {
        SCOPED_TRACE(std::string(kind) + (device ? " device" : " files"));
        if ((std::string(kind) != "cav" || device) && !start({}, {}, {}, kind))
            GTEST_SKIP() << m_why;
        const Scan scanned = scanUntilSteady(device, {});
        EXPECT_FALSE(scanned.result.cut);
        EXPECT_EQ(scanned.result.verdict, SurfaceVerdict::good);
        EXPECT_TRUE(scanned.result.slow.empty()) << scanned.result.slow.front().offset;
        EXPECT_TRUE(scanned.risk.files.empty());
        // The disc had stopped: it spins up for the first read.
        EXPECT_TRUE(!device || scanned.result.spinUpNs);
    }
}

// One unreadable place in file 0, a slow one in file 1, a weak one in file 2.
TEST_F(WornDiscs, AWornDiscGivesItsPlacesItsFilesAndItsVerdict)
{
    const MediumRange bad{inFile(0, 256 * KiB + 4 * KiB), 12 * KiB};
    // A chunk of its own: the scan reads in chunks of 64 KiB from the medium's start.
    const MediumRange slow{(inFile(1, 512 * KiB) + 64 * KiB - 1) / (64 * KiB) * (64 * KiB), 64 * KiB};
    const MediumRange weak{inFile(2, 128 * KiB), 16 * KiB};
    struct Case {
        const char* name;
        std::vector<MediumRange> unreadable;
        SurfaceVerdict verdict;
    };
    const Case cases[] = {{"worn", {}, SurfaceVerdict::worn}, {"damaged", {bad}, SurfaceVerdict::damaged}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!start(c.unreadable, {slow}, {weak}))
            GTEST_SKIP() << m_why;
        for (const bool device : {true, false}) {
            SCOPED_TRACE(device ? "device" : "files");
            const Scan scanned = scanUntilSteady(device, {slow, weak});
            EXPECT_FALSE(scanned.result.cut);
            EXPECT_EQ(scanned.result.verdict, c.verdict);
            EXPECT_EQ(pairs(scanned.result.unreadable), pairs(c.unreadable));
            // The weak place was read when tried again: by the scan, which says it
            // recovered it, or by the kernel under the file's read, which the scan sees
            // as a slow read (the file path).
            const auto holds = [&](const std::vector<MediumRange>& list) {
                for (const MediumRange& range : list)
                    if (range.offset <= weak.offset && weak.end() <= range.end())
                        return range;
                return MediumRange{};
            };
            const MediumRange weakSlow = holds(scanned.result.slow);
            EXPECT_TRUE(holds(scanned.result.recovered).bytes > 0 || (!device && weakSlow.bytes > 0));
            // The slow place's chunk, and nothing else.
            std::vector<MediumRange> slows{slow};
            if (weakSlow.bytes > 0)
                slows.push_back(weakSlow);
            std::sort(slows.begin(), slows.end(),
                      [](const MediumRange& a, const MediumRange& b) { return a.offset < b.offset; });
            EXPECT_EQ(pairs(scanned.result.slow), pairs(slows));
            std::vector<std::pair<std::string, std::uint64_t>> expected;
            if (!c.unreadable.empty())
                expected.emplace_back(fileName(0), bad.bytes);
            expected.emplace_back(fileName(1), slow.bytes);
            if (weakSlow.bytes > 0)
                expected.emplace_back(fileName(2), weakSlow.bytes);
            EXPECT_EQ(atRisk(scanned.risk), expected);
        }
    }
}

// Cut after half its reads and resumed from the map it saved, the scan ends as an uncut
// one; every map saved passes ddrescuelog; so does the map of GNU ddrescue, resumed.
TEST_F(WornDiscs, ACutScanAndDdrescuesMapAreResumed)
{
    const MediumRange bad{inFile(3, 64 * KiB), 6 * KiB};
    const MediumRange bad2{inFile(1, 1024 * KiB) + 60 * KiB, 34 * KiB}; // across two chunks
    if (!start({bad, bad2}, {}, {}))
        GTEST_SKIP() << m_why;
    const Scan whole = scan(true);
    ASSERT_FALSE(whole.result.cut);
    EXPECT_EQ(pairs(whole.result.unreadable), pairs({bad2, bad}));
    EXPECT_EQ(unreadableAtRisk(whole.risk), (std::vector<std::pair<std::string, std::uint64_t>>{
                                                {fileName(1), bad2.bytes}, {fileName(3), bad.bytes}}));

    Scanning cut;
    cut.mapPath = s_base + "/cut.map";
    cut.stopAfter = whole.result.runReads / 2;
    const Scan first = scan(true, &cut);
    EXPECT_TRUE(first.result.cut);
    EXPECT_FALSE(first.result.verdict);
    EXPECT_EQ(cut.saveFailure, "");
    EXPECT_TRUE(ddrescuelogAccepts(cut.mapPath));

    std::ifstream in(cut.mapPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Scanning rest;
    rest.mapPath = cut.mapPath;
    const Scan resumed = scan(true, &rest, text);
    EXPECT_FALSE(resumed.result.cut);
    EXPECT_EQ(resumed.result.verdict, SurfaceVerdict::damaged);
    EXPECT_EQ(pairs(resumed.result.unreadable), pairs(whole.result.unreadable));
    EXPECT_EQ(resumed.result.map.blocks(), whole.result.map.blocks());
    EXPECT_EQ(unreadableAtRisk(resumed.risk), unreadableAtRisk(whole.risk));
    EXPECT_TRUE(ddrescuelogAccepts(cut.mapPath));

    // GNU ddrescue's own map of the same drive, its reads thrown away.
    const std::string ddrescueMap = s_base + "/ddrescue.map";
    ASSERT_EQ(runQuietly({"ddrescue", "-q", "-d", "-b2048", "-r0", "-f", m_drive.loop(), "/dev/null", ddrescueMap}), 0);
    std::ifstream theirs(ddrescueMap);
    const std::string theirText((std::istreambuf_iterator<char>(theirs)), std::istreambuf_iterator<char>());
    const Scan fromTheirs = scan(true, nullptr, theirText);
    EXPECT_FALSE(fromTheirs.result.cut);
    EXPECT_EQ(pairs(fromTheirs.result.unreadable), pairs(whole.result.unreadable));
    EXPECT_EQ(unreadableAtRisk(fromTheirs.risk), unreadableAtRisk(whole.risk));
}

// kalderyn-cli --surface on a damaged disc: exit status 6, the JSON document with the
// files at risk, a map that ddrescuelog accepts; a kill -9 mid-scan leaves a whole map;
// a map it cannot write (a full disk) leaves the one before whole and exits 1; a file
// that is not a map is refused and left as it is.
TEST_F(WornDiscs, KalderynCliScansKeepsItsMapAndRefusesAForeignOne)
{
    const MediumRange bad{inFile(2, 300 * KiB), 8 * KiB};
    if (!start({bad}, {}, {}))
        GTEST_SKIP() << m_why;
    const std::string map = s_base + "/cli.map";
    const std::string out = s_base + "/cli.json";
    ::unlink(map.c_str());
    const auto cli = [&](const std::string& arguments) {
        const int status = std::system((std::string(KALDERYN_CLI_PATH) + " --lang en --surface " + m_drive.loop() +
                                        " " + arguments + " >'" + out + "' 2>/dev/null")
                                           .c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(cli("--json --map " + map), 6);
    std::ifstream in(out);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(document.find("\"verdict\": \"damaged\""), std::string::npos) << document;
    EXPECT_NE(document.find("\"path\": \"" + fileName(2) + "\""), std::string::npos) << document;
    EXPECT_EQ(std::system(
                  (KALDERYN_PYTHON " " KALDERYN_JSON_SCHEMA_CHECK " " KALDERYN_JSON_SCHEMA " <'" + out + "'").c_str()),
              0);
    EXPECT_TRUE(ddrescuelogAccepts(map));
    // Resumed from its own finished map: nothing left but the bad blocks, the same verdict.
    EXPECT_EQ(cli("--map " + map), 6);

    // A file that is not a map: refused, left byte for byte.
    const std::string foreign = s_base + "/notes.txt";
    std::ofstream(foreign) << "shopping: bread, milk\n";
    EXPECT_EQ(cli("--map " + foreign), 1);
    std::ifstream notes(foreign);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(notes)), std::istreambuf_iterator<char>()),
              "shopping: bread, milk\n");

    // Killed mid-scan (a long scratch, each of its blocks failing once more): the map it
    // leaves is whole.
    if (!start({{inFile(2, 256 * KiB), 256 * KiB}}, {}, {}))
        GTEST_SKIP() << m_why;
    ::unlink(map.c_str());
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(KALDERYN_CLI_PATH, KALDERYN_CLI_PATH, "--surface", m_drive.loop().c_str(), "--map", map.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int waited = 0; waited < 5000 && ::access(map.c_str(), F_OK) != 0; waited += 20)
        test::sleepMs(20);
    test::sleepMs(500);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)); // killed, not finished
    EXPECT_TRUE(ddrescuelogAccepts(map));

    // A full disk: the map cannot be written; the one before stays whole.
    const std::string full = s_base + "/full";
    ::mkdir(full.c_str(), 0755);
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k") == 0) {
        const std::string fullMap = full + "/disc.map";
        ASSERT_EQ(
            std::system(("cp '" + map + "' '" + fullMap + "' && cat /dev/zero > '" + full + "/fill' 2>/dev/null; true")
                            .c_str()),
            0);
        std::ifstream before(fullMap);
        const std::string old((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
        EXPECT_EQ(cli("--map " + fullMap), 1);
        std::ifstream after(fullMap);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), old);
        ::umount2(full.c_str(), MNT_DETACH);
    }
}

// kalderyn-cli keeps each finished scan (not with --no-save) where its document says,
// shows a kept one with the words it showed when it ended, and compares two of one disc,
// in text and in the document: the place that became unreadable since the earlier one,
// and the file there, whichever order they are given in; --curve writes the speed across
// the disc.
TEST_F(WornDiscs, KalderynCliKeepsShowsAndComparesScans)
{
    const MediumRange slow{inFile(1, 256 * KiB), 64 * KiB};
    if (!start({}, {slow}, {}))
        GTEST_SKIP() << m_why;
    const std::string data = s_base + "/kept";
    struct Run {
        int status = -1;
        std::string out, err;
    };
    const auto cli = [&](const std::string& arguments) {
        const std::string out = s_base + "/kept.out", err = s_base + "/kept.err";
        const int status = std::system(("XDG_DATA_HOME='" + data + "' " KALDERYN_CLI_PATH " --lang en " + arguments +
                                        " >'" + out + "' 2>'" + err + "'")
                                           .c_str());
        const auto whole = [](const std::string& path) {
            std::ifstream in(path);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        return Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, whole(out), whole(err)};
    };
    const std::string curve = s_base + "/speed.csv";
    const Run first = cli("--surface " + m_drive.loop() + " --curve " + curve + " --json");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err.find("not kept"), std::string::npos) << first.err;
    // The document says where the scan was kept, and --show finds it there.
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(
        first.out, kept,
        std::regex(R"re("verdict": "(\w+)"[\s\S]*"kept": \{\s*"id": (\d+),\s*"taken_utc": "([^"]+)")re")))
        << first.out;
    const Run found = cli("--show " + kept[2].str() + " --json");
    EXPECT_EQ(found.status, 0) << found.err;
    for (const std::string& part : {"\"id\": " + kept[2].str() + ",", "\"taken_utc\": \"" + kept[3].str() + "\"",
                                    std::string("\"kind\": \"surface\""), "\"verdict\": \"" + kept[1].str() + "\""})
        EXPECT_NE(found.out.find(part), std::string::npos) << part << "\n---\n" << found.out;
    std::ifstream curveIn(curve);
    std::string heading;
    std::getline(curveIn, heading);
    EXPECT_EQ(heading, "position_bytes,position_mo,position_percent,speed_ko_s,speed_x");

    const MediumRange bad{inFile(2, 300 * KiB), 8 * KiB};
    test::sleepMs(static_cast<long>(400 * timeScale) + 150);
    if (!start({bad}, {slow}, {}))
        GTEST_SKIP() << m_why;
    const Run second = cli("--surface " + m_drive.loop());
    EXPECT_EQ(second.status, 6) << second.err;
    EXPECT_EQ(cli("--surface " + m_drive.loop() + " --no-save").status, 6);

    const Run history = cli("--history");
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_NE(history.out.find("    2  "), std::string::npos) << history.out;
    EXPECT_EQ(history.out.find("    3  "), std::string::npos) << history.out; // --no-save kept nothing
    EXPECT_NE(history.out.find("damaged"), std::string::npos) << history.out;

    // Shown as it was shown when it ended: the same verdict, areas and files at risk.
    const Run shown = cli("--show 2");
    EXPECT_EQ(shown.status, 0) << shown.err;
    for (const char* from : {"Damaged: ", "Unreadable areas:", "Files at risk:"}) {
        const std::size_t at = second.out.find(from);
        ASSERT_NE(at, std::string::npos) << second.out;
        const std::string section = second.out.substr(at, second.out.find('\n', second.out.find('\n', at) + 1) - at);
        EXPECT_NE(shown.out.find(section), std::string::npos) << section << "\n---\n" << shown.out;
    }

    for (const char* order : {"1 2", "2 1"}) {
        SCOPED_TRACE(order);
        const Run compared = cli(std::string("--compare ") + order);
        EXPECT_EQ(compared.status, 0) << compared.err;
        EXPECT_NE(compared.out.find("Since result 1:"), std::string::npos) << compared.out;
        EXPECT_NE(compared.out.find("Became unreadable:\n  at "), std::string::npos) << compared.out;
        // Among the files hit (a read the busy machine held up may add a slow one).
        const std::size_t hitText = compared.out.find("Files hit:\n");
        EXPECT_NE(hitText, std::string::npos) << compared.out;
        EXPECT_NE(compared.out.find("\n  " + fileName(2) + " (unreadable 8.0 Ko", hitText), std::string::npos)
            << compared.out;
        // The same in the document, which holds to its schema.
        const Run json = cli(std::string("--compare ") + order + " --json");
        EXPECT_EQ(json.status, 0) << json.err;
        const std::string document = s_base + "/compared.json";
        std::ofstream(document) << json.out;
        EXPECT_EQ(std::system((KALDERYN_PYTHON " " KALDERYN_JSON_SCHEMA_CHECK " " KALDERYN_RESULTS_SCHEMA " <'" +
                               document + "'")
                                  .c_str()),
                  0);
        std::smatch changes;
        ASSERT_TRUE(std::regex_search(
            json.out, changes,
            std::regex(
                R"("earlier_id": 1,\s*"later_id": 2,\s*"became_unreadable": \[\s*\{\s*"position_bytes": (\d+),)")))
            << json.out;
        EXPECT_EQ(std::stoull(changes[1].str()), bad.offset);
        // The file there among the files hit, with the bytes that became unreadable.
        const std::size_t hit = json.out.find("\"files_hit\": [");
        EXPECT_TRUE(std::regex_search(json.out.substr(hit == std::string::npos ? 0 : hit),
                                      std::regex("\"path\": \"" + fileName(2) + "\",\\s*\"unreadable_bytes\": 8192,")))
            << json.out;
    }
}

} // namespace
} // namespace kalderyn

namespace kalderyn {
namespace {

// A surface scan stopped by a signal: the first stops it at its next read, and it writes
// its map (which ddrescuelog accepts) and what it found, marked cut, and exits 5; a second
// one ends the program at once, as that signal would.
TEST_F(WornDiscs, KalderynCliStoppedBySignalsKeepsItsMapOrEndsAtOnce)
{
    // A long scratch, each of its blocks failing once more: the scan is still going when asked.
    if (!start({{inFile(2, 256 * KiB), 256 * KiB}}, {}, {}))
        GTEST_SKIP() << m_why;
    const std::string map = s_base + "/signal.map";
    const std::string out = s_base + "/signal.json";
    struct Case {
        const char* name;
        std::vector<int> signals;
        bool kept; // ends by itself, with its result
    };
    for (const Case& c : {Case{"SIGINT", {SIGINT}, true}, Case{"SIGTERM and SIGINT", {SIGTERM, SIGINT}, false}}) {
        SCOPED_TRACE(c.name);
        ::unlink(map.c_str());
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, STDOUT_FILENO);
            ::execl(KALDERYN_CLI_PATH, KALDERYN_CLI_PATH, "--json", "--surface", m_drive.loop().c_str(), "--map",
                    map.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int waited = 0; waited < 5000 && ::access(map.c_str(), F_OK) != 0; waited += 20)
            test::sleepMs(20);
        test::sleepMs(300); // into the scratch by now
        for (const int signal : c.signals)
            ::kill(child, signal);
        int status = 0;
        int waited = 0;
        while (::waitpid(child, &status, WNOHANG) == 0 && waited < 5000) {
            test::sleepMs(20);
            waited += 20;
        }
        EXPECT_LT(waited, 5000) << "still scanning 5 s after the signal";
        if (waited >= 5000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            continue;
        }
        if (c.kept) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 5);
            std::ifstream in(out);
            const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(document.find("\"cut\": true"), std::string::npos) << document;
        } else {
            // Sent together: the system hands them over in its own order.
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_TRUE(WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM) << WTERMSIG(status);
        }
        EXPECT_TRUE(ddrescuelogAccepts(map));
        test::sleepMs(static_cast<long>(400 * timeScale) + 150); // the disc stops between scans
    }
}

} // namespace
} // namespace kalderyn
