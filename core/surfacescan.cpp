#include "surfacescan.h"

#include "errors.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <sstream>

namespace kalderyn::core {

namespace {

std::uint64_t alignDown(std::uint64_t value, std::uint64_t unit)
{
    return value / unit * unit;
}

std::uint64_t alignUp(std::uint64_t value, std::uint64_t unit)
{
    return (value + unit - 1) / unit * unit;
}

std::vector<MediumRange> wholeBlocks(const std::vector<MediumRange>& ranges, std::uint64_t block)
{
    std::vector<MediumRange> kept;
    for (const MediumRange& range : ranges) {
        const std::uint64_t start = alignUp(range.offset, block);
        const std::uint64_t end = alignDown(range.end(), block);
        if (end > start)
            kept.push_back({start, end - start});
    }
    return kept;
}

// Ranges in increasing order, those that touch or overlap made one.
std::vector<MediumRange> merged(std::vector<MediumRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const MediumRange& a, const MediumRange& b) { return a.offset < b.offset; });
    std::vector<MediumRange> out;
    for (const MediumRange& range : ranges) {
        if (range.bytes == 0)
            continue;
        if (!out.empty() && range.offset <= out.back().end())
            out.back().bytes = std::max(out.back().end(), range.end()) - out.back().offset;
        else
            out.push_back(range);
    }
    return out;
}

bool failedStatus(BlockStatus status)
{
    return status == BlockStatus::nonTrimmed || status == BlockStatus::nonScraped || status == BlockStatus::badSector;
}

