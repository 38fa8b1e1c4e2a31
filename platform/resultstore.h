// The results store: every finished test kept in one SQLite file that the window and
// kalderyn-cli share. SQLite's C library only, so kalderyn-cli stays free of Qt.
#pragma once

#include "core/stored.h"
#include "folderchain.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace kalderyn::platform {

// Where the store lives: a folder held to the link rule of openFolderChain, and the
// file in it.
struct StoreLocation {
    FolderChain folder;
    std::string file = "results.sqlite3";
    // How long to wait for another program that holds the store, ms.
    int busyMs = 10000;

    std::string path() const; // the file's full path, shown to the user
};

// $XDG_DATA_HOME/kalderyn/results.sqlite3, or ~/.local/share/kalderyn/results.sqlite3
// when XDG_DATA_HOME is unset, empty or relative (programFolder). Exact bytes.
StoreLocation storeLocation();

// The store's schema: PRAGMA user_version. A later version only adds tables and
// columns, so an older program can still read it; it never writes it.
inline constexpr int StoreSchemaVersion = 4;
// PRAGMA application_id of the store: "KLDR".
inline constexpr std::int32_t StoreApplicationId = 0x4B4C4452;
// How long a program waits for another that holds the store, ms.
inline constexpr int StoreBusyTimeoutMs = 10000;

// A store operation that failed; problem says why, for the user's one line.
class StoreError : public core::StoreFailure {
public:
    using core::StoreFailure::StoreFailure;
};

// What opening found besides the store itself.
using StoreNotice = core::StoreNotice;

// What a program opens the store for.
enum class StoreAccess {
    Read,    // to list and show: nothing is made, nothing written; read-only, and read
             // as it stands on disk (immutable) when even a reader cannot open it
    Change,  // to forget: nothing is made; the whole file is checked before any write
    Keep,    // to keep a result: made when missing; checked whole when its schema is brought up to date
    Recover, // as Keep, after an error: the whole file checked first
};

// What a list of results is narrowed to: results whose mount point, label, UUID or
// drive name equals place (exact bytes); every result when empty.
struct StoreFilter {
    std::string place;
};

class ResultStore {
public:
    // Opens the store at where for access. Read and Change give nullptr when no store
    // is kept (no folder or file made). A file that is not a database, a damaged one,
    // or another program's, is moved aside under a dated name beside it (notice says
    // so) and a new store begun; every result that can still be read from a damaged one
    // is copied into it (notice.salvage). One from a newer schema is opened for reading
    // only. Waits at most where.busyMs for another program that holds the store, then
    // throws StoreError(Busy). Throws StoreError.
    static std::unique_ptr<ResultStore> open(const StoreLocation& where, StoreAccess access,
                                             StoreNotice* notice = nullptr);

    ~ResultStore();
    ResultStore(const ResultStore&) = delete;
    ResultStore& operator=(const ResultStore&) = delete;

    bool readOnly() const { return m_readOnly; }
    int schemaVersion() const { return m_schema; }

    // Keeps result in one transaction and returns its id. Throws StoreError.
    std::int64_t add(const core::StoredResult& result);
    // Results newest first, without their files, curves and caveats.
    std::vector<core::StoredResult> list(const StoreFilter& filter = {});
    // One result in full.
    std::optional<core::StoredResult> get(std::int64_t id);
    // Forgets the results of ids; returns how many there were.
    std::size_t forget(const std::vector<std::int64_t>& ids);
    std::size_t forgetAll();
    // Every kept result in full, newest first, one at a time: memory stays flat however
    // many there are. curves: with the files' curves (else their samples are left
    // empty). each returns false to stop.
    void forEach(const StoreFilter& filter, bool curves, const std::function<bool(const core::StoredResult&)>& each);
    // PRAGMA integrity_check's answer: "ok" for a sound file.
    std::string integrityCheck();

private:
    friend class StoreOpening;
    ResultStore(sqlite3* db, bool readOnly, int schema) : m_db(db), m_readOnly(readOnly), m_schema(schema) {}
    // What the last commit wrote is on the disk.
    void flushCommitted();
    void requireWritable() const;
    std::int64_t insert(const core::StoredResult& result, bool keepId);
    void insertSurface(std::int64_t id, const core::StoredSurface& surface);

    sqlite3* m_db;
    bool m_readOnly;
    int m_schema;
};

// Runs read on the store at where opened for reading (nullptr when none is kept). When
// the read meets a damaged page, the store is opened to recover (moved aside, what can
// be read copied into a new one) and read runs once more. Throws StoreError.
void readStore(const StoreLocation& where, StoreNotice& notice, const std::function<void(ResultStore*)>& read);

// Keeps result in the store at where, made when missing; a write that meets a damaged
// file recovers it and writes again. StoreProblem::None when kept, else why not; notice
// tells what opening found. Never throws.
core::StoreProblem keepResult(const StoreLocation& where, const core::StoredResult& result, StoreNotice* notice,
                              std::int64_t* id = nullptr);

// A finished test into the store at storeLocation(), dated now and named by the
// volume of the first of places (its mount point, label and UUID). Never throws.
core::KeepOutcome keepFinishedTest(core::StoredResult& result, const std::vector<std::string>& places);

} // namespace kalderyn::platform
