/*
 * Keeps test results in one SQLite file and reads them back. StoreOpening does the work of
 * ResultStore::open: under the folder's lock it checks the file, moves a damaged or foreign one
 * aside, brings an older schema up to date when it may write, and copies what a damaged file still
 * yields into its successor. Statement and Transaction turn SQLite's status codes into StoreError,
 * and readStore and keepResult catch its Damaged problem to open once more with Recover. A result
 * is written by insert inside its caller's transaction, and read by resultOfRow for its own row
 * and DetailReader for its child tables; both go by the schema number, since an older file may be
 * read unmigrated.
 */
#include "resultstore.h"

#include "volumeidentity.h"

#include "core/drivescan.h"
#include "core/surfacereport.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalderyn::platform {

namespace {

using core::StoreProblem;

bool runAsRoot()
{
    // The effective id counts, since that is the owner new files get.
    return ::geteuid() == 0;
}

// What a failed system call means for the user.
StoreProblem problemOfErrno(int error)
{
    switch (error) {
    // A used-up quota stops a write just as a full disk does, so both give the same answer.
    case ENOSPC:
    case EDQUOT:
        return StoreProblem::Full;
    case EACCES:
    case EPERM:
    case EROFS:
        return StoreProblem::ReadOnly;
    // open gives ELOOP when O_NOFOLLOW meets a link, so it stands for a broken link rule rather
    // than a failing disk.
    case ELOOP:
        return StoreProblem::Refused;
    default:
        return StoreProblem::Other;
    }
}

[[noreturn]] void failErrno(const std::string& what)
{
    // Copied first, since building the message can change errno.
    const int error = errno;
    throw StoreError(problemOfErrno(error), what + ": " + std::strerror(error));
}

// The store's folder, every name below the user's own folder held to the link rule.
// Made 0700 when it is made here: results are nobody else's business.
Descriptor openStoreFolder(const StoreLocation& where, bool create)
{
    struct stat before {};
    // Looked at before the chain is opened: afterwards a folder just made could not be told from
    // one that was there, and an existing folder must keep its mode.
    const bool existed = ::lstat(where.folder.path().c_str(), &before) == 0;
    Descriptor folder = openFolderChain(where.folder, create);
    if (!folder.valid()) {
        // Held here because the calls below may change errno; failErrno reads errno itself, so it
        // is put back before that call.
        const int error = errno;
        // The descriptor returned is not valid, which StoreOpening::open takes as "no store" and
        // answers with null.
        if (error == ENOENT && !create)
            return folder; // nothing kept yet
        if (error == ELOOP || error == ENOTDIR)
            throw StoreError(StoreProblem::Refused, where.folder.path() + " is a link to another owner's folder, or "
                                                                          "not a folder");
        errno = error;
        failErrno("open " + where.folder.path());
    }
    // Set through the descriptor, so the mode goes to the folder that was opened, whatever its
    // name leads to by now.
    if (!existed && create && ::fchmod(folder.get(), 0700) != 0)
        failErrno("chmod " + where.folder.path());
    return folder;
}

// The full path of an open folder, from the kernel.
std::string pathOfFolder(int fd)
{
    char buffer[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no closing zero and cuts a long path without saying so. A count equal to the
    // buffer's 4096 may therefore be a cut path, and is refused along with an empty one.
    const ssize_t n = ::readlink(self.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        throw StoreError(StoreProblem::Other, "cannot name the results folder");
    return std::string(buffer, static_cast<std::size_t>(n));
}

// "20261215T133532Z"
std::string compactUtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    // Six ints of at most 11 characters, the T, the Z and the closing zero come to 69, so the text
    // is never cut.
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 11 is printed as 12. The padding
    // keeps names of the same stem in order of time when sorted.
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// Moves file (and its write-ahead log and index, which belong with it) aside to
// "<file>.damaged-<UTC>" or "<file>.foreign-<UTC>", never over an existing name.
std::string moveAside(int folder, const std::string& file, bool damaged)
{
    const std::string stem = file + (damaged ? ".damaged-" : ".foreign-") + compactUtcNow();
    // A second move within the same second finds the plain name taken and gets "-2", the next one
    // "-3", up to "-99".
    for (int n = 1; n < 100; ++n) {
        const std::string name = n == 1 ? stem : stem + "-" + std::to_string(n);
        // RENAME_NOREPLACE makes the test for a free name and the move one step; a separate test
        // would leave a gap in which another file could appear and be overwritten.
        if (::renameat2(folder, file.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
            // SQLite finds the log and index by the database's name plus these suffixes, so they
            // must follow it, or they would lie beside the next file begun under the old name.
            // Their result is not looked at: often there is no log or index.
            for (const char* suffix : {"-wal", "-shm"})
                ::renameat2(folder, (file + suffix).c_str(), folder, (name + suffix).c_str(), RENAME_NOREPLACE);
            return name;
        }
        // Only a taken name is worth another number; any other error would meet the next name too.
        if (errno != EEXIST)
            failErrno("rename " + file);
    }
    throw StoreError(StoreProblem::Other, "no free name to move " + file + " aside");
}

// One SQLite statement.
class Statement {
public:
    // Compiles the first statement in sql, read up to its closing zero. When this throws no
    // destructor runs, and none is needed: a failed prepare leaves m_statement null.
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            fail();
    }
    // Two owners would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // A null statement is allowed here. The status is dropped because it repeats the error of the
    // last step, which step has already thrown.
    ~Statement() { sqlite3_finalize(m_statement); }

    // Parameters are numbered from 1, while the columns read below are numbered from 0. Each bind
    // returns the statement so that calls can be chained.
    Statement& bind(int index, std::int64_t value)
    {
        check(sqlite3_bind_int64(m_statement, index, value));
        return *this;
    }
    // SQLite's integers are signed, so a value past 2^63 - 1 is kept as a negative number: 2^64 -
    // 1 goes in as -1, and the cast back to unsigned on reading gives 2^64 - 1 again. SQL
    // comparisons would see the negative number.
    Statement& bind(int index, std::uint64_t value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value)
    {
        check(sqlite3_bind_double(m_statement, index, value));
        return *this;
    }
    Statement& bindNull(int index)
    {
        check(sqlite3_bind_null(m_statement, index));
        return *this;
    }
    Statement& bindText(int index, std::string_view text)
    {
        // SQLITE_TRANSIENT has SQLite copy the bytes before the call returns, so a caller may pass
        // a temporary, as insert does with caveatName(c).
        check(sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
        return *this;
    }
    // Exact bytes, whatever they hold.
    Statement& bindBlob(int index, std::string_view bytes)
    {
        // The data pointer of a std::string is never null, so an empty one is kept as a blob of no
        // bytes, not as NULL, which the NOT NULL columns would refuse.
        check(sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
        return *this;
    }

    // True while a row is there.
    bool step()
    {
        // Anything but a row or the end leaves as a StoreError: a lock held too long, a damaged
        // page, a broken constraint.
        const int status = sqlite3_step(m_statement);
        if (status == SQLITE_ROW)
            return true;
        if (status == SQLITE_DONE)
            return false;
        fail();
    }
    void run()
    {
        // An INSERT, UPDATE or DELETE is complete only when step reaches SQLITE_DONE; rows it
        // might give are passed over.
        while (step()) {
        }
    }
    void reset()
    {
        // Needed before a stepped statement can be bound again, and it lets go of the read lock a
        // finished SELECT may hold. The status is that of the last step, already thrown if it was
        // bad.
        sqlite3_reset(m_statement);
        // Without this, a parameter forgotten in the next round would silently keep the previous
        // row's value; now it is NULL, which a NOT NULL column refuses.
        sqlite3_clear_bindings(m_statement);
    }

    std::int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    int columns() const { return sqlite3_column_count(m_statement); }
    std::string bytes(int column) const
    {
        // Serves TEXT and BLOB columns alike. The blob is asked for before its size, the order in
        // which SQLite's conversions leave both valid. NULL and a value of no bytes both give a
        // null pointer, hence the empty string.
        const void* data = sqlite3_column_blob(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
    }

private:
    void check(int status)
    {
        if (status != SQLITE_OK)
            fail();
    }
    [[noreturn]] void fail();

    // Borrowed, for the error's code and text; the connection must stay open while the statement
    // is used.
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

StoreProblem problemOf(sqlite3* db, int status)
{
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xFF is 10, SQLITE_IOERR. So one case covers the whole family.
    switch (status & 0xFF) {
    case SQLITE_FULL:
        return StoreProblem::Full;
    case SQLITE_READONLY:
    // A file that cannot be opened counts as ReadOnly, which also lets a reader try openImmutable,
    // through cannotOpenForReading.
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return StoreProblem::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreProblem::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StoreProblem::Damaged;
    case SQLITE_IOERR: {
        // The system's own error tells a full disk from a failing one. Refused is kept for the
        // link rule, which a read or write error has not broken, so it becomes Other.
        const StoreProblem fromSystem = problemOfErrno(sqlite3_system_errno(db));
        return fromSystem == StoreProblem::Refused ? StoreProblem::Other : fromSystem;
    }
    default:
        return StoreProblem::Other;
    }
}

[[noreturn]] void failSql(sqlite3* db, int status)
{
    // To be called before anything else is asked of db: the text belongs to the connection's
    // latest call.
    throw StoreError(problemOf(db, status), std::string("SQLite: ") + sqlite3_errmsg(db));
}

void Statement::fail()
{
    // The code is asked of the connection rather than passed in, so the same call serves a failed
    // prepare, bind and step.
    failSql(m_db, sqlite3_extended_errcode(m_db));
}

void exec(sqlite3* db, const char* sql)
{
    // Runs the statements in sql one after another and stops at the first that fails, so a text of
    // several needs a Transaction round it to be all or nothing.
    const int status = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (status != SQLITE_OK)
        failSql(db, status);
}

std::int64_t pragmaInteger(sqlite3* db, const char* sql)
{
    Statement statement(db, sql);
    // No row counts as 0, the same as a header field never set, which inspect relies on to know an
    // empty file.
    return statement.step() ? statement.integer(0) : 0;
}

// A transaction that rolls back unless committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start, so a busy database is met here, after the busy
    // timeout, before any work is done. If this throws, no destructor runs and there is nothing to
    // roll back.
    explicit Transaction(sqlite3* db) : m_db(db) { exec(db, "BEGIN IMMEDIATE"); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction()
    {
        // The status is let pass: a destructor must not throw, and after some errors, such as a
        // full disk, SQLite may have rolled back already.
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit()
    {
        exec(m_db, "COMMIT");
        // Set only after COMMIT succeeded, so a COMMIT that throws is still rolled back by the
        // destructor.
        m_done = true;
    }

private:
    sqlite3* m_db;
    bool m_done = false;
};

// Each step takes the schema from the version before it to its own number (its index + 1).
// Steps only add: a program that knows an older version can still read a newer file.
const std::array<const char*, StoreSchemaVersion> migrations = {
    // 1: results, their files with the curves packed, their caveats.
    "CREATE TABLE result ("
    "  id INTEGER PRIMARY KEY,"
    "  taken_utc TEXT NOT NULL,"
    "  program TEXT NOT NULL,"
    "  version TEXT NOT NULL,"
    "  kind TEXT NOT NULL,"
    "  mount_point BLOB NOT NULL,"
    "  label BLOB NOT NULL,"
    "  uuid TEXT NOT NULL,"
    "  drive BLOB NOT NULL,"
    "  bytes INTEGER NOT NULL,"
    "  ms INTEGER NOT NULL,"
    "  ns INTEGER NOT NULL,"
    "  speed INTEGER NOT NULL,"
    "  factor TEXT NOT NULL,"
    "  speed_exact REAL,"
    "  test_number INTEGER NOT NULL);"
    "CREATE INDEX result_by_date ON result (taken_utc DESC, id DESC);"
    "CREATE TABLE result_file ("
    "  result_id INTEGER NOT NULL REFERENCES result (id) ON DELETE CASCADE,"
    "  position INTEGER NOT NULL,"
    "  path BLOB NOT NULL,"
    "  listed_bytes INTEGER NOT NULL,"
    "  bytes INTEGER NOT NULL,"
    "  ms INTEGER NOT NULL,"
    "  ns INTEGER NOT NULL,"
    "  cache_dropped INTEGER NOT NULL,"
    "  curve BLOB NOT NULL,"
    "  PRIMARY KEY (result_id, position)) WITHOUT ROWID;"
    "CREATE TABLE result_caveat ("
    "  result_id INTEGER NOT NULL REFERENCES result (id) ON DELETE CASCADE,"
    "  position INTEGER NOT NULL,"
    "  kind TEXT NOT NULL,"
    "  percent REAL NOT NULL,"
    "  cpu_ms REAL NOT NULL,"
    "  timed_ms REAL NOT NULL,"
    "  path BLOB NOT NULL,"
    "  allocated INTEGER NOT NULL,"
    "  read INTEGER NOT NULL,"
    "  PRIMARY KEY (result_id, position)) WITHOUT ROWID;",
    // 2: an access test's times, ms; NULL for every other kind.
    "ALTER TABLE result ADD COLUMN access_average_ms REAL;"
    "ALTER TABLE result ADD COLUMN access_lowest_ms REAL;"
    "ALTER TABLE result ADD COLUMN access_highest_ms REAL;"
    "ALTER TABLE result ADD COLUMN access_third_stroke_ms REAL;"
    "ALTER TABLE result ADD COLUMN access_full_stroke_ms REAL;",
    // 3: a drive scan's figures beside its average; NULL for every other kind. And the
    // files in a table with row ids: a curve of 1 to 4 KB then stays on its row's page,
    // where the key-ordered table put each on a page of its own (the file was three
    // times its data; see bench/RESULTS.md). Same columns: an older program reads it.
    "ALTER TABLE result ADD COLUMN scan_mode TEXT;"
    "ALTER TABLE result ADD COLUMN scan_start_kos REAL;"
    "ALTER TABLE result ADD COLUMN scan_end_kos REAL;"
    "ALTER TABLE result ADD COLUMN scan_lowest_kos REAL;"
    "ALTER TABLE result ADD COLUMN scan_highest_kos REAL;"
    "ALTER TABLE result ADD COLUMN scan_pattern TEXT;"
    "ALTER TABLE result ADD COLUMN scan_fit REAL;"
    "ALTER TABLE result ADD COLUMN spin_up_ms REAL;"
    "CREATE TABLE result_file_rows ("
    "  result_id INTEGER NOT NULL REFERENCES result (id) ON DELETE CASCADE,"
    "  position INTEGER NOT NULL,"
    "  path BLOB NOT NULL,"
    "  listed_bytes INTEGER NOT NULL,"
    "  bytes INTEGER NOT NULL,"
    "  ms INTEGER NOT NULL,"
    "  ns INTEGER NOT NULL,"
    "  cache_dropped INTEGER NOT NULL,"
    "  curve BLOB NOT NULL,"
    "  UNIQUE (result_id, position));"
    "INSERT INTO result_file_rows SELECT result_id, position, path, listed_bytes, bytes, ms, ns, cache_dropped, curve "
    "  FROM result_file ORDER BY result_id, position;"
    "DROP TABLE result_file;"
    "ALTER TABLE result_file_rows RENAME TO result_file;",
    // 4: a surface scan: its verdict and how it read beside the result; its buckets, its
    // map and areas as runs of bytes, and its files at risk in tables of their own.
    "ALTER TABLE result ADD COLUMN surface_verdict TEXT;"
    "ALTER TABLE result ADD COLUMN surface_read_path TEXT;"
    "ALTER TABLE result ADD COLUMN surface_block_bytes INTEGER;"
    "ALTER TABLE result ADD COLUMN surface_medium_bytes INTEGER;"
    "ALTER TABLE result ADD COLUMN surface_readable_bytes INTEGER;"
    "ALTER TABLE result ADD COLUMN surface_spin_up_ms REAL;"
    "CREATE TABLE result_surface_bucket ("
    "  result_id INTEGER NOT NULL REFERENCES result (id) ON DELETE CASCADE,"
    "  bucket TEXT NOT NULL,"
    "  reads INTEGER NOT NULL,"
    "  bytes INTEGER NOT NULL,"
    "  UNIQUE (result_id, bucket));"
    // list: "map" (status a ddrescue map letter), "unreadable", "slow", "recovered".
    "CREATE TABLE result_surface_range ("
    "  result_id INTEGER NOT NULL REFERENCES result (id) ON DELETE CASCADE,"
    "  list TEXT NOT NULL,"
    "  position INTEGER NOT NULL,"
    "  bytes INTEGER NOT NULL,"
    "  status TEXT NOT NULL,"
    "  UNIQUE (result_id, list, position));"
    "CREATE TABLE result_surface_file ("
    "  result_id INTEGER NOT NULL REFERENCES result (id) ON DELETE CASCADE,"
    "  position INTEGER NOT NULL,"
    "  path BLOB NOT NULL,"
    "  unreadable_bytes INTEGER NOT NULL,"
    "  slow_bytes INTEGER NOT NULL,"
    "  UNIQUE (result_id, position));",
};

// These words are what the file holds. Changing one would make caveats kept under the old word
// unknown to caveatOfName, and so left out when read.
constexpr std::array<std::pair<core::Caveat::Kind, std::string_view>, 5> caveatNames = {{
    {core::Caveat::Uncertainty, "uncertainty"},
    {core::Caveat::ProcessorBound, "processor_bound"},
    {core::Caveat::Holes, "holes"},
    {core::Caveat::DeviceShare, "device_share"},
    {core::Caveat::CacheKept, "cache_kept"},
}};

// A medium served from memory is kept as "memory_" and the word of what serves it, its
// backing file in the path.
constexpr std::string_view memoryCaveatPrefix = "memory_";

std::string caveatName(const core::Caveat& caveat)
{
    if (caveat.kind == core::Caveat::MemoryMedium)
        return std::string(memoryCaveatPrefix) + std::string(core::memoryBackingWord(caveat.backing));
    for (const auto& [k, name] : caveatNames)
        if (k == caveat.kind)
            return std::string(name);
    // Reached only by a kind without a row in caveatNames. A kind added to the enum needs its row
    // there, or it comes back as Uncertainty.
    return "uncertainty";
}

// The caveat of a kept name, its kind and backing; empty for a name a newer version knows.
std::optional<core::Caveat> caveatOfName(std::string_view name)
{
    core::Caveat caveat;
    // substr on a name shorter than the prefix gives the whole name, so this cannot throw. The
    // prefix is tried before the table, so no name in caveatNames may begin with "memory_".
    if (name.substr(0, memoryCaveatPrefix.size()) == memoryCaveatPrefix) {
        const std::optional<core::MemoryBacking> backing =
            core::memoryBackingFromWord(name.substr(memoryCaveatPrefix.size()));
        // A backing word not known here makes the whole caveat unknown, rather than a MemoryMedium
        // with a wrong backing.
        if (!backing)
            return std::nullopt;
        caveat.kind = core::Caveat::MemoryMedium;
        caveat.backing = *backing;
        return caveat;
    }
    for (const auto& [k, known] : caveatNames)
        if (known == name) {
            caveat.kind = k;
            return caveat;
        }
    return std::nullopt;
}

// What the file at hand is, read from its header and schema.
enum class Found { Ours, Empty, Foreign, Damaged };

// schema means something only with Ours and Empty; Empty's 0 makes the migrations start at the
// first step.
struct Inspection {
    Found found = Found::Damaged;
    int schema = 0;
};

// deep: run SQLite's quick_check too (what a program about to write does; a reading
// one meets a damaged page as an error of the read instead, and a list of thousands
// of results opens without reading every page first).
Inspection inspect(sqlite3* db, bool deep)
{
    try {
        const auto application = pragmaInteger(db, "PRAGMA application_id");
        const auto schema = pragmaInteger(db, "PRAGMA user_version");
        // Counting the tables makes SQLite read the schema itself, so damage there shows now and
        // not at the first query.
        const auto objects = pragmaInteger(db, "SELECT count(*) FROM sqlite_schema");
        // All three must be 0. A database of another program that sets neither header field still
        // has its tables, so it falls to Foreign below and is not written into.
        if (application == 0 && schema == 0 && objects == 0)
            return {Found::Empty, 0};
        if (application != StoreApplicationId || schema <= 0)
            return {Found::Foreign, 0};
        if (deep) {
            // The argument 1 stops the check at the first fault. A sound file answers with the
            // single row "ok".
            Statement check(db, "PRAGMA quick_check(1)");
            if (!check.step() || check.bytes(0) != "ok")
                return {Found::Damaged, 0};
        }
        return {Found::Ours, static_cast<int>(schema)};
    } catch (const StoreError& e) {
        // Damage is an answer about the file. A lock or a missing permission says nothing of its
        // content, so it goes on to the caller, where a reader may still try the file as it
        // stands.
        if (e.problem() == StoreProblem::Damaged)
            return {Found::Damaged, 0};
        throw;
    }
}

// Whether the file is empty (a store being begun) or starts as every SQLite database does.
bool hasDatabaseHeader(int folder, const std::string& name, off_t size)
{
    // A size of 0 is what StoreOpening has just made, or what a program stopped before its first
    // write left.
    if (size == 0)
        return true;
    // O_NONBLOCK keeps the open from waiting for ever should a FIFO stand there by now.
    const Descriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return true; // SQLite will say what is wrong
    // Fifteen characters and the closing zero make the 16 bytes of the header, and the zero is
    // compared too.
    static constexpr char header[16] = "SQLite format 3";
    char start[16] = {};
    const ssize_t n = ::pread(fd.get(), start, sizeof start, 0);
    // A file of 1 to 15 bytes gives a short read and so is no database.
    return n == sizeof start && std::memcmp(start, header, sizeof header) == 0;
}

} // namespace

std::string StoreLocation::path() const
{
    const std::string folderPath = folder.path();
    // A folder that already ends in a slash, as "/" does, gives "/results.sqlite3" and not
    // "//results.sqlite3".
    return (folderPath.ends_with('/') ? folderPath : folderPath + "/") + file;
}

StoreLocation storeLocation()
{
    return {programFolder("XDG_DATA_HOME", ".local/share"), "results.sqlite3"};
}

namespace {

// One program at a time looks at the file, moves it aside or begins it; the database's
// own locks take over once it is open. A program stopped while it holds the folder must
// not hold every other one for ever: after busyMs the store is said busy.
void lockFolder(int folder, int busyMs)
{
    // The steady clock keeps the wait the same when the system's time is set meanwhile. The lock
    // belongs to the open folder and goes when the caller's descriptor is closed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMs);
    while (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return; // a file system without locks: SQLite's own remain
        // Looked at after a failed try, so a busyMs of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            throw StoreError(StoreProblem::Busy, "the results folder stayed locked");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// path as a "file:" URI: every byte but the unreserved ones written %XX.
std::string fileUri(const std::string& path, const char* query)
{
    // The escaping keeps a '?', '#' or '%' in a folder's name from being read as part of the URI's
    // syntax: a space, byte 0x20, is written "%20".
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        // Where char is signed, a byte such as 0xC3 would be negative and index outside hex;
        // unsigned it gives 12 and 3, "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || c == '/' ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0x0F];
        }
    }
    return uri + "?" + query;
}

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

Database openDatabase(const std::string& path, int flags, int busyMs)
{
    sqlite3* raw = nullptr;
    // NOFOLLOW makes SQLite refuse a path with a link in it, so callers pass a resolved one. No
    // flag here creates a file: it must exist already. NOMUTEX leaves out SQLite's own locking, so
    // a connection must not be used by two threads at once.
    const int status = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open can still hand back a connection. It is owned before the status is looked at,
    // so the throw below closes it after its message was read.
    Database db(raw, sqlite3_close_v2);
    if (status != SQLITE_OK)
        failSql(raw, status);
    // From here on errors carry their extended codes, which problemOf reduces to the primary ones.
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, busyMs);
    return db;
}

// A reader that cannot open the file the ordinary way (a read-only folder or volume
// where the shared-memory index cannot be made, a full disk): the file as it stands,
// with nothing written beside it.
Database openImmutable(const std::string& path, int busyMs)
{
    // With immutable=1 SQLite takes no locks and does not look for changes, so this is for a file
    // that nothing else is writing.
    return openDatabase(fileUri(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, busyMs);
}

bool cannotOpenForReading(StoreProblem problem)
{
    // Busy and Damaged are left out on purpose: a locked file may be in the middle of a write, and
    // a damaged one must be reported as such so that it can be recovered.
    return problem == StoreProblem::ReadOnly || problem == StoreProblem::Full || problem == StoreProblem::Other;
}

} // namespace

// Opening the store: its folder held, the file looked at, moved aside and begun again
// when it must be.
class StoreOpening {
public:
    StoreOpening(const StoreLocation& where, StoreAccess access, StoreNotice& notice)
        : m_where(where), m_access(access), m_notice(notice)
    {
    }

    // Gives null when there is nothing to read, and throws StoreError when the store cannot be
    // used. The folder's descriptor, and with it the lock, lasts until the return, so checking,
    // moving, migrating and salvaging are not mixed with another opening.
    std::unique_ptr<ResultStore> open()
    {
        // Read and Change do not begin a store: with no file there is nothing for them to show or
        // remove.
        const bool create = m_access == StoreAccess::Keep || m_access == StoreAccess::Recover;
        const Descriptor folder = openStoreFolder(m_where, create);
        if (!folder.valid())
            return nullptr;
        struct stat folderInfo {};
        if (::fstat(folder.get(), &folderInfo) != 0)
            failErrno("stat " + m_where.folder.path());
        // Taken before the first look at the file, so two programs cannot both find it missing or
        // both move it aside.
        lockFolder(folder.get(), m_where.busyMs);

        // Set once a damaged file was moved aside. It changes the next round for every kind of
        // access: a new file is made, opened for writing even for a reader, and filled from this
        // path.
        std::string salvageFrom;
        // The first round may end with the file moved aside; the second then finds the name free
        // and begins a new file. A file found bad again in the second round ends in the throw
        // after the loop.
        for (int round = 0; round < 2; ++round) {
            std::string openPath;
            struct stat file {};
            // Looks at a link itself, not where it leads, so that the link's own owner can be
            // compared below.
            if (::fstatat(folder.get(), m_where.file.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    failErrno("stat " + m_where.file);
                // Missing is an ordinary state for Read and Change, except after a move aside,
                // when the salvage needs a file to copy into.
                if (!create && salvageFrom.empty())
                    return nullptr;
                // O_EXCL makes it only while the name is still free. The file stays at no bytes,
                // which SQLite takes as an empty database and inspect as Empty.
                const Descriptor made(::openat(folder.get(), m_where.file.c_str(),
                                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
                if (!made.valid())
                    failErrno("create " + m_where.file);
                // The file is the folder's owner's, as everything the program makes for a user.
                if (runAsRoot() && (folderInfo.st_uid != 0 || folderInfo.st_gid != 0) &&
                    ::fchown(made.get(), folderInfo.st_uid, folderInfo.st_gid) != 0)
                    failErrno("chown " + m_where.file);
                // The failed look above filled in nothing. The size and the identity compared
                // after opening must come from the file just made.
                if (::fstat(made.get(), &file) != 0)
                    failErrno("stat " + m_where.file);
                openPath = pathOfFolder(folder.get()) + "/" + m_where.file;
            } else if (S_ISLNK(file.st_mode)) {
                // Followed only to a regular file of the link's own owner.
                struct stat target {};
                // Flag 0 follows the link. A link that leads nowhere fails here and is refused as
                // well, so nothing is created through it.
                if (::fstatat(folder.get(), m_where.file.c_str(), &target, 0) != 0 || !S_ISREG(target.st_mode) ||
                    target.st_uid != file.st_uid)
                    throw StoreError(StoreProblem::Refused, m_where.file + " is a link to another owner's file");
                // A null second argument has realpath allocate the answer, to be freed after the
                // copy. The result has no link in it, as openDatabase needs.
                char* resolved = ::realpath((pathOfFolder(folder.get()) + "/" + m_where.file).c_str(), nullptr);
                if (!resolved)
                    failErrno("resolve " + m_where.file);
                openPath = resolved;
                ::free(resolved);
                // From here on size and identity are the target's, since that is the file SQLite
                // opens.
                file = target;
            } else if (S_ISREG(file.st_mode)) {
                // The folder's path comes from the kernel, so links in the configured path are
                // already resolved.
                openPath = pathOfFolder(folder.get()) + "/" + m_where.file;
            } else {
                throw StoreError(StoreProblem::Refused, m_where.file + " is not a regular file");
            }

            // A reader whose store was moved aside has become a writer, so the way it was opened
            // must no longer count.
            const bool reading = m_access == StoreAccess::Read && salvageFrom.empty();
            Database db = reading ? openDatabase(openPath, SQLITE_OPEN_READONLY, m_where.busyMs)
                                  : openDatabase(openPath, SQLITE_OPEN_READWRITE, m_where.busyMs);
            // What was opened is what was checked: nothing was put in its place meanwhile.
            struct stat opened {};
            // Device and inode together name a file; an inode number alone can occur again on
            // another volume.
            if (::stat(openPath.c_str(), &opened) != 0 || opened.st_dev != file.st_dev || opened.st_ino != file.st_ino)
                throw StoreError(StoreProblem::Refused, m_where.file + " changed while it was opened");

            // Stands when the header is not a database's: inspect is then not asked, and the file
            // is moved aside as foreign.
            Inspection found{Found::Foreign, 0};
            if (hasDatabaseHeader(folder.get(), m_where.file, file.st_size)) {
                try {
                    // Keep skips the deep check, as it would read the whole file at each result
                    // kept; it is made up for below when tables are about to change.
                    found = inspect(db.get(), m_access == StoreAccess::Change || m_access == StoreAccess::Recover);
                } catch (const StoreError& e) {
                    // A writer gets the error as it is. Only a reader can make do with the file as
                    // it stands, and only when the trouble was in opening it.
                    if (!reading || !cannotOpenForReading(e.problem()))
                        throw;
                    db = openImmutable(openPath, m_where.busyMs);
                    found = inspect(db.get(), false);
                }
            }
            if (found.found == Found::Damaged || found.found == Found::Foreign) {
                // Closed before the move, so this connection no longer uses the log and index
                // under their old names.
                db.reset();
                m_notice.damaged = found.found == Found::Damaged;
                const std::string moved = moveAside(folder.get(), m_where.file, m_notice.damaged);
                // The notice names the folder as the location does; salvageFrom takes the kernel's
                // path, since openDatabase refuses a link in it.
                m_notice.movedAside = m_where.folder.path() + "/" + moved;
                if (m_notice.damaged)
                    salvageFrom = pathOfFolder(folder.get()) + "/" + moved;
                else if (!create)
                    return nullptr; // another program's file: nothing of ours to read
                // The name is free now, so the next round takes the branch that makes a file.
                continue;
            }

            // SQLite may open a file read-only although writing was asked, when its permissions
            // allow no more; the connection is asked which it got.
            const bool readOnly = reading || sqlite3_db_readonly(db.get(), "main") == 1;
            if (found.schema > StoreSchemaVersion) {
                m_notice.newer = true;
                // Marked read-only even when the file could be written: this program does not know
                // what the newer tables need. Reading works since migrations only add, and
                // requireWritable gives Newer as the reason.
                return std::unique_ptr<ResultStore>(new ResultStore(db.release(), true, found.schema));
            }
            int schema = found.schema;
            if (readOnly) {
                if (schema == 0) {
                    if (reading)
                        return nullptr; // begun by a program that never wrote in it
                    throw StoreError(StoreProblem::ReadOnly, m_where.file + " cannot be written");
                }
                // Not migrated, so the store keeps the file's own schema number, and its queries
                // leave out the columns and tables that file lacks.
                return std::unique_ptr<ResultStore>(new ResultStore(db.release(), true, schema));
            }
            // Change and Recover are left out because inspect ran the same check for them above.
            if (schema > 0 && schema < StoreSchemaVersion &&
                !(m_access == StoreAccess::Change || m_access == StoreAccess::Recover)) {
                // Checked whole before its tables change (not at every write: that costs
                // a read of the whole file).
                Statement check(db.get(), "PRAGMA quick_check(1)");
                if (!check.step() || check.bytes(0) != "ok") {
                    db.reset();
                    m_notice.damaged = true;
                    const std::string moved = moveAside(folder.get(), m_where.file, true);
                    m_notice.movedAside = m_where.folder.path() + "/" + moved;
                    salvageFrom = pathOfFolder(folder.get()) + "/" + moved;
                    // Same course as a file found damaged above: a new one is begun and filled by
                    // salvage.
                    continue;
                }
            }
            // Kept in the file: every connection after this one writes ahead too.
            exec(db.get(), "PRAGMA journal_mode = WAL");
            exec(db.get(), "PRAGMA synchronous = NORMAL"); // add() flushes what it keeps
            // Like synchronous, this holds for the connection and not the file, so it is set at
            // each opening. SQLite ignores it inside a transaction, so it stands before the
            // migration's.
            exec(db.get(), "PRAGMA foreign_keys = ON");
            if (schema < StoreSchemaVersion) {
                // Taken before schema moves on: a file just begun has no old pages to give back.
                const bool hadResults = schema > 0;
                {
                    // The write lock comes first and the version is read under it, so two programs
                    // cannot run the same step.
                    Transaction transaction(db.get());
                    // Another program may have migrated it since it was looked at.
                    schema = static_cast<int>(pragmaInteger(db.get(), "PRAGMA user_version"));
                    // A file of schema 2 starts at migrations[2], the step marked 3. A file
                    // already brought up to date meanwhile runs none.
                    for (; schema < StoreSchemaVersion; ++schema)
                        exec(db.get(), migrations[static_cast<std::size_t>(schema)]);
                    exec(db.get(), ("PRAGMA application_id = " + std::to_string(StoreApplicationId)).c_str());
                    exec(db.get(), ("PRAGMA user_version = " + std::to_string(StoreSchemaVersion)).c_str());
                    transaction.commit();
                }
                // The pages the old layout leaves free go back to the disk; another program
                // reading meanwhile only delays it to the next migration's like.
                if (hadResults)
                    sqlite3_exec(db.get(), "VACUUM", nullptr, nullptr, nullptr);
            }
            // The store owns the connection from here and closes it in its destructor.
            auto store = std::unique_ptr<ResultStore>(new ResultStore(db.release(), false, schema));
            if (!salvageFrom.empty()) {
                // Done while the folder is still locked, so another program cannot open the new
                // file before the old results are in it.
                m_notice.salvage = salvage(salvageFrom, *store);
                m_notice.begun = true;
            } else if (round > 0) {
                // A foreign file was moved aside in the first round: a new store, but nothing to
                // copy.
                m_notice.begun = true;
            }
            return store;
        }
        // The file begun in the second round was itself found damaged or foreign.
        throw StoreError(StoreProblem::Damaged, m_where.file + " could not be begun again");
    }

private:
    // Copies every result that can still be read from the damaged file at path into
    // store, under its own number, table by table as far as each can be read.
    core::Salvage salvage(const std::string& path, ResultStore& store)
    {
        // Starts with nothing saved and nothing lost, which is also the answer when the old file
        // cannot be opened at all.
        core::Salvage count;
        std::unique_ptr<ResultStore> old;
        try {
            Database db = openImmutable(path, m_where.busyMs);
            const auto schema = pragmaInteger(db.get(), "PRAGMA user_version");
            // A damaged header may hold a very large number. Cut down before it is narrowed, it
            // still selects the newest columns known here.
            old.reset(new ResultStore(db.release(), true, static_cast<int>(std::min<std::int64_t>(schema, 99))));
        } catch (const StoreError&) {
            return count;
        }
        // The results' numbers, in the table's own order: a page that cannot be read is
        // stepped over by seeking past it, each try twice as far.
        std::vector<std::int64_t> ids;
        // The last number read, or the point skipped to. The ids SQLite hands out begin at 1, so 0
        // lies before them.
        std::int64_t after = 0;
        std::int64_t jump = 1;
        // Counts failures over the whole run, so the loop ends however bad the file is. With 48
        // tries the doubling jumps add up to at most 2^48 - 1 past the last id read.
        for (int failures = 0; failures < 48;) {
            try {
                // Prepared anew for each try, since the last one ended in an error. NOT INDEXED
                // keeps the search in the table's own tree, where id is the key and a seek can
                // land beyond the bad page.
                Statement select(old->m_db, "SELECT id FROM result NOT INDEXED WHERE id > ? ORDER BY id");
                select.bind(1, after);
                while (select.step()) {
                    ids.push_back(select.integer(0));
                    after = ids.back();
                    // A row was read, so the bad stretch is over and the next one is again
                    // searched in small steps.
                    jump = 1;
                }
                // Reached only when the select came to its end without an error.
                break;
            } catch (const StoreError&) {
                ++failures;
                // After id 100 a run of failures moves the start to 101, 103, 107, 115. Ids within
                // a jump that overshoots the bad page are not seen again.
                after += jump;
                jump *= 2;
            }
        }
        // How many there were: the table's own count when it can still be read, else
        // the results its files and caveats belong to.
        std::size_t known = ids.size();
        // The largest count wins. With 100 ids read and counts of 120, one that fails, and 118,
        // known is 120. The two child tables count only results that have files or caveats, so
        // each gives a lower bound.
        for (const char* sql :
             {"SELECT count(*) FROM result NOT INDEXED", "SELECT count(DISTINCT result_id) FROM result_file",
              "SELECT count(DISTINCT result_id) FROM result_caveat"}) {
            try {
                Statement total(old->m_db, sql);
                if (total.step())
                    known = std::max(known, static_cast<std::size_t>(total.integer(0)));
            } catch (const StoreError&) {
                // that table cannot be counted either
            }
        }
        // One transaction for the whole copy, so the new file does not commit once for each
        // result.
        Transaction transaction(store.m_db);
        for (const std::int64_t id : ids) {
            try {
                // Reads the result with its files and caveats before anything is inserted, so one
                // that cannot be read leaves no part of itself in the new store.
                std::optional<core::StoredResult> result = old->get(id);
                if (!result)
                    continue;
                // true keeps the old number, so an id the user noted still names the same result.
                store.insert(*result, true);
                ++count.saved;
            } catch (const StoreError&) {
            }
        }
        transaction.commit();
        // The numbers are unsigned, so the subtraction is guarded. With 120 known and 97 saved, 23
        // are lost.
        count.lost = known > count.saved ? known - count.saved : 0;
        return count;
    }

    // A reference to the caller's location, as m_notice is to the caller's notice: this object
    // must not outlive the call to ResultStore::open.
    const StoreLocation& m_where;
    StoreAccess m_access;
    StoreNotice& m_notice;
};

std::unique_ptr<ResultStore> ResultStore::open(const StoreLocation& where, StoreAccess access, StoreNotice* notice)
{
    // Takes what is reported for a caller that passed no notice, so StoreOpening can write to it
    // without asking.
    StoreNotice ignored;
    return StoreOpening(where, access, notice ? *notice : ignored).open();
}

ResultStore::~ResultStore()
{
    sqlite3_close_v2(m_db);
}

void ResultStore::requireWritable() const
{
    // Tested first, because a newer file is also marked read-only and would otherwise be reported
    // as ReadOnly.
    if (m_schema > StoreSchemaVersion)
        throw StoreError(StoreProblem::Newer, "the results file comes from a newer version");
    if (m_readOnly)
        throw StoreError(StoreProblem::ReadOnly, "the results file cannot be written");
}

// Returns the new result's number. The flush comes after the commit, so when the flush throws, the
// result may be in the file although the caller sees a failure.
std::int64_t ResultStore::add(const core::StoredResult& result)
{
    requireWritable();
    Transaction transaction(m_db);
    const std::int64_t id = insert(result, false);
    transaction.commit();
    flushCommitted();
    return id;
}

// A result is on the disk when add returns. A commit writes the log without flushing it
// (synchronous = NORMAL); copying the log into the file here flushes the log, then the
// file: two flushes, where flushing each commit took five with the copy at closing. When
// another program's reading keeps part of the log from being copied, the log and its
// folder are flushed as they stand, as a flushed commit would have been.
void ResultStore::flushCommitted()
{
    // PASSIVE waits for no other program. With 12 pages in the log and 9 copied, the log itself
    // must be flushed below; without a log SQLite sets both to -1, and they match.
    int logged = -1, copied = -1;
    if (sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) == SQLITE_OK &&
        copied == logged)
        return; // all copied and flushed, or no log: a journal's commit flushes itself
    const std::string log = sqlite3_filename_wal(sqlite3_db_filename(m_db, "main"));
    // For "/d/results.sqlite3-wal" the second path is "/d/". Flushing the folder makes the log's
    // name last too, without which a log just created could be gone after a power cut.
    for (const std::string& path : {log, log.substr(0, log.rfind('/') + 1)}) {
        const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid() || ::fdatasync(fd.get()) != 0)
            failErrno("flush " + path);
    }
}

// The caller must hold a transaction: a result is spread over several tables, and a failure
// halfway must take back all of it. keepId is for salvage; otherwise result.id is not used.
std::int64_t ResultStore::insert(const core::StoredResult& result, bool keepId)
{
    Statement insert(m_db, "INSERT INTO result (taken_utc, program, version, kind, mount_point, label, uuid, drive, "
                           "bytes, ms, ns, speed, factor, speed_exact, test_number, id) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Parameter numbers follow the column list above, with id put last as 16. Paths and labels go
    // in as blobs because a file name may hold bytes that are not UTF-8.
    insert.bindText(1, result.takenUtc)
        .bindText(2, result.program)
        .bindText(3, result.version)
        .bindText(4, core::kindName(result.kind))
        .bindBlob(5, result.mountPoint)
        .bindBlob(6, result.label)
        .bindText(7, result.uuid)
        .bindBlob(8, result.drive)
        .bind(9, result.bytes)
        .bind(10, result.ms)
        .bind(11, result.ns)
        .bind(12, static_cast<std::int64_t>(result.speed))
        .bindText(13, result.factor);
    // NULL says that there is no exact speed, which a 0 could not; resultOfRow tests for it.
    result.speedExact ? insert.bind(14, *result.speedExact) : insert.bindNull(14);
    insert.bind(15, static_cast<std::int64_t>(result.testNumber));
    // A NULL in an INTEGER PRIMARY KEY has SQLite choose the number.
    keepId ? insert.bind(16, result.id) : insert.bindNull(16);
    insert.run();
    // Read before the child rows are inserted, since those inserts would change it. It holds for a
    // number given as well as for one chosen.
    const std::int64_t id = sqlite3_last_insert_rowid(m_db);
    // A second statement fills these columns, so in a result without access times they stay NULL.
    // The same goes for a scan and a surface; on reading, the first column of each group tells
    // whether the group is there.
    if (result.access) {
        const core::StoredAccess& a = *result.access;
        Statement access(m_db, "UPDATE result SET access_average_ms = ?, access_lowest_ms = ?, access_highest_ms = ?, "
                               "access_third_stroke_ms = ?, access_full_stroke_ms = ? WHERE id = ?");
        access.bind(1, a.averageMs).bind(2, a.lowestMs).bind(3, a.highestMs).bind(4, a.thirdStrokeMs);
        access.bind(5, a.fullStrokeMs).bind(6, id);
        access.run();
    }
    if (result.scan) {
        const core::StoredScan& scan = *result.scan;
        Statement figures(m_db, "UPDATE result SET scan_mode = ?, scan_start_kos = ?, scan_end_kos = ?, "
                                "scan_lowest_kos = ?, scan_highest_kos = ?, scan_pattern = ?, scan_fit = ?, "
                                "spin_up_ms = ? WHERE id = ?");
        // Modes and patterns are kept as words, so the enums may be reordered, but a word once
        // kept must stay readable.
        figures.bindText(1, core::scanModeName(scan.mode)).bind(2, scan.startKoS).bind(3, scan.endKoS);
        figures.bind(4, scan.lowestKoS).bind(5, scan.highestKoS).bindText(6, core::patternName(scan.pattern));
        figures.bind(7, scan.fit);
        scan.spinUpMs ? figures.bind(8, *scan.spinUpMs) : figures.bindNull(8);
        figures.bind(9, id).run();
    }
    if (result.surface)
        insertSurface(id, *result.surface);

    Statement file(m_db, "INSERT INTO result_file (result_id, position, path, listed_bytes, bytes, ms, ns, "
                         "cache_dropped, curve) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The index is kept as position, and DetailReader sorts by it, so the files come back in their
    // order here.
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        const core::StoredFile& f = result.files[i];
        file.bind(1, id)
            .bind(2, static_cast<std::int64_t>(i))
            .bindBlob(3, f.path)
            .bind(4, f.listedBytes)
            .bind(5, f.bytes)
            .bind(6, static_cast<std::int64_t>(f.ms))
            .bind(7, f.ns)
            .bind(8, static_cast<std::int64_t>(f.cacheDropped ? 1 : 0))
            .bindBlob(9, core::packCurve(f.curve));
        file.run();
        // One prepared statement serves all the files; it must be reset before it is bound again.
        file.reset();
    }
    Statement caveat(m_db, "INSERT INTO result_caveat (result_id, position, kind, percent, cpu_ms, timed_ms, path, "
                           "allocated, read) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < result.caveats.size(); ++i) {
        const core::Caveat& c = result.caveats[i];
        // All columns are filled whatever the kind, since the table allows no NULL in them.
        caveat.bind(1, id)
            .bind(2, static_cast<std::int64_t>(i))
            .bindText(3, caveatName(c))
            .bind(4, c.percent)
            .bind(5, c.cpuMs)
            .bind(6, c.timedMs)
            .bindBlob(7, c.path)
            .bind(8, c.allocated)
            .bind(9, c.read);
        caveat.run();
        caveat.reset();
    }
    return id;
}

// Runs inside insert's transaction and after the result's row is in, which the UPDATE and the
// foreign keys both need.
void ResultStore::insertSurface(std::int64_t id, const core::StoredSurface& surface)
{
    Statement figures(m_db,
                      "UPDATE result SET surface_verdict = ?, surface_read_path = ?, surface_block_bytes = ?, "
                      "surface_medium_bytes = ?, surface_readable_bytes = ?, surface_spin_up_ms = ? WHERE id = ?");
    figures.bindText(1, core::surfaceVerdictWord(surface.verdict)).bindText(2, core::readPathWord(surface.path));
    figures.bind(3, static_cast<std::int64_t>(surface.blockBytes)).bind(4, surface.mediumBytes);
    figures.bind(5, surface.readableBytes);
    surface.spinUpMs ? figures.bind(6, *surface.spinUpMs) : figures.bindNull(6);
    figures.bind(7, id).run();

    Statement bucket(m_db, "INSERT INTO result_surface_bucket (result_id, bucket, reads, bytes) VALUES (?, ?, ?, ?)");
    // Each bucket gets a row, even one with no reads. The enum's values must run from 0 without
    // gaps, as they also index the array.
    for (std::size_t i = 0; i < core::SurfaceBucketCount; ++i) {
        bucket.bind(1, id).bindText(2, core::surfaceBucketWord(static_cast<core::SurfaceBucket>(i)));
        bucket.bind(3, surface.buckets[i].reads).bind(4, surface.buckets[i].bytes).run();
        bucket.reset();
    }
    // One table holds the map and the three lists of areas, told apart by list. Its UNIQUE rule
    // refuses two runs that start at the same position within one list.
    Statement range(
        m_db, "INSERT INTO result_surface_range (result_id, list, position, bytes, status) VALUES (?, ?, ?, ?, ?)");
    // The view on status points into this call's own argument, which is allowed since bindText has
    // SQLite copy the byte.
    const auto put = [&](const char* list, std::uint64_t position, std::uint64_t bytes, char status) {
        range.bind(1, id).bindText(2, list).bind(3, position).bind(4, bytes);
        range.bindText(5, std::string_view(&status, 1)).run();
        range.reset();
    };
    for (const core::MapBlock& block : surface.map)
        put("map", block.position, block.bytes, static_cast<char>(block.status));
    // The '-' only fills a column that may not be NULL: readSurface looks at the status of "map"
    // rows alone.
    for (const auto& [list, areas] :
         {std::pair<const char*, const std::vector<core::MediumRange>*>{"unreadable", &surface.unreadable},
          {"slow", &surface.slow},
          {"recovered", &surface.recovered}})
        for (const core::MediumRange& area : *areas)
            put(list, area.offset, area.bytes, '-');
    Statement file(m_db, "INSERT INTO result_surface_file (result_id, position, path, unreadable_bytes, slow_bytes) "
                         "VALUES (?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < surface.files.size(); ++i) {
        const core::FileAtRisk& f = surface.files[i];
        file.bind(1, id).bind(2, static_cast<std::int64_t>(i)).bindBlob(3, f.path);
        file.bind(4, f.unreadableBytes).bind(5, f.slowBytes).run();
        file.reset();
    }
}

namespace {

// The order here is the one resultOfRow reads by number: these are columns 0 to 15. A new group of
// columns must go after the last one, or the numbers behind it shift.
constexpr const char* resultColumns = "id, taken_utc, program, version, kind, mount_point, label, uuid, drive, bytes, "
                                      "ms, ns, speed, factor, speed_exact, test_number";
// Read from a store of schema 2 on; an older one, read without migrating it, has none.
constexpr const char* accessColumns = ", access_average_ms, access_lowest_ms, access_highest_ms, "
                                      "access_third_stroke_ms, access_full_stroke_ms";
// From schema 3 on.
constexpr const char* scanColumns = ", scan_mode, scan_start_kos, scan_end_kos, scan_lowest_kos, scan_highest_kos, "
                                    "scan_pattern, scan_fit, spin_up_ms";

// From schema 4 on.
constexpr const char* surfaceColumns = ", surface_verdict, surface_read_path, surface_block_bytes, "
                                       "surface_medium_bytes, surface_readable_bytes, surface_spin_up_ms";

std::string selectResults(int schema)
{
    // The groups add up to 16, 21, 29 and 35 columns for schemas 1 to 4. Naming a column the file
    // lacks would make the whole statement fail to prepare.
    return std::string("SELECT ") + resultColumns + (schema >= 2 ? accessColumns : "") +
           (schema >= 3 ? scanColumns : "") + (schema >= 4 ? surfaceColumns : "") + " FROM result";
}

// row must stand on a row of selectResults. The files, the caveats and the surface's lists are not
// filled here; DetailReader adds them.
core::StoredResult resultOfRow(const Statement& row)
{
    core::StoredResult result;
    result.id = row.integer(0);
    result.takenUtc = row.bytes(1);
    result.program = row.bytes(2);
    result.version = row.bytes(3);
    // A kind word not known here still gives a result to list, as Other.
    result.kind = core::kindFromName(row.bytes(4)).value_or(core::StoredKind::Other);
    result.mountPoint = row.bytes(5);
    result.label = row.bytes(6);
    result.uuid = row.bytes(7);
    result.drive = row.bytes(8);
    result.bytes = static_cast<std::uint64_t>(row.integer(9));
    result.ms = static_cast<std::uint64_t>(row.integer(10));
    result.ns = static_cast<std::uint64_t>(row.integer(11));
    result.speed = row.integer(12);
    result.factor = row.bytes(13);
    if (!row.isNull(14))
        result.speedExact = row.real(14);
    result.testNumber = static_cast<int>(row.integer(15));
    // The count of columns is tested first: in a store of schema 1 there is no column 16 to ask
    // for.
    if (row.columns() > 16 && !row.isNull(16))
        result.access = core::StoredAccess{row.real(16), row.real(17), row.real(18), row.real(19), row.real(20)};
    // The scan's columns are 21 to 28, with the mode first as the sign that there was a scan.
    if (row.columns() > 21 && !row.isNull(21)) {
        core::StoredScan scan;
        // An unknown mode is read as quick and an unknown pattern as unknown, so the measured
        // figures are still shown.
        scan.mode = core::scanModeFromName(row.bytes(21)).value_or(core::ScanMode::quick);
        scan.startKoS = row.real(22);
        scan.endKoS = row.real(23);
        scan.lowestKoS = row.real(24);
        scan.highestKoS = row.real(25);
        scan.pattern = core::patternFromName(row.bytes(26)).value_or(core::RatePattern::unknown);
        scan.fit = row.real(27);
        if (!row.isNull(28))
            scan.spinUpMs = row.real(28);
        result.scan = scan;
    }
    // The surface's columns are 29 to 34, present from schema 4 on.
    if (row.columns() > 29 && !row.isNull(29)) {
        // A verdict this version does not know is a newer kind of result's: left out.
        const std::optional<core::SurfaceVerdict> verdict = core::surfaceVerdictFromWord(row.bytes(29));
        if (verdict) {
            core::StoredSurface surface;
            surface.verdict = *verdict;
            surface.path = core::readPathFromWord(row.bytes(30)).value_or(core::ReadPath::device);
            surface.blockBytes = static_cast<std::uint32_t>(row.integer(31));
            surface.mediumBytes = static_cast<std::uint64_t>(row.integer(32));
            surface.readableBytes = static_cast<std::uint64_t>(row.integer(33));
            if (!row.isNull(34))
                surface.spinUpMs = row.real(34);
            result.surface = std::move(surface);
        }
    }
    return result;
}

} // namespace

namespace {

std::string selectListed(int schema, const StoreFilter& filter)
{
    std::string sql = selectResults(schema);
    // SQLite never holds a TEXT equal to a BLOB, and the columns are of both types, so each is
    // compared as bytes with the blob the callers bind. ?1 stands in four places but is bound
    // once.
    if (!filter.place.empty())
        sql += " WHERE CAST(mount_point AS BLOB) = ?1 OR CAST(label AS BLOB) = ?1 OR CAST(uuid AS BLOB) = ?1 OR "
               "CAST(drive AS BLOB) = ?1";
    // Newest first; the higher number goes first among results of the same time. The index
    // result_by_date has this same order.
    return sql + " ORDER BY taken_utc DESC, id DESC";
}

} // namespace

// Gives the results' own rows only, with no files, caveats or surface lists in them; forEach and
// get read those too.
std::vector<core::StoredResult> ResultStore::list(const StoreFilter& filter)
{
    Statement select(m_db, selectListed(m_schema, filter).c_str());
    if (!filter.place.empty())
        select.bindBlob(1, filter.place);
    std::vector<core::StoredResult> results;
    while (select.step())
        results.push_back(resultOfRow(select));
    return results;
}

namespace {

// The statements that read a result's files and caveats, made once for many results.
struct DetailReader {
    // Without curves a NULL takes the seventh place, so read can use the same column numbers
    // either way; bytes turns it into an empty string for unpackCurve.
    DetailReader(sqlite3* db, int schema, bool curves)
        : files(db, curves ? "SELECT path, listed_bytes, bytes, ms, ns, cache_dropped, curve FROM result_file "
                             "WHERE result_id = ? ORDER BY position"
                           : "SELECT path, listed_bytes, bytes, ms, ns, cache_dropped, NULL FROM result_file "
                             "WHERE result_id = ? ORDER BY position"),
          caveats(db, "SELECT kind, percent, cpu_ms, timed_ms, path, allocated, read FROM result_caveat "
                      "WHERE result_id = ? ORDER BY position")
    {
        // A store of an older schema, read as it stands, has no surface tables.
        if (schema >= 4) {
            // Built in place, since a Statement can be neither copied nor moved.
            buckets.emplace(db, "SELECT bucket, reads, bytes FROM result_surface_bucket WHERE result_id = ?");
            ranges.emplace(db, "SELECT list, position, bytes, status FROM result_surface_range WHERE result_id = ? "
                               "ORDER BY list, position");
            surfaceFiles.emplace(db, "SELECT path, unreadable_bytes, slow_bytes FROM result_surface_file "
                                     "WHERE result_id = ? ORDER BY position");
        }
    }

    // To be called only when the surface statements exist, which read tests. It appends to the
    // lists, so surface must come fresh from resultOfRow.
    void readSurface(std::int64_t id, core::StoredSurface& surface)
    {
        buckets->bind(1, id);
        // Rows are matched by their word and not by order. A word unknown here is passed over, and
        // a bucket without a row keeps the value it had.
        while (buckets->step())
            for (std::size_t i = 0; i < core::SurfaceBucketCount; ++i)
                if (buckets->bytes(0) == core::surfaceBucketWord(static_cast<core::SurfaceBucket>(i)))
                    surface.buckets[i] = {static_cast<std::uint64_t>(buckets->integer(1)),
                                          static_cast<std::uint64_t>(buckets->integer(2))};
        buckets->reset();
        ranges->bind(1, id);
        while (ranges->step()) {
            const std::string list = ranges->bytes(0);
            const auto position = static_cast<std::uint64_t>(ranges->integer(1));
            const auto bytes = static_cast<std::uint64_t>(ranges->integer(2));
            const std::string status = ranges->bytes(3);
            // The rows come sorted by list and position, so each vector is filled in rising order.
            // A list name not known here is left out.
            if (list == "map") {
                // Only a ddrescue letter makes a run of the map.
                if (status.size() == 1 && std::string_view("?*/-+").find(status[0]) != std::string_view::npos)
                    surface.map.push_back({position, bytes, static_cast<core::BlockStatus>(status[0])});
            } else if (list == "unreadable") {
                surface.unreadable.push_back({position, bytes});
            } else if (list == "slow") {
                surface.slow.push_back({position, bytes});
            } else if (list == "recovered") {
                surface.recovered.push_back({position, bytes});
            }
        }
        ranges->reset();
        surfaceFiles->bind(1, id);
        while (surfaceFiles->step())
            surface.files.push_back({surfaceFiles->bytes(0), static_cast<std::uint64_t>(surfaceFiles->integer(1)),
                                     static_cast<std::uint64_t>(surfaceFiles->integer(2))});
        surfaceFiles->reset();
    }

    // Fills in the result whose id is set, appending to its files and caveats. Each statement is
    // reset after use, so one DetailReader serves many results.
    void read(core::StoredResult& result)
    {
        files.bind(1, result.id);
        while (files.step()) {
            core::StoredFile file;
            file.path = files.bytes(0);
            file.listedBytes = static_cast<std::uint64_t>(files.integer(1));
            file.bytes = static_cast<std::uint64_t>(files.integer(2));
            file.ms = static_cast<std::uint32_t>(files.integer(3));
            file.ns = static_cast<std::uint64_t>(files.integer(4));
            file.cacheDropped = files.integer(5) != 0;
            file.curve = core::unpackCurve(files.bytes(6));
            result.files.push_back(std::move(file));
        }
        files.reset();
        caveats.bind(1, result.id);
        while (caveats.step()) {
            std::optional<core::Caveat> known = caveatOfName(caveats.bytes(0));
            if (!known)
                continue; // one a newer version knows of
            // The name gave the kind and the backing; the row's other columns fill in the rest.
            core::Caveat caveat = *known;
            caveat.percent = caveats.real(1);
            caveat.cpuMs = caveats.real(2);
            caveat.timedMs = caveats.real(3);
            caveat.path = caveats.bytes(4);
            caveat.allocated = static_cast<std::uint64_t>(caveats.integer(5));
            caveat.read = static_cast<std::uint64_t>(caveats.integer(6));
            result.caveats.push_back(std::move(caveat));
        }
        caveats.reset();
        // A result whose verdict was not understood has no surface, so its surface rows are not
        // read either.
        if (result.surface && buckets)
            readSurface(result.id, *result.surface);
    }

    Statement files;
    Statement caveats;
    // These three are empty for a store below schema 4.
    std::optional<Statement> buckets;
    std::optional<Statement> ranges;
    std::optional<Statement> surfaceFiles;
};

} // namespace

void ResultStore::forEach(const StoreFilter& filter, bool curves,
                          const std::function<bool(const core::StoredResult&)>& each)
{
    // One read transaction: the results are the ones there when it began, whatever
    // another program writes meanwhile.
    exec(m_db, "BEGIN");
    // The statements live inside this block, so they are finished before the COMMIT or ROLLBACK
    // that follows it. each must not write through this same store: its BEGIN would fail inside
    // the open transaction.
    try {
        Statement select(m_db, selectListed(m_schema, filter).c_str());
        if (!filter.place.empty())
            select.bindBlob(1, filter.place);
        DetailReader details(m_db, m_schema, curves);
        while (select.step()) {
            // One result is held at a time, so a long list with its curves does not have to fit in
            // memory.
            core::StoredResult result = resultOfRow(select);
            details.read(result);
            // false from each ends the reading early; the transaction is still closed in the usual
            // way.
            if (!each(result))
                break;
        }
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // What each throws comes this way as well and reaches the caller unchanged.
        throw;
    }
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

std::optional<core::StoredResult> ResultStore::get(std::int64_t id)
{
    Statement select(m_db, (selectResults(m_schema) + " WHERE id = ?").c_str());
    select.bind(1, id);
    if (!select.step())
        return std::nullopt;
    core::StoredResult result = resultOfRow(select);
    // Curves are included, which salvage needs to copy a result whole.
    DetailReader(m_db, m_schema, true).read(result);
    return result;
}

std::size_t ResultStore::forget(const std::vector<std::int64_t>& ids)
{
    requireWritable();
    // The ids go together or not at all.
    Transaction transaction(m_db);
    std::size_t forgotten = 0;
    Statement files(m_db, "DELETE FROM result_file WHERE result_id = ?");
    Statement caveats(m_db, "DELETE FROM result_caveat WHERE result_id = ?");
    // The surface tables exist here: requireWritable passed, and a store opened for writing has
    // been migrated.
    Statement buckets(m_db, "DELETE FROM result_surface_bucket WHERE result_id = ?");
    Statement ranges(m_db, "DELETE FROM result_surface_range WHERE result_id = ?");
    Statement surfaceFiles(m_db, "DELETE FROM result_surface_file WHERE result_id = ?");
    Statement result(m_db, "DELETE FROM result WHERE id = ?");
    for (const std::int64_t id : ids) {
        // The child rows go first, so no row is left pointing at a result that is gone.
        for (Statement* statement : {&files, &caveats, &buckets, &ranges, &surfaceFiles}) {
            statement->bind(1, id).run();
            statement->reset();
        }
        result.bind(1, id).run();
        // Counts the rows of the DELETE on result just run, 1 or 0. For ids 5, 5 and 9 with only 5
        // kept, the sum is 1.
        forgotten += static_cast<std::size_t>(sqlite3_changes(m_db));
        result.reset();
    }
    transaction.commit();
    return forgotten;
}

std::size_t ResultStore::forgetAll()
{
    requireWritable();
    Transaction transaction(m_db);
    exec(m_db, "DELETE FROM result_file; DELETE FROM result_caveat; DELETE FROM result_surface_bucket; "
               "DELETE FROM result_surface_range; DELETE FROM result_surface_file;");
    // Run on its own and last, because sqlite3_changes tells only of the latest statement and the
    // number wanted is that of results.
    exec(m_db, "DELETE FROM result");
    const auto forgotten = static_cast<std::size_t>(sqlite3_changes(m_db));
    transaction.commit();
    return forgotten;
}

std::string ResultStore::integrityCheck()
{
    // Goes further than quick_check: it also compares the indexes with their tables. The answer is
    // "ok", or the faults found, one to a line.
    Statement check(m_db, "PRAGMA integrity_check");
    std::string answer;
    while (check.step()) {
        if (!answer.empty())
            answer += '\n';
        answer += check.bytes(0);
    }
    return answer;
}

// read is given null when there is no store. It may be called twice, when the first call met a
// damaged page halfway, so it must start afresh each time and not add to what it gathered before.
void readStore(const StoreLocation& where, StoreNotice& notice, const std::function<void(ResultStore*)>& read)
{
    try {
        const std::unique_ptr<ResultStore> store = ResultStore::open(where, StoreAccess::Read, &notice);
        read(store.get());
        return;
    } catch (const StoreError& e) {
        // Other problems would not be helped by a recovery, which also may create and rewrite
        // files.
        if (e.problem() != StoreProblem::Damaged)
            throw;
    }
    // A page that cannot be read: the file is checked whole, and when damaged moved
    // aside with what can be read of it copied into a new one.
    const std::unique_ptr<ResultStore> recovered = ResultStore::open(where, StoreAccess::Recover, &notice);
    read(recovered.get());
}

core::StoreProblem keepResult(const StoreLocation& where, const core::StoredResult& result, StoreNotice* notice,
                              std::int64_t* id)
{
    StoreNotice ignored;
    StoreNotice& told = notice ? *notice : ignored;
    // Keep first, as it is the cheaper opening; Recover checks the whole file and so runs only
    // after Keep met damage.
    for (const StoreAccess access : {StoreAccess::Keep, StoreAccess::Recover}) {
        try {
            const std::unique_ptr<ResultStore> store = ResultStore::open(where, access, &told);
            // add returns only after the flush, so None below means that the result is on the
            // disk. *id is set in that case alone.
            const std::int64_t kept = store->add(result);
            if (id)
                *id = kept;
            return StoreProblem::None;
        } catch (const StoreError& e) {
            // A write that met a damaged page: checked whole, and written again.
            if (e.problem() != StoreProblem::Damaged || access == StoreAccess::Recover)
                return e.problem() == StoreProblem::None ? StoreProblem::Other : e.problem();
        } catch (const std::exception&) {
            // This function reports by its return value; running out of memory, for one, is given
            // as Other too.
            return StoreProblem::Other;
        }
    }
    return StoreProblem::Other;
}

core::KeepOutcome keepFinishedTest(core::StoredResult& result, const std::vector<std::string>& places)
{
    result.takenUtc = core::utcText(static_cast<std::int64_t>(std::time(nullptr)));
    // The first place alone names the volume. Without places the result keeps the volume fields it
    // came with.
    if (!places.empty()) {
        const VolumeIdentity volume = volumeIdentity(places.front());
        result.mountPoint = volume.mountPoint;
        result.label = volume.label;
        result.uuid = volume.uuid;
    }
    StoreNotice notice;
    core::KeepOutcome outcome;
    // The notice is copied into the outcome whatever the problem was, since a file may have been
    // moved aside even when the result was not kept.
    outcome.problem = keepResult(storeLocation(), result, &notice, &outcome.id);
    outcome.movedAside = notice.movedAside;
    outcome.damaged = notice.damaged;
    outcome.newer = notice.newer;
    outcome.salvage = notice.salvage;
    return outcome;
}

} // namespace kalderyn::platform
