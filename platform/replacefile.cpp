#include "replacefile.h"

#include "folderchain.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace kalderyn::platform {

namespace {

// A failure that stops the replacement, with its reason.
struct Failed {
    ReplaceFailure failure;
};

// A failure of the nameless temporary that a named one may not have.
struct NamelessUnavailable {};

[[noreturn]] void fail(ReplaceFailure::Kind kind, int error = 0)
{
    throw Failed{{kind, error}};
}

// A system call's outcome: its errno on failure.
void check(bool ok)
{
    if (!ok)
        fail(ReplaceFailure::System, errno ? errno : EIO);
}

bool runAsRoot()
{
    return ::geteuid() == 0;
}

// The whole of an open regular file, at most limit bytes.
std::string readAll(int fd, std::size_t limit)
{
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        check(got >= 0);
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > limit)
            fail(ReplaceFailure::TooLarge);
    }
}

void writeAll(int fd, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote == 0)
            fail(ReplaceFailure::System, ENOSPC);
        check(wrote > 0);
        done += static_cast<std::size_t>(wrote);
    }
}

// Temporaries are ".<name>.kalderyn-XXXXXX" beside the file.
std::string temporaryPrefix(const std::string& name)
{
    return "." + name + ".kalderyn-";
}

std::string temporaryName(const std::string& name)
{
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without random bytes, the time and the process still tell writers apart;
        // a name taken already is simply tried again.
        const auto seed =
            static_cast<std::uint64_t>(::getpid()) * 2654435761u ^ static_cast<std::uint64_t>(::time(nullptr));
        for (std::size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(seed >> (8 * i));
    }
    std::string result = temporaryPrefix(name);
    for (const unsigned char byte : random)
        result += letters[byte % letters.size()];
    return result;
}

