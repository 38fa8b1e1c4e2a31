// The medium under a volume, read for the drive's own tests: the block device itself
// (O_DIRECT, never opened for writing), or, where the user may not read it, the volume's
// own files in the order their bytes lie on the device. And the drive's name.
#pragma once

#include "blockdevice.h"
#include "core/drivescan.h"
#include "core/drivetest.h"
#include "core/surfacescan.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kalderyn::platform {

inline constexpr const char* VolumeNotAnsweringText = "Le volume ne répond pas";
// How long looking a medium up may take before its volume is said not to answer.
inline constexpr std::chrono::seconds MediumLookupLimit{10};

// A block device and where it is mounted.
struct MediumSource {
    BlockDeviceId id;
    std::string device; // its node, "/dev/sr0"
    std::string volume; // a mount point of it; empty when it is not mounted
};

// Every regular file of the volume mounted at volume and where its bytes lie on the
// device, found without following links or leaving the volume; files whose places the
// volume does not say are left out. Empty when the volume cannot be walked.
std::vector<core::PlacedFile> placedFilesOf(const std::string& volume);

// The block device under path: the volume that holds path (a file or folder), or path
// itself when it is a block device node. Throws core::IoError when there is none.
MediumSource mediumOf(const std::string& path);

struct OpenedMedium {
    std::unique_ptr<core::BlockReader> reader;
    // Why the device itself could not be read when the volume's files are read instead
    // (the system's message); empty on the device path.
    std::string deviceRefused;
    // What serves the medium from memory, when the kernel does (memoryMediumOf).
    std::optional<core::MemoryMedium> memory;
};

// Reads the device where it may be opened, else the files of its volume. Throws
// core::IoError when neither can be read. With allowDevice false the files are read.
// A stop request ends the walk of the volume's files, with core::RunStopped.
OpenedMedium openMedium(const MediumSource& source, bool allowDevice = true, std::stop_token stop = {});

// What serves the block device id (the disk that holds it, for a partition) from memory,
// from sysfs (sysfsRoot/dev/block/MAJ:MIN): a loop device over a file without direct I/O
// (loop/backing_file there and loop/dio 0), or over a file on tmpfs or ramfs (statfs on
// the file); a RAM disk (ramN); zram (zramN). Empty for a medium read from a drive.
std::optional<core::MemoryMedium> memoryMediumOf(const BlockDeviceId& id, const std::string& sysfsRoot = "/sys");

// The drive of a block device (of the disk that holds it, for a partition): from the
// udev database where the program was built with it and sysfsRoot is "/sys", completed
// from sysfs (sysfsRoot/dev/block/MAJ:MIN and its device/ folder).
core::DriveIdentity identifyDrive(const BlockDeviceId& id, const std::string& sysfsRoot = "/sys");

} // namespace kalderyn::platform

namespace kalderyn::platform {

// The drive's tests on the real drive: the medium under the path, the device else its
// volume's files, the drive named, the monotonic clock.
// Looking the medium up (the path's volume, its device, the drive's name) is asked on a
// thread of its own and waited for lookupLimit at most: then it throws core::IoError with
// VolumeNotAnsweringText. A stop request answers at once (core::RunStopped), while the
// medium is looked up or its files walked.
class MediumDriveTester : public core::DriveTester {
public:
    explicit MediumDriveTester(std::chrono::milliseconds lookupLimit = MediumLookupLimit) : m_lookupLimit(lookupLimit)
    {
    }
    core::DriveTestReport run(const core::DriveTestRequest& request, core::DriveTestListener& listener,
                              std::stop_token stop) override;

private:
    std::chrono::milliseconds m_lookupLimit;
};

} // namespace kalderyn::platform
