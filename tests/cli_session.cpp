// kalderyn-cli's session against the fake tree and clock: the chaining of tests,
// the texts of both outputs, and the runs that give no speed.
#include "cli/drivetests.h"
#include "cli/json.h"
#include "cli/localetext.h"
#include "cli/session.h"
#include "cli/terminaltext.h"
#include "cli_support.h"
#include "core/caveats.h"
#include "core/curve.h"
#include "core/errors.h"
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakemedium.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>

using namespace kalderyn;

namespace {

// Reads through the fake tree, but the n-th file opened takes times[n] ms, so that
// successive tests over the same file give different speeds.
class SteppedReader : public core::FileReader {
public:
    // The clock is shared by reference with the session under test, so that a read moves the very
    // time the session measures. The list of times is moved in, and the reader owns its copy.
    SteppedReader(fakes::FakeFileSystem& files, fakes::FakeClock& clock, std::vector<std::uint32_t> times)
        : m_files(files), m_clock(clock), m_times(std::move(times))
    {
    }

    // One entry of the list is used up by each open, whatever the path. The list must therefore be
    // at least as long as the number of opens in the session; one open too many makes at() throw
    // std::out_of_range instead of reading past the end.
    std::unique_ptr<core::OpenFile> open(const std::string& path) override
    {
        return std::make_unique<File>(m_files.open(path), m_clock, m_times.at(m_opened++));
    }

private:
    // Wraps the fake tree's file and adds nothing but the passing of time. The bytes, the close
    // and the state of the cache all come from the inner file.
    class File : public core::OpenFile {
    public:
        File(std::unique_ptr<core::OpenFile> inner, fakes::FakeClock& clock, std::uint32_t ms)
            : m_inner(std::move(inner)), m_clock(clock), m_ms(ms)
        {
        }
        // The whole time of the file passes on the first read and later reads are free. The total
        // thus stays the same whatever buffer size the session reads with: 2000 ms is 2000 ms in
        // one read or in fifty.
        std::size_t read(std::span<std::byte> buffer) override
        {
            m_clock.advance(m_ms);
            // Without this reset a file read in several blocks, or the read that finds the end,
            // would add the time again.
            m_ms = 0;
            return m_inner->read(buffer);
        }
        void close() override { m_inner->close(); }
        bool cacheDropped() const override { return m_inner->cacheDropped(); }

    private:
        std::unique_ptr<core::OpenFile> m_inner;
        fakes::FakeClock& m_clock;
        std::uint32_t m_ms;
    };

