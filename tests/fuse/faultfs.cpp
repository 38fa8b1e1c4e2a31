// faultfs: a small FUSE filesystem that misbehaves on purpose, for the tests.
//
//   faultfs <mountpoint> -f [-o option=value,...]
//
// Its root holds these entries (all read-only; names fixed):
//   plain       a normal file: listed and served at plain_size bytes
//   endless     listed at endless_size bytes, serves bytes for ever (reads never return 0)
//   shrinking   listed at shrink_listed bytes, serves only shrink_served bytes, then ends
//   eio         listed at eio_size bytes; serves the bytes before eio_offset, then every read
//               from eio_offset on fails with EIO
//   vanishing   listed at vanish_size bytes; every open fails with ENOENT, as if it was
//               removed between the listing and the open
//   unlistable/ a folder: it can be examined, but opening or listing it fails with EIO
//   badlisting/ a folder that opens, but reading its entries (getdents) fails with EIO,
//               as a folder on a failing disk does
//   slow        listed and served at slow_size bytes; each read waits slow_ms milliseconds
//   hang        listed at hang_size bytes; serves the bytes before hang_offset, then a read
//               from hang_offset on does not answer until the reader is interrupted (a
//               killed reader) or hang_ms milliseconds have passed: a drive the kernel
//               holds in a read
//   tree/       a folder that lists slowly: each listing of it or of a folder below waits
//               list_ms milliseconds; it holds one.bin (tree_file bytes, served like plain)
//               and folders d0 to d<tree_width - 1>, each of which holds the same folders
//               again, tree_depth levels deep (tree_depth 6 and tree_width 10 make a
//               million folders: a walk that is never meant to end)
//   rw/         only when files= names it: a writable folder of files kept in memory (create,
//               write, truncate, rename, unlink, chmod, chown, fsync), where writes fail as
//               a full or failing disk would
//
// Options (with -o, defaults in brackets):
//   files=a:b:c        only these entries are in the root [all of them]
//   hidden=a:b, system=a:b  entries whose NTFS attribute word, given as ntfs-3g gives it
//                      (extended attribute system.ntfs_attrib, 4 bytes little-endian),
//                      says hidden (2) or system (4) [none]
//   plain_size=N [262144]  endless_size=N [1048576]  shrink_listed=N [2097152]
//   shrink_served=N [102400]  eio_size=N [1048576]  eio_offset=N [65536]
//   vanish_size=N [262144]  slow_size=N [262144]  slow_ms=N [20]
//   hang_size=N [1048576]  hang_offset=N [65536]  hang_ms=N [30000]
//   tree_depth=N [2]  tree_width=N [3]  tree_file=N [307200]  list_ms=N [50]
//   rw_seed=N          rw/ starts with qvo.ini, N bytes: "[KALDERYN]\nLANG=FR\n" then comment
//                      lines [0: none]
//   write_error=enospc|eio  in rw/, a write reaching past write_error_offset stores the bytes
//                      before it and returns their count; a write starting there fails with
//                      this error [none]
//   write_error_offset=N [0]
//   fsync_error=eio    every fsync in rw/ fails with EIO [none]
// Every other option goes to FUSE (allow_other lets an unprivileged user in when root mounts).
//
// Every file is opened with direct_io, so each read reaches this program and the kernel
// neither caches nor clamps at the listed size. The bytes served are (offset * 7) % 251.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Config {
    char* files = nullptr;
    char* hidden = nullptr;
    char* system = nullptr;
    unsigned long plain_size = 262144;
    unsigned long endless_size = 1048576;
    unsigned long shrink_listed = 2097152;
    unsigned long shrink_served = 102400;
    unsigned long eio_size = 1048576;
    unsigned long eio_offset = 65536;
    unsigned long vanish_size = 262144;
    unsigned long slow_size = 262144;
    unsigned long slow_ms = 20;
    unsigned long hang_size = 1048576;
    unsigned long hang_offset = 65536;
    unsigned long hang_ms = 30000;
    unsigned long tree_depth = 2;
    unsigned long tree_width = 3;
    unsigned long tree_file = 307200;
    unsigned long list_ms = 50;
    unsigned long rw_seed = 0;
    char* write_error = nullptr;
    unsigned long write_error_offset = 0;
    char* fsync_error = nullptr;
};

