// Small helpers of the tests on the emulated optical drive: a command's first line,
// and whether the kernel offers a filesystem.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace kalderyn::test {

// The first line a command writes, or empty when it fails.
inline std::string firstLineOf(const std::string& command)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    char line[512] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = ::pclose(pipe);
    if (!got || status != 0)
        return {};
    std::string text(line);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

inline bool hasFileSystem(const std::string& name)
{
    std::ifstream in("/proc/filesystems");
    std::string line;
    while (std::getline(in, line))
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            return true;
    return false;
}

} // namespace kalderyn::test