    fakes::FakeFileSystem& m_files;
    fakes::FakeClock& m_clock;
    std::vector<std::uint32_t> m_times;
    // Counts opens over the whole session and is not reset between tests. With one file in the
    // folder the n-th time is the n-th test's; with three files the first three times belong to
    // the first test.
    std::size_t m_opened = 0;
};

// What a run leaves behind: the exit status and the full text of both streams. The status starts
// at -1, which stands until the session's own has been stored.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Builds a new clock and a new reader for each call, so two runs over the same tree start from the
// same time and from the first entry of times. Only the tree is shared with the caller.
Outcome runSession(cli::Options options, char separator, fakes::FakeFileSystem& files, std::vector<std::uint32_t> times)
{
    // The start lies 4096 ms below 2^32. With times of 2000, 1000 and 3000 ms the first two tests
    // end 3000 ms later, and the third crosses the wrap in the middle of its read; its speed must
    // still be 1000 Ko / s.
    fakes::FakeClock clock(0xFFFFF000u); // close to the wrap, which must not show
    SteppedReader reader(files, clock, std::move(times));
    std::ostringstream out;
    std::ostringstream err;
    // The empty braces leave the optional services unset: these runs have no device counter, write
    // no curve and keep no result. StatusLine::None keeps progress off the streams, so that their
    // text can be compared whole.
    cli::Session session(options, separator, cli::Services{files, reader, clock, {}, {}, {}, {}}, out, err,
                         cli::StatusLine::None);
    Outcome outcome;
    // The streams are read after run() has returned, when the text of the last test is in them.
    outcome.status = session.run();
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// Any JSON text: a piece the writer made.
QJsonObject parseJson(const std::string& text)
{
    // An EXPECT and not an ASSERT, because ASSERT can only be used in a function that returns
    // void. After a parse error the function goes on and returns an empty object, so the caller's
    // own checks fail too, next to the text printed here.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    return doc.object();
}

// A whole document of a session, which the JSON Schema of the project describes.
QJsonObject parseDocument(const std::string& text)
{
    // The schema is checked on the raw text before it is parsed. The helper gives its problems as
    // text, and an empty string means there are none, so a failure prints the problems themselves.
    EXPECT_EQ(kalderyn::testing::jsonSchemaProblems(QByteArray::fromStdString(text)).toStdString(), "") << text;
    return parseJson(text);
}

// The language, the saving and the output format stay at their defaults. The tests that want
// English or JSON set it on the returned value; the default text is French.
cli::Options folderOptions(int tests)
{
    cli::Options options;
    options.source = cli::Options::Source::Folder;
    options.path = "/m";
    options.tests = tests;
    return options;
}

// 3 000 000 bytes read in 2000, 1000 then 3000 ms: speeds 1500, 3000, 1000,
// factors 10.00, 20.00, 6.67, average of the three 12.22.
class ThreeTests : public ::testing::Test {
protected:
    // One single file, so that each test makes one open and takes one entry of times. A second
    // file here would shift the times and change every figure below.
    void SetUp() override { files.addFile("/m/a.bin", 3000000); }
    fakes::FakeFileSystem files;
    // With Ko taken as 1000 bytes, bytes per millisecond are Ko per second: 3000000 / 2000 = 1500.
    // The factor is that speed over 150, so 1500 gives 10.00 and 1000 gives 6.67.
    const std::vector<std::uint32_t> times{2000, 1000, 3000};
};

TEST_F(ThreeTests, TextOutputChainsTestsWithTheLocaleSeparator)
{
    // The whole output is compared, blank lines included. The first test has neither previous
    // factors nor an average; from the second on, the list holds the earlier tests without the
    // current one, while the average takes it in: (10 + 20) / 2 = 15.
    const Outcome french = runSession(folderOptions(3), ',', files, times);
    EXPECT_EQ(french.status, cli::ExitMeasured) << french.err;
    EXPECT_EQ(french.out, "Test n° 1\n"
                          "Résultat : 1500 Ko / s\n"
                          "Vitesse : X 10,00\n"
                          "\n"
                          "Test n° 2\n"
                          "Résultat : 3000 Ko / s\n"
                          "Vitesse : X 20,00\n"
                          "Tests précédants : 10,00\n"
                          "Moyenne : 15,00\n"
                          "\n"
                          "Test n° 3\n"
                          "Résultat : 1000 Ko / s\n"
                          "Vitesse : X 6,67\n"
                          "Tests précédants : 10,00  20,00\n"
                          "Moyenne : 12,22\n");
    // A run that measures everything leaves standard error empty, so a script may take text there
    // as a sign of trouble.
    EXPECT_EQ(french.err, "");

    // The separator is an argument of its own and does not follow the language. The English run
    // gets the point here because it is passed '.', and the same tree serves again since
    // runSession starts a new clock and reader.
    cli::Options english = folderOptions(3);
    english.language = core::English;
    const Outcome result = runSession(english, '.', files, times);
    EXPECT_NE(result.out.find("Test n° 3\nResult : 1000 Ko / s\nSpeed : X 6.67\n"
                              "Previous Tests : 10.00  20.00\nAverage : 12.22\n"),
              std::string::npos)
        << result.out;
}

TEST_F(ThreeTests, JsonUsesADecimalPointWhateverTheLocale)
{
    cli::Options options = folderOptions(3);
    options.json = true;
    // The comma is passed on purpose: in JSON it would break the number, so the writer must not
    // use the separator that the text output takes.
    const Outcome outcome = runSession(options, ',', files, times);
    ASSERT_EQ(outcome.status, cli::ExitMeasured) << outcome.err;

    const QJsonObject doc = parseDocument(outcome.out);
    EXPECT_EQ(doc["source"].toString(), "folder");
    // Figures are JSON numbers with the digits the text shows.
    EXPECT_NE(outcome.out.find("\n  \"average_x\": 12.22\n"), std::string::npos) << outcome.out;
    const QJsonArray tests = doc["tests"].toArray();
    ASSERT_EQ(tests.size(), 3);
    // One row per test, in order. The first has no average because there is nothing to average
    // yet; the document says so with null, where the text leaves the line out.
    const struct {
        int speed;
        const char* factor;
        const char* average; // nullptr: null
        int ms;
    } expected[] = {{1500, "10.00", nullptr, 2000}, {3000, "20.00", "15.00", 1000}, {1000, "6.67", "12.22", 3000}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const QJsonObject test = tests[i].toObject();
        const auto& want = expected[i];
        EXPECT_EQ(test["number"].toInt(), i + 1);
        EXPECT_TRUE(test["timed"].toBool());
        EXPECT_EQ(test["bytes"].toInteger(), 3000000);
        EXPECT_EQ(test["ms"].toInt(), want.ms);
        EXPECT_EQ(test["ko_s"].toInt(), want.speed);
        // The text of the speed is the same in the document as on the screen, unit included.
        EXPECT_EQ(test["speed_text"].toString(), QString::number(want.speed) + " Ko / s");
        // The raw text is searched because parsing turns 10.00 into 10 and loses the two decimals.
        // The search would find the digits in any test of the document; the parsed value on the
        // next line ties them to this one.
        EXPECT_NE(outcome.out.find("\"x\": " + std::string(want.factor) + ",\n"), std::string::npos);
        EXPECT_EQ(test["x"].toDouble(), std::stod(want.factor));
        EXPECT_EQ(test["outcome"].toString(), "measured");
        EXPECT_TRUE(test["message"].isNull());
        if (want.average) {
            EXPECT_EQ(test["average_x"].toDouble(), std::stod(want.average));
        } else {
            // The key must be there with a null. A missing key gives an undefined value in Qt, for
            // which isNull() is false.
            EXPECT_TRUE(test["average_x"].isNull());
        }
        const QJsonArray fileList = test["files"].toArray();
        ASSERT_EQ(fileList.size(), 1);
        EXPECT_EQ(fileList[0]["path"].toString(), "/m/a.bin");
        // With one file per test, the file's time equals the test's. The times of the files must
        // add up to the time the speed is made of.
        EXPECT_EQ(fileList[0]["ms"].toInt(), want.ms);
        EXPECT_TRUE(fileList[0]["cache_dropped"].toBool());
    }
}

// Runs that end without a speed: exit 3, a sentence on standard error, and with
// --json a whole document whose last test says it was not timed.
TEST(CliSessionNotTimed, StopsAtTheFirstTestWithoutASpeed)
{
    // testsDone counts the test that failed as well: with times 2000 then 0, the first test is
    // measured, the second is not, and the count is 2. The options ask for three tests, so a count
    // below three also shows that the session stopped.
    const struct Case {
        const char* name;
        std::vector<std::uint64_t> sizes; // the files of /m
        std::vector<std::uint32_t> times;
        int testsDone;
        const char* sentence;
        const char* outcome; // the word --json gives
    } cases[] = {
        {"first test too fast", {3000000}, {0}, 1, "trop vite", "too_fast"},
        {"second test too fast", {3000000}, {2000, 0}, 2, "trop vite", "too_fast"},
        {"empty folder", {}, {}, 1, "Aucun fichier", "no_files"},
        // Zero bytes over 150 ms is no speed of 0 Ko / s: there was nothing to read.
        {"empty files read in measurable time", {0, 0}, {100, 50}, 1, "Aucun octet n'a pu être lu", "no_bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeFileSystem files;
        // The folder is added by itself, since the case without files would otherwise have no /m
        // to list and would fail for another reason.
        files.addDir("/m");
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            files.addFile("/m/f" + std::to_string(i), c.sizes[i]);
        // The same tree is run once for each output. Exit status and standard error must not
        // depend on the format, so they are checked before the two part ways.
        for (const bool json : {false, true}) {
            cli::Options options = folderOptions(3);
            options.json = json;
            const Outcome outcome = runSession(options, ',', files, c.times);
            EXPECT_EQ(outcome.status, cli::ExitNotTimed);
            EXPECT_NE(outcome.err.find(c.sentence), std::string::npos) << outcome.err;
            if (!json) {
                // The heading must be missing too, not just the figures: a heading without a
                // result below it would look like a test that printed nothing.
                EXPECT_EQ(outcome.out.find("Test n° " + std::to_string(c.testsDone)), std::string::npos)
                    << "the untimed test shows no result\n"
                    << outcome.out;
                // When the second test is the one that fails, the first has rightly printed its
                // speed. The unit may be required absent only where no test came before.
                if (c.testsDone == 1) {
                    EXPECT_EQ(outcome.out.find("Ko / s"), std::string::npos) << outcome.out;
                }
                continue;
            }
            const QJsonArray tests = parseDocument(outcome.out)["tests"].toArray();
            // The untimed test is an entry of the document like the others, and it is the last one
            // because the session stops there. The measured tests before it stay.
            ASSERT_EQ(tests.size(), c.testsDone);
            const QJsonObject last = tests.last().toObject();
            EXPECT_FALSE(last["timed"].toBool());
            // Null, not 0: a speed of 0 would be a figure, and a script averaging the entries
            // would count it.
            EXPECT_TRUE(last["ko_s"].isNull());
            EXPECT_TRUE(last["x"].isNull());
            // The state in a word for scripts, the sentence of standard error beside it.
            EXPECT_EQ(last["outcome"].toString(), c.outcome);
            // The comparison is exact, so standard error holds this one sentence and its newline
            // and nothing else.
            EXPECT_EQ(last["message"].toString().toStdString() + "\n", outcome.err);
        }
    }
}

// Each file's bytes are those read; where the file gave other than its listed size,
// "listed_bytes" says what it was listed with, and the speed is made of what came.
TEST(CliSessionJson, FilesGiveTheBytesReadAndTheirListedSizeWhereDifferent)
{
    // Three cases of listed against real size: the first file is listed at 2 MiB and gives 100
    // KiB, the second gives data without end, the third is as listed.
    fakes::FakeFileSystem files;
    files.addFile("/m/a-shrunk", 2 * 1024 * 1024);
    files.serve("/m/a-shrunk", 100 * 1024);
    files.addFile("/m/b-endless", 64 * 1024);
    // A file that never ends is read up to the size it was listed with, 64 KiB. Without that bound
    // the test would not finish, and the speed would rest on an arbitrary amount.
    files.serve("/m/b-endless", fakes::FakeFileSystem::never);
    files.addFile("/m/c-plain", 50 * 1024);
    cli::Options options = folderOptions(1);
    options.json = true;
    const Outcome outcome = runSession(options, '.', files, {500, 300, 200});
    ASSERT_EQ(outcome.status, cli::ExitMeasured) << outcome.err;

    const QJsonObject test = parseDocument(outcome.out)["tests"][0].toObject();
    // 214 * 1024 = 219136 bytes. Over 500 + 300 + 200 = 1000 ms this gives 219.136, shown as 219.
    EXPECT_EQ(test["bytes"].toInteger(), (100 + 64 + 50) * 1024);
    EXPECT_EQ(test["ko_s"].toInt(), 219); // 219 136 B in 1000 ms, not the listed 2 MiB
    // The endless file has no listed size of its own in the document, because the bytes taken
    // equal what was listed; the key is for a difference only.
    const struct {
        const char* path;
        qint64 bytes;
        qint64 listed; // 0: no "listed_bytes"
    } expected[] = {
        {"/m/a-shrunk", 100 * 1024, 2 * 1024 * 1024},
        {"/m/b-endless", 64 * 1024, 0},
        {"/m/c-plain", 50 * 1024, 0},
    };
    const QJsonArray fileList = test["files"].toArray();
    ASSERT_EQ(fileList.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].path);
        const QJsonObject file = fileList[i].toObject();
        EXPECT_EQ(file["path"].toString(), expected[i].path);
        EXPECT_EQ(file["bytes"].toInteger(), expected[i].bytes);
        // The presence of the key is compared itself, so a file that matches its listing must not
        // carry it even with the right value.
        EXPECT_EQ(file.contains("listed_bytes"), expected[i].listed != 0);
        if (expected[i].listed != 0) {
            EXPECT_EQ(file["listed_bytes"].toInteger(), expected[i].listed);
        }
    }
}

// No control character from a name reaches the terminal, on either stream: not
// ESC or BEL (C0), not DEL, not U+009B (C1) nor its lone byte.
TEST(CliSessionTerminal, NamesReachNeitherStreamWithTheirControls)
{
    // The carriage return is not in this list, as the status line uses it; the name's own one is
    // covered by the exact text looked for below.
    const std::string controls[] = {"\x1b", "\x07", "\x7f", "\xc2\x9b", "\x9b"};
    // The literal is cut into pieces because a hex escape in C++ takes as many hex digits as
    // follow: "\x9b31" or "\x0dE" in one piece would be read as a single, longer escape.
    const std::string name = "x\x1b[2J\x07y\x7fz\xc2\x9b"
                             "31m\x9b\x0d"
                             "E\xcc\x81\xc3\xa9";
    const std::string kept = "\xcc\x81\xc3\xa9"; // combining accent and a letter are no controls

    fakes::FakeFileSystem files;
    // 300 KiB falls into the class from 200 to 500 Ko, so the search picks this file and prints
    // its name. A size outside the classes would leave the name off standard output.
    files.addFile("/d/" + name, 300 * 1024);
    cli::Options options;
    options.source = cli::Options::Source::Search;
    options.path = "/d";
    // The search prints the pick on standard output; the read then fails on it and
    // the error goes to standard error.
    files.addDir("/d/" + name + "-dir");
    // Fails at the open and puts the path into the exception, so the name comes to standard error
    // by way of the error message and not through the list of picks.
    class FailingReader : public core::FileReader {
    public:
        std::unique_ptr<core::OpenFile> open(const std::string& path) override
        {
            throw core::IoError("Erreur d'entrée/sortie", path);
        }
    } failing;
    fakes::FakeClock clock;
    std::ostringstream out;
    std::ostringstream err;
    // The status line is switched on here, unlike in the other sessions of these tests, so that
    // the text it writes to the terminal is checked along with the rest.
    cli::Session session(options, '.', cli::Services{files, failing, clock, {}, {}, {}, {}}, out, err,
                         cli::StatusLine::Escapes);
    EXPECT_EQ(session.run(), cli::ExitIoError);

    for (const auto& [stream, text] : {std::pair{"stdout", out.str()}, std::pair{"stderr", err.str()}}) {
        SCOPED_TRACE(stream);
        // One question mark for each control: U+009B is two bytes but one character and gives one
        // mark, then the lone byte 9B and the carriage return give two more before the E.
        // Printable remains such as "[2J" stay, being harmless without the ESC.
        EXPECT_NE(text.find("x?[2J?y?z?31m??E" + kept), std::string::npos) << text;
        for (const std::string& control : controls) {
            // The status line's own "\r\033[K" is the program's, not the name's.
            std::string rest = text;
            // Takes out the program's own sequence, four bytes each time, until none is left.
            // Otherwise its ESC would be found below and blamed on the name.
            for (std::size_t at; (at = rest.find("\r\x1b[K")) != std::string::npos;)
                rest.erase(at, 4);
            EXPECT_EQ(rest.find(control), std::string::npos) << "control " << cli::hexBytes(control);
        }
    }
}

TEST(CliTerminalText, ReplacesC0DelC1AndBrokenUtf8)
{
    // Well-formed characters give one mark each, however long: U+202E is three bytes and one "?".
    // Broken UTF-8 gives one mark per byte. A string with a NUL needs its length, as the
    // constructor would stop at the NUL without it.
    const struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"plain \xc3\xa9t\xc3\xa9", "plain \xc3\xa9t\xc3\xa9"},
        {std::string("\x00\x01\x1f\x7f", 4), "????"},
        {"\xc2\x80\xc2\x9b\xc2\x9f\xc2\xa0", "???\xc2\xa0"}, // U+00A0 is no control
        {"\x9b\xe9", "??"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        // What would reverse the line or start a new one: "kr<RLO>gpj.exe" reads "...exe.jpg".
        {"kr\xe2\x80\xaegpj.exe", "kr?gpj.exe"},
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9"
         "c\xe2\x80\x8e"
         "d\xe2\x81\xa6"
         "e\xe2\x81\xa9"
         "f\xe2\x80\xaa",
         "a?b?c?d?e?f?"},
        {"R\xc3\xa9sultat\n99999 Ko\r", "R\xc3\xa9sultat?99999 Ko?"},
        {"\xe2\x81\xaa\xe2\x80\x90", "\xe2\x81\xaa\xe2\x80\x90"}, // U+206A and the hyphen U+2010 are kept
    };
    for (const Case& c : cases) {
        // The trace gives the bytes in hex, so that a failing case does not itself send its
        // controls to the terminal running the tests.
        SCOPED_TRACE(cli::hexBytes(c.input));
        EXPECT_EQ(cli::terminalText(c.input), c.expected);
    }
}

