#pragma once

#include <QString>

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace tessaro {

// Distribution of the values of a volume file, filled while a reader streams
// the file, so that thresholds can be chosen without holding the volume.
//
// 8-bit values are counted exactly in the coarse table; 16-bit values exactly
// in the fine table with a coarse overview by the high byte; 32-bit values in
// a coarse table by the high byte and a fine table by the high 16 bits, and
// every raw value is spilled into one of 256 temporary files (by its high
// byte) so that writeToFiles() can list each distinct value with its exact
// count while holding one tile of 2^24 values at a time.
class Histogram
{
public:
    static constexpr int coarseBins = 256;
    static constexpr int fineBins = 65536;

    // The 8-bit configuration: all counts 0, shifts 0, fine table and spill off.
    Histogram();
    // Closes the spill files; the system removes them.
    ~Histogram();
    Histogram(const Histogram&) = delete;
    Histogram& operator=(const Histogram&) = delete;

    // 8, 16 or 32. Another width logs a message and changes nothing; for 32
    // a spill file that cannot be created also gives false.
    bool setHistogramSize(int bits);

    // Whether add() takes the value: it must fit the configured width.
    bool fits(std::uint32_t value) const
    {
        return (value >> m_coarseShift) < coarseBins && (!m_fineOn || (value >> m_fineShift) < fineBins);
    }

    // The value must fit the configured width.
    void add(std::uint32_t value)
    {
        assert((value >> m_coarseShift) < coarseBins && (!m_fineOn || (value >> m_fineShift) < fineBins));
        ++m_coarse[value >> m_coarseShift];
        if (m_fineOn)
            ++m_fine[value >> m_fineShift];
        if (m_spillOn)
            std::fwrite(&value, sizeof value, 1, m_spill[value >> m_coarseShift]);
    }

    // (bin start, count), bin start ascending: the 65536 fine bins when the
    // fine table is on, else the 256 coarse bins.
    std::vector<std::pair<double, double>> toPoints() const;

    // The coarse table into the named file; with the fine table also
    // "<name>_16bit" and with spill "<name>_32bit" (the tag goes before the
    // last four characters, the suffix). Each file replaces its target only
    // when it was written completely.
    bool writeToFiles(const QString& fileName);

    std::uint64_t coarseCount(int bin) const { return m_coarse[bin]; }
    std::uint64_t fineCount(int bin) const { return m_fine[bin]; }
    int coarseShift() const { return m_coarseShift; }
    int fineShift() const { return m_fineShift; }
    bool fineTableOn() const { return m_fineOn; }
    bool spillOn() const { return m_spillOn; }
    int spillFileCount() const { return static_cast<int>(m_spill.size()); }

private:
    bool mergeTiles(std::FILE* out);

    std::array<std::uint64_t, coarseBins> m_coarse{};
    std::uint8_t m_coarseShift = 0;
    bool m_fineOn = false;
    std::vector<std::uint64_t> m_fine;
    std::uint8_t m_fineShift = 0;
    bool m_spillOn = false;
    std::vector<std::FILE*> m_spill;
};

}  // namespace tessaro
