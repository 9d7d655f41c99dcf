#pragma once

#include "view/raycaster/SRKernel.h"
#include "view/raycaster/SRRectGrid.h"

#include <memory>

namespace tessaro {

// A rectilinear grid of nx x ny x nz cells with uniform spacing, handed to
// the ray caster. The handle owns its render kernel (SRRectGrid), which
// walks the grid along its min/max tree: packed iso data decides with the
// isovalue and the solid sides what is solid, colour data picks the colour
// table entry, line data adds contour lines. Layout 1 holds one value per
// cell, layout 2 one per node ((nx+1)(ny+1)(nz+1), trilinear between them),
// layout 3 eight corner values per cell. A per-cell mask bit of 0 hides
// the cell. Data is borrowed, never copied.
class SRRectilinearGrid : public SRKernel
{
public:
    // An empty grid; its dimensions cannot be set later.
    SRRectilinearGrid();
    // A dimension outside 1 .. 32767 makes the grid empty; it is tested
    // before the 16-bit kernel sees it, so no count wraps into range.
    SRRectilinearGrid(int nx, int ny, int nz);
    ~SRRectilinearGrid() override;

    bool isEmpty() const;
    void setSpacing(double dx, double dy, double dz);
    // nx + 1, ny + 1 and nz + 1 ascending cell boundaries per axis.
    void setCoordinates(const float* x, const float* y, const float* z);
    // Values of 2, 4, 8 or 16 bits packed in 32-bit words, least significant
    // first; false (and no data) for another width or for null. Builds the
    // min/max tree on the grid's thread count. The 16-bit arrays are the
    // same bytes as their words on this little-endian platform.
    bool setIsoData(const std::uint32_t* words, int bits, int layout);
    bool setColorData(const std::uint32_t* words, int bits, int layout);
    // Node values; null clears the lines.
    bool setLineData(const std::uint32_t* words, int bits);
    bool setIsoData(const std::uint16_t* data, int bits, int layout);
    bool setColorData(const std::uint16_t* data, int bits, int layout);
    bool setLineData(const std::uint16_t* data, int bits);
    // Lines where (v + offset) / spacing is whole; the absolute values are
    // kept, and a spacing of 0 is ignored.
    void setLineSpacing(float offset, float spacing);
    // Within half width of a line (in spacings) a point takes the line
    // colour, blending to the surface colour over the next blend width;
    // the absolute values are kept. Defaults 0.05 and 0.05.
    void setLineWidth(float halfWidth, float blendWidth);
    // Lines at explicit positions in line data units instead of the regular
    // spacing (set the line data first); null or 0 clears them.
    void setLineTable(const float* positions, int count);
    // One bit per cell, x fastest; null drops the mask.
    bool setMask(const std::uint32_t* bits, int bitsPerValue);
    // 1: the mask decides where surfaces may be hit, 2: which cells take
    // part in volume compositing, 4: cells whose mask is 0 pass instead.
    // Default 3.
    void setMaskMode(int mode);
    // Colour of contour lines (default black).
    void setLineColor(const float rgb[3]);
    // In the units of the iso data (0 .. its mask).
    void setIsovalue(float value);
    float isovalue() const;
    // All ones of the iso data's bit width (0 without iso data).
    int isoMask() const { return int(m_grid->valueMask); }
    void setSolidAbove(bool on);
    void setSolidBelow(bool on);
    bool solidAbove() const;
    bool solidBelow() const;
    // Composited (the overlay kernel): the volume of the iso data through
    // the colour table.
    void setTransparent(bool on) { m_transparent = on; }

    // Iso data at a position in cell units (cell (i, j, k) covers
    // [i, i+1] x [j, j+1] x [k, k+1]); nodes sit at the cell corners.
    float isoValueAt(float x, float y, float z) const;

    // The render kernel, for the renderer's packet loops.
    const SRRectGrid& kernel() const { return *m_grid; }

    const SRKrnl* renderKernel() const override;
    void bounds(float out[6]) const override;
    bool isTransparent() const override { return m_transparent; }
    bool castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                 SRVec3& normal, float& t) const override;
    void composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax,
                   float rgba[4]) const override;

protected:
    void settingsChanged(Setting what) override;

private:
    void syncClip();
    // Bounds, opacity distance and clip box after a change of the cells.
    void geometryChanged();

    std::unique_ptr<SRRectGrid> m_grid;
    bool m_transparent = false;
    bool m_opacityDistanceSet = false;
};

}  // namespace tessaro
