#pragma once

#include "view/raycaster/SRKernel.h"

namespace tessaro {

// A scalar field on nx x ny x nz cells with uniform spacing: 16-bit iso
// data decides with the isovalue and the solid sides what is solid, colour
// data picks the colour table entry, line data adds contour lines. Layout 1
// holds one value per cell, layout 2 one per node ((nx+1)(ny+1)(nz+1),
// trilinear between them). A per-cell mask bit of 0 hides the cell.
class SRRectilinearGrid : public SRKernel
{
public:
    // A dimension of 0 or of 32768 and more makes the grid empty.
    SRRectilinearGrid(std::uint16_t nx, std::uint16_t ny, std::uint16_t nz);

    bool isEmpty() const { return m_n[0] == 0; }
    void setSpacing(float dx, float dy, float dz);
    // Only 16 bits per value; false (and no data) otherwise or for null.
    bool setIsoData(const std::uint16_t* data, int bits, int layout);
    bool setColorData(const std::uint16_t* data, int bits, int layout);
    // Node values; null clears the lines.
    bool setLineData(const std::uint16_t* data, int bits);
    void setLineSpacing(float offset, float spacing);
    // One bit per cell, x fastest; null drops the mask.
    bool setMask(const std::uint32_t* bits, int bitsPerValue);
    // In the 16-bit units of the iso data.
    void setIsovalue(float value) { m_isovalue = value; }
    float isovalue() const { return m_isovalue; }
    void setSolidAbove(bool on) { m_solidAbove = on; }
    void setSolidBelow(bool on) { m_solidBelow = on; }
    bool solidAbove() const { return m_solidAbove; }
    bool solidBelow() const { return m_solidBelow; }
    // Composited as a volume of the colour data (the overlay kernel).
    void setTransparent(bool on) { m_transparent = on; }

    // Iso data at a position in cell units (cell (i, j, k) covers
    // [i, i+1] x [j, j+1] x [k, k+1]); nodes sit at the cell corners.
    float isoValueAt(float x, float y, float z) const { return valueAt(m_iso, m_isoLayout, x, y, z); }
    // Whether the position is solid: the mask passes and the iso value lies
    // on a solid side of the isovalue.
    bool solidAt(float x, float y, float z) const;

    bool isTransparent() const override { return m_transparent; }
    bool castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                 SRVec3& normal, float& t) const override;
    void composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax,
                   float rgba[4]) const override;

private:
    float valueAt(const std::uint16_t* data, int layout, float x, float y, float z) const;
    bool maskPasses(float x, float y, float z) const;
    void colorAt(float x, float y, float z, float rgba[4]) const;
    SRVec3 cellPosition(const SRVec3& p) const;
    float sampleStep(const SRVec3& direction) const;

    int m_n[3] = {0, 0, 0};
    SRVec3 m_spacing{1.0f, 1.0f, 1.0f};
    const std::uint16_t* m_iso = nullptr;
    int m_isoLayout = 0;
    const std::uint16_t* m_color = nullptr;
    int m_colorLayout = 0;
    const std::uint16_t* m_lines = nullptr;
    float m_lineOffset = 0.0f;
    float m_lineSpacing = 1.0f;
    const std::uint32_t* m_mask = nullptr;
    float m_isovalue = 0.5f;
    bool m_solidAbove = true;
    bool m_solidBelow = false;
    bool m_transparent = false;
};

}  // namespace tessaro
