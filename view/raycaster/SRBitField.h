#pragma once

#include "view/raycaster/SRBit.h"
#include "view/raycaster/SRKernel.h"

#include <memory>

namespace tessaro {

// Labelled voxels: nx x ny x nz cells, one packed label per cell (1, 2, 4, 8
// or 16 bits, least significant first in 32-bit words, x fastest), drawn by
// the bit-volume kernel it owns (SRBit). Label 0 is empty unless the field
// is all solid; with indexed colours a label picks its colour table entry,
// else the entries of its set bits are averaged. The words are borrowed.
class SRBitField : public SRKernel
{
public:
    SRBitField();
    // Dimensions outside 1..32767 give an empty field.
    SRBitField(int nx, int ny, int nz);
    SRBitField(const SRBitField& other);
    SRBitField& operator=(const SRBitField& other);
    ~SRBitField() override;

    // False (and an empty field) for null data, a dimension outside
    // 1..32767 or another width.
    bool setData(int nx, int ny, int nz, const std::uint32_t* words, int bits);
    bool setData(const int dims[3], const std::uint32_t* words, int bits)
    {
        return setData(dims[0], dims[1], dims[2], words, bits);
    }
    // False on an empty field.
    bool setSpacing(float dx, float dy, float dz);
    void setCoordinates(const float* xs, const float* ys, const float* zs);
    // Composited when drawn: true gives shaded layers where runs of equal
    // labels begin and end, false the volume with its opacity growing with
    // the path length.
    void setTransparencyMethod(bool surface);
    bool hasTransparency() const { return m_transparent; }
    bool surfaceTransparency() const { return m_surface; }
    void setAllSolid(bool allSolid);
    bool allSolid() const { return m_allSolid; }
    void setIndexedColors(bool indexed);
    // Labels ANDed with the mask; a masked label of 0 is empty space.
    void setLabelMask(unsigned mask);

    int nx() const { return m_bit->dimX; }
    int ny() const { return m_bit->dimY; }
    int nz() const { return m_bit->dimZ; }
    int label(int x, int y, int z) const;

    const SRBit& kernel() const { return *m_bit; }
    const SRKrnl* renderKernel() const override { return m_bit.get(); }
    void bounds(float out[6]) const override { m_bit->getBounds(out); }
    bool isTransparent() const override { return m_transparent; }
    // The kernel's first hit and composite, one ray (no lighting).
    bool castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                 SRVec3& normal, float& t) const override;
    void composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax,
                   float rgba[4]) const override;

protected:
    void settingsChanged(Setting what) override;

private:
    void applySwitches();
    void ownColorTable();
    void syncClip();

    std::unique_ptr<SRBit> m_bit;
    SRVec3 m_spacing{1.0f, 1.0f, 1.0f};
    unsigned m_labelMask = 0xFFFFFFFFu;
    bool m_transparent = false;
    bool m_surface = true;
    bool m_allSolid = false;
    bool m_indexed = false;
    bool m_opacityDistanceSet = false;
};

}  // namespace tessaro
