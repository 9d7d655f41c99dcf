#pragma once

#include "tools/fftsolver/images/FFTImage.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessaro::fft {

// Adds contributions to any voxel of a slab-distributed field by global
// coordinates: local voxels are written directly, voxels of other processes
// are summed per owner and sent to it by one collective exchange. Usage:
// construct with a fresh tag, add through at(), call exchange() once on
// every process, destroy. With one process every voxel is local and the
// exchange returns at once.
class MpiExchange
{
public:
    // One remote contribution on the wire: global linear index, then value.
    struct Pair
    {
        std::uint64_t index;
        double value;
        Pair() = default;
        Pair(std::uint64_t i, double v)
            : index(i)
            , value(v)
        {
        }
    };

    MpiExchange(FFTImage& image, int tag);
    virtual ~MpiExchange() = default;
    MpiExchange(const MpiExchange&) = delete;
    MpiExchange& operator=(const MpiExchange&) = delete;

    // The double to add component c of global voxel (x, y, z) to. Not
    // thread-safe for remote voxels.
    double& at(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z);
    // Collective: afterwards every contribution sits in its owner's field.
    void exchange();

    // Pairs collected for a rank (empty for the own rank).
    const std::vector<Pair>& pendingFor(int rank) const { return m_pending[std::size_t(rank)].entries; }

private:
    struct RemoteContributions
    {
        std::vector<Pair> entries;
        std::unordered_map<std::uint64_t, std::size_t> positionOf;
    };

    double& localElement(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z);

    FFTImage& m_image;
    int m_tag;
    std::vector<RemoteContributions> m_pending;
};

}  // namespace tessaro::fft
