// A medium that reads in the time a simple drive model says, on a FakeClock: a rate that
// depends on the position, a seek time for every jump (growing with the distance), and a
// spin-up before the first read. It records every read, and refuses reads outside the
// readable places or not in whole blocks; one read of a chosen number can fail, and so
// can every read that touches a worn place.
#pragma once

#include "core/drivescan.h"
#include "core/errors.h"
#include "fakeclock.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace kalderyn::fakes {

class FakeMedium : public core::BlockReader {
public:
    FakeMedium(FakeClock& clock, std::uint64_t bytes, std::function<double(double)> rate)
        : ranges{{0, bytes}}, m_clock(clock), m_bytes(bytes), m_rate(std::move(rate))
    {
    }

    core::ReadPath path() const override { return readPath; }
    std::uint64_t mediumBytes() const override { return m_bytes; }
    std::uint32_t blockBytes() const override { return block; }
    std::vector<core::MediumRange> readable() const override { return ranges; }
    void read(std::uint64_t offset, std::uint64_t bytes) override
    {
        if (offset % block != 0 || bytes % block != 0 || bytes == 0) {
            ++misplaced;
            throw core::IoError("not whole blocks", "fake");
        }
        bool inside = false;
        for (const core::MediumRange& range : ranges)
            inside = inside || (offset >= range.offset && offset + bytes <= range.end());
        if (!inside) {
            ++misplaced;
            throw core::IoError("outside the readable places", "fake");
        }
        for (const core::MediumRange& range : gone)
            if (offset < range.end() && offset + bytes > range.offset)
                throw core::FileGone("Fichier introuvable", gonePath);
        if (failAtRead && reads.size() + 1 == failAtRead) {
            failedRead = offset;
            throw core::IoError(failureText, failurePath);
        }
        ++attempts;
        if (goneAfterAttempts && attempts > goneAfterAttempts)
            throw core::MediumGone("Aucun périphérique de ce type", failurePath);
        bool weakFirst = false;
        for (const core::MediumRange& range : weak)
            for (std::uint64_t at = std::max(offset, range.offset); at < std::min(offset + bytes, range.end());
                 at += block)
                weakFirst = tried.insert(at / block).second || weakFirst;
        if (touches(unreadable, offset, bytes) || weakFirst) {
            m_clock.advanceNs(
                static_cast<std::uint64_t>(std::llround((m_spun ? 0 : spinUpSeconds) * 1e9 + failSeconds * 1e9)));
            failures.push_back({offset, bytes});
            m_spun = true;
            m_head = offset + bytes;
            throw core::IoError(failureText, failurePath);
        }
        double seconds = 0;
        if (!m_spun) {
            seconds += spinUpSeconds;
            m_spun = true;
        }
        if (offset != m_head)
            seconds += seekSeconds(m_head, offset);
        seconds += static_cast<double>(bytes) / m_rate(static_cast<double>(offset));
        if (touches(slow, offset, bytes))
            seconds += slowSeconds;
        m_clock.advanceNs(static_cast<std::uint64_t>(std::llround(seconds * 1e9)));
        reads.push_back({offset, bytes});
        m_head = offset + bytes;
        if (stopAfterReads && reads.size() == stopAfterReads)
            stopper.request_stop();
    }
    double seekSeconds(std::uint64_t from, std::uint64_t to) const
    {
        const double distance = std::fabs(static_cast<double>(to) - static_cast<double>(from));
        return seekBaseSeconds + seekFullSeconds * distance / static_cast<double>(m_bytes);
    }
    static bool touches(const std::vector<core::MediumRange>& ranges, std::uint64_t offset, std::uint64_t bytes)
    {
        return std::any_of(ranges.begin(), ranges.end(), [&](const core::MediumRange& range) {
            return offset < range.end() && range.offset < offset + bytes;
        });
    }
    // The rate over [offset, offset + bytes), bytes per ms.
    double rateAt(double offset) const { return m_rate(offset) / 1000.0; }

    std::uint32_t block = 2048;
    core::ReadPath readPath = core::ReadPath::device;
    std::vector<core::MediumRange> ranges;
    double spinUpSeconds = 0;
    double seekBaseSeconds = 0.05;
    double seekFullSeconds = 0.1;
    std::vector<core::MediumRange> reads;
    std::size_t stopAfterReads = 0; // asks stopper to stop after that many reads
    // The read of that number (1 the first) fails, as a scratched place does; 0 none.
    std::size_t failAtRead = 0;
    std::string failureText = "Erreur d'entrée/sortie";
    std::string failurePath = "/dev/sr0";
    std::uint64_t failedRead = 0; // where the failing read began
    std::stop_source stopper;
    // Places whose file is gone since the walk (the file path): a read there throws FileGone.
    std::vector<core::MediumRange> gone;
    std::string gonePath = "/media/disc/gone";
    // Worn places: a read that touches one fails (unreadable), takes slowSeconds more
    // (slow), or fails the first time each of its blocks is read (weak).
    std::vector<core::MediumRange> unreadable;
    std::vector<core::MediumRange> slow;
    std::vector<core::MediumRange> weak;
    double failSeconds = 0.5; // a failed read: the drive's own retries
    double slowSeconds = 0.3;
    std::vector<core::MediumRange> failures; // the reads that failed on a worn place
    std::size_t attempts = 0;
    std::size_t misplaced = 0;         // reads refused as outside the places or not whole blocks
    std::size_t goneAfterAttempts = 0; // every read after that many throws MediumGone; 0 never
    std::set<std::uint64_t> tried;     // weak blocks read once

private:
    FakeClock& m_clock;
    std::uint64_t m_bytes;
    std::function<double(double)> m_rate;
    std::uint64_t m_head = 0;
    bool m_spun = false;
};

} // namespace kalderyn::fakes