std::uint64_t median(std::vector<std::uint64_t> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

char phaseLetter(SurfacePhase phase)
{
    switch (phase) {
    case SurfacePhase::reading:
        return '?';
    case SurfacePhase::narrowing:
        return '*';
    case SurfacePhase::retrying:
        return '-';
    case SurfacePhase::finished:
        return '+';
    }
    return '?';
}

// Tells the slow reads from the reads around them as the reads come, in increasing
// position. Around a read: the reads of a whole chunk gathered in groups of 16 in that
// order, each group's median, and the median of the group medians within reach on either
// side of the read's own group. A read is slow when it followed the one before it and
// took both slowNs and slowFactor times that median. A group is judged once the groups
// within reach after it are there (or at the end); until then only its reads that could
// be slow wait, so that what is kept stays bounded whatever the medium's size.
class SlowJudge {
public:
    static constexpr std::size_t GroupReads = 16;
    // Reach grows with the medium (a sixteenth of its groups) from 4 up to this many groups
    // on either side: 256 MiB of 64 KiB chunks.
    static constexpr std::size_t MostReach = 256;

    SlowJudge(const SurfaceOptions& options, std::uint64_t chunkBytes, std::uint64_t expectedReads,
              std::uint64_t areaBytes, std::size_t areaCount)
        : m_options(options), m_chunk(chunkBytes), m_areaBytes(areaBytes), m_reference(areaCount, 0)
    {
        const std::uint64_t groups = (expectedReads + GroupReads - 1) / GroupReads;
        m_reach = static_cast<std::size_t>(std::clamp<std::uint64_t>(groups / 16, 4, MostReach));
    }

    bool empty() const { return m_complete == 0 && m_open.whole.empty() && m_waiting.empty() && !m_first; }

    void add(const SurfaceRead& read)
    {
        m_open.start = std::min(m_open.start, read.position);
        m_open.end = std::max(m_open.end, read.position + read.bytes);
        if (!m_first)
            m_first = Waiting{read.position, read.bytes, read.ns, m_complete};
        if (couldBeSlow(read))
            m_waiting.push_back({read.position, read.bytes, read.ns, m_complete});
        if (read.bytes == m_chunk)
            m_open.whole.push_back(read.ns);
        if (m_open.whole.size() == GroupReads) {
            closeOpen();
            while (m_decided + m_reach < m_complete)
                decide(m_decided);
        }
    }

    // Judges what still waits with the groups there are.
    void finish()
    {
        if (!m_open.whole.empty() || m_complete == 0) {
            closeOpen();
        } else if (m_open.end > m_open.start) {
            // Reads past the last whole group belong to it.
            m_groups.back().start = std::min(m_groups.back().start, m_open.start);
            m_groups.back().end = std::max(m_groups.back().end, m_open.end);
            for (Waiting& waiting : m_waiting)
                waiting.group = std::min(waiting.group, m_complete - 1);
            if (m_first)
                m_first->group = std::min(m_first->group, m_complete - 1);
            m_open = Group{};
        }
        while (m_decided < m_complete)
            decide(m_decided);
    }

    // The median around position, from the judged groups that lie nearest it: for the reads
    // made after the pass in increasing position. None when no group was judged.
    std::optional<std::uint64_t> referenceAt(std::uint64_t position) const
    {
        if (m_reference.empty() || m_areaBytes == 0)
            return std::nullopt;
        const std::size_t at = std::min(static_cast<std::size_t>(position / m_areaBytes), m_reference.size() - 1);
        for (std::size_t distance = 0; distance < m_reference.size(); ++distance) {
            if (at >= distance && m_reference[at - distance] != 0)
                return m_reference[at - distance];
            if (at + distance < m_reference.size() && m_reference[at + distance] != 0)
                return m_reference[at + distance];
        }
        return std::nullopt;
    }

    bool slowAgainst(const SurfaceRead& read, std::uint64_t around) const
    {
        return couldBeSlow(read) && static_cast<double>(read.ns) >= m_options.slowFactor * static_cast<double>(around);
    }

    const std::vector<MediumRange>& slow() const { return m_slow; }
    const std::optional<std::uint64_t>& spinUpNs() const { return m_spinUpNs; }

private:
    struct Waiting {
        std::uint64_t position = 0;
        std::uint64_t bytes = 0;
        std::uint64_t ns = 0;
        std::size_t group = 0;
    };
    struct Group {
        std::uint64_t start = UINT64_MAX;
        std::uint64_t end = 0;
        std::vector<std::uint64_t> whole; // the times of its reads of a whole chunk
        std::uint64_t median = 0;
    };

    bool couldBeSlow(const SurfaceRead& read) const { return read.followed && read.ns >= m_options.slowNs; }

    void closeOpen()
    {
        m_open.median = median(m_open.whole);
        m_open.whole.clear();
        m_open.whole.shrink_to_fit();
        m_groups.push_back(std::move(m_open));
        m_open = Group{};
        ++m_complete;
    }

    // Group g's reference and the reads of it that wait; the groups out of reach behind
    // it let go.
    void decide(std::size_t g)
    {
        const std::size_t from = g > m_reach ? g - m_reach : 0;
        const std::size_t to = std::min(m_complete, g + m_reach + 1);
        std::vector<std::uint64_t> medians;
        for (std::size_t i = from; i < to; ++i)
            medians.push_back(m_groups[i - m_firstKept].median);
        const std::uint64_t around = median(std::move(medians));
        const Group& group = m_groups[g - m_firstKept];
        if (m_areaBytes != 0 && group.end > group.start)
            for (std::size_t a = static_cast<std::size_t>(group.start / m_areaBytes);
                 a < m_reference.size() && a * m_areaBytes < group.end; ++a)
                m_reference[a] = std::max<std::uint64_t>(around, 1);
        auto waiting = m_waiting.begin();
        for (; waiting != m_waiting.end() && waiting->group == g; ++waiting)
            if (static_cast<double>(waiting->ns) >= m_options.slowFactor * static_cast<double>(around)) {
                if (!m_slow.empty() && m_slow.back().offset <= waiting->position &&
                    waiting->position <= m_slow.back().end())
                    m_slow.back().bytes =
                        std::max(m_slow.back().end(), waiting->position + waiting->bytes) - m_slow.back().offset;
                else
                    m_slow.push_back({waiting->position, waiting->bytes});
            }
        m_waiting.erase(m_waiting.begin(), waiting);
        // The first read waits for the drive to spin up.
        if (m_first && m_first->group == g) {
            if (m_first->ns > around && m_first->ns - around >= m_options.spinUpThresholdNs)
                m_spinUpNs = m_first->ns - around;
        }
        ++m_decided;
        // The group that the next one to decide no longer reaches.
        while (m_firstKept + m_reach < m_decided && m_firstKept < m_complete) {
            m_groups.pop_front();
            ++m_firstKept;
        }
    }

    const SurfaceOptions& m_options;
    std::uint64_t m_chunk;
    std::uint64_t m_areaBytes;
    std::size_t m_reach = 4;
    std::deque<Group> m_groups; // from m_firstKept to m_complete - 1
    std::size_t m_firstKept = 0;
    std::size_t m_complete = 0; // groups closed
    std::size_t m_decided = 0;  // groups judged, the first ones
    Group m_open;
    std::deque<Waiting> m_waiting; // in the order of their groups
    std::optional<Waiting> m_first;
    std::vector<MediumRange> m_slow;
    std::optional<std::uint64_t> m_spinUpNs;
    std::vector<std::uint64_t> m_reference; // of each area, from the last group judged there; 0: none
};

class Scanner {
public:
    Scanner(BlockReader& reader, TickClock& clock, SurfaceResult& result, const SurfaceOptions& options,
            std::stop_token stop, SurfaceListener* listener)
        : m_reader(reader), m_clock(clock), m_result(result), m_options(options), m_stop(std::move(stop)),
          m_listener(listener), m_block(std::max<std::uint64_t>(result.blockBytes, 1)),
          m_chunk(std::max(alignUp(options.chunkBytes, m_block), m_block)),
          m_ranges(wholeBlocks(reader.readable(), m_block)),
          m_judge(options, m_chunk, chunksLeft(), result.areaBytes, result.areas.size())
    {
        m_largestSkip = options.largestSkipBytes != 0
                            ? options.largestSkipBytes
                            : std::max<std::uint64_t>(result.mediumBytes / 100, std::uint64_t{1} << 20);
        m_startNs = m_lastSaveNs = m_lastProgressNs = m_clock.nowNs();
    }

    // False when a stop request or the medium's going away ended it.
    bool run()
    {
        const bool finished = readForward() && narrow() && retry();
        m_judge.finish();
        m_result.runSlow = runSlow(m_judge);
        if (m_judge.spinUpNs())
            m_result.runSpinUpNs = m_judge.spinUpNs();
        return finished;
    }

private:
    enum class Outcome { read, failed, stopped };

    Outcome read(std::uint64_t at, std::uint64_t bytes)
    {
        if (m_stop.stop_requested() || m_result.endedBy)
            return Outcome::stopped;
        const std::uint64_t before = m_clock.nowNs();
        bool ok = true;
        try {
            m_reader.read(at, bytes);
        } catch (const MediumGone& gone) {
            m_result.endedBy = ReadFailure{gone.text(), gone.path(), at};
            return Outcome::stopped;
        } catch (const IoError& error) {
            ok = false;
            if (!m_result.firstError)
                m_result.firstError = ReadFailure{error.text(), error.path(), at};
        }
        const std::uint64_t after = m_clock.nowNs();
        const std::uint64_t ns = after - before;
        if (ok)
            counted({at, bytes, ns, m_head && *m_head == at});
        noted({at, bytes}, ok ? std::optional<std::uint64_t>(ns) : std::nullopt);
        m_head = ok ? std::optional<std::uint64_t>(at + bytes) : std::nullopt;
        m_position = at;
        if (m_listener) {
            m_listener->readEnded({at, bytes}, ok ? std::optional<std::uint64_t>(ns) : std::nullopt);
            if (after - m_lastProgressNs >= 100'000'000) {
                m_lastProgressNs = after;
                m_listener->progress(progress());
            }
            if (after - m_lastSaveNs >= m_options.saveEveryNs) {
                m_lastSaveNs = after;
                m_result.map.currentPosition = at;
                m_result.map.currentStatus = phaseLetter(m_phase);
                // The reads that wait for their later neighbours, judged with those there are.
                SlowJudge now = m_judge;
                now.finish();
                m_result.runSlow = runSlow(now);
                const std::optional<std::uint64_t> spunUp = m_result.runSpinUpNs;
                if (now.spinUpNs())
                    m_result.runSpinUpNs = now.spinUpNs();
                summarise(m_result, m_options);
                m_listener->saveDue(m_result);
                m_result.runSpinUpNs = spunUp;
            }
        }
        return ok ? Outcome::read : Outcome::failed;
    }

    // The chunks left to read in the first pass: how many neighbours the slow reads are
    // judged among.
    std::uint64_t chunksLeft() const
    {
        std::uint64_t chunks = 0;
        for (const MediumRange& range : m_ranges)
            for (const MapBlock& block : m_result.map.blocks(range.offset, range.bytes))
                if (block.status == BlockStatus::nonTried)
                    chunks += (block.bytes + m_chunk - 1) / m_chunk;
        return chunks;
    }

    // A read that succeeded, in the run's figures and judged against those around it: in
    // the first pass as the reads come in increasing position, after it against the
    // groups judged nearest it (or, when the first pass read nothing, as the first pass's).
    void counted(const SurfaceRead& read)
    {
        ++m_result.runReads;
        m_result.runBytes += read.bytes;
        BucketCount& count = m_result.runBuckets[static_cast<std::size_t>(bucketOf(read.ns))];
        ++count.reads;
        count.bytes += read.bytes;
        std::optional<std::uint64_t> around;
        if (m_phase != SurfacePhase::reading)
            around = m_judge.referenceAt(read.position);
        if (!around) {
            m_judge.add(read);
        } else if (m_judge.slowAgainst(read, *around)) {
            if (!m_laterSlow.empty() && m_laterSlow.back().end() == read.position)
                m_laterSlow.back().bytes += read.bytes;
            else
                m_laterSlow.push_back({read.position, read.bytes});
        }
    }

    // A read in the summaries of the areas it touched.
    void noted(const MediumRange& range, std::optional<std::uint64_t> ns)
    {
        if (m_result.areaBytes == 0 || range.bytes == 0)
            return;
        const auto first = static_cast<std::size_t>(range.offset / m_result.areaBytes);
        const auto last = static_cast<std::size_t>((range.end() - 1) / m_result.areaBytes);
        for (std::size_t i = first; i <= last && i < m_result.areas.size(); ++i) {
            SurfaceArea& area = m_result.areas[i];
            if (!ns) {
                area.failed = true;
            } else {
                ++area.reads;
                area.slowestNs = std::max(area.slowestNs, *ns);
                if (i == first) {
                    area.bytes += range.bytes;
                    area.ns += *ns;
                }
            }
            if (m_listener)
                m_listener->areaRead(i, area);
        }
    }

    std::vector<MediumRange> runSlow(const SlowJudge& judge) const
    {
        std::vector<MediumRange> slow = judge.slow();
        slow.insert(slow.end(), m_laterSlow.begin(), m_laterSlow.end());
        return merged(std::move(slow));
    }

    SurfaceProgress progress() const
    {
        SurfaceProgress p;
        p.phase = m_phase;
        p.position = m_position;
        p.readableBytes = m_result.readableBytes;
        p.elapsedNs = m_clock.nowNs() - m_startNs;
        std::uint64_t open = 0;
        for (const MediumRange& range : m_ranges)
            for (const MapBlock& block : m_result.map.blocks(range.offset, range.bytes)) {
                if (failedStatus(block.status))
                    p.unreadableBytes += block.bytes;
                const bool settled = block.status == BlockStatus::finished ||
                                     (block.status == BlockStatus::badSector && m_phase == SurfacePhase::retrying);
                if (!settled)
                    open += block.bytes;
            }
        p.doneBytes = m_result.readableBytes - std::min(open, m_result.readableBytes);
        for (std::size_t i = 0; i + 1 < SurfaceBucketCount; ++i)
            p.buckets[i] = {m_result.earlierBuckets[i].reads + m_result.runBuckets[i].reads,
                            m_result.earlierBuckets[i].bytes + m_result.runBuckets[i].bytes};
        return p;
    }

    void setPhase(SurfacePhase phase)
    {
        // Past the first pass, its reads are judged: those made after it are judged against them.
        if (m_phase == SurfacePhase::reading && phase != SurfacePhase::reading && !m_judge.empty())
            m_judge.finish();
        m_phase = phase;
        m_head.reset();
        if (m_listener)
            m_listener->progress(progress());
    }

    // Every block not tried yet, in increasing order, a chunk at a time; past a failed
    // chunk the scan skips ahead, further while reads keep failing, and less far again
    // once they succeed.
    bool readForward()
    {
        setPhase(SurfacePhase::reading);
        std::uint64_t skip = m_options.firstSkipBytes;
        for (const MediumRange& range : m_ranges) {
            std::uint64_t at = range.offset;
            while (at < range.end()) {
                const std::optional<MapBlock> next = m_result.map.firstWith(BlockStatus::nonTried, at, range.end());
                if (!next)
                    break;
                at = std::max(at, alignDown(next->position, m_block));
                const std::uint64_t end =
                    std::min({alignUp(next->end(), m_block), alignDown(at, m_chunk) + m_chunk, range.end()});
                const Outcome outcome = read(at, end - at);
                if (outcome == Outcome::stopped)
                    return false;
                if (outcome == Outcome::read) {
                    m_result.map.set(at, end - at, BlockStatus::finished);
                    skip = std::max(m_options.firstSkipBytes, skip / 2);
                    at = end;
                } else {
                    m_result.map.set(at, end - at, BlockStatus::nonTrimmed);
                    at = alignDown(end + skip, m_block);
                    skip = std::min(m_largestSkip, skip * 2);
                }
            }
        }
        return true;
    }

    // The failed and skipped areas, each narrowed from both of its edges down to the
    // block: whole chunks while they read, then block by block in the chunk that fails.
    bool narrow()
    {
        setPhase(SurfacePhase::narrowing);
        for (const MediumRange& range : m_ranges) {
            std::vector<MediumRange> areas;
            for (const MapBlock& block : m_result.map.blocks(range.offset, range.bytes)) {
                if (block.status != BlockStatus::nonTried && block.status != BlockStatus::nonTrimmed)
                    continue;
                const std::uint64_t start = std::max(range.offset, alignDown(block.position, m_block));
                const std::uint64_t end = std::min(range.end(), alignUp(block.end(), m_block));
                if (!areas.empty() && start <= areas.back().end())
                    areas.back().bytes = end - areas.back().offset;
                else
                    areas.push_back({start, end - start});
            }
            for (const MediumRange& area : areas)
                if (!narrowArea(area))
                    return false;
        }
        return true;
    }

    bool wholeNonTried(std::uint64_t at, std::uint64_t bytes) const
    {
        for (const MapBlock& block : m_result.map.blocks(at, bytes))
            if (block.status != BlockStatus::nonTried)
                return false;
        return true;
    }

    bool narrowArea(const MediumRange& area)
    {
        // From the first edge forwards.
        std::uint64_t at = area.offset;
        std::optional<std::uint64_t> firstBad;
        while (at < area.end() && !firstBad) {
            const std::uint64_t end = std::min(alignDown(at, m_chunk) + m_chunk, area.end());
            if (wholeNonTried(at, end - at)) {
                const Outcome outcome = read(at, end - at);
                if (outcome == Outcome::stopped)
                    return false;
                if (outcome == Outcome::read) {
                    m_result.map.set(at, end - at, BlockStatus::finished);
                    at = end;
                    continue;
                }
                m_result.map.set(at, end - at, BlockStatus::nonTrimmed);
            }
            const std::uint64_t chunkStart = at;
            for (; at < end; at += m_block) {
                const Outcome outcome = read(at, m_block);
                if (outcome == Outcome::stopped)
                    return false;
                if (outcome == Outcome::failed) {
                    m_result.map.set(at, m_block, BlockStatus::badSector);
                    firstBad = at;
                    break;
                }
                m_result.map.set(at, m_block, BlockStatus::finished);
            }
            // A chunk that failed whole and then read block by block was read only when
            // tried again.
            if (!firstBad)
                m_result.recovered.push_back({chunkStart, end - chunkStart});
        }
        if (!firstBad)
            return true;
        // From the last edge backwards, down to the first bad block.
        const std::uint64_t floor = *firstBad + m_block;
        std::uint64_t top = area.end();
        std::optional<std::uint64_t> lastBad;
        while (top > floor && !lastBad) {
            const std::uint64_t start = std::max(alignDown(top - 1, m_chunk), floor);
            if (wholeNonTried(start, top - start)) {
                const Outcome outcome = read(start, top - start);
                if (outcome == Outcome::stopped)
                    return false;
                if (outcome == Outcome::read) {
                    m_result.map.set(start, top - start, BlockStatus::finished);
                    top = start;
                    continue;
                }
                m_result.map.set(start, top - start, BlockStatus::nonTrimmed);
            }
            const std::uint64_t chunkEnd = top;
            for (; top > start; top -= m_block) {
                const Outcome outcome = read(top - m_block, m_block);
                if (outcome == Outcome::stopped)
                    return false;
                if (outcome == Outcome::failed) {
                    m_result.map.set(top - m_block, m_block, BlockStatus::badSector);
                    lastBad = top - m_block;
                    break;
                }
                m_result.map.set(top - m_block, m_block, BlockStatus::finished);
            }
            if (!lastBad)
                m_result.recovered.push_back({start, chunkEnd - start});
        }
        if (lastBad && *lastBad > floor)
            m_result.map.set(floor, *lastBad - floor, BlockStatus::nonScraped);
        return true;
    }

    // Each block between narrowed edges, and each block that failed, read alone again.
    bool retry()
    {
        setPhase(SurfacePhase::retrying);
        for (int attempt = 0; attempt < m_options.retries; ++attempt) {
            m_result.map.currentPass = attempt + 1;
            for (const MediumRange& range : m_ranges) {
                for (const MapBlock& block : m_result.map.blocks(range.offset, range.bytes)) {
                    if (block.status != BlockStatus::nonScraped && block.status != BlockStatus::badSector)
                        continue;
                    const std::uint64_t end = std::min(range.end(), alignUp(block.end(), m_block));
                    for (std::uint64_t at = std::max(range.offset, alignDown(block.position, m_block)); at < end;
                         at += m_block) {
                        const BlockStatus was = m_result.map.at(at);
                        const Outcome outcome = read(at, m_block);
                        if (outcome == Outcome::stopped)
                            return false;
                        if (outcome == Outcome::read) {
                            m_result.map.set(at, m_block, BlockStatus::finished);
                            if (was == BlockStatus::badSector)
                                m_result.recovered.push_back({at, m_block});
                        } else {
                            m_result.map.set(at, m_block, BlockStatus::badSector);
                        }
                    }
                }
            }
        }
        return true;
    }

    BlockReader& m_reader;
    TickClock& m_clock;
    SurfaceResult& m_result;
    const SurfaceOptions& m_options;
    std::stop_token m_stop;
    SurfaceListener* m_listener;
    std::uint64_t m_block;
    std::uint64_t m_chunk;
    std::vector<MediumRange> m_ranges;
    std::uint64_t m_largestSkip = 0;
    std::optional<std::uint64_t> m_head; // where the last read that succeeded ended, when the next may follow it
    std::uint64_t m_position = 0;
    SurfacePhase m_phase = SurfacePhase::reading;
    std::uint64_t m_startNs = 0;
    std::uint64_t m_lastSaveNs = 0;
    std::uint64_t m_lastProgressNs = 0;
    SlowJudge m_judge;
    std::vector<MediumRange> m_laterSlow; // slow reads made after the first pass
};

} // namespace

