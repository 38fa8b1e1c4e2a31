#include "blockdevice.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kalderyn::platform {

namespace {

std::string statFileOf(const BlockDeviceId& device)
{
    return "/sys/dev/block/" + std::to_string(device.major) + ":" + std::to_string(device.minor) + "/stat";
}

bool hasCounter(const BlockDeviceId& device)
{
    struct stat st {};
    return ::stat(statFileOf(device).c_str(), &st) == 0;
}

// The mount table writes space, tab, newline and backslash in names as \ooo.
std::string unescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::optional<BlockDeviceId> parseDeviceNumber(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
        return std::nullopt;
    if (text.find_first_not_of("0123456789:") != std::string::npos)
        return std::nullopt;
    try {
        return BlockDeviceId{static_cast<unsigned>(std::stoul(text.substr(0, colon))),
                             static_cast<unsigned>(std::stoul(text.substr(colon + 1)))};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<BlockDeviceId> sourceDeviceOf(const std::string& mountInfo, const BlockDeviceId& device)
{
    std::istringstream lines(mountInfo);
    std::string line;
    while (std::getline(lines, line)) {
        // "36 35 0:41 / /home rw,relatime shared:1 - btrfs /dev/sda2 rw,..."
        std::istringstream fields(line);
        std::string mountId, parentId, number;
        if (!(fields >> mountId >> parentId >> number) || parseDeviceNumber(number) != device)
            continue;
        std::string field;
        while (fields >> field && field != "-") {
        }
        std::string fsType, source;
        if (field != "-" || !(fields >> fsType >> source))
            continue;
        struct stat st {};
        if (::stat(unescapeMountField(source).c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
            continue;
        return BlockDeviceId{major(st.st_rdev), minor(st.st_rdev)};
    }
    return std::nullopt;
}

std::optional<BlockDeviceId> blockDeviceOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    const BlockDeviceId own{major(st.st_dev), minor(st.st_dev)};
    if (own.major != 0 && hasCounter(own))
        return own;

    std::ifstream file("/proc/self/mountinfo");
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    const std::optional<BlockDeviceId> source = sourceDeviceOf(text.str(), own);
    if (source && hasCounter(*source))
        return source;
    return std::nullopt;
}

std::optional<std::uint64_t> bytesDelivered(const BlockDeviceId& device)
{
    std::ifstream file(statFileOf(device));
    // Reads completed, reads merged, sectors read, ...
    std::uint64_t reads = 0, merged = 0, sectors = 0;
    if (!(file >> reads >> merged >> sectors))
        return std::nullopt;
    return sectors * 512u;
}

std::optional<std::uint64_t> allocatedBytes(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_blocks) * 512u; // st_blocks counts 512-byte units on Linux
}

std::optional<std::uint64_t> bytesDeliveredBehind(const std::vector<std::string>& paths)
{
    std::vector<BlockDeviceId> devices;
    for (const std::string& path : paths) {
        const std::optional<BlockDeviceId> device = blockDeviceOf(path);
        if (!device)
            return std::nullopt; // part of the bytes cannot be accounted for
        if (std::find(devices.begin(), devices.end(), *device) == devices.end())
            devices.push_back(*device);
    }
    std::uint64_t total = 0;
    for (const BlockDeviceId& device : devices) {
        const std::optional<std::uint64_t> delivered = bytesDelivered(device);
        if (!delivered)
            return std::nullopt;
        total += *delivered;
    }
    return total;
}

} // namespace kalderyn::platform
