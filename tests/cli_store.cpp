// The built kalderyn-cli and the results store: what a run keeps, what it says when it
// cannot, and the commands on the kept results.
#include "cli_support.h"
#include "platform/resultstore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace kalderyn;

namespace {

using Outcome = kalderyn::testing::CliOutcome;

// Each test gets its own empty home, so its store starts with no file and the ids follow the order
// of adding from 1. The CLI runs as a separate process on that home, while the test seeds or reads
// the same database directly through platform::ResultStore. Code that seeds closes its store
// before starting the CLI, so the two do not hold it at once.
class CliStore : public ::testing::Test {
protected:
    // Runs once for the suite: the measured folder is read by the tests and not changed by them,
    // so one copy of 48 MiB serves them all.
    static void SetUpTestSuite()
    {
        s_files = new QTemporaryDir;
        // Large enough to take more than a tick on any disk: the run is timed and kept.
        std::ofstream file(s_files->path().toStdString() + "/big.bin", std::ios::binary);
        // One block of 1,048,576 bytes, written 48 times below, gives a file of 50,331,648 bytes
        // without holding all of it in memory.
        const std::string block(1 << 20, 'k');
        for (int i = 0; i < 48; ++i)
            file.write(block.data(), static_cast<std::streamsize>(block.size()));
        ::chmod(s_files->path().toLocal8Bit().constData(), 0755);
    }
    static void TearDownTestSuite()
    {
        // QTemporaryDir removes the folder and big.bin when destroyed; a static pointer has no
        // destructor of its own to do that.
        delete s_files;
        s_files = nullptr;
    }
    // QTemporaryDir creates a folder open to its owner alone. A run with asNobody has to pass
    // through it to reach config and data, hence the wider mode before each test.
    void SetUp() override { ::chmod(home.path().toLocal8Bit().constData(), 0755); }

    // Starts the built program once and gives back its exit status, output and error text. Both
    // homes lie under this test's temporary folder, so the user's own settings and results are
    // left alone. The language is fixed to English, since the texts expected are English unless a
    // case passes --lang.
    Outcome run(const QStringList& args, bool asNobody = false)
    {
        kalderyn::testing::CliRun how;
        how.program = QStringLiteral(KALDERYN_CLI_PATH);
        how.configHome = home.path() + "/config";
        how.dataHome = dataHome();
        how.lang = "en_US.UTF-8";
        // Root passes over permission bits, so the cases about a folder that cannot be written
        // only mean something when the program runs as an unprivileged user.
        how.asNobody = asNobody;
        return kalderyn::testing::runCliProcess(how, args);
    }
    QString dataHome() const { return home.path() + "/data"; }
    // Names the file the CLI itself uses when given dataHome(): data/kalderyn/results.sqlite3
    // under the test's home. The seeding and the checks rest on both sides agreeing on this path.
    platform::StoreLocation location() const
    {
        return {platform::FolderChain{dataHome().toStdString(), "kalderyn"}, "results.sqlite3"};
    }
    // Reads the store without going through the CLI, so what was kept is checked apart from what
    // the program prints. No store and a store that cannot be read both give an empty list, so a
    // count of 0 does not tell the two apart.
    std::vector<core::StoredResult> kept()
    {
        try {
            // Read access, so that looking at the store is not itself a reason for it to be
            // created or changed.
            const auto store = platform::ResultStore::open(location(), platform::StoreAccess::Read);
            return store ? store->list() : std::vector<core::StoredResult>{};
        } catch (const platform::StoreError&) {
            return {};
        }
    }
    QString folder() const { return s_files->path(); }

    // Destroyed with the fixture after each test, together with the store, the configuration and
    // any exported files in it.
    QTemporaryDir home;
    static QTemporaryDir* s_files;
};

QTemporaryDir* CliStore::s_files = nullptr;

} // namespace

// The figures kept are those the JSON document gives, test by test, and the document
// says where each was kept: --show finds it there under the same names. --no-save keeps
// nothing, makes no file, and the document says so.
TEST_F(CliStore, KeepsEachFinishedTestWithTheFiguresShown)
{
    // This run comes first because the absence of the file can only be checked before any run has
    // kept a result.
    const Outcome noSave = run({"--json", "--no-save", "--folder", folder()});
    ASSERT_EQ(noSave.status, 0) << noSave.err.toStdString();
    EXPECT_FALSE(fs::exists(location().path()));
    const QJsonValue notKept = QJsonDocument::fromJson(noSave.out).object()["tests"][0]["kept"];
    // isNull() is true for an explicit null only: a key that is absent gives an undefined value,
    // which would fail here. The document must therefore say that nothing was kept.
    EXPECT_TRUE(notKept.isNull()) << noSave.out.toStdString();

    // Two tests in one run must give two separate results, so the pairing of figures with ids is
    // checked, not just that something was kept.
    const Outcome measured = run({"--json", "--tests", "2", "--folder", folder()});
    ASSERT_EQ(measured.status, 0) << measured.err.toStdString();
    EXPECT_FALSE(measured.err.contains("not kept")) << measured.err.toStdString();
    const QJsonArray tests = QJsonDocument::fromJson(measured.out).object()["tests"].toArray();
    const auto results = kept();
    // An assertion rather than an expectation: the loop indexes results[0] and results[1] and must
    // not run on a shorter list.
    ASSERT_EQ(results.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The document lists tests in the order they ran and the store lists them the other way:
        // tests[0] goes with results[1], and tests[1] with results[0].
        const core::StoredResult& result = results[static_cast<std::size_t>(1 - i)]; // newest first
        const QJsonObject test = tests[i].toObject();
        SCOPED_TRACE(i);
        EXPECT_EQ(result.testNumber, test["number"].toInt());
        EXPECT_EQ(result.speed, test["ko_s"].toInteger());
        // The store keeps the factor as text with two decimals while the document gives a number,
        // so the number is formatted the same way first: 20.0 becomes "20.00".
        EXPECT_EQ(QString::fromStdString(result.factor), QString::number(test["x"].toDouble(), 'f', 2));
        EXPECT_EQ(result.bytes, static_cast<std::uint64_t>(test["bytes"].toInteger()));
        EXPECT_EQ(result.program, "kalderyn-cli");
        EXPECT_EQ(result.kind, core::StoredKind::Folder);
        EXPECT_FALSE(result.mountPoint.empty());
        // A UTC date such as 2026-12-15T13:35:32Z is exactly 20 characters, so this catches a
        // missing Z or added fractions of a second.
        EXPECT_EQ(result.takenUtc.size(), 20u);

        const QJsonObject where = test["kept"].toObject();
        EXPECT_EQ(where["id"].toInteger(), result.id);
        EXPECT_EQ(where["taken_utc"].toString().toStdString(), result.takenUtc);
        // A new process reads the result by the id the first document gave, which shows that the
        // id is usable and the figures outlived the measuring run.
        const Outcome shown = run({"--show", QString::number(where["id"].toInteger()), "--json"});
        ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
        const QJsonObject found = QJsonDocument::fromJson(shown.out).object()["results"][0].toObject();
        EXPECT_EQ(found["taken_utc"], where["taken_utc"]);
        // The values are compared as JSON values, without rounding, so a figure that lost digits
        // on its way through the store would show up, ko_s_exact above all.
        for (const char* key : {"ko_s", "x", "ko_s_exact", "bytes", "ns"})
            EXPECT_EQ(found[key], test[key]) << key;
    }
}

