// Directory listing over opendir/readdir and fstatat, with the attribute word the
// core's rules expect (a plain directory on the listed volume is exactly 16).
#pragma once

#include "core/interfaces.h"

namespace kalderyn::platform {

class PosixDirectoryLister : public core::DirectoryLister {
public:
    std::vector<core::DirEntry> list(const std::string& mask) override;
};

} // namespace kalderyn::platform
