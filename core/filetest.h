// One test of files, as both the window and kalderyn-cli run it: what is read, the
// device's counter on either side of the reading, the bytes each file takes, and the
// stamp of a result kept afterwards. The faces only start it and show what it found.
#pragma once

#include "caveats.h"
#include "commun.h"
#include "interfaces.h"
#include "measure.h"
#include "stored.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalderyn::core {

// What a test asks of the volume besides the reading: the platform's answers in the
// programs (platform::bytesDeliveredBehind, platform::allocatedBytes), fakes in the
// tests. Called on the thread that runs the test; either may be left empty.
struct VolumeProbes {
    // Bytes the block devices behind places have delivered so far, each device counted
    // once; empty when one of them has no block device or no readable counter.
    std::function<std::optional<std::uint64_t>(const std::vector<std::string>& places)> deviceBytes;
    // Bytes a file takes on its volume; empty when unknown.
    std::function<std::optional<std::uint64_t>(const std::string& path)> allocatedBytes;
};

// What one test reads: every file directly in a folder (ReadFiles), or the files the
// search picked, one per size class (ReadFilesbis).
struct FileTestSource {
    std::string folder;   // read with ReadFiles when not empty
    TestFilesSlots picks; // read with ReadFilesbis when folder is empty

    static FileTestSource ofFolder(std::string folder) { return {std::move(folder), {}}; }
    static FileTestSource ofPicks(const TestFilesSlots& picks) { return {{}, picks}; }
    bool fromFolder() const { return !folder.empty(); }
};

// The places whose devices are asked what they delivered: the folder, or each file
// picked.
std::vector<std::string> testPlaces(const FileTestSource& source);

// Runs one test with measurement (its stop token set by the caller): counts the
// folder's files, reads them with ReadFiles, or the picks with ReadFilesbis, and asks
// probes for each file's allocated bytes and for the bytes the devices delivered
// meanwhile. Every report also goes on to listener as it comes. Throws what the
// reading throws (IoError, RunStopped).
RunReport runFileTest(Measurement& measurement, const FileTestSource& source, const VolumeProbes& probes,
                      RunListener& listener);

// Which of the two programs kept a result.
enum class Program { Window, CommandLine };

// Puts the program's name and version on a result about to be kept.
void stampKept(StoredResult& result, Program program);

// A finished test as a result to keep, stamped; its date and volume are set by the
// keeper.
StoredResult keptFileTest(const RunReport& report, StoredKind kind, int testNumber, Program program);

} // namespace kalderyn::core