// A writer holds a lock on its temporary until the rename: a temporary nobody holds
// was left by a killed write.
void removeStaleTemporaries(int folder, const std::string& name)
{
    const int listing = ::dup(folder);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    const std::string prefix = temporaryPrefix(name);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        if (!entryName.starts_with(prefix))
            continue;
        const Descriptor fd(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (fd.valid() && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Where the write goes and what it must keep.
struct Target {
    std::string folder; // the folder's path when the file is a link's target
    std::string name;
    bool exists = false;
    bool throughLink = false;
    uid_t linkOwner = 0;
};

// folder: the open folder that path's file is in.
Target targetOf(int folder, const std::string& path)
{
    Target target{{}, nameOf(path)};
    struct stat link {};
    if (::fstatat(folder, target.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
        check(errno == ENOENT);
        return target;
    }
    target.exists = true;
    if (S_ISREG(link.st_mode))
        return target;
    if (S_ISDIR(link.st_mode))
        fail(ReplaceFailure::Folder);
    if (!S_ISLNK(link.st_mode))
        fail(ReplaceFailure::NotRegular);
    // A link in /proc names an open file of this program (/dev/stdout leads there):
    // replacing it would swap the file from under its reader. "-" is standard output.
    struct statfs where {};
    char text[16] = {};
    const ssize_t length = ::readlinkat(folder, target.name.c_str(), text, sizeof text - 1);
    if ((::fstatfs(folder, &where) == 0 && where.f_type == PROC_SUPER_MAGIC) ||
        (length > 0 && std::string_view(text, static_cast<std::size_t>(length)).starts_with("/proc/")))
        fail(ReplaceFailure::Descriptor);
    // A link is followed only to an existing regular file of its own owner; nothing is
    // made for a link to nothing. Each refusal says what the link leads to.
    struct stat file {};
    if (::fstatat(folder, target.name.c_str(), &file, 0) != 0)
        fail(errno == ENOENT ? ReplaceFailure::DanglingLink : ReplaceFailure::System, errno);
    if (S_ISDIR(file.st_mode))
        fail(ReplaceFailure::Folder);
    if (!S_ISREG(file.st_mode))
        fail(ReplaceFailure::NotRegular);
    if (file.st_uid != link.st_uid)
        fail(ReplaceFailure::Link);
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        fail(ReplaceFailure::Link);
    const std::string real = resolved;
    ::free(resolved);
    target.folder = folderOf(real);
    target.name = nameOf(real);
    target.throughLink = true;
    target.linkOwner = link.st_uid;
    return target;
}

// The temporary file being written, and its name once it has one.
struct Temporary {
    Descriptor fd;
    std::string name;
};

// The old file's protection, given to the new one.
struct Protection {
    bool set = false;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

void protect(int fd, const Protection& protection)
{
    if (!protection.set)
        return;
    if (protection.owner != ::geteuid() || protection.group != ::getegid())
        check(::fchown(fd, protection.owner, protection.group) == 0);
    check(::fchmod(fd, protection.mode) == 0);
}

// Writes text to a file with no name in the folder and links it in under a temporary
// name: a write killed before that leaves nothing. Throws NamelessUnavailable where
// the file system or the system cannot.
void writeNameless(int folder, const std::string& name, const std::function<void(int fd)>& write,
                   const Protection& protection, Temporary& temporary)
{
    temporary.fd.reset(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, protection.set ? 0600 : 0666));
    if (!temporary.fd.valid()) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT || errno == ENOSYS)
            throw NamelessUnavailable{};
        fail(ReplaceFailure::System, errno);
    }
    ::flock(temporary.fd.get(), LOCK_EX | LOCK_NB);
    protect(temporary.fd.get(), protection);
    write(temporary.fd.get());
    check(::fsync(temporary.fd.get()) == 0);

    const std::string self = "/proc/self/fd/" + std::to_string(temporary.fd.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = temporaryName(name);
        if (::linkat(AT_FDCWD, self.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary.name = candidate;
            return;
        }
        if (errno == EEXIST)
            continue;
        // No /proc, or a file system that cannot link.
        if (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV || errno == EMLINK)
            throw NamelessUnavailable{};
        fail(ReplaceFailure::System, errno);
    }
    fail(ReplaceFailure::System, errno);
}

void writeNamed(int folder, const std::string& name, const std::function<void(int fd)>& write,
                const Protection& protection, Temporary& temporary)
{
    for (int attempt = 0; attempt < 100 && !temporary.fd.valid(); ++attempt) {
        const std::string candidate = temporaryName(name);
        const int fd = ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                protection.set ? 0600 : 0666);
        if (fd >= 0) {
            temporary.fd.reset(fd);
            temporary.name = candidate;
        } else {
            check(errno == EEXIST);
        }
    }
    check(temporary.fd.valid());
    ::flock(temporary.fd.get(), LOCK_EX | LOCK_NB);
    protect(temporary.fd.get(), protection);
    write(temporary.fd.get());
    check(::fsync(temporary.fd.get()) == 0);
}

void replace(int givenFolder, const std::string& folderPath, const std::string& name, const Replacement& replacement)
{
    if (name.empty() || name == "." || name == "..")
        fail(ReplaceFailure::Folder);
    const std::string path = (folderPath.ends_with('/') ? folderPath : folderPath + "/") + name;
    const Target target = targetOf(givenFolder, path);
    Descriptor linkFolder;
    if (target.throughLink) {
        linkFolder.reset(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        check(linkFolder.valid());
    }
    const int folder = target.throughLink ? linkFolder.get() : givenFolder;

    std::string old;
    Protection protection;
    if (target.exists) {
        const bool readOld = replacement.readOldUpTo.has_value();
        const Descriptor file(::openat(folder, target.name.c_str(),
                                       (readOld ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_PATH) | O_NOFOLLOW | O_CLOEXEC));
        if (!file.valid())
            fail(errno == ELOOP ? ReplaceFailure::Link : ReplaceFailure::System, errno);
        struct stat info {};
        check(::fstat(file.get(), &info) == 0);
        if (S_ISDIR(info.st_mode))
            fail(ReplaceFailure::Folder);
        if (!S_ISREG(info.st_mode))
            fail(ReplaceFailure::NotRegular);
        if (target.throughLink && info.st_uid != target.linkOwner)
            fail(ReplaceFailure::Link);
        if (readOld && static_cast<std::uint64_t>(info.st_size) > *replacement.readOldUpTo)
            fail(ReplaceFailure::TooLarge);
        // Nobody may write it: its owner made it read-only, and that holds for root too.
        if ((info.st_mode & 0222) == 0 || ::faccessat(folder, target.name.c_str(), W_OK, AT_EACCESS) != 0)
            fail(ReplaceFailure::ReadOnly);
        if (readOld)
            old = readAll(file.get(), *replacement.readOldUpTo);
        protection = {true, info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
    } else if (runAsRoot()) {
        // A new file in a user's folder is the user's.
        struct stat info {};
        check(::fstat(folder, &info) == 0);
        if (info.st_uid != 0 || info.st_gid != 0) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            protection = {true, info.st_uid, info.st_gid, static_cast<mode_t>(0666 & ~mask)};
        }
    }

    std::optional<std::string> text;
    if (!replacement.stream) {
        text = replacement.make(old);
        if (!text)
            fail(ReplaceFailure::TooLarge);
    }
    const auto write = [&](int fd) {
        if (replacement.stream)
            replacement.stream([fd](std::string_view piece) { writeAll(fd, piece); });
        else
            writeAll(fd, *text);
    };

    removeStaleTemporaries(folder, target.name);

    Temporary temporary;
    try {
        try {
            writeNameless(folder, target.name, write, protection, temporary);
        } catch (const NamelessUnavailable&) {
            temporary.fd.reset();
            writeNamed(folder, target.name, write, protection, temporary);
        }
        check(::renameat(folder, temporary.name.c_str(), folder, target.name.c_str()) == 0);
    } catch (...) {
        if (!temporary.name.empty())
            ::unlinkat(folder, temporary.name.c_str(), 0);
        throw;
    }
    // The rename itself made durable; a folder that cannot be flushed still holds the
    // new file.
    ::fsync(folder);
}

} // namespace

std::optional<ReplaceFailure> replaceFile(int folderFd, const std::string& folderPath, const std::string& name,
                                          const Replacement& replacement)
{
    try {
        replace(folderFd, folderPath, name, replacement);
    } catch (const Failed& failed) {
        return failed.failure;
    }
    return std::nullopt;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace kalderyn::platform
