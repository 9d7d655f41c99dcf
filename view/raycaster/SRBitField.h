#pragma once

#include "view/raycaster/SRKernel.h"

namespace tessaro {

// Labelled voxels: nx x ny x nz cells, one packed label per cell (1, 2, 4, 8
// or 16 bits, least significant first in 32-bit words, x fastest). Label 0
// is empty unless the field is all solid; with indexed colours a label picks
// its colour table entry.
class SRBitField : public SRKernel
{
public:
    SRBitField() : SRKernel(BitField) {}

    // False (and an empty field) for null data, a dimension outside
    // 1..32767 or another width.
    bool setData(int nx, int ny, int nz, const std::uint32_t* words, int bits);
    // False on an empty field.
    bool setSpacing(float dx, float dy, float dz);
    // true: surfaces are transparent; false: the material is (its opacity
    // grows with the path length).
    void setTransparencyMethod(bool surface);
    bool hasTransparency() const { return m_transparent; }
    bool surfaceTransparency() const { return m_surface; }
    void setAllSolid(bool allSolid) { m_allSolid = allSolid; }
    bool allSolid() const { return m_allSolid; }
    void setIndexedColors(bool indexed) { m_indexed = indexed; }

    int nx() const { return m_n[0]; }
    int ny() const { return m_n[1]; }
    int nz() const { return m_n[2]; }
    int label(int x, int y, int z) const;

    bool isTransparent() const override { return m_transparent; }
    bool castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                 SRVec3& normal, float& t) const override;
    void composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax,
                   float rgba[4]) const override;

private:
    bool solid(int label) const { return m_allSolid || label != 0; }
    void cellRange(int lo[3], int hi[3]) const;

    const std::uint32_t* m_words = nullptr;
    int m_bits = 0;
    int m_n[3] = {0, 0, 0};
    SRVec3 m_spacing{1.0f, 1.0f, 1.0f};
    bool m_transparent = false;
    bool m_surface = true;
    bool m_allSolid = false;
    bool m_indexed = false;
};

}  // namespace tessaro
