// The state of every byte of a medium as GNU ddrescue keeps it, and its mapfile: a
// comment header, the current position and status, then one "pos size status" row per
// run of bytes in the same state. A surface scan keeps its progress in one, so that
// ddrescue can go on from it to rescue the data, and a scan can go on from a map that
// ddrescue wrote.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kalderyn::core {

// The states of ddrescue's mapfile, by their letters in it.
enum class BlockStatus : char {
    nonTried = '?',   // not read yet
    nonTrimmed = '*', // read in a larger read that failed; its edges not narrowed yet
    nonScraped = '/', // between the narrowed edges of a failed area; not read block by block
    badSector = '-',  // a block that failed when read alone
    finished = '+',   // read
};

// A run of bytes in one state.
struct MapBlock {
    std::uint64_t position = 0;
    std::uint64_t bytes = 0;
    BlockStatus status = BlockStatus::nonTried;
    std::uint64_t end() const { return position + bytes; }
    bool operator==(const MapBlock&) const = default;
};

// The state of every byte of [0, size), kept as runs: a large medium's map stays small.
class RescueMap {
public:
    explicit RescueMap(std::uint64_t size = 0);
    std::uint64_t size() const { return m_size; }
    // Sets [position, position + bytes), clipped to the medium.
    void set(std::uint64_t position, std::uint64_t bytes, BlockStatus status);
    BlockStatus at(std::uint64_t position) const;
    // The runs that meet [position, position + bytes), clipped to it, in increasing order.
    std::vector<MapBlock> blocks(std::uint64_t position, std::uint64_t bytes) const;
    std::vector<MapBlock> blocks() const { return blocks(0, m_size); }
    // The first run in status that meets [position, end), clipped to it; none when no run does.
    std::optional<MapBlock> firstWith(BlockStatus status, std::uint64_t position, std::uint64_t end) const;
    std::uint64_t bytesWith(BlockStatus status) const;
    bool operator==(const RescueMap& other) const = default;

    // The mapfile's status line: where the work stands and in which phase, as ddrescue's
    // letters ('?' copying, '*' trimming, '/' scraping, '-' retrying, '+' finished).
    std::uint64_t currentPosition = 0;
    char currentStatus = '?';
    int currentPass = 1;

private:
    std::uint64_t m_size;
    std::map<std::uint64_t, BlockStatus> m_runs; // each run's start and state; it ends where the next begins
};

// A text that is not a mapfile of the medium: what is wrong with it, in French (the
// program's own language, like IoError's texts) and as a reason the caller can say in
// another language.
class MapError : public std::runtime_error {
public:
    enum Reason { notAMap, otherSize };
    MapError(Reason reason, std::string text) : std::runtime_error(std::move(text)), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// The mapfile of map: header lines (each written after "# "), the status line, the rows.
std::string mapfileText(const RescueMap& map, const std::vector<std::string>& header);

struct ParsedMap {
    RescueMap map;
    std::vector<std::string> comments; // every comment line, without its "#" and the space after it
};

// Reads a mapfile of a medium of mediumBytes. Throws MapError when the text is not a
// mapfile (no status line, a row that is not "pos size status", rows that do not follow
// each other from 0) or when its rows do not cover exactly the medium.
ParsedMap parseMapfile(std::string_view text, std::uint64_t mediumBytes);

} // namespace kalderyn::core
