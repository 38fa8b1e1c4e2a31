// Reading test files: regular files only, their cached pages dropped before the
// clock starts, every failure an IoError with the French text and the path.
#pragma once

#include "core/interfaces.h"

namespace kalderyn::platform {

class PosixFileReader : public core::FileReader {
public:
    std::unique_ptr<core::OpenFile> open(const std::string& path) override;
};

} // namespace kalderyn::platform
