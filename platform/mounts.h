// Where volumes are mounted, and where the program lives.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kalderyn::platform {

// A path's mount: the mount point of the volume that holds path (an existing file or
// folder), the highest folder above it on the same device. Empty when path cannot be
// examined. It asks the folders themselves, not the mount table, so a bind mount of a
// folder of the same volume is not taken for the volume.
std::string mountPointOf(const std::string& path);

// One line of the kernel's mount table (/proc/self/mountinfo), its names unescaped.
struct MountEntry {
    std::string mountId;           // unique while mounted; a new mount at the same place gets another
    unsigned major = 0, minor = 0; // st_dev of the files on it
    std::string root;              // the folder of its file system mounted here ("/" for the whole)
    std::string mountPoint;
    std::string fsType; // "ext4", "fuse.sshfs"
    std::string source; // "/dev/sda1", "server:/export", "//server/share"
};

// The lines of a mount table in its order (a later mount at a place hides an earlier
// one); lines that do not parse are left out.
std::vector<MountEntry> parseMountInfo(const std::string& text);

// A device's mount: the first mount in table of the volume whose files have st_dev
// major:minor and that accept takes (any, without it). The kernel lists a volume
// once for every place it is mounted or a folder of it bound.
std::optional<MountEntry> deviceMount(const std::vector<MountEntry>& table, unsigned major, unsigned minor,
                                      const std::function<bool(const MountEntry&)>& accept = {});

// The calling process's mount table, read from /proc/self/mountinfo: reading it never
// touches a mounted file system, so a volume that does not answer cannot hold it up.
// Empty when it cannot be read.
std::vector<MountEntry> mountTable();

// Which folders have a volume mounted on them, from the mount table, read again only
// when the kernel marks it changed (poll on /proc/self/mountinfo). A walk asks it before
// it examines an entry, so that a volume mounted inside the walked one, which the walk
// does not enter, is never touched: one that does not answer cannot hold the walk up.
// Safe to use from several threads.
class MountPoints {
public:
    MountPoints();
    ~MountPoints();
    MountPoints(const MountPoints&) = delete;
    MountPoints& operator=(const MountPoints&) = delete;

    // Whether a volume is mounted directly inside folder (absolute, no trailing '/').
    bool holdsMountPoint(const std::string& folder);
    // Whether folder + "/" + name has a volume mounted on it whose files are on another
    // device than device (the folder's st_dev as major:minor); a folder of the same file
    // system bound there is not another volume.
    bool isMountPoint(const std::string& folder, const std::string& name, unsigned major, unsigned minor);

private:
    void refreshIfChanged();

    std::mutex m_mutex;
    int m_fd = -1;
    bool m_read = false;
    std::map<std::string, std::pair<unsigned, unsigned>> m_points; // the last mount at each place
    std::set<std::string> m_parents;
};

// Full path of the running executable (/proc/self/exe), empty when unknown.
std::string executablePath();

} // namespace kalderyn::platform