Config config;

#define FAULTFS_OPT(t, p)                                                                                              \
    {                                                                                                                  \
        t, offsetof(Config, p), 0                                                                                      \
    }
const struct fuse_opt options[] = {
    FAULTFS_OPT("files=%s", files),
    FAULTFS_OPT("hidden=%s", hidden),
    FAULTFS_OPT("system=%s", system),
    FAULTFS_OPT("plain_size=%lu", plain_size),
    FAULTFS_OPT("endless_size=%lu", endless_size),
    FAULTFS_OPT("shrink_listed=%lu", shrink_listed),
    FAULTFS_OPT("shrink_served=%lu", shrink_served),
    FAULTFS_OPT("eio_size=%lu", eio_size),
    FAULTFS_OPT("eio_offset=%lu", eio_offset),
    FAULTFS_OPT("vanish_size=%lu", vanish_size),
    FAULTFS_OPT("slow_size=%lu", slow_size),
    FAULTFS_OPT("slow_ms=%lu", slow_ms),
    FAULTFS_OPT("hang_size=%lu", hang_size),
    FAULTFS_OPT("hang_offset=%lu", hang_offset),
    FAULTFS_OPT("hang_ms=%lu", hang_ms),
    FAULTFS_OPT("tree_depth=%lu", tree_depth),
    FAULTFS_OPT("tree_width=%lu", tree_width),
    FAULTFS_OPT("tree_file=%lu", tree_file),
    FAULTFS_OPT("list_ms=%lu", list_ms),
    FAULTFS_OPT("rw_seed=%lu", rw_seed),
    FAULTFS_OPT("write_error=%s", write_error),
    FAULTFS_OPT("write_error_offset=%lu", write_error_offset),
    FAULTFS_OPT("fsync_error=%s", fsync_error),
    FUSE_OPT_END,
};

enum class Kind {
    None,
    Plain,
    Endless,
    Shrinking,
    Eio,
    Vanishing,
    Unlistable,
    BadListing,
    Slow,
    Hang,
    Rw,
    TreeFolder,
    TreeFile
};

struct Entry {
    const char* name;
    Kind kind;
};

const Entry entries[] = {
    {"plain", Kind::Plain},         {"endless", Kind::Endless},
    {"shrinking", Kind::Shrinking}, {"eio", Kind::Eio},
    {"vanishing", Kind::Vanishing}, {"unlistable", Kind::Unlistable},
    {"slow", Kind::Slow},           {"rw", Kind::Rw},
    {"tree", Kind::TreeFolder},     {"badlisting", Kind::BadListing},
    {"hang", Kind::Hang},
};

void sleepMs(unsigned long ms)
{
    struct timespec wait {
        static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)
    };
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// What a path below /tree/ names: "d<N>" folders down to tree_depth levels, and
// one.bin directly in /tree.
Kind treeKind(const char* rest)
{
    if (std::strcmp(rest, "one.bin") == 0)
        return Kind::TreeFile;
    unsigned long depth = 0;
    const char* at = rest;
    while (*at) {
        if (at[0] != 'd' || at[1] < '0' || at[1] > '9')
            return Kind::None;
        char* end = nullptr;
        const unsigned long index = std::strtoul(at + 1, &end, 10);
        if (index >= config.tree_width || ++depth > config.tree_depth)
            return Kind::None;
        if (*end == '/')
            ++end;
        else if (*end != '\0')
            return Kind::None;
        at = end;
    }
    return Kind::TreeFolder;
}

bool inList(const char* list, const char* name)
{
    const std::string all = std::string(":") + list + ":";
    return all.find(std::string(":") + name + ":") != std::string::npos;
}

bool present(const char* name)
{
    // The writable folder is there only when asked for.
    if (std::strcmp(name, "rw") == 0)
        return config.files && inList(config.files, name);
    return !config.files || inList(config.files, name);
}

// The files of rw/, by name.
struct RwFile {
    std::string data;
    mode_t mode = 0644;
    uid_t uid = 0;
    gid_t gid = 0;
};
std::mutex rwMutex;
std::map<std::string, RwFile> rwFiles;

