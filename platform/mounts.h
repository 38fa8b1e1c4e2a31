// Where volumes are mounted, and where the program lives.
#pragma once

#include <string>

namespace kalderyn::platform {

// Mount point of the volume that holds path (an existing file or folder): the
// highest folder above it on the same device. Empty when path cannot be examined.
std::string mountPointOf(const std::string& path);

// Full path of the running executable (/proc/self/exe), empty when unknown.
std::string executablePath();

} // namespace kalderyn::platform
