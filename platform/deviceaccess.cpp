/*
 * Chooses the advice for reaching a device node from the group that owns it: join that group, or
 * use root when no suitable group is found.
 */
#include "deviceaccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kalderyn::platform {

std::string deviceAccessAdvice(const std::string& device, core::Language language)
{
    struct stat info {};
    std::string group;
    if (::stat(device.c_str(), &info) == 0 && info.st_gid != 0) {
        std::vector<char> buffer(4096);
        struct group entry {};
        struct group* found = nullptr;
        // A group id without an entry makes the call return 0 with found null, so both are tested;
        // group then stays empty and the root-only text is chosen.
        if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            group = found->gr_name;
    }
    // Joining disk would let the user read and write every disk: never advised.
    if (group.empty() || group == "disk" || group == "root")
        return std::string(core::say(core::texts::DeviceAccessRootOnly, language));
    return core::say(core::texts::DeviceAccessJoinGroup, language, {group});
}

} // namespace kalderyn::platform
