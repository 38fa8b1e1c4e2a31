// A drive list that offers whatever folders a test puts in it.
#pragma once

#include "platform/volumes.h"

#include <string>
#include <vector>

namespace kalderyn::fakes {

class FakeVolumes : public platform::VolumeSource {
public:
    void add(const std::string& mountPoint, const QString& label = {},
             platform::VolumeKind kind = platform::VolumeKind::Fixed)
    {
        list.push_back({mountPoint, label, "/dev/fake", "ext4", kind});
    }
    std::vector<platform::Volume> volumes() override
    {
        ++calls;
        return list;
    }

    std::vector<platform::Volume> list;
    int calls = 0;
};

} // namespace kalderyn::fakes
