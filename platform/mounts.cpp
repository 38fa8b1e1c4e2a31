#include "mounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kalderyn::platform {

std::string mountPointOf(const std::string& path)
{
    if (path.empty())
        return {};
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return {};
    std::string current = real.get();

    struct stat st {};
    if (::stat(current.c_str(), &st) != 0)
        return {};
    const dev_t device = st.st_dev;

    // realpath leaves no "." or ".." and no link, so the parent is the text before the last '/'.
    while (current != "/") {
        const std::size_t slash = current.rfind('/');
        const std::string parent = slash == 0 ? std::string("/") : current.substr(0, slash);
        struct stat up {};
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != device)
            break;
        current = parent;
    }
    return current;
}

std::string executablePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2); // the name may have been cut
    }
}

} // namespace kalderyn::platform
