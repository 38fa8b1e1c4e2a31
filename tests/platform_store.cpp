// The results store on real files: what it keeps, where, with which protection, and
// what it does with damaged, foreign and newer files, links, a full or read-only
// volume, writers killed mid-write and two writers at once.
#include "platform/resultstore.h"
#include "platform_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

using namespace kalderyn;
using namespace kalderyn::platform;
using core::StoreProblem;
namespace fs = std::filesystem;

namespace {

// Stands for the ordinary user in the tests that need root: files are handed to this id and a
// forked child drops to it. The same number is passed as the group in chown, lchown and setgid.
constexpr uid_t nobody = 65534;

// Builds one result with everything a kept result may carry. n moves the time, bytes, speed and
// test number, so results differ and one can be recognised later: n = 5 has speed 7992 and test
// number 1. A higher n is taken later by that many seconds, so the newest-first order of a list is
// the falling order of n.
core::StoredResult sampleResult(int n, const std::string& mountPoint = "/media/disc")
{
    core::StoredResult result;
    result.takenUtc = core::utcText(1'797'341'732 + n);
    result.program = "kalderyn-cli";
    result.version = "2.1.0";
    result.kind = core::StoredKind::FoundFiles;
    result.mountPoint = mountPoint;
    result.label = "DISC \xe2\x80\xae"
                   "gpj.exe"; // a reordering control in a label
    // The same for every n and mount point, so a search by this uuid finds results from different
    // places.
    result.uuid = "2026-12-15-10-00-00-00";
    result.bytes = 1'198'080u + static_cast<std::uint64_t>(n);
    result.ms = 150;
    result.ns = 150'000'321;
    result.speed = 7987 + n;
    result.factor = "53.25";
    result.speedExact = 7987.25;
    result.testNumber = n % 5 + 1;
    // A caveat whose path has a newline in it. The numbers it does not set stay at the type's
    // defaults.
    core::Caveat caveat;
    caveat.kind = core::Caveat::Holes;
    caveat.path = "/media/disc/a\nb";
    caveat.allocated = 4096;
    caveat.read = 1'000'000;
    result.caveats.push_back(caveat);
    // The path holds bytes that are not valid UTF-8, a newline and a terminal escape, so a store
    // that treated it as clean text would not give it back unchanged. In the curve the middle
    // point has no device position, which must come back as nothing and not as 0; the last point
    // repeats the file's 1,198,080 bytes and 150,000,321 ns.
    result.files.push_back({"/media/disc/\xff\xfe\n\x1b[31mred",
                            2'000'000,
                            1'198'080,
                            150,
                            150'000'321,
                            true,
                            {{0, 4096, 0}, {599'040, std::nullopt, 75'000'000}, {1'198'080, 1'202'176, 150'000'321}}});
    return result;
}

// Gives a test its own temporary folder and a store location inside it. The location is a plain
// member, so a test can change it before opening, as the one for a held folder does with the busy
// time.
class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The base folder exists from here on, but its kalderyn subfolder does not: opening the
        // store to keep a result has to make it, and the tests on modes and owners look at what
        // was made.
        base = test::makeTempFolder(fs::temp_directory_path().string());
        where = {FolderChain{base, "kalderyn"}, "results.sqlite3"};
    }
    void TearDown() override { test::removeTree(base); }

    // Opens with Keep, which creates the folder and file when there are none. The caller owns the
    // store, and a bare openStore()->add(...) closes it again at the end of the statement.
    std::unique_ptr<ResultStore> openStore(StoreNotice* notice = nullptr)
    {
        return ResultStore::open(where, StoreAccess::Keep, notice);
    }

    std::string base;
    StoreLocation where;
};

// Looks at the store through a separate SQLite connection, so a check does not rest on the store's
// own reading code. The answer is the first column of the first row as text; an SQL error, no row
// or a NULL give an empty string, so callers compare with a text that is not empty.
std::string sqlValue(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value;
    // Opened without the create flag: a wrong path gives an empty answer instead of leaving a new
    // empty database behind.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // Finalized before the close, because sqlite3_close refuses to close a connection that
        // still has a statement. The copy in value is needed too, as the column's text dies with
        // the statement.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// Changes a store behind its back, or makes a database from nothing, since sqlite3_open creates
// the file. A failed ASSERT here leaves this helper and not the calling test, which runs on with
// the failure recorded.
void sqlRun(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// lstat looks at the name itself and not at what a link leads to. The mask drops the file type and
// keeps the permission bits with setuid, setgid and sticky, so 0600 means exactly that.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// If lstat fails the zeroed struct reads as uid 0, root, so a check that expects the user's id
// fails for a file that is not there.
uid_t ownerOf(const std::string& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_uid;
}

// The error code keeps a folder that cannot be opened from throwing; it then reads as empty.
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// Makes rows of over 600 bytes, so a 4096-byte page holds a handful and 300 results spread over
// many leaves. With that the table's root becomes an interior page, which the test that damages
// one leaf relies on.
core::StoredResult withLongLabel(core::StoredResult result)
{
    result.label = std::string(600, 'L');
    return result;
}

// The page number where a table's or an index's b-tree starts.
int rootPageOf(const std::string& path, const std::string& name)
{
    // An unknown name gives an empty text, and stoi then throws, which fails the test instead of
    // damaging some page by chance.
    return std::stoi(sqlValue(path, "SELECT rootpage FROM sqlite_schema WHERE name = '" + name + "'"));
}

// The first child of an interior page of a table's b-tree: a leaf holding the first rows.
int firstChildOf(const std::string& bytes, int page)
{
    // Pages are numbered from 1 and taken to be 4096 bytes: page 3 starts at byte 8192. Page 1
    // does not fit this reading, as the 100-byte file header comes before its b-tree header.
    const std::size_t at = static_cast<std::size_t>(page - 1) * 4096;
    // The cast matters where char is signed: a byte of 0x80 or more would turn negative and spoil
    // the shifts below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    // Type 0x05 marks an interior page of a table. The 0 for other pages is no page number, and
    // the caller's check that the page is above 1 stops there.
    if (byte(0) != 0x05)
        return 0; // a leaf already
    // An interior page has a 12-byte header, then two-byte big-endian offsets of its cells. Bytes
    // 0x0F and 0xFB give 0x0FFB, so the first cell is at 4091 within the page, and its first four
    // bytes are the child's page number, also big-endian.
    const std::size_t cell = (std::size_t(byte(12)) << 8) | byte(13);
    return (int(byte(cell)) << 24) | (int(byte(cell + 1)) << 16) | (int(byte(cell + 2)) << 8) | int(byte(cell + 3));
}

// The page's b-tree header made nonsense: whatever reads the page meets SQLITE_CORRUPT.
void damagePage(const std::string& path, int page)
{
    // The file is rewritten whole, outside SQLite. The log has to be copied in and the store
    // closed before this, or a newer copy of the page in the log could hide the damage.
    std::string bytes = test::readWhole(path);
    const std::size_t at = static_cast<std::size_t>(page - 1) * 4096;
    ASSERT_LT(at + 8, bytes.size());
    // Eight bytes cover the page type, the free block, the cell count, the start of the cells and
    // the fragment count. 0xff is not a page type SQLite knows, while the rows further down the
    // page are left as they were.
    for (std::size_t i = 0; i < 8; ++i)
        bytes[at + i] = '\xff';
    test::writeFile(path, bytes);
}

} // namespace

TEST(StoreLocation, FromTheEnvironment)
{
    struct Case {
        const char* xdg;
        const char* home;
        std::string path;
    };
    // An absolute XDG_DATA_HOME wins. Unset, empty or relative, it gives way to .local/share under
    // HOME, where a slash at the end of HOME is not doubled. The last case shows that bytes which
    // are not UTF-8 pass through unchanged.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/kalderyn/results.sqlite3"},
        {nullptr, "/home/me", "/home/me/.local/share/kalderyn/results.sqlite3"},
        {"", "/home/me/", "/home/me/.local/share/kalderyn/results.sqlite3"},
        {"relative/share", "/home/me", "/home/me/.local/share/kalderyn/results.sqlite3"},
        {"/data/\xff\xfe", "/h", "/data/\xff\xfe/kalderyn/results.sqlite3"},
    };
    // Copied into strings, because the pointer getenv returns may no longer hold once setenv has
    // changed the variable.
    const std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg, 1) : ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(storeLocation().path(), c.path);
    }
    // An empty value was saved for an unset variable too; both are put back as unset, which
    // storeLocation treats alike, as the second and third cases show.
    savedXdg.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    ::setenv("HOME", savedHome.c_str(), 1);
}

// Kept, read back whole (names' exact bytes, curve, caveats), listed newest first,
// narrowed to a place, forgotten.
TEST_F(Store, KeepsReadsListsAndForgets)
{
    auto store = openStore();
    const core::StoredResult first = sampleResult(1);
    const std::int64_t a = store->add(first);
    // The second of three results comes from another place, so a search by mount point has
    // something to leave out while the shared uuid still finds all three.
    const std::int64_t b = store->add(sampleResult(2, "/media/usb"));
    const std::int64_t c = store->add(sampleResult(3));

    const auto back = store->get(a);
    // ASSERT and not EXPECT, here and before the indexing below: reading through an empty optional
    // or past the end of a vector would crash the test program instead of failing one test.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->takenUtc, first.takenUtc);
    EXPECT_EQ(back->label, first.label);
    EXPECT_EQ(back->speed, first.speed);
    EXPECT_EQ(back->factor, first.factor);
    EXPECT_EQ(back->speedExact, first.speedExact);
    EXPECT_EQ(back->testNumber, first.testNumber);
    EXPECT_EQ(back->kind, first.kind);
    ASSERT_EQ(back->files.size(), 1u);
    EXPECT_EQ(back->files[0].path, first.files[0].path);
    EXPECT_EQ(back->files[0].bytes, first.files[0].bytes);
    ASSERT_EQ(back->files[0].curve.size(), 3u);
    // The point without a device position comes back as nothing, and its neighbour keeps its
    // number: the gap does not shift what follows it in the stored curve.
    EXPECT_EQ(back->files[0].curve[1].device, std::nullopt);
    EXPECT_EQ(back->files[0].curve[2].device, 1'202'176u);
    EXPECT_EQ(back->files[0].curve[2].ns, 150'000'321u);
    ASSERT_EQ(back->caveats.size(), 1u);
    EXPECT_EQ(back->caveats[0].kind, core::Caveat::Holes);
    EXPECT_EQ(back->caveats[0].path, first.caveats[0].path);

    struct Case {
        std::string place;
        std::vector<std::int64_t> ids;
    };
    // A place is compared whole, with the mount point or the uuid: /media finds nothing although
    // it begins both mount points. An empty place means no narrowing. The ids are compared in
    // order, so this also checks newest first.
    const Case cases[] = {
        {"", {c, b, a}}, {"/media/disc", {c, a}}, {"/media/usb", {b}}, {"2026-12-15-10-00-00-00", {c, b, a}},
        {"/media", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.place);
        std::vector<std::int64_t> ids;
        for (const auto& result : store->list({k.place}))
            ids.push_back(result.id);
        EXPECT_EQ(ids, k.ids);
    }
    // 999 was never given out, so the count shows the results really removed and not the ids asked
    // for.
    EXPECT_EQ(store->forget({a, 999}), 1u);
    EXPECT_FALSE(store->get(a));
    // One file per result: two rows left of three means the forgotten result's file went with it.
    // The separate connection sees this while the store is still open, since the change is already
    // committed.
    EXPECT_EQ(sqlValue(where.path(), "SELECT count(*) FROM result_file"), "2");
    EXPECT_EQ(store->forgetAll(), 2u);
    EXPECT_TRUE(store->list().empty());
    EXPECT_EQ(sqlValue(where.path(), "SELECT count(*) FROM result_caveat"), "0");
}

TEST_F(Store, MadePrivateWithWriteAheadLogAndSchemaVersion)
{
    // With no umask to take bits away, the modes checked below can only come from what the store
    // itself asks for. The mask belongs to the whole process, so it is put back right after.
    const mode_t mask = ::umask(0);
    openStore()->add(sampleResult(1));
    ::umask(mask);
    EXPECT_EQ(modeOf(where.folder.path()), 0700u);
    EXPECT_EQ(modeOf(where.path()), 0600u);
    // Write-ahead logging is recorded in the database file, so a connection that did not set it
    // reports it as well. The two numbers below are also kept in the file's header.
    EXPECT_EQ(sqlValue(where.path(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(sqlValue(where.path(), "PRAGMA user_version"), std::to_string(StoreSchemaVersion));
    EXPECT_EQ(sqlValue(where.path(), "PRAGMA application_id"), std::to_string(StoreApplicationId));
    // Its companions are no more readable than it.
    for (const char* suffix : {"-wal", "-shm"}) {
        // The log and its index may be gone once the last connection has closed, so their modes
        // are checked only if they are there.
        if (fs::exists(where.path() + suffix)) {
            // Just the bits for group and others count here; the owner's may be what they are.
            EXPECT_EQ(modeOf(where.path() + suffix) & 077, 0u) << suffix;
        }
    }
}

TEST_F(Store, ReadingMakesNothing)
{
    // Read and Change answer with a null store when there is none, where Keep would make one.
    // Looking at the history or forgetting from it must not leave an empty folder in the user's
    // data.
    for (const StoreAccess access : {StoreAccess::Read, StoreAccess::Change})
        EXPECT_EQ(ResultStore::open(where, access), nullptr);
    EXPECT_FALSE(fs::exists(where.folder.path()));
}

// A file that is not a database, a damaged one and another program's are moved aside
// whole under a dated name, and a new store begun; one from a newer schema is read and
// never written.
TEST_F(Store, DamagedForeignAndNewerFiles)
{
    enum class Expect { MovedDamaged, MovedForeign, Newer, Migrated };
    // make runs with the store's folder in place and empty, and leaves at the store's path the
    // file that opening has to deal with.
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        Expect expect;
    };
    const Case cases[] = {
        {"text", [](const std::string& path) { test::writeFile(path, "LANG=FR\nnot a database\n"); },
         Expect::MovedForeign},
        {"other program's", [](const std::string& path) { sqlRun(path, "CREATE TABLE notes (body TEXT);"); },
         Expect::MovedForeign},
        {"damaged",
         [&](const std::string& path) {
             {
                 // The block closes this store before the SQL that follows, as a truncating
                 // checkpoint cannot finish while another connection still uses the log.
                 auto store = ResultStore::open(where, StoreAccess::Keep);
                 for (int i = 0; i < 200; ++i)
                     store->add(sampleResult(i));
             }
             // Moves the whole log into the main file, so the bytes overwritten next, and the copy
             // compared at the end, are the full content.
             sqlRun(path, "PRAGMA wal_checkpoint(TRUNCATE);");
             // Pages past the first overwritten: the header still says SQLite.
             std::string bytes = test::readWhole(path);
             // More than 20,000 bytes means at least four pages after the first, so the loop below
             // has tables and indexes to hit.
             ASSERT_GT(bytes.size(), 20000u);
             // One byte in seven, from the second page on. The first page stays whole with its
             // application id, which is why this file counts as a damaged store and not as another
             // program's.
             for (std::size_t i = 4096; i < bytes.size(); i += 7)
                 bytes[i] = static_cast<char>(i * 13);
             // The log and its index are removed along with this rewrite: they belong to the old
             // bytes, and frames in a leftover log would be read in place of the damaged pages.
             test::writeFile(path, bytes);
             ::unlink((path + "-wal").c_str());
             ::unlink((path + "-shm").c_str());
         },
         Expect::MovedDamaged},
        {"newer",
         [&](const std::string& path) {
             ResultStore::open(where, StoreAccess::Keep)->add(sampleResult(7));
             // An unknown column and a version one above the current: what a later program might
             // leave. The columns known today are still there, so reading can work.
             sqlRun(path, "ALTER TABLE result ADD COLUMN temperature REAL; PRAGMA user_version = " +
                              std::to_string(StoreSchemaVersion + 1) + "; PRAGMA wal_checkpoint(TRUNCATE);");
         },
         Expect::Newer},
        {"older, as the first version made it",
         [&](const std::string& path) {
             // The tables as the first version of the store wrote them, with one result.
             sqlRun(path, "PRAGMA journal_mode = WAL; PRAGMA application_id = " + std::to_string(StoreApplicationId) +
                              "; PRAGMA user_version = 1;"
                              "CREATE TABLE result (id INTEGER PRIMARY KEY, taken_utc TEXT NOT NULL, program TEXT "
                              "NOT NULL, version TEXT NOT NULL, kind TEXT NOT NULL, mount_point BLOB NOT NULL, label "
                              "BLOB NOT NULL, uuid TEXT NOT NULL, drive BLOB NOT NULL, bytes INTEGER NOT NULL, ms "
                              "INTEGER NOT NULL, ns INTEGER NOT NULL, speed INTEGER NOT NULL, factor TEXT NOT NULL, "
                              "speed_exact REAL, test_number INTEGER NOT NULL);"
                              "CREATE INDEX result_by_date ON result (taken_utc DESC, id DESC);"
                              "CREATE TABLE result_file (result_id INTEGER NOT NULL REFERENCES result (id) ON DELETE "
                              "CASCADE, position INTEGER NOT NULL, path BLOB NOT NULL, listed_bytes INTEGER NOT NULL, "
                              "bytes INTEGER NOT NULL, ms INTEGER NOT NULL, ns INTEGER NOT NULL, cache_dropped "
                              "INTEGER NOT NULL, curve BLOB NOT NULL, PRIMARY KEY (result_id, position)) WITHOUT "
                              "ROWID;"
                              "CREATE TABLE result_caveat (result_id INTEGER NOT NULL REFERENCES result (id) ON "
                              "DELETE CASCADE, position INTEGER NOT NULL, kind TEXT NOT NULL, percent REAL NOT NULL, "
                              "cpu_ms REAL NOT NULL, timed_ms REAL NOT NULL, path BLOB NOT NULL, allocated INTEGER "
                              "NOT NULL, read INTEGER NOT NULL, PRIMARY KEY (result_id, position)) WITHOUT ROWID;"
                              "INSERT INTO result VALUES (1, '2026-12-15T13:35:32Z', 'kalderyn-cli', '2.1.0', "
                              "'found_files', CAST('/media/disc' AS BLOB), CAST('DISC' AS BLOB), 'u', CAST('' AS "
                              "BLOB), 1198087, 150, 150000321, " +
                              std::to_string(sampleResult(7).speed) +
                              ", '53.25', 7987.25, 3);"
                              "INSERT INTO result_file VALUES (1, 0, CAST('/media/disc/a' AS BLOB), 2000000, "
                              "1198080, 150, 150000321, 1, X'010100000000');"
                              "PRAGMA wal_checkpoint(TRUNCATE);");
         },
         Expect::Migrated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so neither a file moved aside nor a log from the
        // case before can be taken for this one's. The store's folder is made by hand because raw
        // writes and sqlite3_open do not create folders.
        test::removeTree(base);
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(where.folder.path().c_str(), 0700), 0);
        c.make(where.path());
        const std::string before = test::readWhole(where.path());

        StoreNotice notice;
        // Opened as a write after an error opens it: the whole file checked first.
        auto store = ResultStore::open(where, StoreAccess::Recover, &notice);
        if (c.expect == Expect::Newer) {
            EXPECT_TRUE(notice.newer);
            EXPECT_TRUE(notice.movedAside.empty());
            ASSERT_EQ(store->list().size(), 1u);
            EXPECT_EQ(store->get(store->list()[0].id)->files.size(), 1u);
            // Both ways of changing the store have to throw; a return without an exception is
            // itself the failure.
            for (auto write : {std::function<void()>([&] { store->add(sampleResult(8)); }),
                               std::function<void()>([&] { store->forgetAll(); })}) {
                try {
                    write();
                    ADD_FAILURE() << "a newer store should not be written";
                } catch (const StoreError& e) {
                    EXPECT_EQ(e.problem(), StoreProblem::Newer);
                }
            }
            // Closed before the bytes are compared, so that a write made by closing would show
            // too.
            store.reset();
            EXPECT_EQ(test::readWhole(where.path()), before);
            // keepResult hands back the problem as a value where the store's own methods throw
            // StoreError.
            EXPECT_EQ(keepResult(where, sampleResult(9), nullptr), StoreProblem::Newer);
            continue;
        }
        if (c.expect == Expect::Migrated) {
            // Migrated in place: its result kept, the access times added beside it.
            EXPECT_TRUE(notice.movedAside.empty());
            EXPECT_FALSE(notice.newer);
            // Both are asked: the version the open store works with, and the one written in the
            // file for the next program.
            EXPECT_EQ(store->schemaVersion(), StoreSchemaVersion);
            EXPECT_EQ(sqlValue(where.path(), "PRAGMA user_version"), std::to_string(StoreSchemaVersion));
            const auto kept = store->list();
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(kept[0].speed, sampleResult(7).speed);
            // The old row has no such figures, so the new fields must read as absent and not as
            // zeros.
            EXPECT_FALSE(kept[0].access);
            EXPECT_FALSE(kept[0].scan);
            EXPECT_EQ(store->get(kept[0].id)->files.size(), 1u); // its files carried to the new layout
            // The files in a table with row ids: a curve stays on its row's page.
            EXPECT_EQ(sqlValue(where.path(), "SELECT sql FROM sqlite_schema WHERE name = 'result_file'")
                          .find("WITHOUT ROWID"),
                      std::string::npos);
            EXPECT_EQ(store->integrityCheck(), "ok");
            // An access test has no transfer speed, files or caveats. What sampleResult filled in
            // is cleared, so this also shows that a result with nothing but access times can be
            // kept.
            core::StoredResult access = sampleResult(8);
            access.kind = core::StoredKind::AccessTest;
            access.speed = 0;
            access.factor.clear();
            access.speedExact.reset();
            access.files.clear();
            access.caveats.clear();
            access.access = core::StoredAccess{12.5, 0.25, 31.75, 9.125, 18.0};
            const std::int64_t id = store->add(access);
            const auto back = store->get(id);
            ASSERT_TRUE(back && back->access);
            EXPECT_EQ(back->kind, core::StoredKind::AccessTest);
            EXPECT_EQ(back->access->averageMs, 12.5);
            EXPECT_EQ(back->access->lowestMs, 0.25);
            EXPECT_EQ(back->access->highestMs, 31.75);
            EXPECT_EQ(back->access->thirdStrokeMs, 9.125);
            EXPECT_EQ(back->access->fullStrokeMs, 18.0);
            EXPECT_FALSE(back->speedExact);
            EXPECT_TRUE(back->curves().empty() || back->curves()[0].samples.empty());
            // Index 0 is the access test: it was taken eight seconds after the migrated result,
            // and the list has the newest first.
            EXPECT_EQ(store->list()[0].access->averageMs, 12.5); // the list carries the figure too
            continue;
        }
        EXPECT_EQ(notice.damaged, c.expect == Expect::MovedDamaged);
        ASSERT_FALSE(notice.movedAside.empty());
        const std::string movedName = fs::path(notice.movedAside).filename().string();
        // rfind with position 0 asks whether the name begins with this text. The 2 at its end is
        // the first digit of the date, and what follows it changes from run to run.
        EXPECT_EQ(movedName.rfind(
                      c.expect == Expect::MovedDamaged ? "results.sqlite3.damaged-2" : "results.sqlite3.foreign-2", 0),
                  0u)
            << movedName;
        EXPECT_EQ(test::readWhole(notice.movedAside), before); // never overwritten
        // What could still be read of a damaged one is in the new store; nothing of a foreign one.
        EXPECT_EQ(store->list().size(), notice.salvage ? notice.salvage->saved : 0u);
        // A salvage report comes with a damaged store and not with a foreign file, whose content
        // is not a result of this program.
        EXPECT_EQ(notice.salvage.has_value(), c.expect == Expect::MovedDamaged);
        // The new store is ready for use: it takes a result and gives it a positive number.
        EXPECT_GT(store->add(sampleResult(1)), 0);
    }
}

// As root on a user's files: what is made is the user's, a link is followed only to a
// file or folder of the link's own owner, and nothing but a regular file is opened.
TEST_F(Store, RootAndLinks)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to own files as another user";
    ASSERT_EQ(::chown(base.c_str(), nobody, nobody), 0);
    // Stands for a place the user has no right to. Its file and folder are what a link must not
    // let root write to, and they are compared before and after each case.
    const std::string elsewhere = test::makeTempFolder(fs::temp_directory_path().string()); // root's
    const std::string rootFile = elsewhere + "/root.sqlite3";
    const std::string rootFolder = elsewhere + "/folder";
    ASSERT_EQ(::mkdir(rootFolder.c_str(), 0700), 0);

    struct Case {
        const char* name;
        std::function<void()> make;
        StoreProblem expect;
    };
    // lchown changes the link itself. Without it the link would be root's, as the test runs as
    // root, and a link to root's file would then have a matching owner.
    const auto userLink = [](const std::string& target, const std::string& link) {
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), nobody, nobody), 0);
    };
    const Case cases[] = {
        {"made by root for the user", [] {}, StoreProblem::None},
        {"folder a link to root's folder", [&] { userLink(rootFolder, where.folder.path()); }, StoreProblem::Refused},
        {"file a link to root's file",
         [&] {
             ASSERT_EQ(::mkdir(where.folder.path().c_str(), 0700), 0);
             ASSERT_EQ(::chown(where.folder.path().c_str(), nobody, nobody), 0);
             test::writeFile(rootFile, "root's own\n");
             userLink(rootFile, where.path());
         },
         StoreProblem::Refused},
        {"file a link to the user's own file",
         [&] {
             ASSERT_EQ(::mkdir(where.folder.path().c_str(), 0700), 0);
             ASSERT_EQ(::chown(where.folder.path().c_str(), nobody, nobody), 0);
             const std::string own = base + "/mine.sqlite3";
             // An empty file is a valid empty database to SQLite, so the store can be begun in it
             // through the link. It is made by root, hence the chown that follows.
             test::writeFile(own, "");
             ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0);
             userLink(own, where.path());
         },
         StoreProblem::None},
        {"file a FIFO",
         [&] {
             ASSERT_EQ(::mkdir(where.folder.path().c_str(), 0700), 0);
             // A plain open of a FIFO for reading waits until some writer comes, so a store that
             // opened it like a file could hang here instead of refusing.
             ASSERT_EQ(::mkfifo(where.path().c_str(), 0600), 0);
         },
         StoreProblem::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // When the folder is a link, remove_all takes away the link and leaves root's folder
        // behind it alone. The error codes let the first case pass, where there is nothing to
        // remove yet.
        fs::remove_all(where.folder.path(), ec);
        fs::remove(base + "/mine.sqlite3", ec);
        fs::remove(rootFile, ec);
        c.make();
        const std::string rootBefore = test::readWhole(rootFile);
        std::int64_t id = 0;
        EXPECT_EQ(keepResult(where, sampleResult(1), nullptr, &id), c.expect);
        EXPECT_EQ(test::readWhole(rootFile), rootBefore);
        EXPECT_TRUE(entriesOf(rootFolder).empty());
        // A refused case ends here, after the checks that root's file and folder are untouched:
        // there is no store whose owners could be looked at.
        if (c.expect != StoreProblem::None)
            continue;
        EXPECT_GT(id, 0);
        // Everything made in the user's folder is the user's.
        EXPECT_EQ(ownerOf(where.folder.path()), nobody);
        // The log and its index are looked for beside the real file, since for the linked case the
        // database is mine.sqlite3 and not the name of the link.
        const std::string real = fs::canonical(where.path()).string();
        EXPECT_EQ(ownerOf(real), nobody);
        for (const char* suffix : {"-wal", "-shm"}) {
            if (fs::exists(real + suffix)) {
                EXPECT_EQ(ownerOf(real + suffix), nobody) << suffix;
            }
        }
    }
    // TearDown removes the base folder only, so the second one is removed here.
    test::removeTree(elsewhere);
}