SurfaceBucket bucketOf(std::uint64_t ns)
{
    constexpr std::uint64_t ms = 1'000'000;
    if (ns < 5 * ms)
        return SurfaceBucket::under5ms;
    if (ns < 20 * ms)
        return SurfaceBucket::under20ms;
    if (ns < 50 * ms)
        return SurfaceBucket::under50ms;
    if (ns < 200 * ms)
        return SurfaceBucket::under200ms;
    if (ns < 600 * ms)
        return SurfaceBucket::under600ms;
    return SurfaceBucket::from600ms;
}

SurfaceResult newSurface(const BlockReader& reader, const SurfaceOptions& options)
{
    SurfaceResult result;
    result.path = reader.path();
    result.mediumBytes = reader.mediumBytes();
    result.blockBytes = reader.blockBytes();
    const std::uint64_t block = std::max<std::uint64_t>(result.blockBytes, 1);
    result.chunkBytes = std::max(alignUp(options.chunkBytes, block), block);
    for (const MediumRange& range : wholeBlocks(reader.readable(), block))
        result.readableBytes += range.bytes;
    result.map = RescueMap(result.mediumBytes);
    if (result.mediumBytes > 0) {
        result.areaBytes = surfaceAreaBytes(result.mediumBytes, result.blockBytes);
        result.areas.resize(static_cast<std::size_t>((result.mediumBytes + result.areaBytes - 1) / result.areaBytes));
    }
    result.cut = true; // until it has run to its end
    return result;
}

