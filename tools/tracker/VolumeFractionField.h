#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::tracker {

class Communicator;
class LocalWorld;

// The deposit volume fractions of the own slab (local world with overlap and
// periodic images), x fastest: local voxel (x, y, z) at (z·ny + y)·nx + x.
// The pass-through rules read it through value.
class VolumeFractionField
{
public:
    // Extents set, every value 0.
    void resize(std::int32_t nx, std::int32_t ny, std::int32_t nz);

    double value(std::int32_t x, std::int32_t y, std::int32_t z) const { return m_values[index(x, y, z)]; }
    std::size_t index(std::int32_t x, std::int32_t y, std::int32_t z) const
    {
        return (static_cast<std::size_t>(z) * static_cast<std::size_t>(m_ny) + static_cast<std::size_t>(y)) *
                   static_cast<std::size_t>(m_nx) +
               static_cast<std::size_t>(x);
    }

    std::int32_t nx() const { return m_nx; }
    std::int32_t ny() const { return m_ny; }
    std::int32_t nz() const { return m_nz; }

private:
    friend bool loadVolumeFractions(VolumeFractionField& field, const std::string& fileName, const LocalWorld& world,
                                    Communicator& comm);

    std::int32_t m_nx = 0;
    std::int32_t m_ny = 0;
    std::int32_t m_nz = 0;
    std::vector<float> m_values;
};

// Collective: rank 0 reads the "TVF1" file (image "Volume Fractions", float
// or double) one z slice at a time and broadcasts it as floats; every process
// keeps in field what maps into its local world. An empty file name leaves
// all values 0 and returns false (a first batch). Error on rank 0 for a file
// that cannot be opened, other extents than the world's (naming both) and a
// short read; the other ranks then wait in the next broadcast until the run
// is aborted.
bool loadVolumeFractions(VolumeFractionField& field, const std::string& fileName, const LocalWorld& world,
                         Communicator& comm);

}  // namespace tessaro::tracker