// Two programs writing at once both succeed, each result kept once.
// A result is kept on the disk before it is said kept: copied from the log into the file,
// or, while another program's reading holds the log, with the log flushed as it stands.
TEST_F(Store, KeptWhileAnotherProgramReads)
{
    ASSERT_EQ(keepResult(where, sampleResult(1), nullptr), StoreProblem::None);
    EXPECT_FALSE(fs::exists(where.path() + "-wal")); // copied and gone with the last connection
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(where.path().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT count(*) FROM result", -1, &count, nullptr), SQLITE_OK);
    // A plain BEGIN takes no snapshot yet; the first read inside it does, which is the step below.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW); // its snapshot held from here
    EXPECT_EQ(sqlite3_column_int(count, 0), 1);
    // The reset ends the statement and not the transaction. The snapshot stays, so the second step
    // counts 1 again although another result has been kept since.
    sqlite3_reset(count);
    std::int64_t id = 0;
    // With a write-ahead log a reader does not stop a writer, so this succeeds. It is the copying
    // into the main file that has to wait, as it would change pages the reader's snapshot still
    // needs.
    EXPECT_EQ(keepResult(where, sampleResult(2), nullptr, &id), StoreProblem::None);
    EXPECT_GT(fs::file_size(where.path() + "-wal"), 0u); // the log could not be copied
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 1); // the reader's snapshot stands
    sqlite3_finalize(count);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    // Once the reader has gone, a new connection finds the result that had stayed in the log.
    const auto kept = openStore()->get(id);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(openStore()->list().size(), 2u);
}