std::uint64_t surfaceAreaBytes(std::uint64_t mediumBytes, std::uint32_t blockBytes)
{
    const std::uint64_t block = std::max<std::uint32_t>(blockBytes, 1);
    const std::uint64_t blocks = std::max<std::uint64_t>((mediumBytes + block - 1) / block, 1);
    return (blocks + SurfaceMostAreas - 1) / SurfaceMostAreas * block;
}

void runSurfaceScan(BlockReader& reader, TickClock& clock, SurfaceResult& result, const SurfaceOptions& options,
                    std::stop_token stop, SurfaceListener* listener)
{
    // The areas of a result made without newSurface.
    if (result.areas.empty() && result.mediumBytes > 0) {
        result.areaBytes = surfaceAreaBytes(result.mediumBytes, result.blockBytes);
        result.areas.resize(static_cast<std::size_t>((result.mediumBytes + result.areaBytes - 1) / result.areaBytes));
    }
    Scanner scanner(reader, clock, result, options, std::move(stop), listener);
    // The map exists from the start, as ddrescue's does: a scan killed before its first
    // save leaves one all the same.
    if (listener) {
        summarise(result, options);
        listener->saveDue(result);
    }
    const std::uint64_t startNs = clock.nowNs();
    const bool finished = scanner.run();
    result.runNs = clock.nowNs() - startNs;
    result.cut = !finished;
    if (finished) {
        result.map.currentStatus = phaseLetter(SurfacePhase::finished);
        result.map.currentPosition = 0;
    }
    summarise(result, options);
    if (listener)
        listener->saveDue(result);
}