TEST(CliSessionSearch, PicksInClassOrderThenMeasuresThem)
{
    // Sizes are chosen for the classes: 300 KiB for the first, 2048 KiB for the third. The 600 KiB
    // file would fit the second, but it is hidden and the search passes over it, so that class
    // stays empty.
    fakes::FakeFileSystem files;
    files.addFile("/d/c3.bin", 2048 * 1024);
    files.addFile("/d/sub/c1.bin", 300 * 1024);
    files.addFile("/d/.c2.bin", 600 * 1024, 0, core::faArchive | core::faHidden);
    cli::Options options;
    options.source = cli::Options::Source::Search;
    options.path = "/d";
    options.language = core::English;

    // Two times are enough because two files are read: a class without a file makes no open. If
    // the hidden file were picked, the reader would run out of times.
    const Outcome text = runSession(options, '.', files, {100, 100});
    EXPECT_EQ(text.status, cli::ExitMeasured) << text.err;
    // All up to the first blank line is the search's part, compared whole. The lines follow the
    // classes and not the order of the tree, where the larger file stands nearer the top.
    EXPECT_EQ(text.out.substr(0, text.out.find("\n\n")), "File from 200 Ko to 500 Ko : /d/sub/c1.bin\n"
                                                         "File from 500 Ko to 1 Mo : not found\n"
                                                         "File from 1 Mo to 5 Mo : /d/c3.bin\n"
                                                         "File from 5 Mo to 20 Mo : not found\n"
                                                         "Some files could not be found, the results will be affected");
    // (300 + 2048) Ko in 200 ms
    EXPECT_NE(text.out.find("Result : 12022 Ko / s\n"), std::string::npos) << text.out;

    options.json = true;
    // A second session over the same tree, so the search runs anew and must come to the same picks
    // for the document.
    const QJsonObject doc = parseDocument(runSession(options, '.', files, {100, 100}).out);
    const QJsonObject search = doc["search"].toObject();
    // One bit per class, the lowest for the first: classes one and three found give 1 + 4 = 5.
    EXPECT_EQ(search["found_mask"].toInt(), 5);
    EXPECT_EQ(search["outcome"].toString(), "some_missing");
    const QJsonArray picks = search["picks"].toArray();
    // The list has an entry for each of the four classes, found or not, so that a reader can go by
    // position; the missing ones have a null path.
    ASSERT_EQ(picks.size(), 4);
    EXPECT_EQ(picks[0]["path"].toString(), "/d/sub/c1.bin");
    EXPECT_TRUE(picks[1]["path"].isNull());
    EXPECT_EQ(picks[2]["path"].toString(), "/d/c3.bin");
    EXPECT_TRUE(picks[3]["path"].isNull());
    const QJsonArray read = doc["tests"][0]["files"].toArray();
    // The test itself lists only what was read, without places for the missing classes: 300 and
    // 2048 KiB make 2404352 bytes, over 200 ms 12021.76, shown as 12022.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0]["path"].toString(), "/d/sub/c1.bin");
    EXPECT_EQ(read[1]["path"].toString(), "/d/c3.bin");
}

// A file read through the fake tree that takes a time in nanoseconds, part of it on the
// processor, so that the figures of precision come out exact.
struct PreciseFile {
    std::string path;
    std::uint64_t bytes;
    std::uint64_t ns;
    std::uint64_t cpuNs;
    // Empty where the allocated size is not known, which is not the same as 0: a small file may
    // really have no blocks of its own.
    std::optional<std::uint64_t> allocated;
};

class NanosecondReader : public core::FileReader {
public:
    // The list is kept by reference and not copied, so it must outlive the reader.
    NanosecondReader(fakes::FakeFileSystem& files, fakes::FakeClock& clock, const std::vector<PreciseFile>& times)
        : m_files(files), m_clock(clock), m_times(times)
    {
    }
    // Times are taken by position, not by path. The list must therefore be in the order in which
    // the session opens the files; the paths in it serve to make the files and to answer for their
    // allocated size.
    std::unique_ptr<core::OpenFile> open(const std::string& path) override
    {
        const PreciseFile& time = m_times.at(m_opened++);
        return std::make_unique<File>(m_files.open(path), m_clock, time.ns, time.cpuNs);
    }

private:
    class File : public core::OpenFile {
    public:
        File(std::unique_ptr<core::OpenFile> inner, fakes::FakeClock& clock, std::uint64_t ns, std::uint64_t cpuNs)
            : m_inner(std::move(inner)), m_clock(clock), m_ns(ns), m_cpuNs(cpuNs)
        {
        }
        // Wall time and processor time are moved separately, so a case can have any share of the
        // one in the other. Both pass on the first read and are then cleared, for the same reason
        // as in SteppedReader.
        std::size_t read(std::span<std::byte> buffer) override
        {
            m_clock.advanceNs(m_ns);
            m_clock.advanceCpuNs(m_cpuNs);
            m_ns = m_cpuNs = 0;
            return m_inner->read(buffer);
        }
        void close() override { m_inner->close(); }
        // A constant, so that no case here depends on what the fake tree says of the cache.
        bool cacheDropped() const override { return true; }

    private:
        std::unique_ptr<core::OpenFile> m_inner;
        fakes::FakeClock& m_clock;
        std::uint64_t m_ns, m_cpuNs;
    };
    fakes::FakeFileSystem& m_files;
    fakes::FakeClock& m_clock;
    const std::vector<PreciseFile>& m_times;
    std::size_t m_opened = 0;
};

