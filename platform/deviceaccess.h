// How a user who may not read a device gets access to it.
#pragma once

#include "core/catalogue.h"

#include <string>

namespace kalderyn::platform {

// The one sentence that says how to read device: join its group (an optical drive's
// cdrom, on Debian) and log in again; for a device of root or of the group disk,
// which is as good as root, that only root reads it and that a desktop session gives
// the seated user its drives (udev's uaccess).
std::string deviceAccessAdvice(const std::string& device, core::Language language);

} // namespace kalderyn::platform
