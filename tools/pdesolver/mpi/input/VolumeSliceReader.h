#pragma once

#include "tools/pdesolver/mpi/input/Slice.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

// The structure file of a run (binary "tst1" .tst or text .leS), handed out
// one padded x slice at a time: rank 0 reads, every process receives the
// slice, so no process ever holds the whole volume. The padding follows the
// serial reader: layers added in front of and behind the file's data, solid
// no-slip walls (added, or replacing the first layer), open inlet and outlet
// regions, and mirror copies along one axis.
//
// The constructor and getSlice of a data slice are collective: every process
// calls them with the same arguments in the same order. File faults are
// found on rank 0 and raised on every process through mpiCheckError.
class VolumeSliceReader
{
public:
    using AxisFlags = std::array<bool, 3>;

    // layers: added layers low x, y, z, then high x, y, z. mirrorAxis: 0
    // none, 1 x, 2 y, 3 z; a symmetric flag mirrors its axis as well.
    VolumeSliceReader(const std::string& fileName, const std::array<std::uint32_t, 6>& layers, int mirrorAxis,
                      const AxisFlags& symmetric, const AxisFlags& noSlip, const AxisFlags& noSlipFixedSize,
                      const AxisFlags& inletOpen, const AxisFlags& outletOpen);
    ~VolumeSliceReader();
    VolumeSliceReader(const VolumeSliceReader&) = delete;
    VolumeSliceReader& operator=(const VolumeSliceReader&) = delete;

    // Padded slice x (0 <= x < X()) of Y() × Z() bytes. Slices without file
    // data (added layers, the fixed-size wall) are built locally, without
    // communication; the others are collective.
    std::unique_ptr<Slice> getSlice(std::uint64_t x);

    // The file's extents and the padded ones.
    std::uint64_t fileNx() const { return m_n[0]; }
    std::uint64_t fileNy() const { return m_n[1]; }
    std::uint64_t fileNz() const { return m_n[2]; }
    std::uint64_t X() const { return m_padded[0]; }
    std::uint64_t Y() const { return m_padded[1]; }
    std::uint64_t Z() const { return m_padded[2]; }

    // File value v becomes materialMap[v]; the identity at construction.
    std::array<std::uint8_t, 16> materialMap{};

private:
    bool mirrored(int axis) const { return m_mirrorAxis == axis + 1 || m_symmetric[static_cast<std::size_t>(axis)]; }
    void openRegions(Slice& slice) const;
    // Rank 0: file slice f into slice (or only past it when slice is null).
    // Returns the error text, empty when the slice was read whole.
    std::string readFileSlice(std::uint64_t f, Slice* slice);
    // Rank 0: one z row of file values into row (nz entries).
    std::string readRow(std::uint64_t f, std::uint64_t y, std::uint8_t* row);

    int m_rank = 0;
    std::string m_fileName;
    std::FILE* m_file = nullptr;
    bool m_binary = true;
    std::array<std::uint64_t, 3> m_n{};
    std::array<std::uint64_t, 3> m_padded{};
    std::array<std::uint32_t, 3> m_padLow{};
    std::array<std::uint32_t, 3> m_padHigh{};
    int m_mirrorAxis = 0;
    AxisFlags m_symmetric{};
    AxisFlags m_noSlip{};
    AxisFlags m_noSlipFixedSize{};
    AxisFlags m_inletOpen{};
    AxisFlags m_outletOpen{};
    std::vector<std::uint64_t> m_sliceOffsets; // 0: not yet known
};

} // namespace tessaro::pdesolver::mpi
