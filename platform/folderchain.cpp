/*
 * Opens, and on request makes, a folder given as a base and a chain of names below it. The base is
 * opened by path, making missing parents from the top down; each name of the chain is then opened
 * relative to the descriptor of the folder before it, so a folder renamed meanwhile cannot
 * redirect the walk. Failure travels as an invalid Descriptor, with the reason in errno.
 */
#include "folderchain.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalderyn::platform {

// Takes ownership of fd and closes the one held before. Passing the descriptor already held would
// close it and keep a dead number.
void Descriptor::reset(int fd) noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

namespace {

// Unset and empty variables look the same to the callers: both give an empty string.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A path with "." and empty components dropped and ".." taken back where it can
// be, without a trailing '/': what Qt makes of the home folder.
std::string cleanPath(const std::string& path)
{
    // The work is on the text alone, so links are not resolved: "/srv/./a//../b/" becomes "/srv/b"
    // even if a is a link.
    const bool absolute = path.starts_with('/');
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // At the root ".." has nowhere to go and is dropped; a relative path keeps it, so
            // "a/../../b" becomes "../b".
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        result += (i ? "/" : "") + parts[i];
    return result.empty() ? std::string(".") : result;
}

// Empty components vanish, so "a//b/" gives a and b, but "." and ".." are kept for openFolderChain
// to refuse.
std::vector<std::string> namesOf(const std::string& chain)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at <= chain.size()) {
        std::size_t slash = chain.find('/', at);
        if (slash == std::string::npos)
            slash = chain.size();
        if (slash > at)
            names.push_back(chain.substr(at, slash - at));
        at = slash + 1;
    }
    return names;
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". Both "/" and "." give themselves, which is
// what ends the recursion in openBase.
std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool runAsRoot()
{
    return ::geteuid() == 0;
}

// What root makes in a folder that is not root's belongs to that folder's owner.
bool giveToOwnerOf(int parent, int made)
{
    if (!runAsRoot())
        return true;
    struct stat info {};
    if (::fstat(parent, &info) != 0)
        return false;
    if (info.st_uid == 0 && info.st_gid == 0)
        return true;
    // Changing the owner through the descriptor reaches the folder that was opened, whatever its
    // name points to by now.
    return ::fchown(made, info.st_uid, info.st_gid) == 0;
}

Descriptor openFolder(const std::string& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return Descriptor(fd);
}

// The base and the folders above it, made as the user asked for them: by path, links
// followed (the base is the user's own choice).
Descriptor openBase(const std::string& base, bool create)
{
    Descriptor folder = openFolder(base);
    // Only a missing folder is made; any other error, such as a refused access, goes back to the
    // caller as it is.
    if (folder.valid() || errno != ENOENT || !create)
        return folder;
    const std::string parentPath = parentOf(base);
    if (parentPath == base)
        return Descriptor();
    const Descriptor parent = openBase(parentPath, true);
    if (!parent.valid())
        return Descriptor();
    // EEXIST is no failure: another process may have made the folder first, or the base ends in
    // '/', as "/a/" does, and making its parent "/a" has already made it.
    if (::mkdir(base.c_str(), 0777) != 0 && errno != EEXIST)
        return Descriptor();
    folder = openFolder(base);
    if (folder.valid() && !giveToOwnerOf(parent.get(), folder.get())) {
        // reset closes the descriptor, and close may overwrite errno, so the reason is kept aside.
        const int error = errno;
        folder.reset();
        errno = error;
    }
    return folder;
}

Descriptor failWith(int error)
{
    errno = error;
    return Descriptor();
}

// One name below an open folder, held to the link rule.
Descriptor openName(int parent, const std::string& name, bool create)
{
    // A folder swapped for something else between two steps is looked at again; a few
    // turns are plenty for an honest race and stop one that never ends.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat entry {};
        if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !create)
                return Descriptor();
            if (::mkdirat(parent, name.c_str(), 0777) != 0) {
                // Something took the name since the look above; the next turn examines it under
                // the same rules as any entry found there.
                if (errno == EEXIST)
                    continue;
                return Descriptor();
            }
            // O_NOFOLLOW because the new folder may already have been replaced by a link; the
            // errors tested below are the signs of such a swap.
            Descriptor made(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!made.valid()) {
                if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT)
                    continue;
                return Descriptor();
            }
            if (!giveToOwnerOf(parent, made.get()))
                return Descriptor();
            return made;
        }
        if (S_ISDIR(entry.st_mode)) {
            Descriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder.valid() && (errno == ELOOP || errno == ENOTDIR || errno == ENOENT))
                continue;
            return folder;
        }
        if (!S_ISLNK(entry.st_mode))
            return failWith(ENOTDIR);
        // The link is followed on purpose here, and the checks below are made on the folder
        // actually opened, not on a path that could change between them.
        Descriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
        if (!folder.valid())
            return Descriptor();
        struct stat target {};
        if (::fstat(folder.get(), &target) != 0)
            return Descriptor();
        // A link counts only when it and its target folder have the same owner: a link of user
        // 1000 to a folder of user 1000 passes, one to a folder of root gives ELOOP.
        if (target.st_uid != entry.st_uid)
            return failWith(ELOOP);
        // The link followed must be the one whose owner was compared.
        struct stat again {};
        if (::fstatat(parent, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_ino != entry.st_ino ||
            again.st_dev != entry.st_dev)
            continue;
        return folder;
    }
    return failWith(ELOOP);
}

} // namespace

std::string FolderChain::path() const
{
    if (chain.empty())
        return base;
    // The separator is added only when the base lacks it, so "/" and "a/b" give "/a/b".
    return (base.ends_with('/') ? base : base + "/") + chain;
}

// An absolute path in the variable is taken as written, with "kalderyn" as the chain; a relative
// or empty one is ignored. With HOME "/home/u/" and the fallback ".config", the result is base
// "/home/u" and chain ".config/kalderyn".
FolderChain programFolder(const char* variable, const std::string& fallbackUnderHome)
{
    const std::string chosen = environment(variable);
    if (chosen.starts_with('/'))
        return {chosen, "kalderyn"};
    const std::string home = environment("HOME");
    return {cleanPath(home.empty() ? std::string("/") : home), fallbackUnderHome + "/kalderyn"};
}

Descriptor openFolderChain(const FolderChain& folder, bool create)
{
    if (folder.base.empty())
        return failWith(ENOENT);
    const std::vector<std::string> names = namesOf(folder.chain);
    for (const std::string& name : names) {
        // All names are checked before anything is opened, so a refused chain leaves no folder
        // behind. A ".." would step out of the folder the walk has reached.
        if (name == "." || name == "..")
            return failWith(EINVAL);
    }
    Descriptor current = openBase(folder.base, create);
    for (const std::string& name : names) {
        if (!current.valid())
            break;
        // Each folder opened becomes the parent for the next name; with an empty chain the base
        // itself is returned.
        current = openName(current.get(), name, create);
    }
    return current;
}

} // namespace kalderyn::platform