void summarise(SurfaceResult& result, const SurfaceOptions& /*options*/)
{
    // The buckets: every read by its time, and the blocks that stay unreadable.
    result.buckets = result.earlierBuckets;
    for (std::size_t i = 0; i + 1 < SurfaceBucketCount; ++i) {
        result.buckets[i].reads += result.runBuckets[i].reads;
        result.buckets[i].bytes += result.runBuckets[i].bytes;
    }
    std::vector<MediumRange> unreadable;
    for (const MapBlock& block : result.map.blocks())
        if (failedStatus(block.status))
            unreadable.push_back({block.position, block.bytes});
    result.unreadable = merged(std::move(unreadable));
    BucketCount& bad = result.buckets[static_cast<std::size_t>(SurfaceBucket::unreadable)];
    bad = {};
    for (const MediumRange& area : result.unreadable) {
        bad.bytes += area.bytes;
        bad.reads += result.blockBytes == 0 ? 0 : (area.bytes + result.blockBytes - 1) / result.blockBytes;
    }

    // The slow places were judged as the reads came, against the reads around them.
    std::vector<MediumRange> slow = result.earlierSlow;
    slow.insert(slow.end(), result.runSlow.begin(), result.runSlow.end());
    result.slow = merged(std::move(slow));
    result.spinUpNs = result.runSpinUpNs ? result.runSpinUpNs : result.earlierSpinUpNs;

    std::vector<MediumRange> recovered = result.recovered;
    recovered.insert(recovered.end(), result.earlierRecovered.begin(), result.earlierRecovered.end());
    result.recovered = merged(std::move(recovered));

    if (result.cut)
        result.verdict.reset();
    else if (!result.unreadable.empty())
        result.verdict = SurfaceVerdict::damaged;
    else if (!result.slow.empty() || !result.recovered.empty())
        result.verdict = SurfaceVerdict::worn;
    else
        result.verdict = SurfaceVerdict::good;
}

