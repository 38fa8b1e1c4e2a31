/*
 * Keeps the state of a medium as sorted runs and converts them to and from ddrescue's text map. A
 * run stores its start and state, and ends where the next begins or at the medium's size. set
 * keeps a run at 0 and neighbouring runs in different states; at, blocks and firstWith find the
 * run holding a position by stepping back from upper_bound. mapfileText prints what blocks
 * returns, and parseMapfile checks all the rows before it rebuilds a map through set.
 */
#include "ddrescuemap.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

namespace kalderyn::core {

RescueMap::RescueMap(std::uint64_t size) : m_size(size)
{
    if (size > 0)
        m_runs[0] = BlockStatus::nonTried;
}

void RescueMap::set(std::uint64_t position, std::uint64_t bytes, BlockStatus status)
{
    const std::uint64_t end = std::min(m_size, position + bytes);
    if (position >= end)
        return;
    // What follows the range keeps its state: split there first.
    if (end < m_size && !m_runs.contains(end))
        m_runs[end] = at(end);
    // The state after the range has to be saved before this erase, as its run may begin inside the
    // range. In 100 untried bytes, setting 20 to 50 as finished saves nonTried at 50 and leaves
    // runs at 0, 20 and 50.
    m_runs.erase(m_runs.lower_bound(position), m_runs.lower_bound(end));
    m_runs[position] = status;
    // Neighbours in the same state become one run.
    auto here = m_runs.find(position);
    // Erasing next leaves here valid, as std::map only invalidates iterators to the erased
    // element. A run at 0 has nothing before it, so it stays, and the map keeps its first run.
    auto next = std::next(here);
    if (next != m_runs.end() && next->second == status)
        m_runs.erase(next);
    if (here != m_runs.begin() && std::prev(here)->second == status)
        m_runs.erase(here);
}

BlockStatus RescueMap::at(std::uint64_t position) const
{
    // upper_bound gives the first run starting after position, so the one before it holds
    // position. An empty medium has no runs and reads as nonTried.
    auto run = m_runs.upper_bound(position);
    return run == m_runs.begin() ? BlockStatus::nonTried : std::prev(run)->second;
}

std::vector<MapBlock> RescueMap::blocks(std::uint64_t position, std::uint64_t bytes) const
{
    std::vector<MapBlock> out;
    const std::uint64_t end = std::min(m_size, position + bytes);
    if (position >= end)
        return out;
    auto run = m_runs.upper_bound(position);
    if (run != m_runs.begin())
        run = std::prev(run);
    for (; run != m_runs.end() && run->first < end; ++run) {
        const auto next = std::next(run);
        const std::uint64_t runEnd = next == m_runs.end() ? m_size : next->first;
        // The outer runs are cut to the range: with runs at 0, 20 and 50, asking for 30 bytes from
        // 30 gives 30 to 50 and 50 to 60.
        const std::uint64_t from = std::max(run->first, position);
        const std::uint64_t to = std::min(runEnd, end);
        if (to > from)
            out.push_back({from, to - from, run->second});
    }
    return out;
}

std::optional<MapBlock> RescueMap::firstWith(BlockStatus status, std::uint64_t position, std::uint64_t end) const
{
    end = std::min(end, m_size);
    auto run = m_runs.upper_bound(position);
    if (run != m_runs.begin())
        run = std::prev(run);
    for (; run != m_runs.end() && run->first < end; ++run) {
        if (run->second != status)
            continue;
        const auto next = std::next(run);
        const std::uint64_t from = std::max(run->first, position);
        const std::uint64_t to = std::min(next == m_runs.end() ? m_size : next->first, end);
        // Fails when position is at or past end, where the loop can still meet a run that starts
        // below end.
        if (to > from)
            return MapBlock{from, to - from, status};
    }
    return std::nullopt;
}

std::uint64_t RescueMap::bytesWith(BlockStatus status) const
{
    std::uint64_t total = 0;
    for (const MapBlock& block : blocks())
        if (block.status == status)
            total += block.bytes;
    return total;
}

namespace {

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// A number as ddrescue writes and reads them: 0x hexadecimal, 0 octal, else decimal.
bool parseNumber(std::string_view word, std::uint64_t& value)
{
    int base = 10;
    // from_chars takes no "0x", so the prefix is removed first. "0x200" is 512, "010" is 8, and a
    // lone "0" is read as decimal.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    } else if (word.size() > 1 && word[0] == '0') {
        base = 8;
        word.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // The whole word must be used up, so "12z" is refused; a value too large for 64 bits is
    // refused through error.
    return error == std::errc() && end == word.data() + word.size() && !word.empty();
}

std::vector<std::string_view> words(std::string_view line)
{
    // The views point into the caller's text and copy nothing. '\r' counts as a space, so lines
    // ending in CRLF read the same.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool isBlockStatus(std::string_view word)
{
    return word.size() == 1 && std::string_view("?*/-+").find(word[0]) != std::string_view::npos;
}

} // namespace

std::string mapfileText(const RescueMap& map, const std::vector<std::string>& header)
{
    std::string text;
    // A header line must hold no line break, or what follows it would lose its "# " and be read as
    // data.
    for (const std::string& line : header)
        text += "# " + line + "\n";
    text += "# current_pos  current_status  current_pass\n";
    text += hex(map.currentPosition) + "     " + map.currentStatus + "               " +
            std::to_string(map.currentPass) + "\n";
    text += "#      pos        size  status\n";
    for (const MapBlock& block : map.blocks())
        text += hex(block.position) + "  " + hex(block.bytes) + "  " + static_cast<char>(block.status) + "\n";
    return text;
}

ParsedMap parseMapfile(std::string_view text, std::uint64_t mediumBytes)
{
    ParsedMap parsed{RescueMap(mediumBytes), {}};
    bool statusSeen = false;
    std::uint64_t expected = 0; // where the next row must begin
    std::vector<MapBlock> rows;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line[0] == '#') {
            line.remove_prefix(1);
            if (!line.empty() && line[0] == ' ')
                line.remove_prefix(1);
            parsed.comments.emplace_back(line);
            continue;
        }
        const std::vector<std::string_view> fields = words(line);
        if (fields.empty())
            continue;
        std::uint64_t position = 0, bytes = 0;
        if (!statusSeen) {
            // "pos status [pass]": older versions write no pass.
            std::uint64_t pass = 1;
            if (fields.size() < 2 || fields.size() > 3 || !parseNumber(fields[0], position) || fields[1].size() != 1 ||
                (fields.size() == 3 && !parseNumber(fields[2], pass)))
                throw MapError(MapError::notAMap, "Ce n'est pas un fichier de carte de ddrescue");
            parsed.map.currentPosition = position;
            parsed.map.currentStatus = fields[1][0];
            // The limit is applied before the cast, so that a huge pass number still fits an int.
            parsed.map.currentPass = static_cast<int>(std::min<std::uint64_t>(pass, 1000000));
            statusSeen = true;
            continue;
        }
        // Each row must begin where the last one ended, which refuses gaps and overlaps: after a
        // row of 0x200 bytes at 0, the next must be at 0x200. isBlockStatus ensures that the cast
        // below gives one of the five states.
        if (fields.size() != 3 || !parseNumber(fields[0], position) || !parseNumber(fields[1], bytes) ||
            !isBlockStatus(fields[2]) || position != expected || bytes == 0)
            throw MapError(MapError::notAMap, "Ce n'est pas un fichier de carte de ddrescue");
        rows.push_back({position, bytes, static_cast<BlockStatus>(fields[2][0])});
        expected = position + bytes;
    }
    if (!statusSeen || rows.empty())
        throw MapError(MapError::notAMap, "Ce n'est pas un fichier de carte de ddrescue");
    // Checked before set is called, because set would clip rows that run past the medium, and a
    // map too short would leave the end as nonTried without an error.
    if (expected != mediumBytes)
        throw MapError(MapError::otherSize, "La carte n'a pas la taille du support");
    // set merges touching rows of the same state, so writing the map back can give fewer rows than
    // were read.
    for (const MapBlock& row : rows)
        parsed.map.set(row.position, row.bytes, row.status);
    return parsed;
}

} // namespace kalderyn::core