// One test over files in /m; the device delivers `delivered` bytes during it, or has no
// counter at all.
Outcome runPrecise(cli::Options options, const std::vector<PreciseFile>& spec, std::optional<std::uint64_t> delivered)
{
    fakes::FakeFileSystem files;
    for (const PreciseFile& f : spec)
        files.addFile(f.path, f.bytes);
    fakes::FakeClock clock;
    NanosecondReader reader(files, clock, spec);
    // A large start value shows that the session takes the difference of two reads. Were the
    // counter's value itself used, the figure would be 7000 million bytes too high.
    std::uint64_t counter = 7'000'000'000; // whatever the device delivered before
    int counterReads = 0;
    cli::Services services{files, reader, clock, {}, {}, {}, {}};
    services.probes.deviceBytes = [&](const std::vector<std::string>& paths) -> std::optional<std::uint64_t> {
        // The device is asked for by the folder that is tested, once for all its files.
        EXPECT_EQ(paths, std::vector<std::string>{"/m"});
        if (!delivered)
            return std::nullopt;
        // The session reads the counter before and after a test, so the odd calls are the later
        // ones. With 600000 delivered the first read gives 7000000000 and the second 7000600000.
        if (counterReads++ % 2 == 1)
            counter += *delivered; // read after the test
        return counter;
    };
    // The return type is deduced from f.allocated, so the last return has to spell out the same
    // optional type; std::nullopt there would not compile. Reaching that return is a failure of
    // the test, since the session asked for a file that was never made.
    services.probes.allocatedBytes = [&](const std::string& path) {
        for (const PreciseFile& f : spec)
            if (f.path == path)
                return f.allocated;
        ADD_FAILURE() << "no such file " << path;
        return std::optional<std::uint64_t>();
    };
    std::ostringstream out;
    std::ostringstream err;
    options.source = cli::Options::Source::Folder;
    options.path = "/m";
    cli::Session session(options, ',', services, out, err, cli::StatusLine::None);
    Outcome outcome;
    outcome.status = session.run();
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// The figures of precision in the document: from the nanoseconds the tick comes from,
// the processor time and the device's counter.
TEST(CliSessionPrecision, JsonGivesTheExactSpeedAndWhatBoundsIt)
{
    // Expected speeds are bytes over nanoseconds: 600000 bytes in 1.1 ms make 545454.545 Ko / s.
    // The uncertainties match one millisecond for each file: 2 ms over the 1 ms tick is 200 %, and
    // where no tick passed, 2 ms over 0.7 ms is 285.714 %. The processor time is the sum over the
    // files, 0.1 + 0.15 = 0.25 ms.
    const struct Case {
        const char* name;
        std::vector<PreciseFile> files;
        int status;
        std::uint64_t ms;
        std::uint64_t ns;
        double speedExact;
        double uncertainty;
        double cpuMs;
    } cases[] = {
        // 0.4 ms then 0.7 ms: the second read crosses the one tick boundary.
        {"one tick for two files",
         {{"/m/a", 300'000, 400'000, 100'000, 303'104}, {"/m/b", 300'000, 700'000, 150'000, std::nullopt}},
         cli::ExitMeasured,
         1,
         1'100'000,
         545454.545,
         200.0,
         0.25},
        // No tick at all: too fast for the figure, the nanoseconds still give the speed.
        {"no tick",
         {{"/m/a", 300'000, 300'000, 10'000, 303'104}, {"/m/b", 300'000, 400'000, 10'000, std::nullopt}},
         cli::ExitNotTimed,
         0,
         700'000,
         857142.857,
         285.714,
         0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cli::Options options;
        options.json = true;
        // The device delivers exactly the 600000 bytes that are read, so the cases differ by their
        // times alone.
        const Outcome outcome = runPrecise(options, c.files, 600'000);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        const QJsonObject doc = parseDocument(outcome.out);
        EXPECT_EQ(doc["schema"].toInt(), 4);
        const QJsonObject test = doc["tests"][0].toObject();
        // The tick and the nanoseconds stand side by side: 1 and 1100000, or 0 and 700000. The
        // document keeps the nanoseconds even for a test that ends without a speed in whole
        // milliseconds.
        EXPECT_EQ(test["ms"].toInteger(), static_cast<qint64>(c.ms));
        EXPECT_EQ(test["ns"].toInteger(), static_cast<qint64>(c.ns));
        // This comparison allows a few units in the last place, so the document must hold the
        // value rounded to three decimals; the unrounded quotient would not pass.
        EXPECT_DOUBLE_EQ(test["ko_s_exact"].toDouble(), c.speedExact);
        EXPECT_DOUBLE_EQ(test["uncertainty_percent"].toDouble(), c.uncertainty);
        EXPECT_DOUBLE_EQ(test["cpu_ms"].toDouble(), c.cpuMs);
        EXPECT_EQ(test["device_bytes"].toInteger(), 600'000);
        const QJsonArray files = test["files"].toArray();
        ASSERT_EQ(files.size(), 2);
        // The files keep their own times, not running totals: 400000 and 700000 in the first case.
        EXPECT_EQ(files[0]["ns"].toInteger(), static_cast<qint64>(c.files[0].ns));
        EXPECT_EQ(files[1]["ns"].toInteger(), static_cast<qint64>(c.files[1].ns));
        EXPECT_EQ(files[0]["allocated_bytes"].toInteger(), 303'104);
        // An allocated size that cannot be had is null, as 0 would say that the file has no
        // blocks.
        EXPECT_TRUE(files[1]["allocated_bytes"].isNull());
    }

    // Without a block device the count is null, not 0.
    cli::Options options;
    options.json = true;
    const Outcome outcome = runPrecise(options, {{"/m/a", 3'000'000, 2'000'000'000, 0, 3'000'000}}, std::nullopt);
    const QJsonObject test = parseDocument(outcome.out)["tests"][0].toObject();
    EXPECT_TRUE(test.contains("device_bytes"));
    EXPECT_TRUE(test["device_bytes"].isNull());
}

// The lines after a result that say how far the figure can be trusted.
TEST(CliSessionPrecision, TextSaysWhenTheFigureIsNotTheDrives)
{
    // One millisecond in nanoseconds, the unit in which the cases give their times.
    constexpr std::uint64_t ms = 1'000'000;
    const std::string result = "Test n° 1\nRésultat : 1500 Ko / s\nVitesse : X 10,00\n";
    // 20 files in 200 ms: one millisecond for each file is 20 ms of 200, or 10 %.
    const std::string uncertain = "Incertitude : ± 10,0 % (chronométrage à la milliseconde) ; des fichiers plus gros "
                                  "donneraient une mesure plus précise.\n";
    // 1200 ms of processor in 2000 ms of reading is 60 % and brings the line; the first case, with
    // 200 ms or 10 %, gets none.
    const std::string processor =
        "Le processeur, et non le lecteur, a limité cette mesure (1200,0 ms de processeur sur 2000,0 ms de lecture).\n";
    // Half the bytes came from the device and the line appears; at 90 %, 2700000 of 3000000, the
    // figure passes without remark.
    const std::string device = "Ce n'est pas la vitesse du lecteur : son périphérique n'a fourni que 50,0 % des octets "
                               "lus ; le reste venait d'un cache ou de données compressées.\n";
    // In this case the device delivers 4096 of 3000000 bytes as well, which alone would bring the
    // line about the device. Only the one on holes is expected, since it gives the cause.
    const std::string holes = "Ce n'est pas la vitesse du lecteur : le fichier /m/a est surtout fait de trous (4096 "
                              "octets alloués sur 3000000 lus), qui ne sont pas lus sur le disque.\n";
    const struct Case {
        const char* name;
        std::vector<PreciseFile> files;
        std::optional<std::uint64_t> delivered;
        std::string expected;
    } cases[] = {
        {"a sound figure", {{"/m/a", 3'000'000, 2000 * ms, 200 * ms, 3'002'368}}, 3'000'000, result},
        {"no device to ask", {{"/m/a", 3'000'000, 2000 * ms, 200 * ms, std::nullopt}}, std::nullopt, result},
        {"device at 90 %", {{"/m/a", 3'000'000, 2000 * ms, 0, 3'002'368}}, 2'700'000, result},
        {"20 files in 200 ms",
         [] {
             // The 20 files are built by a lambda called on the spot. Counting from 100 gives all
             // names three digits, so that their order by name is also their order by number,
             // which the reader relies on.
             std::vector<PreciseFile> many;
             for (int i = 0; i < 20; ++i)
                 many.push_back({"/m/f" + std::to_string(100 + i), 150'000, 10 * ms, 0, 150'000});
             return many;
         }(),
         3'000'000, "Test n° 1\nRésultat : 15000 Ko / s\nVitesse : X 100,00\n" + uncertain},
        {"processor time most of it",
         {{"/m/a", 3'000'000, 2000 * ms, 1200 * ms, 3'002'368}},
         3'000'000,
         result + processor},
        {"half from the device", {{"/m/a", 3'000'000, 2000 * ms, 0, 3'002'368}}, 1'500'000, result + device},
        {"mostly holes", {{"/m/a", 3'000'000, 2000 * ms, 0, 4096}}, 4096, result + holes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runPrecise(cli::Options{}, c.files, c.delivered);
        EXPECT_EQ(outcome.status, cli::ExitMeasured) << outcome.err;
        // The whole output is compared, so a case that expects just the result also fails if any
        // remark follows it.
        EXPECT_EQ(outcome.out, c.expected);
    }

    // In English, and with a small file that keeps its few bytes in its inode: not holes.
    cli::Options english;
    english.language = core::English;
    // Two remarks come together, the processor's first. The device gave 1000000 of 3000060 bytes,
    // shown as 33,3 %. The second file has 60 bytes and no blocks, yet no line on holes may come;
    // it adds too little to change 1500 Ko / s.
    const Outcome outcome =
        runPrecise(english, {{"/m/a", 3'000'000, 2000 * ms, 1500 * ms, 3'002'368}, {"/m/b", 60, 0, 0, 0}}, 1'000'000);
    EXPECT_EQ(outcome.out, "Test n° 1\nResult : 1500 Ko / s\nSpeed : X 10,00\n"
                           "The processor, not the drive, limited this figure (1500,0 ms of processor time in 2000,0 "
                           "ms of reading).\n"
                           "This is not the drive's speed: its device delivered only 33,3 % of the bytes read; the "
                           "rest came from a cache or from compressed data.\n");
}

TEST(CliJsonString, KeepsUtf8AndReplacesEveryInvalidByte)
{
    const struct Case {
        const char* name;
        std::string input;
        std::string expected; // without the quotes
        bool valid;
    } cases[] = {
        {"plain", "plain", "plain", true},
        {"two-byte letter", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", true},
        {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
        {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c", true},
        {"control characters", std::string("\n\t\x01\x1F", 4), "\\n\\t\\u0001\\u001f", true},
        {"NUL", std::string("a\0b", 3), "a\\u0000b", true},
        {"Latin-1 byte", "caf\xE9", "caf\\ufffd", false},
        {"overlong slash", "\xC0\xAF", "\\ufffd\\ufffd", false},
        {"surrogate", "\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd", false},
        {"cut sequence then ASCII", "\xE2\x82x", "\\ufffd\\ufffdx", false},
        {"lone continuation", "\x80", "\\ufffd", false},
        {"bidirectional controls and separators", "kr\xe2\x80\xaegpj\xe2\x80\xa8x\xe2\x81\xa7\xe2\x80\x8f",
         "kr\\u202egpj\\u2028x\\u2067\\u200f", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string quoted = cli::jsonString(c.input);
        EXPECT_EQ(quoted, "\"" + c.expected + "\"");
        // Valid here is a matter of encoding alone: a NUL or a control character is escaped but
        // does not make the text invalid.
        EXPECT_EQ(cli::isValidUtf8(c.input), c.valid);

        // The same input goes through the writer as a path. path() needs an open object around it,
        // and the object must be closed before the text is complete JSON.
        cli::JsonWriter writer;
        writer.beginObject();
        writer.path("path", c.input);
        writer.endObject();
        // Parsed without the schema, since this is a fragment and not a session's document.
        const QJsonObject doc = parseJson(writer.text());
        // Once bytes have been replaced, the text no longer tells which file was meant. The raw
        // bytes then go beside it in hex; for a valid name the key stays out.
        EXPECT_EQ(doc.contains("path_bytes"), !c.valid);
        if (c.valid) { // the exact text comes back
            // Escaping must lose nothing: the parser gives back the NUL and the bidirectional
            // marks just as they were.
            EXPECT_EQ(doc["path"].toString().toStdString(), c.input);
        } else {
            EXPECT_EQ(doc["path_bytes"].toString().toStdString(), cli::hexBytes(c.input));
        }
    }
}

} // namespace

namespace {

// Each block takes the same time: a flat curve, one block per ms (8192 Ko / s).
class EvenReader : public core::FileReader {
public:
    EvenReader(fakes::FakeFileSystem& files, fakes::FakeClock& clock) : m_files(files), m_clock(clock) {}
    std::unique_ptr<core::OpenFile> open(const std::string& path) override
    {
        return std::make_unique<File>(m_files.open(path), m_clock);
    }

private:
    // Time here follows the bytes, unlike in the readers above: a curve needs time to pass between
    // its samples and not all on the first read.
    class File : public core::OpenFile {
    public:
        File(std::unique_ptr<core::OpenFile> inner, fakes::FakeClock& clock) : m_inner(std::move(inner)), m_clock(clock)
        {
        }
        std::size_t read(std::span<std::byte> buffer) override
        {
            // The read comes first because the time depends on what it returned. A full block of
            // 8192 bytes takes 1000000 ns, and the read that finds the end returns 0 and takes no
            // time, so it does not bend the curve.
            const std::size_t n = m_inner->read(buffer);
            m_clock.advanceNs(n * 1'000'000u / 8192u);
            return n;
        }
        // Closing takes no time on the clock either, so the last sample, taken after the close,
        // has the time of the last block.
        void close() override {}
        bool cacheDropped() const override { return true; }

    private:
        std::unique_ptr<core::OpenFile> m_inner;
        fakes::FakeClock& m_clock;
    };
    fakes::FakeFileSystem& m_files;
    fakes::FakeClock& m_clock;
};

struct CurveOutcome : Outcome {
    // The content by path, for checking files without writing to a disk. A second write to the
    // same path replaces the first.
    std::map<std::string, std::string> written;
};

// Files of 64 and 32 blocks make one test of 96 ms. writeFailure is what the write service
// answers: empty for success, otherwise the reason for the failure.
CurveOutcome runCurveSession(cli::Options options, bool utf8Terminal, std::string writeFailure = {})
{
    fakes::FakeFileSystem files;
    files.addFile("/m/a", 64 * 8192);
    files.addFile("/m/b", 32 * 8192);
    fakes::FakeClock clock;
    EvenReader reader(files, clock);
    std::ostringstream out, err;
    CurveOutcome outcome;
    const auto write = [&](const std::string& path, const std::string& content) {
        // The content is recorded even where the write is to fail, so an entry here shows that a
        // write was tried, not that it succeeded.
        outcome.written[path] = content;
        return writeFailure;
    };
    cli::Session session(options, ',', cli::Services{files, reader, clock, {}, {}, write}, out, err,
                         cli::StatusLine::None, utf8Terminal);
    outcome.status = session.run();
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

} // namespace

TEST(CliSessionCurve, JsonTextAndCurveFile)
{
    cli::Options options = folderOptions(2);
    options.json = true;
    options.curvePath = "/out/curve.svg";
    const CurveOutcome json = runCurveSession(options, true);
    ASSERT_EQ(json.status, cli::ExitMeasured) << json.err;
    const QJsonObject doc = parseDocument(json.out);
    // The second test is looked at because it shows that the curve's times start from 0 again and
    // do not run on from the first.
    const QJsonArray files = doc["tests"][1]["files"].toArray();
    ASSERT_EQ(files.size(), 2);
    // [offset, device offset, ns]: a first sample at 0, one every 32 blocks, the last after the close.
    const QJsonArray curve = files[0]["curve"].toArray();
    // 64 blocks with a sample every 32 give the offsets 0, 32 and 64 blocks. The second file, half
    // as long, has two samples.
    ASSERT_EQ(curve.size(), 3);
    // The middle value is null as this session has no way to ask where a file lies on the device.
    EXPECT_EQ(curve[0].toArray(), QJsonArray({0, QJsonValue::Null, 0}));
    EXPECT_EQ(curve[1].toArray(), QJsonArray({32 * 8192, QJsonValue::Null, 32'000'000}));
    EXPECT_EQ(curve[2].toArray(), QJsonArray({64 * 8192, QJsonValue::Null, 64'000'000}));
    EXPECT_EQ(files[1]["curve"].toArray().size(), 2);

    // Both tests in the plot, the axis saying the positions are the bytes read.
    ASSERT_EQ(json.written.count("/out/curve.svg"), 1u);
    const std::string& svg = json.written.at("/out/curve.svg");
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test for the beginning of the text.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("Test n° 2"), std::string::npos);
    EXPECT_NE(svg.find("Octets lus depuis le début du test (Mo"), std::string::npos);
    EXPECT_NE(svg.find(">Ko / s<"), std::string::npos);
    EXPECT_EQ(std::count(svg.begin(), svg.end(), '\n') > 20, true);

    // Text on a UTF-8 terminal: one row per test after its result, flat at 8192 Ko / s.
    options.json = false;
    // The capital letters check that the ending chooses the format regardless of case: this path
    // must give CSV and not SVG.
    options.curvePath = "/out/Curve.CSV";
    options.language = core::English;
    const CurveOutcome text = runCurveSession(options, true);
    std::string row;
    // The block character is three bytes in UTF-8, so the row is built by appending strings and
    // not from a repeated char. A flat curve fills all 40 columns to the top.
    for (int i = 0; i < 40; ++i)
        row += "█";
    EXPECT_NE(text.out.find("Speed : X 54,61\nCurve : " + row + " 8192 to 8192 Ko / s\n"), std::string::npos)
        << text.out;
    // Eleven lines: four for the first test with its curve, one blank, and six for the second,
    // which adds the previous factors and the average.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 11) << text.out;
    const std::string& csv = text.written.at("/out/Curve.CSV");
    // The header names the units, in English whatever the language.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), std::string(core::CurveCsvHeader));
    // The row is the end of /m/b in the second test. The offset and the 32 ms count from the start
    // of that file, while the position counts from the start of the test: 524288 + 262144 bytes
    // are 0.786432 Mo. The device's offset is unknown and its field is empty.
    EXPECT_NE(csv.find("\r\n2,/m/b,262144,,32000000,0.786432,8192.000\r\n"), std::string::npos) << csv;

    // Not a terminal: no row. A file that cannot be written fails the run, saying why
    // in the language in force.
    options.curvePath = "/out/x.svg";
    // The service gives its reason in French, though the session speaks English; the line on
    // standard error must come out translated.
    const CurveOutcome plain = runCurveSession(options, false, "Accès au fichier refusé");
    EXPECT_EQ(plain.out.find("Curve"), std::string::npos);
    // The measurement itself succeeded. The status still tells of the failure, because the file
    // that was asked for does not exist.
    EXPECT_EQ(plain.status, cli::ExitIoError);
    EXPECT_EQ(plain.err, "File access denied: /out/x.svg\n");
    options.language = core::French;
    // In French a space stands before the colon as well, so the punctuation follows the language
    // along with the words.
    EXPECT_EQ(runCurveSession(options, false, "Disque plein").err, "Disque plein : /out/x.svg\n");
}

// Text for a locale whose character set is not UTF-8: what the set has is written in
// it, an accented letter it lacks without its accent, a mark as its plain form.
TEST(CliLocaleText, WritesOnlyTheCharactersOfTheSet)
{
    // The first name is the one the C locale gives for ASCII. A replacement may be longer than
    // what it replaces: "±" becomes "+/-" and "…" three points. Latin-1 has "±" and "°" but no
    // "œ"; ISO-8859-15 has "œ" and the euro sign, each as one byte. What has no plain form becomes
    // "?", as does each invalid byte.
    const struct Case {
        const char* charset;
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"ANSI_X3.4-1968", "Résultat : 7987 Ko / s", "Resultat : 7987 Ko / s"},
        {"ANSI_X3.4-1968", "Test n° 2 ; « Accès refusé » ± 3,1 %", "Test no 2 ; \" Acces refuse \" +/- 3,1 %"},
        {"ANSI_X3.4-1968", "Œuvre, cœur, Ça, où, naïf, Ÿ…", "OEuvre, coeur, Ca, ou, naif, Y..."},
        {"ANSI_X3.4-1968",
         "a\xC2\xA0"
         "b\xE2\x80\xAF"
         "c–d█",
         "a b c-d#"},
        {"ANSI_X3.4-1968", "bad \xFF byte, cut \xE2\x82", "bad ? byte, cut ??"},
        {"ANSI_X3.4-1968", "中", "?"},
        {"ISO-8859-1", "Résultat ± 3 % n° « é »", "R\xE9sultat \xB1 3 % n\xB0 \xAB \xE9 \xBB"},
        {"ISO-8859-1", "cœur…", "coeur..."},
        {"ISO-8859-15", "cœur € ±", "c\xBDur \xA4 \xB1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + ": " + c.utf8);
        cli::CharsetConverter converter(c.charset);
        // An ASSERT, since a system without this character set could not give a meaningful
        // conversion for the rest of the case.
        ASSERT_TRUE(converter.valid());
        EXPECT_EQ(converter.convert(c.utf8), c.expected);

        // Through a stream, one byte at a time: a sequence cut between two writes waits
        // for its end.
        // A cut sequence at the very end is passed on when the buffer goes away.
        std::ostringstream target;
        {
            // The buffer takes ownership of its converter, so it gets one of its own and shares no
            // state with the one above.
            cli::ConvertingStreambuf buffer(target.rdbuf(), std::make_unique<cli::CharsetConverter>(c.charset));
            std::ostream stream(&buffer);
            // Written byte by byte, "é" arrives in two halves. Were each byte converted when it
            // came, it would turn into two question marks.
            for (const char byte : c.utf8)
                stream << byte;
            // The flush alone cannot settle a sequence still waiting for its end. The inner scope
            // therefore has to close before the target is read, or the case with the cut ending
            // would lack its last marks.
            stream.flush();
        }
        EXPECT_EQ(target.str(), c.expected);
    }
    EXPECT_TRUE(cli::isUtf8Charset("UTF-8"));
    EXPECT_TRUE(cli::isUtf8Charset("utf8"));
    EXPECT_FALSE(cli::isUtf8Charset("ISO-8859-1"));
}

// Each finished test is kept once with the figures the output shows, in its session's
// numbering; --no-save keeps nothing; a test without a speed is never kept; a store that
// fails gets one line on standard error and the exit status stays the measurement's.
TEST(CliSessionKeep, FinishedTestsKeptWithTheFiguresShown)
{
    // kept counts the calls of the store and not its successes: a full disk still sees three
    // calls, so one failure does not stop the session from offering the next result.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> times;
        bool save;
        core::StoreProblem problem;
        std::size_t kept;
        int status;
        std::string errLine;
    };
    const Case cases[] = {
        {"three kept", {2000, 1000, 3000}, true, core::StoreProblem::None, 3, cli::ExitMeasured, ""},
        {"--no-save", {2000, 1000, 3000}, false, core::StoreProblem::None, 0, cli::ExitMeasured, ""},
        {"the last not timed", {2000, 0, 0}, true, core::StoreProblem::None, 1, cli::ExitNotTimed, ""},
        {"full disk",
         {2000, 1000, 3000},
         true,
         core::StoreProblem::Full,
         3,
         cli::ExitMeasured,
         "Result not kept: the disk is full.\n"},
        {"read-only",
         {2000, 1000, 3000},
         true,
         core::StoreProblem::ReadOnly,
         3,
         cli::ExitMeasured,
         "Result not kept: the results file cannot be written.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::FakeFileSystem files;
        files.addFile("/m/a.bin", 3000000);
        fakes::FakeClock clock(0xFFFFF000u);
        SteppedReader reader(files, clock, c.times);
        std::vector<core::StoredResult> kept;
        std::vector<std::vector<std::string>> placesGiven;
        cli::Services services{files, reader, clock, {}, {}, {}, {}};
        // The result comes by a reference that may be changed, so that a store can fill in fields;
        // this one takes a copy, which stays valid after the call.
        services.keep = [&](core::StoredResult& result, const std::vector<std::string>& places) {
            // Recorded before the problem is reported, so the failing cases can check the figures
            // too.
            kept.push_back(result);
            placesGiven.push_back(places);
            core::KeepOutcome outcome;
            outcome.problem = c.problem;
            return outcome;
        };
        cli::Options options = folderOptions(3);
        options.language = core::English;
        options.save = c.save;
        std::ostringstream out, err;
        cli::Session session(options, '.', services, out, err, cli::StatusLine::None);
        EXPECT_EQ(session.run(), c.status);
        // An ASSERT, because the loop below reads speeds by the same index and there are three of
        // them.
        ASSERT_EQ(kept.size(), c.kept);
        const std::int64_t speeds[] = {1500, 3000, 1000};
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].testNumber, static_cast<int>(i + 1));
            // The speed is kept as a number, but the factor as the text that was shown, so a kept
            // result cannot be rounded differently later.
            EXPECT_EQ(kept[i].speed, speeds[i]);
            // What the output shows, to the character.
            EXPECT_NE(
                out.str().find("Result : " + std::to_string(speeds[i]) + " Ko / s\nSpeed : X " + kept[i].factor + "\n"),
                std::string::npos)
                << kept[i].factor;
            EXPECT_EQ(kept[i].program, "kalderyn-cli");
            EXPECT_EQ(kept[i].kind, core::StoredKind::Folder);
            ASSERT_EQ(kept[i].files.size(), 1u);
            EXPECT_EQ(kept[i].files[0].path, "/m/a.bin");
            // The folder that was tested is given beside the result, once and not for each file.
            EXPECT_EQ(placesGiven[i], std::vector<std::string>{"/m"});
        }
        const std::string errText = err.str();
        if (!c.errLine.empty()) {
            EXPECT_NE(errText.find(c.errLine), std::string::npos) << errText;
            // Told once, not after each test.
            EXPECT_EQ(errText.find(c.errLine), errText.rfind(c.errLine));
        } else {
            // Standard error need not be empty here: the test that could not be timed has its own
            // sentence there. It must just say nothing of keeping.
            EXPECT_EQ(errText.find("not kept"), std::string::npos) << errText;
        }
    }
}

namespace {

// A drive whose scan reads 10 zones at a fixed speed, and whose access test is timed too.
class FixedDriveTester : public core::DriveTester {
public:
    // The three fields are set by the test before the run. The tester ignores the request, so scan
    // has to be set to match the options.
    bool cut = false;
    bool scan = true;
    std::optional<core::MemoryMedium> memory;
    core::DriveTestReport run(const core::DriveTestRequest&, core::DriveTestListener&, std::stop_token) override
    {
        core::DriveTestReport report;
        report.path = "/media/disc";
        report.memory = memory;
        report.device = "/dev/sr0";
        report.volume = "/media/disc";
        report.drive.vendor = "PLEXTOR";
        report.drive.model = "PX-716A";
        if (scan) {
            core::ScanResult result;
            result.mediumBytes = 10 * 1'048'576;
            result.blockBytes = 2048;
            // Ten zones back to back, each 1048576 bytes in 131.072 ms, which makes exactly 8000
            // Ko/s. The figures below are written by hand and must agree with these points.
            for (std::uint64_t i = 0; i < 10; ++i)
                result.points.push_back({i * 1'048'576, 1'048'576, 131'072'000}); // 8000 Ko/s
            result.figures = {8000, 8000, 8000, 8000, 8000};
            result.cut = cut;
            report.scan = result;
        }
        core::AccessResult access;
        access.blockBytes = 2048;
        // Two accesses of 80 and 100 ms; their average, lowest, highest and count follow in the
        // same order: 90, 80, 100 and 2.
        access.random = {{0, 1'000'000, 80'000'000}, {1'000'000, 7'000'000, 100'000'000}};
        access.randomFigures = {90'000'000, 80'000'000, 100'000'000, 2};
        access.thirdStroke = {{0, 3'000'000, 60'000'000}};
        access.thirdStrokeFigures = {60'000'000, 60'000'000, 60'000'000, 1};
        access.fullStroke = {{0, 9'000'000, 120'500'000}};
        access.fullStrokeFigures = {120'500'000, 120'500'000, 120'500'000, 1};
        // One flag marks both tests as cut, so the cut case expects nothing to be kept at all.
        access.cut = cut;
        report.access = access;
        return report;
    }
};

} // namespace

// A finished drive scan is kept as a drive scan under the drive's name, a finished access
// test as an access test with its times in ms; run together, two results. A test cut
// short, or --no-save, keeps nothing. The document gives each one's number and date where
// it was kept, null where it was not, and names the drive as the kept results do.
TEST(CliDriveKeep, FinishedScansKept)
{
    struct Case {
        const char* name;
        bool cut, scan, save;
        std::size_t kept;
    };
    const Case cases[] = {
        {"scan and access kept", false, true, true, 2},
        {"cut", true, true, true, 0},
        {"--no-save", false, true, false, 0},
        {"access alone", false, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedDriveTester tester;
        tester.cut = c.cut;
        tester.scan = c.scan;
        cli::Options options;
        options.drivePath = "/media/disc";
        options.scan = c.scan;
        options.access = true;
        options.save = c.save;
        // JSON is used because the document is where the number and the date of a kept result can
        // be read back.
        options.json = true;
        std::vector<core::StoredResult> kept;
        std::ostringstream out, err;
        cli::runDriveTests(options, tester, core::English, '.', out, err, cli::StatusLine::None, {},
                           [&](core::StoredResult& result) {
                               // The date is written into the result before it is copied, so the
                               // copy and the document must agree. The minute differs from one
                               // result to the next, which shows up a mix-up between scan and
                               // access test.
                               result.takenUtc = "2026-12-18T06:0" + std::to_string(kept.size()) + ":00Z";
                               kept.push_back(result);
                               core::KeepOutcome outcome;
                               // The number is taken after the result has been added, so the first
                               // is 41 and the second 42.
                               outcome.id = static_cast<std::int64_t>(40 + kept.size());
                               return outcome;
                           });
        ASSERT_EQ(kept.size(), c.kept);
        const QJsonObject doc = parseDocument(out.str());
        EXPECT_EQ(doc["drive"]["name"].toString(), "PLEXTOR PX-716A");
        const auto keptAt = [&](const char* test) { return doc[QString(test)].toObject().value("kept"); };
        for (const char* test : {"scan", "access"}) {
            // With the access test alone the document has no scan section, so there is nothing to
            // look up.
            if (!doc.contains(test))
                continue;
            const auto at = std::find_if(kept.begin(), kept.end(), [&](const core::StoredResult& result) {
                return result.kind ==
                       (test == std::string("scan") ? core::StoredKind::DriveScan : core::StoredKind::AccessTest);
            });
            if (at == kept.end()) {
                // The key has to be present: for a missing one Qt gives an undefined value, which
                // does not count as null.
                EXPECT_TRUE(keptAt(test).isNull()) << test;
                continue;
            }
            const QJsonObject where = keptAt(test).toObject();
            // The number follows the position in kept: 41 for the first and 42 for the second.
            EXPECT_EQ(where["id"].toInteger(), 41 + (at - kept.begin())) << test;
            EXPECT_EQ(where["taken_utc"].toString().toStdString(), at->takenUtc) << test;
        }
        if (kept.empty())
            continue;
        // The access test is offered after the scan, so it is the last in both cases that keep
        // something.
        const core::StoredResult& access = kept.back();
        EXPECT_EQ(access.kind, core::StoredKind::AccessTest);
        EXPECT_EQ(access.drive, "PLEXTOR PX-716A");
        EXPECT_EQ(access.mountPoint, "/media/disc");
        // An access test measures times and no throughput: its speed is 0, its factor empty, and
        // it has no files.
        EXPECT_EQ(access.speed, 0);
        EXPECT_TRUE(access.factor.empty());
        EXPECT_TRUE(access.files.empty());
        ASSERT_TRUE(access.access);
        EXPECT_DOUBLE_EQ(access.access->averageMs, 90.0);
        EXPECT_DOUBLE_EQ(access.access->lowestMs, 80.0);
        EXPECT_DOUBLE_EQ(access.access->highestMs, 100.0);
        EXPECT_DOUBLE_EQ(access.access->thirdStrokeMs, 60.0);
        EXPECT_DOUBLE_EQ(access.access->fullStrokeMs, 120.5);
        // The sum of all four accesses: 80 + 100 + 60 + 120.5 ms are 360.5 ms.
        EXPECT_EQ(access.ns, 360'500'000u);
        EXPECT_EQ(err.str().find("not kept"), std::string::npos);
        if (!c.scan)
            continue;
        EXPECT_EQ(kept[0].kind, core::StoredKind::DriveScan);
        EXPECT_EQ(kept[0].drive, "PLEXTOR PX-716A");
        EXPECT_EQ(kept[0].mountPoint, "/media/disc");
        EXPECT_EQ(kept[0].speed, 8000);
        // 8000 / 150 = 53.33.
        EXPECT_EQ(kept[0].factor, "53.33");
        EXPECT_EQ(kept[0].bytes, 10u * 1'048'576);
        ASSERT_EQ(kept[0].files.size(), 1u);
        // A scan reads the device and not a file, so the device stands where a folder test has its
        // file, and the curve hangs on it.
        EXPECT_EQ(kept[0].files[0].path, "/dev/sr0");
        EXPECT_FALSE(kept[0].files[0].curve.empty());
        EXPECT_EQ(err.str().find("not kept"), std::string::npos);
    }
}

namespace {

// A 64 MiB drive read at 6 MB/s on a fake clock, one of whose reads fails: the scan reads
// its 64 zones of 1 MiB back to back, the 21 first whole before read 46.
class FailingDriveTester : public core::DriveTester {
public:
    // Counted from 1: with 1 the very first read fails. The count runs on from the scan into the
    // access test, as both use the same medium.
    std::size_t failAtRead = 0;
    core::DriveTestReport run(const core::DriveTestRequest& request, core::DriveTestListener& listener,
                              std::stop_token stop) override
    {
        core::DriveTestReport report;
        report.path = request.path;
        report.device = "/dev/sr0";
        report.volume = request.path;
        // Clock and medium are made anew for each run, so the count of reads starts over with
        // them.
        fakes::FakeClock clock;
        fakes::FakeMedium medium(clock, 64 * 1'048'576, [](double) { return 6e6; });
        medium.failAtRead = failAtRead;
        // Cut in two because the 0 is a hex digit and would otherwise be taken into the escape.
        medium.failurePath = "/dev/sr\x1b"
                             "0";
        // The report is filled through a reference, so the zones read before the failure are in it
        // when it is returned.
        core::runDriveTests(medium, clock, request, listener, stop, report);
        return report;
    }
};

} // namespace

// A read error after some zones: the partial result is written, marked cut, with one line
// that says where and why, its control characters replaced; the JSON document holds it in
// "read_error"; --curve writes the zones read; the exit status is 5; nothing cut is kept.
// Before anything was measured, the error is the run's error (exit status 1), as before.
TEST(CliDriveReadError, PartialResultSaysWhereAndWhy)
{
    // 22020096 bytes, the end of the 21st zone. The messages below show the same place as 22,0 Mo.
    constexpr std::uint64_t failedAt = 21 * 1'048'576;
    struct Case {
        const char* name;
        core::Language language;
        bool json, scan, access;
        std::size_t failAtRead;
        // Empty for no curve, "-" for a curve on standard output.
        const char* curve;
        std::size_t keptScans;
        const char* line; // in the text, or on standard error with --json
    };
    const Case cases[] = {
        {"text, French", core::French, false, true, true, 46, "", 0,
         "  Erreur de lecture à l'octet 22020096 (22,0 Mo) : Erreur d'entrée/sortie : /dev/sr?0. Résultat partiel : "
         "ce qui a été lu avant.\n"},
        {"JSON, English", core::English, true, true, true, 46, "", 0,
         "Read error at byte 22020096 (22,0 Mo): Input/output error: /dev/sr?0. A partial result: what was read "
         "before it.\n"},
        {"the curve of the zones read", core::English, false, true, false, 46, "-", 0, "Read error at byte 22020096"},
        {"an access read after a whole scan, kept", core::English, true, true, true, 131 + 1 + 5, "", 1,
         "Read error at byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingDriveTester tester;
        tester.failAtRead = c.failAtRead;
        cli::Options options;
        options.drivePath = "/media/disc";
        options.scan = c.scan;
        options.access = c.access;
        options.json = c.json;
        options.curvePath = c.curve;
        // Set outright, since "-" has no ending from which the format could be taken.
        options.curveFormat = cli::Options::CurveFormat::Csv;
        std::vector<core::StoredResult> kept;
        std::ostringstream out, err;
        const int status = cli::runDriveTests(options, tester, c.language, ',', out, err, cli::StatusLine::None, {},
                                              [&](core::StoredResult& result) {
                                                  kept.push_back(result);
                                                  return core::KeepOutcome{};
                                              });
        EXPECT_EQ(status, cli::ExitReadErrorPartial);
        // A whole scan is kept even when the access test after it fails: the cut concerns each
        // test by itself and not the run.
        ASSERT_EQ(kept.size(), c.keptScans);
        for (const core::StoredResult& result : kept)
            EXPECT_EQ(result.kind, core::StoredKind::DriveScan);
        // The sentence moves to standard error where standard output carries data, be it the JSON
        // document or the curve.
        const std::string said = c.json || std::string(c.curve) == "-" ? err.str() : out.str();
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
        EXPECT_EQ(said.find('\x1b'), std::string::npos);
        if (std::string(c.curve) == "-") {
            // The header, then the 21 zones read before the failure.
            const std::string csv = out.str();
            EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 22) << csv;
            continue;
        }
        if (!c.json) {
            EXPECT_EQ(said.find("Interrompu"), std::string::npos) << "told once, as the read error";
            continue;
        }
        // A scan that was kept was whole, so the error then belongs to the access test.
        const bool scanFailed = c.keptScans == 0;
        // The schema's check takes a third of a second: the partial scan's document has it.
        const QJsonObject doc = scanFailed ? parseDocument(out.str()) : parseJson(out.str());
        const QJsonObject scan = doc["scan"].toObject();
        const QJsonObject access = doc["access"].toObject();
        EXPECT_EQ(scan["cut"].toBool(), scanFailed);
        // True in both cases: the access test either failed itself or was never begun, after the
        // scan had failed.
        EXPECT_EQ(access["cut"].toBool(), true);
        const QJsonObject failure = (scanFailed ? scan : access)["read_error"].toObject();
        // The error stands in the section where it happened; the other has the key with null, so a
        // script can tell which test to blame.
        EXPECT_TRUE((scanFailed ? access : scan)["read_error"].isNull());
        EXPECT_EQ(failure["message"].toString().toStdString(), "Input/output error");
        // Here the path keeps its ESC, as JSON escapes it and a script needs the real name. The
        // question mark is for the terminal.
        EXPECT_EQ(failure["path"].toString().toStdString(), "/dev/sr\x1b"
                                                            "0");
        if (scanFailed) {
            EXPECT_EQ(failure["position_bytes"].toInteger(), static_cast<qint64>(failedAt));
            EXPECT_EQ(scan["points"].toArray().size(), 21);
            // The average comes from the zones that were read: the drive gives 6 MB/s, or 6000
            // Ko/s.
            EXPECT_NEAR(scan["average"].toObject()["ko_s"].toDouble(), 6000, 1);
            EXPECT_EQ(access["random"].toObject()["reads"].toInt(), 0);
        } else {
            // The fifth of these reads fails and the four before it stay in the result, so a
            // partial access test has its figures too.
            EXPECT_EQ(access["random"].toObject()["reads"].toInt(), 4);
        }
    }

    // The first read fails: no result, the error itself, which main gives with status 1.
    FailingDriveTester tester;
    tester.failAtRead = 1;
    cli::Options options;
    options.drivePath = "/media/disc";
    options.scan = true;
    options.json = true;
    std::ostringstream out, err;
    EXPECT_THROW(cli::runDriveTests(options, tester, core::English, '.', out, err, cli::StatusLine::None, {}),
                 core::IoError);
    // Nothing may have been written before the exception, or a script would find the beginning of
    // a document with no end.
    EXPECT_TRUE(out.str().empty());
}

// A medium the kernel serves from memory: one line in the language in force says so, its
// control characters replaced, and the figures stay as measured; the JSON document names
// it in "memory_medium" as the schema describes; a kept scan and access test carry it as a
// caveat that says the same. A drive's result says nothing of memory.
TEST(CliDriveMemory, MediumServedFromMemoryIsSaid)
{
    struct Case {
        const char* name;
        // Empty for a real drive. The kind and the file say what the document must hold, and for
        // the drive they are not looked at.
        std::optional<core::MemoryMedium> memory;
        core::Language language;
        std::string line;
        const char* kind;
        const char* file; // null: JSON null
    };
    const Case cases[] = {
        {"loop without direct I/O, French", core::MemoryMedium{core::MemoryBacking::loopCached, "/srv/disc\x1b.img"},
         core::French,
         "Le noyau sert ce support depuis la mémoire (périphérique loop sans E/S directes sur le fichier "
         "/srv/disc?.img) : les vitesses sont celles de la mémoire, pas d'un lecteur.\n",
         "loop_cached", "/srv/disc\x1b.img"},
        {"loop over a tmpfs file, English", core::MemoryMedium{core::MemoryBacking::loopOnTmpfs, "/dev/shm/cd.iso"},
         core::English,
         "The kernel serves this medium from memory (a loop device over the file /dev/shm/cd.iso, which lies in "
         "memory on tmpfs): the speeds are those of memory, not of a drive.\n",
         "loop_on_tmpfs", "/dev/shm/cd.iso"},
        {"zram, English", core::MemoryMedium{core::MemoryBacking::zram, ""}, core::English,
         "The kernel serves this medium from memory (a compressed RAM disk, zram): the speeds are those of memory, "
         "not of a drive.\n",
         "zram", nullptr},
        {"a drive", std::nullopt, core::English, "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedDriveTester tester;
        tester.memory = c.memory;
        cli::Options options;
        options.drivePath = "/media/disc";
        options.scan = true;
        options.access = true;
        std::vector<core::StoredResult> kept;
        const auto keep = [&](core::StoredResult& result) {
            kept.push_back(result);
            return core::KeepOutcome{};
        };
        std::ostringstream out, err;
        EXPECT_EQ(cli::runDriveTests(options, tester, c.language, ',', out, err, cli::StatusLine::None, {}, keep),
                  cli::ExitMeasured);
        const std::string text = out.str();
        // A no-break space stands between the number and its unit. The speed stays at 8000 in all
        // cases: memory brings a remark and leaves the figures alone.
        EXPECT_NE(text.find(c.language == core::French ? "Moyenne : 8000\u00a0Ko/s" : "Average: 8000\u00a0Ko/s"),
                  std::string::npos)
            << text;
        // Kept in spite of the remark; the scan and the access test both carry it on.
        ASSERT_EQ(kept.size(), 2u);
        if (!c.memory) {
            EXPECT_EQ(text.find("memory"), std::string::npos) << text;
            EXPECT_TRUE(kept[0].caveats.empty() && kept[1].caveats.empty());
        } else {
            // After the line that says how the medium was read.
            const std::size_t read = text.find(c.language == core::French ? "Lecture : " : "Read: ");
            // Looks up the line on the reading, goes to its newline, and requires the remark to
            // begin right after it.
            EXPECT_EQ(text.find(c.line), text.find('\n', read) + 1) << text;
            for (const core::StoredResult& result : kept) {
                ASSERT_EQ(result.caveats.size(), 1u);
                // The sentence is cleaned for the terminal before the comparison, because the
                // caveat keeps the file's real name with its ESC.
                EXPECT_EQ(cli::terminalText(core::caveatSentence(result.caveats[0], c.language, ',')) + "\n", c.line);
            }
        }

        options.json = true;
        std::ostringstream json;
        // A second run with the same tester, without a store, so kept still holds the results of
        // the text run.
        cli::runDriveTests(options, tester, c.language, ',', json, err, cli::StatusLine::None, {});
        const QJsonObject doc = parseJson(json.str());
        // For a drive the key is absent and not null, in contrast to "read_error".
        EXPECT_EQ(doc.contains("memory_medium"), c.memory.has_value());
        if (!c.memory)
            continue;
        EXPECT_EQ(kalderyn::testing::jsonSchemaProblems(QByteArray::fromStdString(json.str())).toStdString(), "");
        const QJsonObject memory = doc["memory_medium"].toObject();
        EXPECT_EQ(memory["kind"].toString().toStdString(), c.kind);
        // A RAM disk has no file behind it, and its empty name becomes null in the document.
        if (c.file)
            EXPECT_EQ(memory["backing_file"].toString().toStdString(), c.file);
        else
            EXPECT_TRUE(memory["backing_file"].isNull());
        EXPECT_NEAR(doc["scan"].toObject()["average"].toObject()["ko_s"].toDouble(), 8000, 0.5);
    }
}
