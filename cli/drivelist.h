// kalderyn-cli --list: the drives and volumes it can test, one a line, or as JSON.
#pragma once

#include "core/catalogue.h"
#include "platform/drivelist.h"

#include <ostream>
#include <vector>

namespace kalderyn::cli {

// Writes drives as text (one a line: device, name, medium, mount point, what this user
// may read) or as one JSON document; returns the exit status (0).
int writeDriveList(const std::vector<platform::ListedDrive>& drives, core::Language language, bool json,
                   std::ostream& out);

} // namespace kalderyn::cli
