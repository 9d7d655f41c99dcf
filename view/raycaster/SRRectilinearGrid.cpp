/*
 * Translates calls on the handle into state of the render kernel it owns, and the kernel's
 * SRFloat1 results back into plain floats. A change of spacing or coordinates goes through
 * geometryChanged, which gives the new extent to the base class and then copies the clipped box
 * into the kernel. Settings held by the base class reach the kernel through settingsChanged.
 * castRay and, for a transparent grid, composite run the same kernel walk, one for a surface hit
 * and the other to accumulate colour onto what the ray already carries.
 */
#include "view/raycaster/SRRectilinearGrid.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

const std::uint32_t* words(const std::uint16_t* data)
{
    // 16-bit values least significant first in 32-bit words are the same
    // bytes as the 16-bit array on this little-endian platform; the kernel
    // reads them by bytes.
    return reinterpret_cast<const std::uint32_t*>(data);
}

// The kernel keeps the low 16 bits of a count: 65540 cells would come out
// as 4. A count out of range goes in as 0, which empties the grid.
std::uint16_t gridCells(int cells) { return cells >= 1 && cells <= 32767 ? std::uint16_t(cells) : 0; }

}  // namespace

SRRectilinearGrid::SRRectilinearGrid() : SRKernel(RectilinearGrid), m_grid(std::make_unique<SRRectGrid>()) {}

SRRectilinearGrid::SRRectilinearGrid(int nx, int ny, int nz)
    : SRKernel(RectilinearGrid),
      m_grid(std::make_unique<SRRectGrid>(gridCells(nx), gridCells(ny), gridCells(nz)))
{
    // Unit spacing makes world and cell coordinates agree until the caller sets others; for an
    // empty grid the call returns without effect.
    setSpacing(1.0f, 1.0f, 1.0f);
}

SRRectilinearGrid::~SRRectilinearGrid() = default;

bool SRRectilinearGrid::isEmpty() const { return m_grid->isEmpty(); }

void SRRectilinearGrid::setSpacing(double dx, double dy, double dz)
{
    // Returning here also keeps geometryChanged from reading axis coordinates of a grid without
    // cells.
    if (isEmpty())
        return;
    m_grid->setSpacing(dx, dy, dz);
    geometryChanged();
}

void SRRectilinearGrid::setCoordinates(const float* x, const float* y, const float* z)
{
    if (isEmpty() || !x || !y || !z)
        return;
    m_grid->setCoordinates(x, y, z);
    geometryChanged();
}

void SRRectilinearGrid::geometryChanged()
{
    const SRRectGrid& g = *m_grid;
    // The outer boundaries of an axis are entries 0 and twice its cell count: with 4 cells in x,
    // entries 0 and 8 give the extent.
    setBounds({g.axisCoords[0][0], g.axisCoords[1][0], g.axisCoords[2][0]},
              {g.axisCoords[0][2 * g.dimX], g.axisCoords[1][2 * g.dimY], g.axisCoords[2][2 * g.dimZ]});
    // A reference length the handle was given outlives the geometry's.
    if (m_opacityDistanceSet)
        settingsChanged(OpacityDistance);
    // Comes after setBounds so that the kernel receives a clip box read once the base class knows
    // the new extent.
    syncClip();
}

void SRRectilinearGrid::syncClip()
{
    // Minima go to entries 0 to 2 and maxima to 3 to 5, so y fills entries 1 and 4.
    for (int a = 0; a < 3; ++a) {
        m_grid->clippedBounds[a] = clippedMin()[a];
        m_grid->clippedBounds[a + 3] = clippedMax()[a];
    }
}