namespace {

constexpr std::string_view ownHeader = "kalderyn ";

std::string hexText(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// One of this program's own header lines: "kalderyn", the key, then each word after a
// blank. Built by appending: GCC 12 at -O3 takes a chain of + for an overflow.
std::string ownLine(std::string_view key, const std::vector<std::string>& words)
{
    std::string line(ownHeader);
    line += key;
    for (const std::string& word : words) {
        line += ' ';
        line += word;
    }
    return line;
}

bool number(std::string_view word, std::uint64_t& value)
{
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    }
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return error == std::errc() && end == word.data() + word.size() && !word.empty();
}

} // namespace

std::string surfaceMapfile(const SurfaceResult& result)
{
    std::vector<std::string> header{
        "Mapfile. Created by Kalderyn's surface scan",
        "(GNU ddrescue's format; the lines below that begin with \"kalderyn\" are its own)"};
    std::vector<std::string> counts;
    for (std::size_t i = 0; i + 1 < SurfaceBucketCount; ++i) {
        counts.push_back(std::to_string(result.buckets[i].reads));
        counts.push_back(std::to_string(result.buckets[i].bytes));
    }
    header.push_back(ownLine("buckets", counts));
    for (const MediumRange& area : result.slow)
        header.push_back(ownLine("slow", {hexText(area.offset), hexText(area.bytes)}));
    for (const MediumRange& area : result.recovered)
        header.push_back(ownLine("recovered", {hexText(area.offset), hexText(area.bytes)}));
    if (result.spinUpNs)
        header.push_back(ownLine("spinup", {std::to_string(*result.spinUpNs)}));
    return mapfileText(result.map, header);
}