const char* const rwPrefix = "/rw/";

// The name of a file in rw/, or empty when path is not one.
std::string rwName(const char* path)
{
    const std::size_t prefix = std::strlen(rwPrefix);
    if (!present("rw") || std::strncmp(path, rwPrefix, prefix) != 0 || std::strchr(path + prefix, '/'))
        return {};
    return path + prefix;
}

// Calls use on the rw/ file at path, under the lock: -EROFS for a path outside rw/,
// -ENOENT for a file that is not there.
template <typename Use> int withRwFile(const char* path, Use use)
{
    const std::string name = rwName(path);
    if (name.empty())
        return -EROFS;
    const std::lock_guard lock(rwMutex);
    const auto file = rwFiles.find(name);
    if (file == rwFiles.end())
        return -ENOENT;
    return use(file->second);
}

int writeErrno()
{
    if (!config.write_error)
        return 0;
    return std::strcmp(config.write_error, "eio") == 0 ? EIO : ENOSPC;
}

Kind kindOf(const char* path)
{
    if (path[0] != '/')
        return Kind::None;
    if (std::strncmp(path, "/tree/", 6) == 0)
        return present("tree") ? treeKind(path + 6) : Kind::None;
    for (const Entry& entry : entries)
        if (std::strcmp(path + 1, entry.name) == 0 && present(entry.name))
            return entry.kind;
    return Kind::None;
}

// The size a file is listed with.
off_t listedSize(Kind kind)
{
    switch (kind) {
    case Kind::Plain:
        return static_cast<off_t>(config.plain_size);
    case Kind::Endless:
        return static_cast<off_t>(config.endless_size);
    case Kind::Shrinking:
        return static_cast<off_t>(config.shrink_listed);
    case Kind::Eio:
        return static_cast<off_t>(config.eio_size);
    case Kind::Vanishing:
        return static_cast<off_t>(config.vanish_size);
    case Kind::Slow:
        return static_cast<off_t>(config.slow_size);
    case Kind::Hang:
        return static_cast<off_t>(config.hang_size);
    case Kind::TreeFile:
        return static_cast<off_t>(config.tree_file);
    default:
        return 0;
    }
}

// Where a file's data ends; -1 for never.
off_t servedEnd(Kind kind)
{
    switch (kind) {
    case Kind::Endless:
        return -1;
    case Kind::Shrinking:
        return static_cast<off_t>(config.shrink_served);
    default:
        return listedSize(kind);
    }
}

int fsGetattr(const char* path, struct stat* st, struct fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    st->st_uid = ::getuid();
    st->st_gid = ::getgid();
    st->st_nlink = 1;
    st->st_mtime = st->st_atime = st->st_ctime = std::time(nullptr);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (!rwName(path).empty()) {
        return withRwFile(path, [st](const RwFile& file) {
            st->st_mode = S_IFREG | file.mode;
            st->st_uid = file.uid;
            st->st_gid = file.gid;
            st->st_size = static_cast<off_t>(file.data.size());
            return 0;
        });
    }
    const Kind kind = kindOf(path);
    if (kind == Kind::None)
        return -ENOENT;
    if (kind == Kind::Rw) {
        st->st_mode = S_IFDIR | 0777;
        st->st_nlink = 2;
        return 0;
    }
    if (kind == Kind::Unlistable || kind == Kind::BadListing || kind == Kind::TreeFolder) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    st->st_mode = S_IFREG | 0444;
    st->st_size = listedSize(kind);
    return 0;
}

int fsOpendir(const char* path, struct fuse_file_info*)
{
    if (std::strcmp(path, "/") == 0 || kindOf(path) == Kind::Rw || kindOf(path) == Kind::TreeFolder ||
        kindOf(path) == Kind::BadListing)
        return 0; // badlisting/ opens; its readdir fails below
    return kindOf(path) == Kind::Unlistable ? -EIO : -ENOTDIR;
}

int fsReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
              enum fuse_readdir_flags)
{
    if (kindOf(path) == Kind::TreeFolder) {
        sleepMs(config.list_ms);
        fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
        fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
        if (std::strcmp(path, "/tree") == 0)
            fill(buffer, "one.bin", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
        // Below the deepest level the folders are empty.
        const std::string below = std::string(path) + "/d0";
        if (treeKind(below.c_str() + 6) == Kind::TreeFolder)
            for (unsigned long i = 0; i < config.tree_width; ++i)
                fill(buffer, ("d" + std::to_string(i)).c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
        return 0;
    }
    if (kindOf(path) == Kind::Rw) {
        fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
        fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
        const std::lock_guard lock(rwMutex);
        for (const auto& [name, file] : rwFiles)
            fill(buffer, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
        return 0;
    }
    if (std::strcmp(path, "/") != 0)
        return -EIO;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (const Entry& entry : entries)
        if (present(entry.name))
            fill(buffer, entry.name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int fsOpen(const char* path, struct fuse_file_info* fi)
{
    if (!rwName(path).empty()) {
        return withRwFile(path, [fi](RwFile& file) {
            if (fi->flags & O_TRUNC)
                file.data.clear();
            fi->direct_io = 1;
            return 0;
        });
    }
    const Kind kind = kindOf(path);
    if (kind == Kind::None || kind == Kind::Vanishing)
        return -ENOENT;
    if (kind == Kind::Unlistable || kind == Kind::BadListing || kind == Kind::TreeFolder)
        return -EISDIR;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    fi->direct_io = 1;
    fi->keep_cache = 0;
    return 0;
}

int fsRead(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info*)
{
    if (!rwName(path).empty()) {
        return withRwFile(path, [&](const RwFile& file) {
            if (static_cast<std::size_t>(offset) >= file.data.size())
                return 0;
            const std::size_t count = std::min(size, file.data.size() - static_cast<std::size_t>(offset));
            std::memcpy(buffer, file.data.data() + offset, count);
            return static_cast<int>(count);
        });
    }
    const Kind kind = kindOf(path);
    if (kind == Kind::None)
        return -ENOENT;
    if (kind == Kind::Slow && config.slow_ms > 0)
        sleepMs(config.slow_ms);
    if (kind == Kind::Hang && static_cast<unsigned long>(offset) + size > config.hang_offset) {
        if (static_cast<unsigned long>(offset) < config.hang_offset) {
            size = config.hang_offset - static_cast<unsigned long>(offset); // the bytes before come
        } else {
            for (unsigned long waited = 0; waited < config.hang_ms && !fuse_interrupted(); waited += 10)
                sleepMs(10);
            return -EINTR;
        }
    }
    off_t end = servedEnd(kind);
    if (kind == Kind::Eio) {
        // The bytes before eio_offset come; the read that starts there fails.
        if (static_cast<unsigned long>(offset) >= config.eio_offset)
            return -EIO;
        end = std::min(end, static_cast<off_t>(config.eio_offset));
    }
    if (end >= 0) {
        if (offset >= end)
            return 0;
        if (static_cast<off_t>(size) > end - offset)
            size = static_cast<size_t>(end - offset);
    }
    for (size_t i = 0; i < size; ++i)
        buffer[i] = static_cast<char>(((static_cast<unsigned long long>(offset) + i) * 7) % 251);
    return static_cast<int>(size);
}

int fsGetxattr(const char* path, const char* name, char* value, size_t size)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::None && std::strcmp(path, "/") != 0)
        return -ENOENT;
    if (std::strcmp(name, "system.ntfs_attrib") != 0)
        return -ENODATA;
    const bool folder = kind == Kind::Unlistable || kind == Kind::BadListing || kind == Kind::TreeFolder;
    unsigned word = folder ? 0x10 : 0x20; // directory, or archive
    if (config.hidden && inList(config.hidden, path + 1))
        word |= 2;
    if (config.system && inList(config.system, path + 1))
        word |= 4;
    if (size == 0)
        return 4;
    if (size < 4)
        return -ERANGE;
    for (int i = 0; i < 4; ++i)
        value[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
    return 4;
}

int fsCreate(const char* path, mode_t mode, struct fuse_file_info* fi)
{
    const std::string name = rwName(path);
    if (name.empty())
        return -EROFS;
    const std::lock_guard lock(rwMutex);
    RwFile& file = rwFiles[name];
    if (fi->flags & O_TRUNC)
        file.data.clear();
    file.mode = mode & 07777;
    file.uid = fuse_get_context()->uid;
    file.gid = fuse_get_context()->gid;
    fi->direct_io = 1;
    return 0;
}

int fsWrite(const char* path, const char* buffer, size_t size, off_t offset, struct fuse_file_info*)
{
    return withRwFile(path, [&](RwFile& file) {
        const off_t limit = static_cast<off_t>(config.write_error_offset);
        if (const int error = writeErrno(); error != 0 && offset + static_cast<off_t>(size) > limit) {
            if (offset >= limit)
                return -error;
            size = static_cast<size_t>(limit - offset);
        }
        if (file.data.size() < static_cast<std::size_t>(offset) + size)
            file.data.resize(static_cast<std::size_t>(offset) + size, '\0');
        std::memcpy(file.data.data() + offset, buffer, size);
        return static_cast<int>(size);
    });
}

int fsTruncate(const char* path, off_t size, struct fuse_file_info*)
{
    return withRwFile(path, [size](RwFile& file) {
        file.data.resize(static_cast<std::size_t>(size), '\0');
        return 0;
    });
}

int fsUnlink(const char* path)
{
    const std::string name = rwName(path);
    if (name.empty())
        return -EROFS;
    const std::lock_guard lock(rwMutex);
    return rwFiles.erase(name) ? 0 : -ENOENT;
}

int fsRename(const char* from, const char* to, unsigned int flags)
{
    const std::string fromName = rwName(from);
    const std::string toName = rwName(to);
    if (fromName.empty() || toName.empty())
        return -EXDEV;
    const std::lock_guard lock(rwMutex);
    const auto file = rwFiles.find(fromName);
    if (file == rwFiles.end())
        return -ENOENT;
    if ((flags & RENAME_NOREPLACE) && rwFiles.count(toName))
        return -EEXIST;
    RwFile moved = file->second;
    rwFiles.erase(file);
    rwFiles[toName] = std::move(moved);
    return 0;
}

int fsChmod(const char* path, mode_t mode, struct fuse_file_info*)
{
    return withRwFile(path, [mode](RwFile& file) {
        file.mode = mode & 07777;
        return 0;
    });
}

int fsChown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info*)
{
    return withRwFile(path, [uid, gid](RwFile& file) {
        if (uid != static_cast<uid_t>(-1))
            file.uid = uid;
        if (gid != static_cast<gid_t>(-1))
            file.gid = gid;
        return 0;
    });
}

int fsUtimens(const char* path, const struct timespec[2], struct fuse_file_info*)
{
    return rwName(path).empty() ? -EROFS : 0;
}

int fsFsync(const char* path, int, struct fuse_file_info*)
{
    if (rwName(path).empty())
        return 0;
    return config.fsync_error ? -EIO : 0;
}

// rw/qvo.ini of rw_seed bytes: a settings file with comment lines after its value.
void seedRw()
{
    if (!present("rw") || config.rw_seed == 0)
        return;
    std::string text = "[KALDERYN]\nLANG=FR\n";
    for (int line = 0; text.size() < config.rw_seed; ++line)
        text += "; line " + std::to_string(line) + " ........................................\n";
    text.resize(config.rw_seed);
    RwFile& file = rwFiles["qvo.ini"];
    file.data = text;
    file.uid = ::getuid();
    file.gid = ::getgid();
}

void* fsInit(struct fuse_conn_info*, struct fuse_config* cfg)
{
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &config, options, nullptr) == -1)
        return 1;

    struct fuse_operations operations {};
    operations.getattr = fsGetattr;
    operations.opendir = fsOpendir;
    operations.readdir = fsReaddir;
    operations.open = fsOpen;
    operations.read = fsRead;
    operations.init = fsInit;
    operations.getxattr = fsGetxattr;
    operations.create = fsCreate;
    operations.write = fsWrite;
    operations.truncate = fsTruncate;
    operations.unlink = fsUnlink;
    operations.rename = fsRename;
    operations.chmod = fsChmod;
    operations.chown = fsChown;
    operations.utimens = fsUtimens;
    operations.fsync = fsFsync;
    seedRw();

    const int status = fuse_main(args.argc, args.argv, &operations, nullptr);
    fuse_opt_free_args(&args);
    return status;
}