void SRRectilinearGrid::settingsChanged(Setting what)
{
    SRRectGrid& g = *m_grid;
    switch (what) {
    case ColorTable:
        // The kernel gets a pointer to the entries, not a copy, so it has to be set again whenever
        // the table changes; an empty table becomes null.
        g.colorTable = colorTable().empty() ? nullptr : colorTable().data();
        g.colorCount = colorCount();
        g.updatePreintegrationTable();
        g.updateRangeTables();
        break;
    case OpacityDistance:
        // From here on geometryChanged applies this distance again after each change of the cells.
        m_opacityDistanceSet = true;
        g.opacityDistance = opacityDistance();
        // The reciprocal must change together with the distance, 0.5 giving 2, and both must be in
        // place before the tables are rebuilt.
        g.invOpacityDistance = 1.0f / g.opacityDistance;
        g.updatePreintegrationTable();
        g.updateRangeTables();
        break;
    case UniformColor:
        std::copy(uniformColor(), uniformColor() + 4, g.uniformColor);
        break;
    case ClipBox:
        syncClip();
        break;
    case Threads:
        g.threadCount = threadCount();
        break;
    }
}

bool SRRectilinearGrid::setIsoData(const std::uint32_t* data, int bits, int layout)
{
    // Null is passed on with a width of 16 in place of the caller's, and the result is false
    // whatever setValues returns.
    if (!data) {
        m_grid->setValues(nullptr, 16, layout);
        return false;
    }
    return m_grid->setValues(data, bits, layout);
}

bool SRRectilinearGrid::setColorData(const std::uint32_t* data, int bits, int layout)
{
    return m_grid->setColourField(data, bits, layout);
}

bool SRRectilinearGrid::setLineData(const std::uint32_t* data, int bits)
{
    return m_grid->setContourField(data, bits);
}

bool SRRectilinearGrid::setIsoData(const std::uint16_t* data, int bits, int layout)
{
    // The cast keeps a null pointer null, so the null branch of the 32-bit overload handles this
    // case too.
    return setIsoData(words(data), bits, layout);
}

bool SRRectilinearGrid::setColorData(const std::uint16_t* data, int bits, int layout)
{
    return setColorData(words(data), bits, layout);
}

bool SRRectilinearGrid::setLineData(const std::uint16_t* data, int bits)
{
    return setLineData(words(data), bits);
}

void SRRectilinearGrid::setLineSpacing(float offset, float spacing) { setKernelLineSpacing(*m_grid, offset, spacing); }

void SRRectilinearGrid::setLineWidth(float halfWidth, float blendWidth)
{
    setKernelLineWidth(*m_grid, halfWidth, blendWidth);
}

void SRRectilinearGrid::setLineTable(const float* positions, int count) { m_grid->setContourLevels(positions, count); }

bool SRRectilinearGrid::setMask(const std::uint32_t* bits, int bitsPerValue)
{
    return m_grid->setCellMask(bits, bitsPerValue);
}

void SRRectilinearGrid::setIsovalue(float value) { m_grid->isoValue = value; }
float SRRectilinearGrid::isovalue() const { return m_grid->isoValue; }
void SRRectilinearGrid::setSolidAbove(bool on) { m_grid->solidAbove = on ? 1 : 0; }
void SRRectilinearGrid::setSolidBelow(bool on) { m_grid->solidBelow = on ? 1 : 0; }
bool SRRectilinearGrid::solidAbove() const { return m_grid->solidAbove != 0; }
bool SRRectilinearGrid::solidBelow() const { return m_grid->solidBelow != 0; }

// Positions outside the grid take the value at the nearest point of its boundary, and without iso
// data the result is 0.
float SRRectilinearGrid::isoValueAt(float x, float y, float z) const
{
    const SRRectGrid& g = *m_grid;
    if (!g.values)
        return 0.0f;
    const float p[3] = {x, y, z};
    const int n[3] = {g.dimX, g.dimY, g.dimZ};
    std::uint16_t cell[3];
    SRFloat1 local[3];
    for (int a = 0; a < 3; ++a) {
        const float q = std::clamp(p[a], 0.0f, float(n[a]));
        // The upper boundary belongs to the last cell: with 4 cells, q = 4 gives cell 3 and local
        // 1, where cell 4 would lie past the data.
        cell[a] = std::uint16_t(std::min(int(q), n[a] - 1));
        local[a] = q - float(cell[a]);
    }
    // x runs fastest: in a 4 x 3 x 2 grid, cell (1, 2, 1) has index (1 * 3 + 2) * 4 + 1 = 21. The
    // 64-bit arithmetic matters because 2000 cells per axis already exceed 32 bits.
    const std::uint64_t index = (std::uint64_t(cell[2]) * g.dimY + cell[1]) * g.dimX + cell[0];
    // One value per cell is constant across it, so nothing is interpolated.
    if (g.valueKind == 1)
        return float(srPackedValue(g.values, index, g.valueShift, g.valueMask));
    SRFloat1 corners[8];
    for (int c = 0; c < 8; ++c) {
        // Bits 0, 1 and 2 of c step in x, y and z. For that cell 21, corner 5 is entry 21 * 8 + 5
        // = 173 with eight values per cell, or node (2 * 4 + 2) * 5 + 2 = 52 with shared nodes,
        // which number one more than the cells on each axis.
        const std::uint64_t e =
            g.valueKind == 3 ? index * 8 + std::uint64_t(c)
                             : ((std::uint64_t(cell[2]) + (c >> 2)) * (std::uint64_t(g.dimY) + 1) + cell[1] +
                                ((c >> 1) & 1)) * (std::uint64_t(g.dimX) + 1) + cell[0] + (c & 1);
        corners[c] = float(srPackedValue(g.values, e, g.valueShift, g.valueMask));
    }
    return g.trilinear(local, corners).v;
}

