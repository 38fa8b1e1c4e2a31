// kalderyn-cli's surface scan report: the verdict first in each language, names made
// safe for a terminal and exact in JSON (which the schema accepts), the exit status of
// each outcome.
#include "cli/surface.h"
#include "core/surfacereport.h"
#include "core/surfacescan.h"
#include "fakes/fakemedium.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kalderyn;

namespace {

// Scans a simulated worn disc once per test and checks the text and JSON rendered from the same
// scan result and list of files at risk. Worn builds that input in its constructor: defects first,
// then the scan, then the match of damaged places to file extents. The exit status test skips the
// scan and fills in a bare result by hand, since only its cut flag and verdict vary there.
constexpr std::uint64_t MiB = 1024 * 1024;

// A 32 MiB medium with an unreadable place under a file whose name holds an escape, a
// stray byte and a line break, and a slow place under another.
struct Worn {
    Worn()
    {
        // The defects have to be in place before the scan below, which is what finds them.
        medium.unreadable = {{10 * MiB, 4 * 2048}};
        medium.slow = {{20 * MiB, 64 * 1024}};
        result = core::newSurface(medium);
        core::runSurfaceScan(medium, clock, result);
        // An extent gives the offset in the file, the position on the medium and the length. The
        // first file starts one 2048-byte block before the unreadable place and is 4 blocks long,
        // so it covers 3 of the 4 bad blocks: 6144 bytes, shown as 6.0 Ko.
        risk = core::filesAtRisk(result, {{"/v/\x1b[2Jbad\xff\nname", {{0, 10 * MiB - 2048, 4 * 2048}}},
                                          {"/v/slow.flac", {{0, 20 * MiB, 64 * 1024}}}});
    }
    // Must stay declared before medium: members are initialised in declaration order, and medium's
    // initialiser uses clock.
    fakes::FakeClock clock;
    fakes::FakeMedium medium{clock, 32 * MiB, [](double) { return 8e6; }};
    core::SurfaceResult result;
    core::FilesAtRisk risk;
};

TEST(CliSurface, TextGivesTheVerdictFirstAndNamesSafely)
{
    Worn worn;
    struct Case {
        core::Language language;
        const char* verdict;
        const char* atRisk;
        const char* rate;
    };
    for (const Case& c :
         {Case{core::French, "Endommagé : 1 zone(s) illisible(s) (8,0 Ko), 1 zone(s) lue(s) lentement (64,0 Ko).",
               "Fichiers en danger :", "Ko / s (32,0 Mo lus en "},
          Case{core::English, "Damaged: 1 unreadable area(s) (8.0 Ko), 1 area(s) read slowly (64.0 Ko).",
               "Files at risk:", "Ko / s (32.0 Mo read in "}}) {
        SCOPED_TRACE(c.language);
        // The decimal separator is passed apart from the language, so each case has to pair the
        // two itself.
        const std::string text =
            cli::surfaceText(worn.result, worn.risk, "/dev/sr0", c.language, c.language == core::French ? ',' : '.');
        EXPECT_EQ(text.substr(0, text.find('\n')), c.verdict);
        EXPECT_NE(text.find(c.atRisk), std::string::npos);
        EXPECT_NE(text.find(c.rate), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        EXPECT_EQ(text.find('\xff'), std::string::npos);
        // 3 of the place's 4 blocks; the fourth is no file's.
        EXPECT_NE(text.find(c.language == core::French ? "/v/?[2Jbad??name (6,0 Ko)" : "/v/?[2Jbad??name (6.0 Ko)"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("/v/slow.flac"), std::string::npos);
    }
}

TEST(CliSurface, JsonKeepsTheExactNames)
{
    Worn worn;
    const std::string json = cli::surfaceJson(worn.result, worn.risk, "/media/disc", "/dev/sr0", core::English);
    const QJsonObject surface = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["surface"].toObject();
    EXPECT_EQ(surface["verdict"].toString(), "damaged");
    EXPECT_EQ(surface["cut"].toBool(), false);
    const QJsonArray unreadable = surface["unreadable"].toArray();
    // An ASSERT, so that the test stops here rather than index an empty array below.
    ASSERT_EQ(unreadable.size(), 1);
    EXPECT_EQ(unreadable[0].toObject()["position_bytes"].toInteger(), 10 * MiB);
    EXPECT_EQ(unreadable[0].toObject()["structure_bytes"].toInteger(), 2048);
    const QJsonObject file = surface["files_at_risk"].toArray()[0].toObject();
    // The name's raw bytes in hexadecimal: 1b is the escape, ff the stray byte and 0a the line
    // break, none of them replaced as in the text.
    EXPECT_EQ(file["path_bytes"].toString(), "2f762f1b5b324a626164ff0a6e616d65");
    EXPECT_EQ(file["unreadable_bytes"].toInteger(), 3 * 2048);
    EXPECT_EQ(surface["buckets"].toArray()[6].toObject()["count"].toInteger(), 4);
    // The rate: the bytes read over the run's time, bytes per ms.
    EXPECT_EQ(surface["read_bytes"].toInteger(), static_cast<qint64>(worn.result.runBytes));
    EXPECT_NEAR(surface["ko_s"].toDouble(),
                static_cast<double>(worn.result.runBytes) * 1e6 / static_cast<double>(surface["read_ns"].toInteger()),
                0.1);
}

TEST(CliSurface, ExitStatusSaysDamagedOrCutWhateverElse)
{
    core::SurfaceResult result;
    struct Case {
        bool cut;
        std::optional<core::SurfaceVerdict> verdict;
        int status;
    };
    for (const Case& c : {Case{false, core::SurfaceVerdict::good, 0}, Case{false, core::SurfaceVerdict::worn, 0},
                          Case{false, core::SurfaceVerdict::damaged, cli::ExitDamaged},
                          Case{true, std::nullopt, cli::ExitReadErrorPartial}}) {
        // One result serves all the cases, so both fields are set each time and nothing carries
        // over from the case before.
        result.cut = c.cut;
        result.verdict = c.verdict;
        EXPECT_EQ(cli::surfaceExitStatus(result), c.status);
    }
}

} // namespace