TEST_F(Store, TwoWritersAtOnce)
{
    constexpr int perWriter = 40;
    std::vector<pid_t> writers;
    for (int w = 0; w < 2; ++w) {
        // No store is open in the parent at this point, because an SQLite connection must not be
        // carried across a fork. Each child opens its own through keepResult.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, with 0 if none of its writes failed. Returning instead
        // would run the rest of the test and TearDown in the child, and remove the folder under
        // the other writer.
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < perWriter; ++i)
                failures += keepResult(where, sampleResult(w * 1000 + i), nullptr) != StoreProblem::None;
            ::_exit(failures == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto store = openStore();
    // Two writers of 40 make 80: fewer would mean a write reported as kept and lost, more would
    // mean one kept twice.
    EXPECT_EQ(store->list().size(), 2u * perWriter);
    EXPECT_EQ(store->integrityCheck(), "ok");
}

// Writers killed at random moments, two at a time: the file stays sound and holds every
// result a writer was told was kept.
TEST_F(Store, KillLoop)
{
    constexpr int rounds = 100; // two writers each: 200 kills
    // A fixed seed gives the same row of delays in each run; where a kill lands in a write still
    // depends on the machine.
    std::mt19937 random(2026);
    std::set<std::int64_t> kept;
    // Carries the numbers of kept results out of the writers. What was written stays in the pipe
    // after its writer is killed, so the parent can still read it.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    for (int round = 0; round < rounds; ++round) {
        std::vector<pid_t> writers;
        for (int w = 0; w < 2; ++w) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(pipeFds[0]);
                for (int i = 0;; ++i) {
                    // The number is sent after keepResult has said the result is kept. A write
                    // this small to a pipe is done whole or not at all, so two writers cannot mix
                    // their bytes and a kill cannot leave half a number.
                    std::int64_t id = 0;
                    if (keepResult(where, sampleResult(i), nullptr, &id) == StoreProblem::None)
                        if (::write(pipeFds[1], &id, sizeof id) != sizeof id)
                            ::_exit(2);
                }
            }
            writers.push_back(pid);
        }
        // A kill at any moment of the writes once they run (on a busy machine a write
        // may take longer than the whole span, and none would ever be kept).
        pollfd first{pipeFds[0], POLLIN, 0};
        ::poll(&first, 1, 10'000);
        // Between 0 and 14,999 microseconds after the first number arrived, or after ten seconds
        // without one.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 15'000));
        for (const pid_t pid : writers)
            ::kill(pid, SIGKILL);
        // Waiting for both makes sure that nothing more enters the pipe, and that no writer is
        // left when the next round starts.
        for (const pid_t pid : writers)
            ::waitpid(pid, nullptr, 0);
        // Every id written before the kill is in the pipe now.
        ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        // The parent holds the write end open itself, so an empty pipe gives no end of file. Not
        // blocking is what ends this loop, and emptying the pipe makes the next round's poll wait
        // for a new number.
        std::int64_t id = 0;
        while (::read(pipeFds[0], &id, sizeof id) == sizeof id)
            kept.insert(id);
    }
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    auto store = openStore();
    EXPECT_EQ(store->integrityCheck(), "ok");
    std::set<std::int64_t> present;
    for (const auto& result : store->list())
        present.insert(result.id);
    // Without at least one kept result the check of the sets below would pass on nothing.
    EXPECT_GT(kept.size(), 0u);
    RecordProperty("results_kept_before_kills", static_cast<int>(kept.size()));
    // std::includes needs both ranges sorted, as sets are. The check goes one way on purpose: a
    // writer killed after its commit and before its report leaves a result that is present but was
    // never announced.
    EXPECT_TRUE(std::includes(present.begin(), present.end(), kept.begin(), kept.end()));
    for (const std::int64_t id : kept)
        ASSERT_TRUE(store->get(id) && store->get(id)->files.size() == 1) << id;
}