bool SRRectilinearGrid::castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                                SRVec3& normal, float& t) const
{
    // Until the renderer passes its camera, the ray's own direction stands
    // for the view direction (the normal of a hit at the ray's start).
    const SRVec3 w = normalized(direction);
    const float forward[3] = {w.x, w.y, w.z};
    const SRFloat1 o[3] = {origin.x, origin.y, origin.z};
    const SRFloat1 d[3] = {direction.x, direction.y, direction.z};
    // Goes in as the far limit and comes back as the distance of the hit.
    SRFloat1 stop = tmax;
    SRFloat1 colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SRFloat1 n[3] = {0.0f, 0.0f, 0.0f};
    const SRFloat1 hit = m_grid->castRay(forward, o, d, SRFloat1(tmin), stop, colour, n);
    // The result is a mask, so its bits are tested and not its float value. On a miss rgb, normal
    // and t keep what the caller had in them.
    if (!hit.bits())
        return false;
    t = stop.v;
    for (int c = 0; c < 3; ++c)
        rgb[c] = colour[c].v;
    normal = {n[0].v, n[1].v, n[2].v};
    return true;
}

void SRRectilinearGrid::composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax,
                                  float rgba[4]) const
{
    if (!m_transparent) {
        SRKernel::composite(origin, direction, tmin, tmax, rgba);
        return;
    }
    // The kernel keeps its colour divided by the opacity; rgba is
    // premultiplied.
    SRFloat1 acc[4];
    // Premultiplied (0.2, 0.1, 0) at opacity 0.5 goes in as (0.4, 0.2, 0). At opacity 0 there is
    // no colour to recover, and the test avoids dividing by zero.
    acc[3] = rgba[3];
    for (int c = 0; c < 3; ++c)
        acc[c] = rgba[3] > 0.0f ? rgba[c] / rgba[3] : 0.0f;
    const float forward[3] = {0.0f, 0.0f, -1.0f};
    const SRFloat1 o[3] = {origin.x, origin.y, origin.z};
    const SRFloat1 d[3] = {direction.x, direction.y, direction.z};
    SRFloat1 stop = tmax;
    // No normal is requested and the return value is not needed, since acc holds the accumulated
    // result.
    m_grid->castRay(forward, o, d, SRFloat1(tmin), stop, acc, static_cast<SRFloat1*>(nullptr));
    rgba[3] = acc[3].v;
    // Multiplies by the new opacity, not the one that came in, to make the colour premultiplied
    // again.
    for (int c = 0; c < 3; ++c)
        rgba[c] = acc[c].v * acc[3].v;
}

void SRRectilinearGrid::setMaskMode(int mode) { m_grid->maskFlags = mode; }

void SRRectilinearGrid::setLineColor(const float rgb[3]) { std::copy(rgb, rgb + 3, m_grid->lineColour); }

const SRKrnl* SRRectilinearGrid::renderKernel() const { return m_grid.get(); }

void SRRectilinearGrid::bounds(float out[6]) const { m_grid->getBounds(out); }

}  // namespace tessaro
