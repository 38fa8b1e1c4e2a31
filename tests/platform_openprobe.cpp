// Opens or lists one path with the platform adapters and prints what happened, so that a test
// running as root can check them again as an unprivileged user.
//   open <path>  -> "<n> bytes" or the error's message
//   list <mask>  -> the number of entries
//   folder <path> -> why the path is no folder that can be listed, or "folder"
#include "core/errors.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"

#include <array>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    using namespace kalderyn;
    if (argc != 3)
        return 2;
    const std::string command = argv[1];
    const std::string path = argv[2];
    if (command == "list") {
        std::printf("%zu\n", platform::PosixDirectoryLister().list(path).size());
        return 0;
    }
    if (command == "folder") {
        const std::string problem = platform::folderProblem(path);
        std::printf("%s\n", problem.empty() ? "folder" : problem.c_str());
        return 0;
    }
    if (command != "open")
        return 2;
    try {
        auto file = platform::PosixFileReader().open(path);
        std::array<std::byte, 8192> buffer{};
        std::size_t total = 0;
        while (const std::size_t n = file->read(buffer))
            total += n;
        file->close();
        std::printf("%zu bytes\n", total);
    } catch (const core::IoError& e) {
        std::printf("%s\n", e.what());
    }
    return 0;
}
