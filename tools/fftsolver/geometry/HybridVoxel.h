#pragma once

#include <cstddef>
#include <iostream>
#include <vector>

namespace tessaro::fft {

// The (colour, volume) pairs of a voxel that several materials share, in the
// order they were added. A colour may appear twice; lookups take the first.
template <class I, class R>
class HybridVoxel
{
public:
    void add(I colour, R volume)
    {
        m_colors.push_back(colour);
        m_volumes.push_back(volume);
    }
    std::size_t size() const { return m_colors.size(); }
    bool contains(I colour) const
    {
        for (I c : m_colors)
            if (c == colour)
                return true;
        return false;
    }
    R getVolume(I colour) const
    {
        for (std::size_t i = 0; i < m_colors.size(); ++i)
            if (m_colors[i] == colour)
                return m_volumes[i];
        std::cout << "Error in HybridVoxel<I,R>::getVolume: Color " << +colour << " not found in hybrid voxel!"
                  << std::endl;
        return R(0);
    }
    // The colour of the largest volume, the earlier pair on a tie; 0 when empty.
    I getDominatingColor() const
    {
        if (m_colors.empty())
            return I(0);
        I best = m_volumes[0] > R(-1) ? m_colors[0] : I(0);
        R value = m_volumes[0] > R(-1) ? m_volumes[0] : R(-1);
        for (std::size_t i = 1; i < m_colors.size(); ++i)
            if (m_volumes[i] > value) {
                value = m_volumes[i];
                best = m_colors[i];
            }
        return best;
    }
    const std::vector<I>& colors() const { return m_colors; }
    const std::vector<R>& volumes() const { return m_volumes; }

private:
    std::vector<I> m_colors;
    std::vector<R> m_volumes;
};

}  // namespace tessaro::fft
