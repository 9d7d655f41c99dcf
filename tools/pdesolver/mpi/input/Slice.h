#pragma once

#include <cstdint>
#include <vector>

namespace tessaro::pdesolver::mpi {

// One x slice of the structure, W × H bytes, voxel (y, z) at z · W + y.
// Zero-filled; registered with the memory tracker as "Slice" while it lives,
// keyed by its address, so it neither copies nor moves.
class Slice
{
public:
    Slice(std::uint64_t width, std::uint64_t height);
    ~Slice();
    Slice(const Slice&) = delete;
    Slice& operator=(const Slice&) = delete;

    std::uint64_t width() const { return m_width; }
    std::uint64_t height() const { return m_height; }
    std::uint8_t at(std::uint64_t y, std::uint64_t z) const { return m_bytes[z * m_width + y]; }
    std::uint8_t& at(std::uint64_t y, std::uint64_t z) { return m_bytes[z * m_width + y]; }
    std::uint8_t* data() { return m_bytes.data(); }
    const std::uint8_t* data() const { return m_bytes.data(); }
    void fill(std::uint8_t value);

private:
    std::uint64_t m_width;
    std::uint64_t m_height;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace tessaro::pdesolver::mpi