SurfaceResult surfaceFromMapfile(std::string_view text, const BlockReader& reader, const SurfaceOptions& options)
{
    ParsedMap parsed = parseMapfile(text, reader.mediumBytes());
    SurfaceResult result = newSurface(reader, options);
    result.map = std::move(parsed.map);
    for (const std::string& comment : parsed.comments) {
        if (comment.rfind(ownHeader, 0) != 0)
            continue;
        std::istringstream words(comment.substr(ownHeader.size()));
        std::string kind;
        words >> kind;
        std::vector<std::uint64_t> values;
        for (std::string word; words >> word;) {
            std::uint64_t value = 0;
            if (!number(word, value))
                break;
            values.push_back(value);
        }
        if (kind == "buckets" && values.size() == 2 * (SurfaceBucketCount - 1)) {
            for (std::size_t i = 0; i + 1 < SurfaceBucketCount; ++i)
                result.earlierBuckets[i] = {values[2 * i], values[2 * i + 1]};
        } else if ((kind == "slow" || kind == "recovered") && values.size() == 2 &&
                   values[0] + values[1] <= result.mediumBytes) {
            (kind == "slow" ? result.earlierSlow : result.earlierRecovered).push_back({values[0], values[1]});
        } else if (kind == "spinup" && values.size() == 1) {
            result.earlierSpinUpNs = values[0];
        }
    }
    summarise(result, options);
    return result;
}

