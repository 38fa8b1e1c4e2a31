// Writing a file the user named: in place, never through a link.
#pragma once

#include <string>

namespace kalderyn::platform {

// Writes content to path and returns an empty text, or the French text of the failure.
// A path whose last component is a link, or that names anything but a regular file, is
// refused: the program may run as root and must not write through a link into a file
// that is not the user's. An existing file keeps its owner and mode (it is truncated and
// written over, not replaced); a new one is made with mode 0666 less the umask.
std::string writeOwnFile(const std::string& path, const std::string& content);

} // namespace kalderyn::platform