// The store cannot be written, or was not ours: the measurement is shown all the same
// and its exit status is unchanged; one line says what became of the result.
TEST_F(CliStore, MeasurementStandsWhenTheStoreFails)
{
    // make prepares the bad store, line is the text expected in the error output, and keptAfter is
    // how many results can be read once the run is over.
    struct Case {
        const char* name;
        std::function<void()> make;
        bool asNobody;
        const char* line;
        std::size_t keptAfter;
    };
    // The two failures end differently. A folder of mode 0555 leaves no place to write, so 0
    // results remain. A file that is not a database can be moved aside, and the new store then
    // takes the measurement, so 1 remains.
    const Case cases[] = {
        {"read-only folder",
         [&] {
             fs::create_directories(dataHome().toStdString() + "/kalderyn");
             ::chmod((dataHome().toStdString() + "/kalderyn").c_str(), 0555);
         },
         true, "Result not kept: the results file cannot be written.", 0},
        {"not a database",
         [&] {
             fs::create_directories(dataHome().toStdString() + "/kalderyn");
             std::ofstream(location().path()) << "not a database\n";
         },
         false, "The results file was not Kalderyn's: it was moved aside to ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a data folder, otherwise the second would find the mode and
        // files left by the first.
        fs::remove_all(dataHome().toStdString());
        c.make();
        const Outcome measured = run({"--folder", folder()}, c.asNobody);
        EXPECT_EQ(measured.status, 0) << measured.err.toStdString();
        EXPECT_TRUE(measured.out.contains("Result : ")) << measured.out.toStdString();
        EXPECT_TRUE(measured.err.contains(c.line)) << measured.err.toStdString();
        // Exactly one occurrence: the run must not repeat the message on its way to the end.
        EXPECT_EQ(measured.err.count(c.line), 1) << measured.err.toStdString();
        ::chmod((dataHome().toStdString() + "/kalderyn").c_str(), 0700);
        // Read after the folder's mode is put back to 0700, so the count reflects what was kept
        // and not the permissions of the case.
        EXPECT_EQ(kept().size(), c.keptAfter);
    }
}

namespace {

// What the JSON Schema of the kept results says of a document: empty when it holds.
std::string schemaProblems(const QByteArray& document)
{
    // The check runs as a Python process that reads the document from its standard input; what it
    // prints on failure becomes the returned text. Callers compare that text with "", so a failing
    // test shows the problems themselves.
    QProcess check;
    check.start(KALDERYN_PYTHON, {KALDERYN_JSON_SCHEMA_CHECK, KALDERYN_RESULTS_SCHEMA});
    check.write(document);
    // Closing the channel gives the script its end of input; without it, a script reading to the
    // end would wait until the timeout.
    check.closeWriteChannel();
    // The wait is bounded at 60 seconds, and running out of time returns a text, so a check that
    // hangs counts as a failure and not as a valid document.
    if (!check.waitForFinished(60000))
        return "the check did not finish";
    // A crash is tested apart from the exit code, because the code means nothing when the process
    // did not exit normally.
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
        return (check.readAllStandardOutput() + check.readAllStandardError()).toStdString();
    return {};
}

// The exit status --help documents for a command on the kept results that fails.
constexpr int ExitStore = 4;

// What a newer program leaves: its schema number, higher than this one's.
void setNewerSchema(const std::string& path)
{
    sqlite3* db = nullptr;
    // A fatal assertion returns from this helper only, not from the test that called it; it also
    // requires the helper to return void.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Both marks of a newer schema are set: a column this program does not know, and a
    // user_version one above StoreSchemaVersion. Existing rows get NULL in the new column and
    // otherwise stay as they were.
    const std::string sql = "ALTER TABLE result ADD COLUMN temperature REAL; PRAGMA user_version = " +
                            std::to_string(platform::StoreSchemaVersion + 1);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Builds a result whose values can be predicted from n, which callers make equal to the id the
// store will give. For n = 3 the date is 2026-12-15T13:38:32Z, the speed 3003 and the test number
// 3. The mount point and label are left to the caller, since place filters and escaping are tested
// with them.
core::StoredResult seeded(int n, const std::string& mountPoint, const std::string& label)
{
    core::StoredResult result;
    // The base time is 2026-12-15 13:35:32 UTC and each n adds a minute, so a higher n is later
    // and "newest first" has one possible order.
    result.takenUtc = core::utcText(1'797'341'732 + n * 60);
    // Odd and even n differ in program and kind, so a store with several results holds a mix of
    // both.
    result.program = n % 2 ? "kalderyn" : "kalderyn-cli";
    result.version = "2.1.0";
    result.kind = n % 2 ? core::StoredKind::MediaFolder : core::StoredKind::FoundFiles;
    result.mountPoint = mountPoint;
    result.label = label;
    result.bytes = 3'000'000;
    result.ms = 1000;
    result.ns = 1'000'000'000;
    // The speed grows by 1 with n while the factor stays "20.00". The comparison tests compute
    // their expected percentages from this rule.
    result.speed = 3000 + n;
    result.factor = "20.00";
    result.speedExact = 3000.0 + n;
    result.testNumber = n;
    // The file name carries a newline, an escape sequence and the byte 0xFF, which cannot occur in
    // UTF-8, so output has to cope with all three. The curve has 3 points, a number checked later
    // in the export.
    result.files.push_back({mountPoint + "/a\n\x1b[31m\xff.bin",
                            3'000'000,
                            3'000'000,
                            1000,
                            1'000'000'000,
                            true,
                            {{0, 0, 0}, {1'500'000, 1'500'000, 400'000'000}, {3'000'000, 3'000'000, 1'000'000'000}}});
    return result;
}

} // namespace

// --history, --show, --compare, --export and --forget on a store holding names with
// controls and bytes that are not UTF-8: what each prints, writes and exits with.
TEST_F(CliStore, CommandsOnTheKeptResults)
{
    {
        // The inner block closes the store before the first command runs. The results get ids 1 to
        // 4 in the order added, matching the n passed to seeded().
        auto store = platform::ResultStore::open(location(), platform::StoreAccess::Keep);
        // The label is a terminal sequence that would set the window title, ended by a bell.
        // Result 2 carries U+202E instead, which reverses the direction of the text after it.
        store->add(seeded(1, "/media/DISC", "DISC\x1b]0;owned\x07"));
        store->add(seeded(2, "/media/usb",
                          "USB \xe2\x80\xae"
                          "kcits"));
        store->add(seeded(3, "/media/DISC", "DISC\x1b]0;owned\x07"));
        // An access test: times in ms, no speed, no X, no curve.
        core::StoredResult access = seeded(4, "/media/usb", "USB");
        // A result of this kind carries its times in access. The speed figures that seeded()
        // filled in are cleared so that none of them can be printed for it.
        access.kind = core::StoredKind::AccessTest;
        access.speed = 0;
        access.factor.clear();
        access.speedExact.reset();
        access.files.clear();
        access.caveats.clear();
        // The order is average, lowest, highest, one-third stroke and full stroke, as the texts
        // expected from --show 4 confirm.
        access.access = core::StoredAccess{12.5, 0.25, 31.75, 9.1, 18.0};
        store->add(access);
    }
    const QString out = home.path() + "/out";
    fs::create_directories(out.toStdString());

    // outHas and errHas are pieces that must occur in the output, in any order; an empty list
    // checks only the status and the absence of raw controls.
    struct Case {
        const char* name;
        QStringList args;
        int status;
        QStringList outHas;
        QStringList errHas;
    };
    // The order matters, since the cases share one store. Both exports run while all four results
    // are there (4 in the CSV, 2 for /media/DISC), then result 1 is forgotten and asked for again.
    // Forgetting 1 and 9 removes the one that exists and still exits with ExitStore for the other.
    // Comparing 1 with 2 gives (3002 - 3001) / 3001, about 0.03 %, printed as "+0.0 %".
    const Case cases[] = {
        {"history newest first", {"--history"}, 0, {"    3  2026-12-15 13:38:32", "    1  2026-12-15 13:36:32"}, {}},
        {"narrowed", {"--history", "--place", "/media/usb"}, 0, {"    2  "}, {}},
        {"show",
         {"--show", "2"},
         0,
         {"Result n° 2", "Result : 3002 Ko / s", "Speed : X 20.00", "Mount point: /media/usb"},
         {}},
        {"history: an access test in ms",
         {"--history", "--place", "/media/usb", "--lang", "fr"},
         0,
         {"Temps d'accès", "12.50 ms"},
         {}},
        {"show an access test",
         {"--show", "4"},
         0,
         {"Access, average: 12.50 ms", "Access, lowest: 0.25 ms", "Access, highest: 31.75 ms",
          "One-third stroke: 9.10 ms", "Full stroke: 18.00 ms"},
         {}},
        {"compare: a time beside a speed, said to be another kind",
         {"--compare", "2", "4"},
         0,
         {"12.50 ms", "3002", "another kind of test"},
         {}},
        {"show one not kept", {"--show", "9"}, ExitStore, {}, {"No result kept under the number 9"}},
        {"compare", {"--compare", "1", "2", "--curve", out + "/plot.svg"}, 0, {"+0.0 %"}, {}},
        {"export csv", {"--export", out + "/all.csv"}, 0, {"4 results exported"}, {}},
        {"export json narrowed",
         {"--export", out + "/disc.json", "--place", "/media/DISC"},
         0,
         {"2 results exported"},
         {}},
        {"forget one kept, one not",
         {"--forget", "1", "9"},
         ExitStore,
         {"1 result forgotten."},
         {"No result kept under the number 9"}},
        {"forgotten is gone", {"--show", "1"}, ExitStore, {}, {"No result kept under the number 1"}},
        {"a command with a measurement", {"--history", "--tests", "2"}, 2, {}, {"cannot go with"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The local variable has the same name as the method and is already in scope in its own
        // initializer, so this-> is needed to reach the method.
        const Outcome run = this->run(c.args);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        for (const QString& text : c.outHas)
            EXPECT_TRUE(QString::fromUtf8(run.out).contains(text)) << run.out.toStdString();
        for (const QString& text : c.errHas)
            EXPECT_TRUE(QString::fromUtf8(run.err).contains(text)) << run.err.toStdString();
        // No name reaches the terminal with its controls.
        EXPECT_FALSE(run.out.contains('\x1b')) << run.out.toStdString();
        // These three bytes are U+202E in UTF-8: it is not a control byte, so the search for the
        // escape character would miss it.
        EXPECT_FALSE(run.out.contains("\xe2\x80\xae")) << run.out.toStdString();
    }

    // The files written: the plot, and exports that escape every name.
    std::ifstream plotFile(out.toStdString() + "/plot.svg", std::ios::binary);
    // Reads the whole file as bytes, without any change to line ends or invalid text; the CSV and
    // JSON below are read the same way.
    const std::string plot((std::istreambuf_iterator<char>(plotFile)), {});
    EXPECT_NE(plot.find("<svg"), std::string::npos);
    std::ifstream csvFile(out.toStdString() + "/all.csv", std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(csvFile)), {});
    // A raw newline inside any field would raise this count above 5, so it also shows that no
    // field breaks its line.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5) << csv; // a heading and four lines
    // The times are written with three decimals, so 12.5 becomes 12.500. The fields after them
    // stay empty to the end of the line for an access test, and lines end with CR LF.
    EXPECT_NE(csv.find(",12.500,0.250,31.750,9.100,18.000,,,,,,,,,,,,,,,,\r\n"), std::string::npos) << csv;
    EXPECT_EQ(csv.find('\x1b'), std::string::npos);
    EXPECT_NE(csv.find("\\u001b]0;owned\\u0007"), std::string::npos) << csv;
    std::ifstream jsonFile(out.toStdString() + "/disc.json", std::ios::binary);
    const std::string jsonText((std::istreambuf_iterator<char>(jsonFile)), {});
    QJsonParseError error{};
    const QJsonArray exported =
        QJsonDocument::fromJson(QByteArray::fromStdString(jsonText), &error).object()["results"].toArray();
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    ASSERT_EQ(exported.size(), 2);
    // Parsing undoes the JSON escapes, so the label must come back exactly as stored, controls
    // included. Results 1 and 3 share this label and the shape of their curve, so it does not
    // matter which one is first.
    EXPECT_EQ(exported[0].toObject()["label"].toString(), QString::fromUtf8("DISC\x1b]0;owned\x07"));
    EXPECT_EQ(exported[0].toObject()["files"].toArray()[0].toObject()["curve"].toArray().size(), 3);

    const Outcome json = run({"--history", "--json", "--lang", "fr"});
    EXPECT_EQ(json.status, 0);
    // Every document of the kept results holds to its schema: the list, one in full, the export.
    EXPECT_EQ(schemaProblems(json.out), "");
    EXPECT_EQ(schemaProblems(run({"--show", "2", "--json"}).out), "");
    const Outcome accessJson = run({"--show", "4", "--json"});
    EXPECT_EQ(schemaProblems(accessJson.out), "");
    const QJsonObject access =
        QJsonDocument::fromJson(accessJson.out).object()["results"].toArray()[0].toObject()["access"].toObject();
    EXPECT_EQ(access["average_ms"].toDouble(), 12.5) << accessJson.out.toStdString();
    EXPECT_EQ(access["full_stroke_ms"].toDouble(), 18.0);
    // disc.json was exported before result 1 was forgotten, so this checks a document of two
    // results.
    EXPECT_EQ(schemaProblems(QByteArray::fromStdString(jsonText)), "");
    // Results 2, 3 and 4 are left after the --forget case, and --forget-all below must report the
    // same 3.
    EXPECT_EQ(QJsonDocument::fromJson(json.out).object()["results"].toArray().size(), 3);

    const Outcome all = run({"--forget-all"});
    EXPECT_EQ(all.status, 0);
    EXPECT_TRUE(all.out.contains("3 results forgotten.")) << all.out.toStdString();
    EXPECT_TRUE(run({"--history"}).out.contains("No result kept."));
}

namespace {

// Where a document holds an empty text: "tests/0/kept" and so on.
void emptyTexts(const QJsonValue& value, const QString& at, QStringList& found)
{
    // Only a text of length zero is noted; null, numbers and booleans pass, as null is how a
    // document should say that a value is unknown.
    if (value.isString() && value.toString().isEmpty())
        found << at;
    // Objects and arrays are walked to their full depth, each step adding its key or index to the
    // path. Starting from "", an empty text in the first test's kept field is reported as
    // /tests/0/kept.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            emptyTexts(it.value(), at + "/" + it.key(), found);
    }
    if (value.isArray())
        for (qsizetype i = 0; i < value.toArray().size(); ++i)
            emptyTexts(value.toArray()[i], at + "/" + QString::number(i), found);
}

} // namespace

// An unknown value is null in every document, never an empty text or 0: a place not
// known, the speed of an access test (whose figure is a time); and the CSV writes its
// figures as numbers, never quoted as text.
TEST_F(CliStore, AnUnknownIsNullInEveryDocument)
{
    {
        auto store = platform::ResultStore::open(location(), platform::StoreAccess::Keep);
        // Added first, so it has id 1; the access test after it has id 2. The loop below tells the
        // two apart by that id.
        store->add(seeded(1, "", "")); // no mount point, label, UUID or drive known
        core::StoredResult access = seeded(2, "/media/usb", "USB");
        access.kind = core::StoredKind::AccessTest;
        access.drive = "PLEXTOR PX-716A";
        access.uuid = "1234-ABCD";
        access.speed = 0;
        access.factor.clear();
        access.speedExact.reset();
        access.files.clear();
        access.access = core::StoredAccess{12.5, 0.25, 31.75, 9.1, 18.0};
        store->add(access);
    }
    const QString exported = home.path() + "/all.json";
    ASSERT_EQ(run({"--export", exported}).status, 0);
    QFile exportFile(exported);
    ASSERT_TRUE(exportFile.open(QIODevice::ReadOnly));
    // The live run passes --no-save, so the store still holds exactly the two seeded results for
    // the commands that follow it.
    const struct Document {
        const char* name;
        QByteArray text;
    } documents[] = {
        {"live", run({"--json", "--no-save", "--folder", folder()}).out},
        {"--history", run({"--history", "--json"}).out},
        {"--show an unknown place", run({"--show", "1", "--json"}).out},
        {"--show an access test", run({"--show", "2", "--json"}).out},
        {"--compare", run({"--compare", "1", "2", "--json"}).out},
        {"--export", exportFile.readAll()},
    };
    for (const Document& d : documents) {
        SCOPED_TRACE(d.name);
        const QJsonObject doc = QJsonDocument::fromJson(d.text).object();
        // Text that does not parse gives an empty object, in which no empty text would be found;
        // stopping here keeps a broken document from passing.
        ASSERT_FALSE(doc.isEmpty()) << d.text.toStdString();
        QStringList empty;
        emptyTexts(doc, "", empty);
        EXPECT_TRUE(empty.isEmpty()) << empty.join(", ").toStdString();
        // The live document holds "tests" and not "results", so it is checked for empty texts
        // alone and not against the schema of kept results.
        if (!doc.contains("results"))
            continue;
        EXPECT_EQ(schemaProblems(d.text), "");
        for (const QJsonValue& item : doc["results"].toArray()) {
            const QJsonObject result = item.toObject();
            if (result["id"].toInteger() == 1) {
                // The four texts were empty in the store and must appear as explicit nulls; a key
                // left out would give an undefined value and fail.
                for (const char* key : {"mount_point", "label", "uuid", "drive"})
                    EXPECT_TRUE(result[key].isNull()) << key;
                EXPECT_EQ(result["ko_s"].toInteger(), 3001);
            } else {
                // The speed was stored as 0 and the factor as an empty text; the document must
                // give neither, since the kind of test has no speed.
                for (const char* key : {"ko_s", "x", "ko_s_exact"})
                    EXPECT_TRUE(result[key].isNull()) << key;
                EXPECT_EQ(result["drive"]["name"].toString(), "PLEXTOR PX-716A");
                EXPECT_EQ(result["uuid"].toString(), "1234-ABCD");
                EXPECT_EQ(result["access"]["average_ms"].toDouble(), 12.5);
            }
        }
    }

    // A dash in place of a file name sends the CSV to standard output.
    const Outcome csv = run({"--export", "-"});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    const QList<QByteArray> lines = csv.out.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(",ko_s,x,ko_s_exact,")) << lines[0].toStdString();
    // The unknown place is empty fields; the figures bare numbers.
    const QByteArray unknown = lines[1].startsWith("1,") ? lines[1] : lines[2];
    // The five commas after media_folder enclose four empty fields: mount point, label, UUID and
    // drive. Then come the test number 1, the bytes, ms and ns, and the speed as 3001, 20.00 and
    // 3001.000.
    EXPECT_TRUE(unknown.contains(",media_folder,,,,,1,3000000,1000,1000000000,3001,20.00,3001.000,"))
        << unknown.toStdString();
    // The pattern finds a quoted field made only of digits, dots and minus signs, or of nothing,
    // between commas or at an end of the line. The split on newline leaves the CR on each line, so
    // the pattern accepts it as an end too.
    for (const QByteArray& line : lines)
        EXPECT_FALSE(QRegularExpression("(^|,)\"[-0-9.]*\"(,|\r|$)").match(QString::fromUtf8(line)).hasMatch())
            << line.toStdString();
}

// Kept surface scans: shown in each language with the words a scan ends with, names made
// safe; two of one disc compared (what became unreadable, and the file there); one of
// another disc or another kind of test refused as such; the verdict in the list, the
// CSV and a JSON document that holds to its schema.
TEST_F(CliStore, SurfaceScansShownAndCompared)
{
    constexpr std::uint64_t MiB = 1024 * 1024;
    // Builds a scan of a 700 MiB disc. The UUID decides whether two scans are taken as one disc;
    // verdict, unreadable areas and files at risk come from the caller. Every scan starts with the
    // same slow area, 64 KiB at 20 MiB, so two scans differ there only when a test clears it.
    const auto surface = [](int n, const std::string& uuid, core::SurfaceVerdict verdict,
                            std::vector<core::MediumRange> unreadable, std::vector<core::FileAtRisk> files) {
        core::StoredResult result = seeded(n, "/media/DISC", "DISC");
        result.kind = core::StoredKind::SurfaceScan;
        result.uuid = uuid;
        result.files[0].path = "/dev/sr0";
        core::StoredSurface kept;
        kept.verdict = verdict;
        kept.blockBytes = 2048;
        kept.mediumBytes = kept.readableBytes = 700 * MiB;
        kept.buckets[0] = {11'000, 700 * MiB};
        kept.map = {{0, 700 * MiB, core::BlockStatus::finished}};
        kept.unreadable = std::move(unreadable);
        kept.slow = {{20 * MiB, 64 * 1024}};
        kept.files = std::move(files);
        result.surface = kept;
        return result;
    };
    // The two sizes are the unreadable bytes, then the slow ones: this file has 0 unreadable and
    // 64 KiB slow.
    const core::FileAtRisk flac{"/media/DISC/a\x1b[31m.flac", 0, 64 * 1024};
    {
        auto store = platform::ResultStore::open(location(), platform::StoreAccess::Keep);
        store->add(surface(1, "u1", core::SurfaceVerdict::worn, {}, {flac}));
        // Against scan 1, this one adds an unreadable area of 8192 bytes at 10 MiB and a second
        // file. The slow area and the flac file are the same in both, so a comparison must not
        // report them.
        store->add(surface(2, "u1", core::SurfaceVerdict::damaged, {{10 * MiB, 8192}},
                           {{"/media/DISC/b.bin", 8192, 0}, flac}));
        store->add(surface(3, "u2", core::SurfaceVerdict::good, {}, {}));
        store->add(seeded(4, "/media/DISC", "DISC"));
        core::StoredResult healed = surface(5, "u1", core::SurfaceVerdict::good, {}, {});
        // Scan 5 has neither unreadable nor slow areas, so it can only be better than scan 2. Scan
        // 6 brings the slow area back, for the change in the other direction.
        healed.surface->slow.clear();
        store->add(healed);
        store->add(surface(6, "u1", core::SurfaceVerdict::worn, {}, {flac})); // slow again
    }
    struct Case {
        const char* name;
        QStringList args;
        QStringList outHas;
        QStringList outLacks;
    };
    // Changes are told from the earlier scan to the later one, whichever is named first: comparing
    // 2 with 1 still says "Since result 1". The position 10.0 Mo is 10 of 700, hence 1.4 %.
    // Against another disc or another kind of test the command succeeds with status 0 but gives no
    // "Since result" part.
    const Case cases[] = {
        {"history", {"--history"}, {"worn", "damaged", "good"}, {}},
        {"show in French",
         {"--show", "2", "--lang", "fr"},
         {"Endommagé : 1 zone(s) illisible(s) (8.0 Ko), 1 zone(s) lue(s) lentement (64.0 Ko).",
          "Zones illisibles :\n  à 10.0 Mo",
          "Fichiers en danger :\n  /media/DISC/b.bin (8.0 Ko)\n  /media/DISC/a?[31m.flac (64.0 Ko)"},
         {}},
        {"show in English",
         {"--show", "1"},
         {"Worn: every block was read, but 1 area(s) slowly (64.0 Ko)", "Slow areas:"},
         {}},
        {"compare",
         {"--compare", "1", "2"},
         {"Since result 1:\nBecame unreadable:\n  at 10.0 Mo (1.4 %), 8.0 Ko\nFiles hit:\n  /media/DISC/b.bin "
          "(unreadable 8.0 Ko, slow 0.0 Ko)\n"},
         {"Became slow:", "Better"}},
        {"compare, later first", {"--compare", "2", "1"}, {"Since result 1:\nBecame unreadable:"}, {}},
        {"better since",
         {"--compare", "2", "5"},
         {"Since result 2:\nNothing became unreadable or slow.\nBetter: 1 area(s) readable again (8.0 Ko), 1 area(s) "
          "no longer slow (64.0 Ko), 2 file(s) less hit."},
         {}},
        {"another disc", {"--compare", "2", "3"}, {"another medium"}, {"Since result"}},
        {"another kind of test", {"--compare", "2", "4"}, {"another kind of test"}, {"Since result"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = this->run(c.args);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        for (const QString& text : c.outHas)
            EXPECT_TRUE(QString::fromUtf8(run.out).contains(text)) << run.out.toStdString();
        for (const QString& text : c.outLacks)
            EXPECT_FALSE(QString::fromUtf8(run.out).contains(text)) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains('\x1b')) << run.out.toStdString();
    }
    const Outcome csv = run({"--export", "-"});
    // The figures follow from the fixture: 700 MiB is 734003200 bytes, the unreadable area 8192,
    // the slow one 65536, and 2 files are at risk.
    EXPECT_TRUE(csv.out.contains(",damaged,device,2048,734003200,734003200,8192,65536,2\r\n")) << csv.out.toStdString();
    const Outcome json = run({"--show", "2", "--json"});
    EXPECT_EQ(schemaProblems(json.out), "");
    const QJsonObject kept =
        QJsonDocument::fromJson(json.out).object()["results"].toArray()[0].toObject()["surface"].toObject();
    EXPECT_EQ(kept["verdict"].toString(), "damaged");
    EXPECT_EQ(kept["unreadable"].toArray()[0].toObject()["position_bytes"].toInteger(), 10 * MiB);
    // The flac file is the second one at risk in scan 2, after b.bin. The text output shows its
    // escape character as a question mark, while the document keeps the real name.
    EXPECT_EQ(kept["files_at_risk"].toArray()[1].toObject()["path"].toString(),
              QString::fromUtf8("/media/DISC/a\x1b[31m.flac")); // exact in the document
    EXPECT_EQ(schemaProblems(run({"--history", "--json"}).out), "");

    // --compare --json gives what the text gives: each result beside the first, its
    // difference or why there is none, and what changed between scans of one disc.
    struct Compared {
        std::int64_t id;
        const char* reason;          // "" for none: a difference is given
        std::int64_t earlier, later; // 0: no surface changes
        // An area is identified by its first byte, so 10 * MiB stands for the unreadable area and
        // 20 * MiB for the slow one.
        QList<qint64> becameUnreadable = {}, becameSlow = {}, readableAgain = {}, noLongerSlow = {}; // positions
        QStringList filesHit = {}, filesLessHit = {};
    };
    struct JsonCase {
        const char* name;
        QStringList ids;
        std::vector<Compared> comparison;
    };
    const QString b = "/media/DISC/b.bin", a = QString::fromUtf8("/media/DISC/a\x1b[31m.flac");
    // The first id named is the reference and has no entry of its own, so two ids give one entry
    // and three give two. With "2", "1" the entry is for result 1, yet the surface changes still
    // run from 1 to 2. The last case gives a separate reason for each result beside the reference.
    const JsonCase jsonCases[] = {
        {"became unreadable", {"1", "2"}, {{2, "", 1, 2, {10 * MiB}, {}, {}, {}, {b}, {}}}},
        {"later first", {"2", "1"}, {{1, "", 1, 2, {10 * MiB}, {}, {}, {}, {b}, {}}}},
        {"better since", {"2", "5"}, {{5, "", 2, 5, {}, {}, {10 * MiB}, {20 * MiB}, {}, {b, a}}}},
        {"became slow", {"5", "6"}, {{6, "", 5, 6, {}, {20 * MiB}, {}, {}, {a}, {}}}},
        {"another disc, another kind", {"2", "3", "4"}, {{3, "other_medium", 0, 0}, {4, "other_kind", 0, 0}}},
    };
    const auto positions = [](const QJsonValue& areas) {
        QList<qint64> out;
        for (const QJsonValue& area : areas.toArray())
            out.push_back(area["position_bytes"].toInteger());
        return out;
    };
    const auto paths = [](const QJsonValue& files) {
        QStringList out;
        for (const QJsonValue& file : files.toArray())
            out.push_back(file["path"].toString());
        return out;
    };
    for (const JsonCase& c : jsonCases) {
        SCOPED_TRACE(c.name);
        // The ids keep the order of the case, since the first one decides what the percentages are
        // measured against.
        const Outcome compared = run(QStringList{"--compare"} + c.ids + QStringList{"--json"});
        ASSERT_EQ(compared.status, 0) << compared.err.toStdString();
        EXPECT_EQ(schemaProblems(compared.out), "");
        const QJsonObject doc = QJsonDocument::fromJson(compared.out).object();
        EXPECT_EQ(doc["results"].toArray().size(), c.ids.size());
        const QJsonArray comparison = doc["comparison"].toArray();
        // Stops before the loop indexes an array that is too short.
        ASSERT_EQ(comparison.size(), static_cast<qsizetype>(c.comparison.size())) << compared.out.toStdString();
        // Each result's speed is 3000 plus its id, so the expected difference needs no lookup in
        // the store.
        const double first = static_cast<double>(3000 + c.ids[0].toInt());
        for (std::size_t i = 0; i < c.comparison.size(); ++i) {
            const Compared& want = c.comparison[i];
            const QJsonObject got = comparison[static_cast<qsizetype>(i)].toObject();
            SCOPED_TRACE(want.id);
            EXPECT_EQ(got["id"].toInteger(), want.id);
            // An empty reason begins with the terminating zero, so this test is false for "" and
            // true for any code. Reason and percentage exclude each other: one of them must be
            // null.
            if (*want.reason) {
                EXPECT_EQ(got["reason"].toString(), want.reason);
                EXPECT_TRUE(got["difference_percent"].isNull());
            } else {
                EXPECT_TRUE(got["reason"].isNull());
                // The sign follows the order of the ids, unlike the surface changes. For "1", "2"
                // it is 100 / 3001, about +0.033; for "2", "1" it is -100 / 3002, about -0.033.
                EXPECT_NEAR(got["difference_percent"].toDouble(),
                            (static_cast<double>(3000 + want.id) - first) * 100.0 / first, 0.001);
            }
            const QJsonValue changes = got["surface"];
            // Without surface changes the field must be present and null, and there is nothing
            // further in it to compare.
            if (want.earlier == 0) {
                EXPECT_TRUE(changes.isNull());
                continue;
            }
            EXPECT_EQ(changes["earlier_id"].toInteger(), want.earlier);
            EXPECT_EQ(changes["later_id"].toInteger(), want.later);
            EXPECT_EQ(positions(changes["became_unreadable"]), want.becameUnreadable);
            EXPECT_EQ(positions(changes["became_slow"]), want.becameSlow);
            EXPECT_EQ(positions(changes["readable_again"]), want.readableAgain);
            EXPECT_EQ(positions(changes["no_longer_slow"]), want.noLongerSlow);
            EXPECT_EQ(paths(changes["files_hit"]), want.filesHit);
            EXPECT_EQ(paths(changes["files_less_hit"]), want.filesLessHit);
        }
    }
    // Only --compare's document holds it.
    for (const QStringList& args : {QStringList{"--history", "--json"}, QStringList{"--show", "2", "--json"}})
        EXPECT_FALSE(QJsonDocument::fromJson(run(args).out).object().contains("comparison"))
            << args.join(' ').toStdString();
}

// A drive scan of a medium the kernel serves from memory keeps that as a caveat: read back
// whole from the store, and told by --show in the language asked, controls replaced.
TEST_F(CliStore, MemoryMediumKeptAsACaveat)
{
    // The report is made by hand and converted by core::storedScanOf, so the path from a drive
    // test to a kept result is covered without a drive.
    core::DriveTestReport report;
    report.device = "/dev/loop0";
    report.volume = "/media/disc";
    // The escape character in the file name must be stored unchanged and replaced only when
    // printed.
    report.memory = core::MemoryMedium{core::MemoryBacking::loopCached, "/srv/disc\x1b.img"};
    core::ScanResult scan;
    scan.mediumBytes = 4'194'304;
    scan.blockBytes = 512;
    scan.points = {{0, 1'048'576, 1'000'000}, {2'097'152, 1'048'576, 1'000'000}};
    scan.figures = {1'048'576, 1'048'576, 1'048'576, 1'048'576, 1'048'576};
    report.scan = scan;
    std::optional<core::StoredResult> result = core::storedScanOf(report);
    // The conversion returns an optional, and the lines below dereference it.
    ASSERT_TRUE(result);
    result->takenUtc = core::utcText(1'797'341'732);
    result->program = "kalderyn-cli";
    result->version = "2.1.0";
    std::int64_t id = 0;
    {
        // The store closes at the end of this block, before the program opens the same file; the
        // id is declared outside because --show needs it afterwards.
        auto store = platform::ResultStore::open(location(), platform::StoreAccess::Keep);
        id = store->add(*result);
        const std::optional<core::StoredResult> back = store->get(id);
        ASSERT_TRUE(back);
        // Exactly one caveat, checked before the index is used.
        ASSERT_EQ(back->caveats.size(), 1u);
        EXPECT_EQ(back->caveats[0].kind, core::Caveat::MemoryMedium);
        EXPECT_EQ(back->caveats[0].backing, core::MemoryBacking::loopCached);
        EXPECT_EQ(back->caveats[0].path, "/srv/disc\x1b.img");
    }
    // In both languages the file name reads disc?.img, with a question mark where the stored name
    // has its escape character.
    const struct {
        const char* lang;
        QString said;
    } cases[] = {
        {"en", "The kernel serves this medium from memory (a loop device without direct I/O over the file "
               "/srv/disc?.img): the speeds are those of memory, not of a drive."},
        {"fr", QString::fromUtf8("Le noyau sert ce support depuis la mémoire (périphérique loop sans E/S directes sur "
                                 "le fichier /srv/disc?.img) : les vitesses sont celles de la mémoire, pas d'un "
                                 "lecteur.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        const Outcome run = this->run({"--show", QString::number(id), "--lang", c.lang});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.out).contains(c.said)) << run.out.toStdString();
    }
}

// A store from a newer version is read and never written.
TEST_F(CliStore, NewerStoreIsReadNotWritten)
{
    {
        auto store = platform::ResultStore::open(location(), platform::StoreAccess::Keep);
        store->add(seeded(1, "/media/DISC", "DISC"));
    }
    const platform::StoreLocation where = location();
    // The store above is closed by now, so this separate connection changes a file that no other
    // part of the test has open.
    setNewerSchema(where.path());
    const Outcome history = run({"--history"});
    EXPECT_EQ(history.status, 0) << history.err.toStdString();
    EXPECT_TRUE(history.out.contains("    1  ")) << history.out.toStdString();
    EXPECT_TRUE(history.err.contains("newer version")) << history.err.toStdString();
    // Forgetting would write, so it is refused with ExitStore, where --history on the same file
    // gave status 0. The reason must be said once, not once as a notice and again as the error.
    const Outcome forget = run({"--forget-all"});
    EXPECT_EQ(forget.status, ExitStore);
    EXPECT_EQ(forget.err.count("newer version"), 1) << forget.err.toStdString();
    // A measurement does not depend on the store, so it still exits with 0 and only says that its
    // result was not kept.
    const Outcome measured = run({"--folder", folder()});
    EXPECT_EQ(measured.status, 0);
    EXPECT_TRUE(measured.err.contains("Result not kept: the results file comes from a newer version of the program."))
        << measured.err.toStdString();
    // The one seeded result is still there: the refused --forget-all removed nothing and the
    // measurement added nothing.
    EXPECT_EQ(kept().size(), 1u);
}

namespace {

// Changes the database behind the program's back, with statements the store's own interface is not
// asked to make. Several statements may be passed, separated by semicolons.
void sqlRun(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite allocates the message and the caller has to release it; with no error the pointer is
    // still null, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace

// A crafted store: every stored text printed goes through the terminal's escaping (the
// date, the program, the version, the factor too), and a stored number that does not
// parse is null in the JSON, which stays valid.
TEST_F(CliStore, CraftedStoreReachesNoTerminalRawAndGivesValidJson)
{
    {
        auto store = platform::ResultStore::open(location(), platform::StoreAccess::Keep);
        store->add(seeded(1, "/media/DISC", "DISC"));
        store->add(seeded(2, "/media/DISC", "DISC"));
    }
    // The texts get an escape (27), a bell (7) and U+009B (155), which some terminals take as the
    // start of a control sequence. The two factors fail in different ways: '1..2' is no number at
    // all, while '00012' has leading zeros that JSON forbids, so copying it as it stands would
    // break the document.
    sqlRun(location().path(), "UPDATE result SET taken_utc = '2026-12-15T13:35:32Z' || char(27) || '[2J', "
                              "program = 'kalderyn' || char(7), version = '2.1' || char(155) || '0', "
                              "factor = '1..2' || char(27) WHERE id = 1;"
                              "UPDATE result SET factor = '00012' WHERE id = 2;");
    const QString out = home.path() + "/out";
    fs::create_directories(out.toStdString());
    for (const QStringList& args :
         {QStringList{"--history"}, QStringList{"--show", "1"}, QStringList{"--compare", "1", "2"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome run = this->run(args);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // U+009B is looked for in its UTF-8 form, the bytes C2 9B, since it is not a single byte
        // in the output.
        for (const char* raw : {"\x1b", "\x07", "\xc2\x9b"})
            EXPECT_FALSE(run.out.contains(raw)) << run.out.toStdString();
    }
    for (const QStringList& args : {QStringList{"--history", "--json"}, QStringList{"--compare", "1", "2", "--json"},
                                    QStringList{"--show", "1", "--json"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome run = this->run(args);
        QJsonParseError error{};
        // Both factors were spoilt, so x must be null in every result returned: one for --show,
        // two for the list and the comparison.
        const QJsonArray results = QJsonDocument::fromJson(run.out, &error).object()["results"].toArray();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
        ASSERT_EQ(results.size(), args[0] == "--show" ? 1 : 2);
        for (const auto& result : results)
            EXPECT_TRUE(result.toObject()["x"].isNull()) << run.out.toStdString();
    }
    const Outcome exported = run({"--export", out + "/all.json"});
    EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
    std::ifstream jsonFile(out.toStdString() + "/all.json", std::ios::binary);
    const std::string jsonText((std::istreambuf_iterator<char>(jsonFile)), {});
    QJsonParseError error{};
    // Only the parse error matters here; the parsed document itself is dropped.
    QJsonDocument::fromJson(QByteArray::fromStdString(jsonText), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << jsonText;
}

// Kept results are read where the store cannot be written (a folder of mode 0500): the
// list and a result shown; only --forget says it cannot write, in the user's language,
// never with the database's own English.
TEST_F(CliStore, KeptResultsReadWhereNothingCanBeWritten)
{
    {
        auto store = platform::ResultStore::open(location(), platform::StoreAccess::Keep);
        store->add(seeded(1, "/media/DISC", "DISC"));
        store->add(seeded(2, "/media/usb", "USB"));
    }
    const std::string storeFolder = dataHome().toStdString() + "/kalderyn";
    // The folder, the store's folder and the file are given to the user id 65534, the usual
    // "nobody", so the runs below own them and can read them. Changing the owner needs root.
    for (const std::string& path : {dataHome().toStdString(), storeFolder, location().path()})
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ::chmod(home.path().toLocal8Bit().constData(), 0755);
    // Mode 0500 lets the owner list and enter the folder but not create, rename or remove anything
    // in it.
    ASSERT_EQ(::chmod(storeFolder.c_str(), 0500), 0);
    struct Case {
        const char* name;
        QStringList args;
        int status;
        // An empty text is contained in any output, so "" here or in errHas means that nothing is
        // asked of that stream.
        QString outHas;
        QString errHas;
    };
    const Case cases[] = {
        {"history", {"--history"}, 0, "    2  ", ""},
        {"show", {"--show", "1"}, 0, "Result n° 1", ""},
        {"forget",
         {"--forget", "1"},
         ExitStore,
         "",
         "Kept results unchanged: the results file cannot be written. " + QString::fromStdString(location().path())},
        {"forget, fr",
         {"--forget-all", "--lang", "fr"},
         ExitStore,
         "",
         QString::fromUtf8("Résultats conservés inchangés : le fichier des résultats ne peut être écrit.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument runs the program as nobody; as root the mode of the folder would not
        // stop it from writing.
        const Outcome run = this->run(c.args, true);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.out).contains(c.outHas)) << run.out.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(c.errHas)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("SQLite")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("database")) << run.err.toStdString();
    }
    ::chmod(storeFolder.c_str(), 0700);
    // Both results are still there once the folder is open again, so the two refused commands
    // removed nothing.
    EXPECT_EQ(kept().size(), 2u);
}

// A store with one damaged page: the next --history moves it aside, copies every result
// it can still read into a new one, says how many, and lists them.
TEST_F(CliStore, DamagedIndexLosesNoResult)
{
    {
        auto store = platform::ResultStore::open(location(), platform::StoreAccess::Keep);
        // Ids 1 to 11 are a minute apart, from 13:36:32 to 13:46:32, so all fall on 2026-12-15 and
        // the date can be used to count the lines listed.
        for (int i = 1; i <= 11; ++i)
            store->add(seeded(i, "/media/DISC", "DISC"));
    }
    // Moves any changes still in the write-ahead log into the main file and empties the log.
    // Otherwise a page in the log could take the place of the one damaged below.
    sqlRun(location().path(), "PRAGMA wal_checkpoint(TRUNCATE);");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(location().path().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // Asks SQLite where the index by date begins, so the damage lands on an index page and leaves
    // the pages of the result table itself whole.
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'result_by_date'", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const int page = sqlite3_column_int(statement, 0);
    // The statement has to be finalized first: sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    {
        // Opening for both reading and writing keeps the existing content; opening for writing
        // alone would empty the file.
        std::fstream file(location().path(), std::ios::in | std::ios::out | std::ios::binary);
        // SQLite numbers its pages from 1, so page 4 would begin at 3 * 4096 = 12288. The 4096
        // must be the page size of the store.
        file.seekp(static_cast<std::streamoff>(page - 1) * 4096);
        // The first byte of such a page gives its type, and 0xFF is not a valid one, so reading
        // the index finds the damage.
        file.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    }
    const Outcome history = run({"--history"});
    EXPECT_EQ(history.status, 0) << history.err.toStdString();
    // One date for each result listed. The rows survive because only the index was hit, which is
    // why the message below counts 11 copied and 0 lost.
    EXPECT_EQ(history.out.count("2026-12-15"), 11) << history.out.toStdString();
    EXPECT_TRUE(history.err.contains("The results file was damaged: it was moved aside to "))
        << history.err.toStdString();
    EXPECT_TRUE(history.err.contains("Results copied into the new one: 11; lost: 0.")) << history.err.toStdString();
    EXPECT_EQ(history.err.count("moved aside"), 1);
}

// Another program holds the store's folder (stopped while it held it): a measurement
// still prints its figure and exits as measured, saying the store stayed busy; a
// command on the kept results says so and exits with its status, after the busy time.
TEST_F(CliStore, HeldStoreIsBusyNotAHang)
{
    // The temporary store is destroyed at the end of this statement, so it no longer holds
    // anything when the lock is taken.
    platform::ResultStore::open(location(), platform::StoreAccess::Keep)->add(seeded(1, "/media/DISC", "DISC"));
    // The lock goes on the folder, which the line above has just made sure exists. O_CLOEXEC keeps
    // the descriptor out of the programs started below, so closing it here is enough to release
    // the lock.
    const int held = ::open((dataHome().toStdString() + "/kalderyn").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The lock belongs to this open descriptor, so the CLI, which opens the folder for itself,
    // meets it as another program's.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const Outcome measured = run({"--folder", folder()});
    EXPECT_EQ(measured.status, 0) << measured.err.toStdString();
    EXPECT_TRUE(measured.out.contains("Result : ")) << measured.out.toStdString();
    EXPECT_TRUE(measured.err.contains("Result not kept: the results file stayed busy.")) << measured.err.toStdString();
    // Listing results has no figure of its own to fall back on, so the same busy store that leaves
    // a measurement at 0 makes this command exit with ExitStore.
    const Outcome history = run({"--history"});
    EXPECT_EQ(history.status, ExitStore);
    EXPECT_TRUE(history.err.contains("Kept results unreadable: the results file stayed busy."))
        << history.err.toStdString();
    ::close(held);
    // Read after the lock is released: the seeded result is there and the measurement made
    // meanwhile was not added later.
    EXPECT_EQ(kept().size(), 1u);
}
