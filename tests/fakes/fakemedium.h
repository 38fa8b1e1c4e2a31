// A medium that reads in the time a simple drive model says, on a FakeClock: a rate that
// depends on the position, a seek time for every jump (growing with the distance), and a
// spin-up before the first read. It records every read, and refuses reads outside the
// readable places or not in whole blocks; one read of a chosen number can fail.
#pragma once

#include "core/drivescan.h"
#include "core/errors.h"
#include "fakeclock.h"

#include <cmath>
#include <functional>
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
        if (offset % block != 0 || bytes % block != 0 || bytes == 0)
            throw core::IoError("not whole blocks", "fake");
        bool inside = false;
        for (const core::MediumRange& range : ranges)
            inside = inside || (offset >= range.offset && offset + bytes <= range.end());
        if (!inside)
            throw core::IoError("outside the readable places", "fake");
        for (const core::MediumRange& range : gone)
            if (offset < range.end() && offset + bytes > range.offset)
                throw core::FileGone("Fichier introuvable", gonePath);
        if (failAtRead && reads.size() + 1 == failAtRead) {
            failedRead = offset;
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

private:
    FakeClock& m_clock;
    std::uint64_t m_bytes;
    std::function<double(double)> m_rate;
    std::uint64_t m_head = 0;
    bool m_spun = false;
};

} // namespace kalderyn::fakes
