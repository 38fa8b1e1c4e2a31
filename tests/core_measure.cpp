// Timed reading, the two runs and the speed figure, on the fake tree and clock.
#include "core/errors.h"
#include "core/measure.h"
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stop_token>

namespace kalderyn::core {
namespace {

using fakes::FakeClock;
using fakes::FakeFileSystem;

// Tests Measurement from counting files to the speed figure. Most tests lay out files with a size
// and a cost in milliseconds, run ReadFiles on a folder or ReadFilesbis on chosen slots, then
// compare the result with what the tree opened and the listener recorded. The folder run relies on
// the caller for FileTotal and FilesDone, while the run over slots sets its own counts. The
// TimeFileRead tests replace the reader with their own, to charge or fail the steps of one file
// separately.
struct RecordingListener : RunListener {
    void progress(int percent) override { percents.push_back(percent); }
    void fileTimed(const FileTiming& timing) override { timings.push_back(timing); }
    std::vector<int> percents;
    std::vector<FileTiming> timings;
};

// The order of the members matters: the tree is given the clock, and the measurement is given
// both, so each must be built after what it uses. GoogleTest makes a new fixture for each test, so
// clock, counts and records start afresh.
class MeasureTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeFileSystem fs{&clock};
    // The tree is passed twice, once to list and look up files and once to open them; other tests
    // pass a different reader there.
    Measurement measurement{fs, fs, clock};
    RecordingListener listener;
};

TEST(SpeedOf, RoundsTheStoredQuotientHalfToEven)
{
    // The speed is bytes per millisecond. A quotient halfway between two whole numbers goes to the
    // even one, so 1500.5 falls to 1500 and 1501.5 rises to 1502, while 1499.9995 is simply
    // nearest to 1500.
    struct Case {
        std::uint64_t bytes;
        std::uint64_t ms;
        std::int64_t expected;
    } const cases[] = {
        {3'000'000, 2000, 1500},
        {3'001'000, 2000, 1500}, // 1500.5
        {3'003'000, 2000, 1502}, // 1501.5
        {2'999'999, 2000, 1500},
        {1, 3, 0},
        {0, 10, 0},
        {5'000'000'000, 1000, 5'000'000}, // past 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " B in " + std::to_string(c.ms) + " ms");
        EXPECT_EQ(speedOf(c.bytes, c.ms), c.expected);
    }
}

TEST_F(MeasureTest, CountFilesCountsHiddenFilesAndSubFolders)
{
    fs.addFile("/app/media/a", 10);
    fs.addFile("/app/media/.h", 10, 0, faHidden);
    fs.addFile("/app/media/s", 10, 0, faSysFile | faHidden);
    fs.addFile("/app/media/sub/b", 10);
    fs.addFile("/app/media/sub/deeper/c", 10);
    fs.addDir("/app/media/empty");
    // The folders themselves are not counted, and the empty one adds nothing: a, .h, s, b and c
    // make 5. The pattern also takes names without a dot. A missing folder counts as 0 and does
    // not throw.
    EXPECT_EQ(measurement.CountFiles("/app/media/*.*"), 5);
    EXPECT_EQ(measurement.CountFiles("/app/missing/*.*"), 0);
}

// The count never leaves the volume nor follows a link, as the search does not.
TEST_F(MeasureTest, CountFilesEntersNoLinkAndNoOtherVolume)
{
    fs.addFile("/app/media/a", 10);
    fs.addDir("/app/media/mounted", faDirectory | faReparsePoint); // another volume's root
    fs.addFile("/app/media/mounted/x", 10);
    fs.addFile("/app/media/mounted/y", 10);
    fs.addFile("/app/media/link", 0, 0, faReparsePoint); // a link: an entry like a file
    fs.addFile("/app/media/plain/b", 10);
    // Counted are a, the link itself and plain/b; x and y lie behind the mounted folder.
    EXPECT_EQ(measurement.CountFiles("/app/media/*.*"), 3);
    // The folder must not even be listed, since listing it would already be a visit to the other
    // volume.
    EXPECT_EQ(std::count(fs.listed.begin(), fs.listed.end(), "/app/media/mounted/*.*"), 0);
}

TEST_F(MeasureTest, ReadFilesReadsEveryEntryAndReportsEachFile)
{
    fs.addFile("/app/media/big", 3'000'000, 1200);
    fs.addFile("/app/media/.hidden", 1'000, 500, faHidden);
    fs.addFile("/app/media/sys", 0, 300, faSysFile);
    measurement.FileTotal = measurement.CountFiles("/app/media/*.*");

    const RunResult result = measurement.ReadFiles("/app/media/*.*", listener);

    EXPECT_EQ(fs.opened, (std::vector<std::string>{"/app/media/big", "/app/media/.hidden", "/app/media/sys"}));
    // The share is cut, not rounded: two files of three are 66.7 percent and are told as 66.
    EXPECT_EQ(listener.percents, (std::vector<int>{33, 66, 100}));
    ASSERT_EQ(listener.timings.size(), 3u);
    EXPECT_EQ(listener.timings[1].path, "/app/media/.hidden");
    EXPECT_EQ(listener.timings[1].bytes, 1'000u);
    EXPECT_EQ(listener.timings[1].ms, 500u);
    EXPECT_TRUE(listener.timings[1].cacheDropped);
    EXPECT_EQ(result.bytes, 3'001'000u);
    // 1200 + 500 + 300: the empty file adds its time though it brings no bytes.
    EXPECT_EQ(result.ms, 2000u);
    ASSERT_TRUE(result.timed());
    // 3'001'000 bytes over 2000 ms is 1500.5, which goes to the even 1500.
    EXPECT_EQ(result.speed, 1500);
}

TEST_F(MeasureTest, AFolderInTheMeasuredFolderEndsTheRunWithItsError)
{
    fs.addFile("/m/a", 100, 10);
    fs.addFile("/m/sub/inner", 100, 10);
    fs.addFile("/m/z", 100, 10);
    measurement.FileTotal = measurement.CountFiles("/m/*.*");
    // The count enters sub and finds inner, whereas the run meets sub itself as an entry. Both
    // come to three here, but for different reasons.
    ASSERT_EQ(measurement.FileTotal, 3);

    try {
        measurement.ReadFiles("/m/*.*", listener);
        FAIL() << "the folder was read as a file";
    } catch (const IoError& error) {
        EXPECT_EQ(error.path(), "/m/sub");
    }
    // The folder is recorded as opened because the attempt is made and fails there; z is never
    // reached. Progress is told only after a file is done, hence the single 33.
    EXPECT_EQ(fs.opened, (std::vector<std::string>{"/m/a", "/m/sub"}));
    EXPECT_EQ(listener.percents, (std::vector<int>{33}));
}

TEST_F(MeasureTest, ARunWithoutElapsedTimeIsNotTimed)
{
    fs.addFile("/fast/a", 4096, 0);
    fs.addFile("/fast/b", 0, 0);
    fs.addDir("/empty");
    measurement.FileTotal = 2;
    const RunResult fast = measurement.ReadFiles("/fast/*.*", listener);
    // A run can lack a figure for two reasons. Here bytes came but the clock did not move, so
    // there is nothing to divide by and the speed stays 0; the next two runs read nothing at all.
    EXPECT_FALSE(fast.timed());
    EXPECT_FALSE(fast.nothingRead());
    EXPECT_EQ(fast.bytes, 4096u);
    EXPECT_EQ(fast.speed, 0);

    const RunResult empty = measurement.ReadFiles("/empty/*.*", listener);
    EXPECT_FALSE(empty.timed());
    EXPECT_TRUE(empty.nothingRead());
    const RunResult noSlots = measurement.ReadFilesbis(TestFilesSlots{}, listener);
    EXPECT_FALSE(noSlots.timed());
    EXPECT_TRUE(noSlots.nothingRead());
    // Both percentages come from the first run: a run without files tells no progress.
    EXPECT_EQ(listener.percents, (std::vector<int>{50, 100}));
}

// Zero bytes over some milliseconds is no speed of 0: nothing was there to read.
TEST_F(MeasureTest, EmptyFilesReadInMeasurableTimeAreNothingToRead)
{
    fs.addFile("/empties/a", 0, 40);
    fs.addFile("/empties/b", 0, 30);
    measurement.FileTotal = measurement.CountFiles("/empties/*.*");
    TestFilesSlots slots;
    slots[2] = "/empties/b";
    for (const bool folderRun : {true, false}) {
        SCOPED_TRACE(folderRun ? "folder run" : "chosen files");
        // ReadFiles counts on from the value it finds, so it is set back by hand.
        measurement.FilesDone = 0;
        const RunResult result =
            folderRun ? measurement.ReadFiles("/empties/*.*", listener) : measurement.ReadFilesbis(slots, listener);
        // The folder run takes 70 ms and the chosen file 30 ms, so the missing figure is due to
        // the bytes and not to the clock.
        EXPECT_GT(result.ms, 0u);
        EXPECT_EQ(result.bytes, 0u);
        EXPECT_TRUE(result.nothingRead());
        EXPECT_FALSE(result.timed());
    }
}

// A file is read to its end or to the size it was listed with, whichever comes first,
// and the figure is made of the bytes that really came.
TEST_F(MeasureTest, TheListedSizeBoundsTheReadAndTheBytesReadMakeTheFigure)
{
    // The bytes expected are the smaller of listed and served: 8192 listed and 24'576 served give
    // 8192. The speed is that number over 1000 ms, rounded, so 307'200 bytes give 307.
    struct Case {
        const char* what;
        std::uint64_t listed;
        std::uint64_t served;
        std::uint64_t read; // expected
        std::int64_t speed; // over 1000 ms
    } const cases[] = {
        {"a normal file", 300 * 1024, 300 * 1024, 300 * 1024, 307},
        {"a file that never ends", 300 * 1024, FakeFileSystem::never, 300 * 1024, 307},
        {"a file that shrank after the listing", 2 * 1024 * 1024, 100 * 1024, 100 * 1024, 102},
        {"a file that grew after the listing", 8192, 3 * 8192, 8192, 8},
        {"a file that shrank to nothing", 4096, 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (const bool folderRun : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (folderRun ? ", folder run" : ", chosen file"));
            FakeClock runClock;
            FakeFileSystem tree{&runClock};
            Measurement run{tree, tree, runClock};
            RecordingListener seen;
            tree.addFile("/cd/f", c.listed, 1000);
            // Changes what the open file delivers and leaves the size in the listing as it was,
            // like a file altered after the search.
            tree.serve("/cd/f", c.served);
            TestFilesSlots slots;
            slots[1] = "/cd/f";
            // Needed by the folder run only; ReadFilesbis counts the filled slots itself.
            run.FileTotal = 1;
            const RunResult result = folderRun ? run.ReadFiles("/cd/*.*", seen) : run.ReadFilesbis(slots, seen);

            EXPECT_EQ(tree.bytesServed, c.read); // nothing beyond the listed size is asked for
            EXPECT_EQ(result.bytes, c.read);
            ASSERT_EQ(seen.timings.size(), 1u);
            EXPECT_EQ(seen.timings[0].bytes, c.read);
            // The listed size is kept beside the bytes read, so a listener can tell that a file
            // came up short.
            EXPECT_EQ(seen.timings[0].listedBytes, c.listed);
            // The file that shrank to nothing still takes its time, yet without bytes the run is
            // not timed.
            EXPECT_EQ(result.timed(), c.read != 0);
            EXPECT_EQ(result.speed, c.speed);
        }
    }
}

// A picked file is looked up by its exact name, whatever characters it holds.
TEST_F(MeasureTest, ReadFilesbisLooksAPickedFileUpByItsExactName)
{
    for (const std::string name : {"*.*", "*", "?.bin", "a b"}) {
        SCOPED_TRACE(name);
        FakeClock runClock;
        FakeFileSystem tree{&runClock};
        Measurement run{tree, tree, runClock};
        RecordingListener seen;
        // A decoy, added first: a look-up that took "*" for a pattern could find this file and
        // report 921'600 bytes instead of 307'200.
        tree.addFile("/cd/other", 900 * 1024, 0);
        tree.addFile("/cd/" + name, 300 * 1024, 100);
        TestFilesSlots slots;
        slots[1] = "/cd/" + name;
        const RunResult result = run.ReadFilesbis(slots, seen);
        EXPECT_EQ(tree.lookedUp, (std::vector<std::string>{"/cd/" + name}));
        EXPECT_EQ(result.bytes, 300u * 1024);
        EXPECT_EQ(result.speed, 3072);
    }
}

TEST_F(MeasureTest, PercentageStaysWithinTheWholeWhenTheCountIsStale)
{
    fs.addFile("/m/a", 1, 1);
    fs.addFile("/m/b", 1, 1);
    measurement.FileTotal = measurement.CountFiles("/m/*.*");
    fs.addFile("/m/c", 1, 1); // arrives between the count and the run
    measurement.ReadFiles("/m/*.*", listener);
    // The third file would make 150 percent of a count of 2; the value is held at 100.
    EXPECT_EQ(listener.percents, (std::vector<int>{50, 100, 100}));

    listener.percents.clear();
    // A total of 0 leaves nothing to divide by, and each file is then told as 100.
    measurement.FileTotal = 0;
    measurement.FilesDone = 0;
    measurement.ReadFiles("/m/*.*", listener);
    EXPECT_EQ(listener.percents, (std::vector<int>{100, 100, 100}));
}

TEST_F(MeasureTest, ReadFilesbisReadsFilledSlotsInOrderAndStartsAfresh)
{
    fs.addFile("/cd/one", 300 * 1024, 100);
    fs.addFile("/cd/two", 700 * 1024, 100);
    fs.addFile("/cd/three", 2000 * 1024, 100);
    fs.addFile("/cd/four", 6000 * 1024, 100);
    TestFilesSlots files;
    // Slot 2 is left empty to show that the run passes over it and goes on to slot 3.
    files[1] = "/cd/one";
    files[3] = "/cd/three";

    const RunResult two = measurement.ReadFilesbis(files, listener);
    EXPECT_EQ(fs.opened, (std::vector<std::string>{"/cd/one", "/cd/three"}));
    EXPECT_EQ(fs.lookedUp, fs.opened); // each size comes from a look-up of that file
    EXPECT_EQ(listener.percents, (std::vector<int>{50, 100}));
    EXPECT_EQ(two.bytes, 2300u * 1024);
    EXPECT_EQ(two.speed, 11776); // 2 355 200 B in 200 ms

    files[2] = "/cd/two";
    files[4] = "/cd/four";
    listener.percents.clear();
    // Nothing is set back by hand before this second run. Had the two files already done been
    // counted on, the first percentage would be 75 and not 25.
    measurement.ReadFilesbis(files, listener);
    EXPECT_EQ(measurement.FileTotal, 4);
    EXPECT_EQ(listener.percents, (std::vector<int>{25, 50, 75, 100}));
}

TEST_F(MeasureTest, ReadFilesbisFailsOnAFileGoneSinceTheSearch)
{
    fs.addFile("/cd/one", 300 * 1024, 100);
    TestFilesSlots files;
    files[1] = "/cd/one";
    files[2] = "/cd/gone";
    EXPECT_THROW(measurement.ReadFilesbis(files, listener), IoError);
    EXPECT_EQ(fs.lookedUp, (std::vector<std::string>{"/cd/one", "/cd/gone"}));
    // The first file is read and told before the second is found missing, so a run that throws may
    // already have told progress.
    EXPECT_EQ(listener.percents, (std::vector<int>{50}));
}

// A file whose every step can cost time on the clock or fail.
class ScriptedReader : public FileReader {
public:
    explicit ScriptedReader(FakeClock& clock) : m_clock(clock) {}

    std::unique_ptr<OpenFile> open(const std::string& path) override;

    // Bytes that each file delivers. A file takes this value when it is opened, so it must be set
    // before that.
    std::uint64_t size = 0;
    std::uint32_t openMs = 0, readMs = 0, closeMs = 0; // readMs per read that delivers data
    bool failRead = false, failClose = false;
    // Set when the file object is destroyed, not when close is called, so it also shows the
    // release after an error.
    bool released = false;
    std::size_t opened = 0;
    std::function<void()> onRead; // after each read
    // The size of each request, noted even when that read then fails; delivered has no entry for a
    // failed read.
    std::vector<std::size_t> requested;
    // Kept for comparing addresses only; the buffers may be gone when the test looks at them.
    std::vector<const std::byte*> buffers;
    std::vector<std::size_t> delivered;

private:
    // Being nested, it may use the reader's private clock.
    class File;
    FakeClock& m_clock;
};

// Refers back to the reader for its script and its records, so the reader must outlive each file
// it opens.
class ScriptedReader::File : public OpenFile {
public:
    File(ScriptedReader& owner, std::string path) : m_owner(owner), m_path(std::move(path)), m_left(owner.size) {}
    ~File() override { m_owner.released = true; }
    std::size_t read(std::span<std::byte> buffer) override
    {
        m_owner.requested.push_back(buffer.size());
        m_owner.buffers.push_back(buffer.data());
        if (m_owner.failRead)
            throw IoError("Erreur de lecture", m_path);
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, buffer.size()));
        // The read that finds the end returns 0 and costs no time.
        if (n)
            m_owner.m_clock.advance(m_owner.readMs);
        m_left -= n;
        m_owner.delivered.push_back(n);
        // Runs once the block is counted, so a stop requested from here falls between two blocks.
        if (m_owner.onRead)
            m_owner.onRead();
        return n;
    }
    void close() override
    {
        // The time is charged before the failure, as a close that fails may also have taken a
        // while.
        m_owner.m_clock.advance(m_owner.closeMs);
        if (m_owner.failClose)
            throw IoError("Erreur de fermeture", m_path);
    }
    bool cacheDropped() const override { return false; }

private:
    ScriptedReader& m_owner;
    std::string m_path;
    std::uint64_t m_left;
};

std::unique_ptr<OpenFile> ScriptedReader::open(const std::string& path)
{
    ++opened;
    // Charged before the file is handed over, so a timing that starts after the open leaves it
    // out.
    m_clock.advance(openMs);
    return std::make_unique<File>(*this, path);
}

TEST(TimeFileRead, TimesReadingAndClosingAcrossAWrap)
{
    for (const std::uint32_t start : {0u, 0xFFFFFF00u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(start);
        FakeClock clock(start);
        FakeFileSystem fs;
        ScriptedReader reader(clock);
        reader.size = 20'000;
        reader.openMs = 700;
        reader.readMs = 100;
        reader.closeMs = 40;
        Measurement measurement(fs, reader, clock);

        FileTiming timing;
        EXPECT_EQ(measurement.TimeFileRead("/d/f", 20'000, &timing), 3 * 100u + 40u); // not the 700 of the open
        // One reading after the open and one after the close; the blocks between them do not
        // consult the clock.
        EXPECT_EQ(clock.calls, 2);
        // The listed size is reached: no further read is asked for.
        EXPECT_EQ(reader.delivered, (std::vector<std::size_t>{8192, 8192, 3616}));
        // The last request is cut to what the listed size leaves: 20'000 - 2 * 8192 = 3616.
        EXPECT_EQ(reader.requested, (std::vector<std::size_t>{ReadBlockSize, ReadBlockSize, 3616}));
        // All three reads use the same buffer, so no allocation falls within the timed part.
        EXPECT_EQ(std::count(reader.buffers.begin(), reader.buffers.end(), reader.buffers.front()), 3);
        EXPECT_EQ(timing.path, "/d/f");
        EXPECT_EQ(timing.bytes, 20'000u);
        EXPECT_EQ(timing.listedBytes, 20'000u);
        EXPECT_EQ(timing.ms, 340u);
        EXPECT_FALSE(timing.cacheDropped);
        EXPECT_TRUE(reader.released);
    }
}

TEST(TimeFileRead, AnEmptyFileCostsOneReadAndTheClose)
{
    FakeClock clock;
    FakeFileSystem fs;
    ScriptedReader reader(clock);
    reader.closeMs = 16;
    Measurement measurement(fs, reader, clock);
    // Even with a listed size of 0 one read is made; it brings nothing and costs nothing, which
    // leaves the 16 ms of the close. The timing argument may be left out.
    EXPECT_EQ(measurement.TimeFileRead("/d/empty", 0), 16u);
    EXPECT_EQ(reader.delivered, (std::vector<std::size_t>{0}));
}

TEST(TimeFileRead, AFailingReadOrCloseEndsItAndReleasesTheFile)
{
    for (const bool failOnRead : {true, false}) {
        SCOPED_TRACE(failOnRead ? "read" : "close");
        FakeClock clock;
        FakeFileSystem fs;
        ScriptedReader reader(clock);
        reader.size = 10;
        reader.failRead = failOnRead;
        reader.failClose = !failOnRead;
        Measurement measurement(fs, reader, clock);
        EXPECT_THROW(measurement.TimeFileRead("/d/bad", 10), IoError);
        // The file is released while the exception unwinds, whether or not close succeeded.
        EXPECT_TRUE(reader.released);
        // Only the starting time was read: the error leaves before the second reading, so no
        // duration is made.
        EXPECT_EQ(clock.calls, 1);
    }
}

// A stop request is seen before the next block: the file read so far is released,
// no further file is opened, and the run ends in RunStopped, with no figure.
TEST(TimeFileRead, AStopRequestEndsTheRunAtTheNextBlock)
{
    struct StopAfter : RunListener {
        std::function<void()> onProgress;
        void progress(int) override { onProgress(); }
    };
    // The first file takes three reads, the last one 10 bytes short of a block. A stop after the
    // first block leaves one read; a stop from the file's progress leaves all three, and the
    // second file stays unopened.
    const struct Case {
        const char* name;
        bool duringFirstFile; // else after the first file's progress
        std::size_t reads;    // blocks read before the stop was seen
        std::size_t opened;
    } cases[] = {{"within a file", true, 1, 1}, {"between files", false, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeFileSystem fs;
        // The tree only lists these files; their content and timing come from the scripted reader,
        // whose size has to agree with this one.
        fs.addFile("/m/a", 3 * ReadBlockSize - 10, 10);
        fs.addFile("/m/b", 5 * ReadBlockSize, 10);
        ScriptedReader reader(clock);
        reader.size = 3 * ReadBlockSize - 10;
        std::stop_source stop;
        Measurement measurement(fs, reader, clock);
        measurement.setStopToken(stop.get_token());
        measurement.FileTotal = 2;
        StopAfter listener;
        listener.onProgress = [&] { stop.request_stop(); };
        if (c.duringFirstFile)
            reader.onRead = [&] { stop.request_stop(); };
        EXPECT_THROW(measurement.ReadFiles("/m/*.*", listener), RunStopped);
        EXPECT_EQ(reader.delivered.size(), c.reads);
        EXPECT_EQ(reader.opened, c.opened);
        EXPECT_TRUE(reader.released);
    }
}

// The tick and the nanoseconds come from the same two readings: a file timed at 0 ms by
// the tick still has its nanoseconds, and the ms are those the nanoseconds cross.
TEST(TimeFileRead, TickAndNanosecondsTimeTheSameInterval)
{
    FakeClock clock(0xFFFFFFFFu); // the tick wraps during the run; the nanoseconds do not
    clock.nanos = 999'900'000;    // 0.1 ms before the tick moves
    FakeFileSystem fs;
    fs.addFile("/m/a", 300'000);
    fs.addFile("/m/b", 300'000);
    fs.addFile("/m/c", 300'000);
    // Time passes while the files are read, not while they are opened: advance from the open.
    class OnRead : public FileReader {
    public:
        OnRead(FakeFileSystem& files, FakeClock& c) : m_files(files), m_clock(c) {}
        std::unique_ptr<OpenFile> open(const std::string& path) override
        {
            // Owns the tree's file and passes each call on, moving the clock by the bytes that
            // came. The tree was given no clock here, so this is the only source of time.
            struct Timed : OpenFile {
                Timed(std::unique_ptr<OpenFile> f, FakeClock& c) : inner(std::move(f)), clock(c) {}
                std::size_t read(std::span<std::byte> buffer) override
                {
                    const std::size_t n = inner->read(buffer);
                    clock.advanceNs(n * 2);    // 2 ns a byte: 0.6 ms a file
                    clock.advanceCpuNs(n / 2); // a quarter of it on the processor
                    return n;
                }
                void close() override { inner->close(); }
                bool cacheDropped() const override { return true; }
                std::unique_ptr<OpenFile> inner;
                FakeClock& clock;
            };
            return std::make_unique<Timed>(m_files.open(path), m_clock);
        }

    private:
        FakeFileSystem& m_files;
        FakeClock& m_clock;
    } reader(fs, clock);
    Measurement measurement(fs, reader, clock);
    RecordingListener listener;
    measurement.FileTotal = 3;
    const RunResult result = measurement.ReadFiles("/m/*.*", listener);

    // Reads from 999.9 ms: to 1000.5 (1 tick), 1001.1 (1 tick), 1001.7 (0 ticks).
    ASSERT_EQ(listener.timings.size(), 3u);
    // The first file also takes the tick from 0xFFFFFFFF to 0, and the unsigned difference is
    // still 1.
    const std::uint32_t ticks[] = {1, 1, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listener.timings[i].ms, ticks[i]);
        EXPECT_EQ(listener.timings[i].ns, 600'000u);
        EXPECT_EQ(listener.timings[i].cpuNs, 150'000u);
    }
    // The sum of the files' ticks, 1 + 1 + 0, against 1.8 ms in nanoseconds.
    EXPECT_EQ(result.ms, 2u);
    EXPECT_EQ(result.ns, 1'800'000u);
    EXPECT_EQ(result.cpuNs, 450'000u);
    // 900'000 bytes over 2 ms; over the 1.8 ms of the nanoseconds it would be 500'000.
    EXPECT_EQ(result.speed, 450'000); // the figure keeps to the tick
}

} // namespace
} // namespace kalderyn::core