// A full volume and a read-only one: the result is not kept and the store says why;
// what was kept before stays.
TEST_F(Store, FullAndReadOnlyVolumes)
{
    // Mounted over the test's own folder, so the paths in where stay the same while the volume
    // under them is small.
    const auto mountTmpfs = [&](unsigned long flags, const char* options) {
        return ::mount("kalderyn-test", base.c_str(), "tmpfs", flags, options) == 0;
    };
    bool mounted = mountTmpfs(MS_NOSUID | MS_NODEV, "size=256k,mode=0755");
    // If the first mount fails, it is tried again in a mount namespace of this process's own.
    // Making the tree private first keeps the mount from spreading to the rest of the system.
    // Where that fails too, the test is skipped.
    if (!mounted && ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        mounted = mountTmpfs(MS_NOSUID | MS_NODEV, "size=256k,mode=0755");
    if (!mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);

    ASSERT_EQ(keepResult(where, sampleResult(1), nullptr), StoreProblem::None);
    // Fill what is left.
    const int filler = ::open((base + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    // Ends at the first write that fails or writes nothing, when the volume has no room left.
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    core::StoredResult large = sampleResult(2);
    large.files[0].curve.clear();
    // 20,000 points in place of three, so the row needs far more room than the sample's, on a
    // volume that has none left.
    for (std::uint64_t i = 0; i < 20000; ++i)
        large.files[0].curve.push_back({i * 262'144, std::nullopt, i * 977'123});
    EXPECT_EQ(keepResult(where, large, nullptr), StoreProblem::Full);

    ::unlink((base + "/filler").c_str());
    // The filler is gone before this, so there is room again and a refusal can only come from the
    // volume being read-only.
    ASSERT_EQ(::mount(nullptr, base.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const StoreProblem readOnly = keepResult(where, sampleResult(3), nullptr);
    EXPECT_EQ(readOnly, StoreProblem::ReadOnly);
    // What was kept is still read on the read-only volume.
    StoreNotice notice;
    std::size_t listed = 0;
    // The store is handed over as a pointer that may be null; then 0 stays and the check below
    // fails.
    readStore(where, notice, [&](ResultStore* store) { listed = store ? store->list().size() : 0; });
    EXPECT_EQ(listed, 1u);
    ASSERT_EQ(::mount(nullptr, base.c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    // Writable again, the store holds the first result alone: neither refused write left a part
    // behind.
    auto store = openStore();
    ASSERT_EQ(store->list().size(), 1u);
    EXPECT_EQ(store->integrityCheck(), "ok");
    // Closed before the volume under it is detached. After that the path is the plain folder
    // again, which TearDown can remove.
    store.reset();
    ::umount2(base.c_str(), MNT_DETACH);
}

// One damaged page no longer hides the history: reading meets it, the file is moved
// aside, and every result that can still be read is copied into the new store under
// its own number, with its files; the notice says how many were saved and lost.
TEST_F(Store, DamagedPageRecoversWhatCanBeRead)
{
    // page works out the number to damage from the finished file, as it depends on how SQLite laid
    // out the tables.
    struct Case {
        const char* name;
        int results;
        bool longLabels;
        std::function<int(const std::string& path)> page; // the page to damage
        bool someLost;
    };
    // Damage to the index costs nothing, since the rows are in the tables: 11 saved, 0 lost.
    // Damage to a leaf takes the rows on that page with it, so some are lost and the two counts
    // still add up to 300.
    const Case cases[] = {
        {"the date index", 11, false, [](const std::string& path) { return rootPageOf(path, "result_by_date"); },
         false},
        {"a leaf of the results", 300, true,
         [](const std::string& path) { return firstChildOf(test::readWhole(path), rootPageOf(path, "result")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::removeTree(base);
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        {
            auto store = openStore();
            for (int i = 1; i <= c.results; ++i)
                store->add(c.longLabels ? withLongLabel(sampleResult(i)) : sampleResult(i));
        }
        sqlRun(where.path(), "PRAGMA wal_checkpoint(TRUNCATE);");
        const int page = c.page(where.path());
        // 0 would mean that the table is still a single leaf, and page 1 holds the file's header:
        // damage there would test something else.
        ASSERT_GT(page, 1);
        damagePage(where.path(), page);

        StoreNotice notice;
        std::vector<core::StoredResult> listed;
        std::optional<core::StoredResult> first;
        // The results leave the callback through variables that are assigned and not added to, so
        // if it runs more than once the last run counts.
        readStore(where, notice, [&](ResultStore* store) {
            ASSERT_NE(store, nullptr);
            listed = store->list();
            // back() is the oldest result listed. It is read in full, because the list alone would
            // not show that files and caveats were saved too.
            first = store->get(listed.empty() ? 0 : listed.back().id);
        });
        ASSERT_FALSE(notice.movedAside.empty());
        EXPECT_TRUE(notice.damaged);
        EXPECT_TRUE(notice.begun);
        ASSERT_TRUE(notice.salvage);
        EXPECT_EQ(notice.salvage->saved, listed.size());
        // Every result put in is accounted for, as saved or as lost; one that is neither would
        // have vanished without a word.
        EXPECT_EQ(notice.salvage->saved + notice.salvage->lost, static_cast<std::size_t>(c.results));
        EXPECT_EQ(notice.salvage->lost > 0, c.someLost);
        EXPECT_GT(listed.size(), 0u);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->files.size(), 1u);
        EXPECT_EQ(first->caveats.size(), 1u);
        // The results were added as n = 1, 2, 3 and so on, so number and n are equal: the one
        // numbered 5 must have speed 7992. Numbering afresh in the new store would break this once
        // some are lost.
        EXPECT_EQ(first->speed, sampleResult(static_cast<int>(first->id)).speed); // kept under its own number
        EXPECT_EQ(ResultStore::open(where, StoreAccess::Keep)->integrityCheck(), "ok");
    }
}

// --forget's opening checks the whole file before it writes: a damaged one is moved
// aside first (and what can be read of it kept), never written in place.
TEST_F(Store, ChangeChecksBeforeWriting)
{
    {
        auto store = openStore();
        for (int i = 1; i <= 5; ++i)
            store->add(sampleResult(i));
    }
    sqlRun(where.path(), "PRAGMA wal_checkpoint(TRUNCATE);");
    // Only the date index is damaged, so all five results can still be copied and the counts below
    // are exact.
    damagePage(where.path(), rootPageOf(where.path(), "result_by_date"));
    const std::string before = test::readWhole(where.path());
    StoreNotice notice;
    auto store = ResultStore::open(where, StoreAccess::Change, &notice);
    ASSERT_TRUE(store);
    ASSERT_FALSE(notice.movedAside.empty());
    EXPECT_EQ(test::readWhole(notice.movedAside), before);
    // Number 1 still means the same result in the new store, so a request made with numbers from
    // the old one removes the right result: five less one leaves four.
    EXPECT_EQ(store->forget({1}), 1u);
    EXPECT_EQ(store->list().size(), 4u);
    EXPECT_EQ(store->integrityCheck(), "ok");
}

// A program stopped while it holds the store's folder holds the others for the busy
// time only: then a write says the store is busy, and a read too.
TEST_F(Store, HeldFolderIsBusyAfterTheBusyTime)
{
    openStore()->add(sampleResult(1));
    // Stands for the stopped program. flock belongs to one opening of the folder, so a second
    // opening conflicts with it even in the same process, and no child is needed.
    const int folder = ::open(where.folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    where.busyMs = 300;
    // The steady clock is not moved by a change of the system's time, which could make the wait
    // look shorter than it was.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(keepResult(where, sampleResult(2), nullptr), StoreProblem::Busy);
    const auto waited = std::chrono::steady_clock::now() - started;
    // A lower bound only: the write must have waited its 300 ms and not given up at once. How much
    // longer it takes depends on the machine.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    try {
        ResultStore::open(where, StoreAccess::Read);
        ADD_FAILURE() << "a held store should be busy";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.problem(), StoreProblem::Busy);
    }
    ::close(folder);
    // Closing the folder let go of the lock, and the same location works again: being busy leaves
    // no lasting mark on the store.
    EXPECT_EQ(keepResult(where, sampleResult(3), nullptr), StoreProblem::None);
}

// Kept results stay readable where the store cannot be written (a folder of mode 0500,
// as another user than root, who would pass it): listed and shown; only a write is
// refused, as one that cannot write.
TEST_F(Store, ReadableWhereNothingCanBeWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    ASSERT_EQ(::chown(base.c_str(), nobody, nobody), 0);
    {
        auto store = openStore();
        for (int i = 1; i <= 3; ++i)
            store->add(sampleResult(i));
    }
    for (const std::string& path : {where.folder.path(), where.path()})
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    // The folder can be listed and entered but nothing can be made in it, so neither the log nor
    // its index can be created beside the database.
    ASSERT_EQ(::chmod(where.folder.path().c_str(), 0500), 0);
    // The child gives up root for good, which this process must not do: it still has to restore
    // the mode and clean up.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // An EXPECT in the child would not reach the parent's test report, so each way to fail has its
    // own exit code, spelled out in the message below.
    if (pid == 0) {
        // The group goes first: after setuid the process would no longer have the right to change
        // it.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(10);
        StoreNotice notice;
        std::size_t listed = 0, files = 0;
        try {
            readStore(where, notice, [&](ResultStore* store) {
                if (store) {
                    const auto results = store->list();
                    listed = results.size();
                    files = results.empty() ? 0 : store->get(results[0].id)->files.size();
                }
            });
        } catch (const StoreError&) {
            ::_exit(11);
        }
        if (listed != 3 || files != 1)
            ::_exit(12);
        try {
            // Opening for a change and forgetting stand in one try, so the refusal may come from
            // either of them; it just has to be ReadOnly.
            ResultStore::open(where, StoreAccess::Change)->forgetAll();
            ::_exit(13);
        } catch (const StoreError& e) {
            if (e.problem() != StoreProblem::ReadOnly)
                ::_exit(14);
        }
        ::_exit(keepResult(where, sampleResult(4), nullptr) == StoreProblem::ReadOnly ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 unreadable, 12 not listed whole, 13 written, "
                                         "14 another refusal, 15 kept";
    ::chmod(where.folder.path().c_str(), 0700);
    // The mode is back at 0700, and the three results are still there: neither the refused
    // forgetting nor the refused write changed them.
    EXPECT_EQ(openStore()->list().size(), 3u);
}

// A drive scan keeps its figures beside its average: read back as they were.
TEST_F(Store, DriveScanFiguresKept)
{
    core::StoredResult scan = sampleResult(1);
    scan.kind = core::StoredKind::DriveScan;
    scan.scan =
        core::StoredScan{core::ScanMode::full, 5200.5, 11900.25, 4100, 12100, core::RatePattern::cav, 0.975, 812.5};
    core::StoredResult quick = sampleResult(2);
    quick.kind = core::StoredKind::DriveScan;
    // No spin-up time here, where the full scan has one: the missing figure must come back as
    // nothing and not as 0. Mode and pattern differ as well, so a store that gave back one fixed
    // value for them would fail.
    quick.scan = core::StoredScan{core::ScanMode::quick, 3000, 3000, 2900, 3100, core::RatePattern::clv, 0.99, {}};
    auto store = openStore();
    for (const core::StoredResult& kept : {scan, quick}) {
        const auto back = store->get(store->add(kept));
        ASSERT_TRUE(back && back->scan);
        EXPECT_EQ(back->scan->mode, kept.scan->mode);
        EXPECT_EQ(back->scan->startKoS, kept.scan->startKoS);
        EXPECT_EQ(back->scan->endKoS, kept.scan->endKoS);
        EXPECT_EQ(back->scan->lowestKoS, kept.scan->lowestKoS);
        EXPECT_EQ(back->scan->highestKoS, kept.scan->highestKoS);
        EXPECT_EQ(back->scan->pattern, kept.scan->pattern);
        EXPECT_EQ(back->scan->fit, kept.scan->fit);
        EXPECT_EQ(back->scan->spinUpMs, kept.scan->spinUpMs);
    }
    // A result without a scan must not come back with an empty one.
    EXPECT_FALSE(store->get(store->add(sampleResult(3)))->scan);
}

namespace {

// A result with a surface scan, whose runs, areas and files go to tables of their own. The files
// of sampleResult stay, so the files at risk are kept beside ordinary ones without being mixed up.
core::StoredResult surfaceResult(int n, core::SurfaceVerdict verdict)
{
    core::StoredResult result = sampleResult(n);
    result.kind = core::StoredKind::SurfaceScan;
    result.caveats.clear();
    core::StoredSurface surface;
    surface.verdict = verdict;
    surface.path = core::ReadPath::files;
    surface.blockBytes = 2048;
    surface.mediumBytes = 700 * 1024 * 1024;
    surface.readableBytes = 600 * 1024 * 1024;
    surface.spinUpMs = 812.5;
    // Two buckets far apart are filled and the others stay at their defaults, so a value read back
    // into the wrong bucket shows.
    surface.buckets[0] = {10'000, 655'360'000};
    surface.buckets[6] = {4, 8192};
    // The runs adjoin: the first ends at 10,485,760, where the bad one starts, and that ends at
    // 10,493,952, where the third starts. The bad run is also the single unreadable area below.
    surface.map = {{0, 10'485'760, core::BlockStatus::finished},
                   {10'485'760, 8192, core::BlockStatus::badSector},
                   {10'493'952, 723'503'104, core::BlockStatus::finished}};
    surface.unreadable = {{10'485'760, 8192}};
    surface.slow = {{20'971'520, 65'536}, {31'457'280, 131'072}};
    surface.recovered = {{41'943'040, 2048}};
    // The first file's path has the same kind of awkward bytes as sampleResult's. One file has
    // only unreadable bytes and the other only slow ones, so swapped columns would be noticed.
    surface.files = {{"/media/disc/\xff\n\x1b[31mred", 6144, 0}, {"/media/disc/slow.flac", 0, 65'536}};
    result.surface = surface;
    return result;
}

} // namespace

// A surface scan is kept whole: its verdict with the result (the list shows it), its
// buckets, its map and areas as runs and its files at risk read back exactly; forgotten
// with nothing of it left behind.
TEST_F(Store, SurfaceScanKeptWhole)
{
    auto store = openStore();
    const core::StoredResult kept = surfaceResult(1, core::SurfaceVerdict::damaged);
    const std::int64_t id = store->add(kept);
    // Stays in the store when the scan is forgotten, and as the later of the two it is listed
    // first.
    store->add(sampleResult(2));
    const auto back = store->get(id);
    ASSERT_TRUE(back && back->surface);
    const core::StoredSurface& want = *kept.surface;
    const core::StoredSurface& got = *back->surface;
    EXPECT_EQ(back->kind, core::StoredKind::SurfaceScan);
    EXPECT_EQ(got.verdict, want.verdict);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.blockBytes, want.blockBytes);
    EXPECT_EQ(got.mediumBytes, want.mediumBytes);
    EXPECT_EQ(got.readableBytes, want.readableBytes);
    EXPECT_EQ(got.spinUpMs, want.spinUpMs);
    EXPECT_EQ(got.buckets, want.buckets);
    EXPECT_EQ(got.map, want.map);
    // Turns areas into pairs of offset and length, so that one comparison covers their number,
    // their order and both figures.
    const auto pairs = [](const std::vector<core::MediumRange>& ranges) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
        for (const core::MediumRange& range : ranges)
            out.emplace_back(range.offset, range.bytes);
        return out;
    };
    EXPECT_EQ(pairs(got.unreadable), pairs(want.unreadable));
    EXPECT_EQ(pairs(got.slow), pairs(want.slow));
    EXPECT_EQ(pairs(got.recovered), pairs(want.recovered));
    ASSERT_EQ(got.files.size(), 2u);
    for (std::size_t i = 0; i < got.files.size(); ++i) {
        EXPECT_EQ(got.files[i].path, want.files[i].path);
        EXPECT_EQ(got.files[i].unreadableBytes, want.files[i].unreadableBytes);
        EXPECT_EQ(got.files[i].slowBytes, want.files[i].slowBytes);
    }
    // The list carries the verdict, not the runs.
    const auto listed = store->list();
    ASSERT_EQ(listed.size(), 2u);
    // Index 1 is the scan, the older of the two. Leaving the runs out keeps a long history quick
    // to list; get brings them.
    ASSERT_TRUE(listed[1].surface);
    EXPECT_EQ(listed[1].surface->verdict, core::SurfaceVerdict::damaged);
    EXPECT_TRUE(listed[1].surface->map.empty());
    EXPECT_FALSE(listed[0].surface);

    EXPECT_EQ(store->forget({id}), 1u);
    // The other result has no surface scan, so these tables must be empty although the store is
    // not.
    for (const char* table : {"result_surface_bucket", "result_surface_range", "result_surface_file"})
        EXPECT_EQ(sqlValue(where.path(), std::string("SELECT count(*) FROM ") + table), "0") << table;
}

// A store of schema 3, from before surface scans: read as it stands without a change,
// then brought up to date in place when a result is kept, its results untouched.
TEST_F(Store, SchemaThreeStoreGainsSurfaceScans)
{
    std::int64_t old = 0;
    {
        auto store = openStore();
        old = store->add(sampleResult(1));
    }
    // The file as version 3 left it: without the surface scans' tables and columns.
    sqlRun(where.path(), "DROP TABLE result_surface_bucket; DROP TABLE result_surface_range; "
                         "DROP TABLE result_surface_file; ALTER TABLE result DROP COLUMN surface_verdict; "
                         "ALTER TABLE result DROP COLUMN surface_read_path; "
                         "ALTER TABLE result DROP COLUMN surface_block_bytes; "
                         "ALTER TABLE result DROP COLUMN surface_medium_bytes; "
                         "ALTER TABLE result DROP COLUMN surface_readable_bytes; "
                         "ALTER TABLE result DROP COLUMN surface_spin_up_ms; PRAGMA user_version = 3; "
                         "PRAGMA wal_checkpoint(TRUNCATE);");
    // Taken after the checkpoint, with no connection open, so the bytes are the whole store.
    const std::string before = test::readWhole(where.path());
    {
        auto reading = ResultStore::open(where, StoreAccess::Read);
        ASSERT_TRUE(reading);
        // Read works with the old layout as it is and does not bring it up to date, which the
        // comparison of bytes below confirms once the store is closed.
        EXPECT_EQ(reading->schemaVersion(), 3);
        const auto back = reading->get(old);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->files.size(), 1u);
        EXPECT_FALSE(back->surface);
        EXPECT_EQ(reading->list().size(), 1u);
    }
    EXPECT_EQ(test::readWhole(where.path()), before);

    StoreNotice notice;
    // Opening with Keep is what migrates. It happens in place: nothing is moved aside, and the
    // result keeps its number.
    auto store = ResultStore::open(where, StoreAccess::Keep, &notice);
    EXPECT_TRUE(notice.movedAside.empty());
    EXPECT_EQ(store->schemaVersion(), StoreSchemaVersion);
    EXPECT_EQ(store->integrityCheck(), "ok");
    const auto kept = store->get(old);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->speed, sampleResult(1).speed);
    EXPECT_EQ(kept->files.size(), 1u);
    // Shows that the tables and columns added by the migration really take a scan, with its
    // verdict and all three runs of its map.
    const auto surface = store->get(store->add(surfaceResult(2, core::SurfaceVerdict::worn)));
    ASSERT_TRUE(surface && surface->surface);
    EXPECT_EQ(surface->surface->verdict, core::SurfaceVerdict::worn);
    EXPECT_EQ(surface->surface->map.size(), 3u);
}