namespace {

struct Piece {
    std::uint64_t physical = 0;
    std::uint64_t length = 0;    // to the end of the file's last block
    std::uint64_t fileBytes = 0; // of the file's own bytes
    std::size_t file = 0;
};

} // namespace

FilesAtRisk filesAtRisk(const SurfaceResult& result, const std::vector<PlacedFile>& files)
{
    const std::uint64_t block = std::max<std::uint64_t>(result.blockBytes, 1);
    std::vector<Piece> pieces;
    for (std::size_t f = 0; f < files.size(); ++f)
        for (const FileExtent& extent : files[f].extents)
            if (extent.length > 0)
                pieces.push_back({extent.physical, alignUp(extent.length, block), extent.length, f});
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.physical < b.physical; });
    std::vector<std::uint64_t> reachedEnd(pieces.size()); // the furthest end of the pieces up to each
    for (std::size_t i = 0; i < pieces.size(); ++i)
        reachedEnd[i] = std::max(i == 0 ? 0 : reachedEnd[i - 1], pieces[i].physical + pieces[i].length);

    FilesAtRisk out;
    std::vector<std::size_t> atRisk(files.size(), SIZE_MAX); // index in out.files
    auto areaFiles = [&](const MediumRange& area, bool unreadable) {
        AreaFiles here{area, {}, 0};
        std::vector<MediumRange> held;
        const auto first =
            static_cast<std::size_t>(std::partition_point(reachedEnd.begin(), reachedEnd.end(),
                                                          [&](std::uint64_t end) { return end <= area.offset; }) -
                                     reachedEnd.begin());
        for (std::size_t i = first; i < pieces.size() && pieces[i].physical < area.end(); ++i) {
            const Piece& piece = pieces[i];
            const std::uint64_t from = std::max(piece.physical, area.offset);
            const std::uint64_t to = std::min(piece.physical + piece.length, area.end());
            if (to <= from)
                continue;
            held.push_back({from, to - from});
            const std::uint64_t ownEnd = std::min(piece.physical + piece.fileBytes, area.end());
            const std::uint64_t bytes = ownEnd > from ? ownEnd - from : 0;
            if (bytes == 0)
                continue;
            auto share = std::find_if(here.files.begin(), here.files.end(),
                                      [&](const FileShare& s) { return s.path == files[piece.file].path; });
            if (share == here.files.end())
                here.files.push_back({files[piece.file].path, bytes});
            else
                share->bytes += bytes;
            if (atRisk[piece.file] == SIZE_MAX) {
                atRisk[piece.file] = out.files.size();
                out.files.push_back({files[piece.file].path, 0, 0});
            }
            (unreadable ? out.files[atRisk[piece.file]].unreadableBytes : out.files[atRisk[piece.file]].slowBytes) +=
                bytes;
        }
        std::uint64_t heldBytes = 0;
        for (const MediumRange& range : merged(std::move(held)))
            heldBytes += range.bytes;
        here.structureBytes = area.bytes - heldBytes;
        return here;
    };
    // Both kinds of area in the order they lie on the medium, so that the files come in
    // the order of their first bad byte.
    std::size_t u = 0, s = 0;
    out.unreadable.resize(result.unreadable.size());
    out.slow.resize(result.slow.size());
    while (u < result.unreadable.size() || s < result.slow.size()) {
        const bool takeUnreadable = s == result.slow.size() || (u < result.unreadable.size() &&
                                                                result.unreadable[u].offset <= result.slow[s].offset);
        if (takeUnreadable) {
            out.unreadable[u] = areaFiles(result.unreadable[u], true);
            ++u;
        } else {
            out.slow[s] = areaFiles(result.slow[s], false);
            ++s;
        }
    }
    return out;
}

} // namespace kalderyn::core
