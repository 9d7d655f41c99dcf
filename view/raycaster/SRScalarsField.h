#pragma once

#include "view/raycaster/SRRectilinearGrid.h"

namespace tessaro {

// A scalar volume given at nodes: nx x ny x nz nodes (2 to 32768 per axis),
// traced as the grid of the cells between them with node data. Isovalue in
// data units, default 1.5; solid above on, solid below off.
class SRScalarsField : public SRRectilinearGrid
{
public:
    SRScalarsField(int nx, int ny, int nz);

    // 16-bit node values; false for null or another width.
    bool setData(int bits, const std::uint16_t* values);
    bool setColorData(int bits, const std::uint16_t* values);
    // The value window of the data: 0 .. the largest value of the width.
    float lowerValue() const { return 0.0f; }
    float upperValue() const { return m_hasData ? 65535.0f : 0.0f; }
    // Kept for the traversal; the node grid is traced the same either way.
    void setSliceMode(bool on) { m_sliceMode = on; }
    bool sliceMode() const { return m_sliceMode; }

private:
    bool m_hasData = false;
    bool m_sliceMode = false;
};

}  // namespace tessaro
