#pragma once

#include "view/raycaster/SRKernel.h"
#include "view/raycaster/SRScl.h"

#include <memory>

namespace tessaro {

// A scalar volume given at nx x ny x nz points (2 to 32768 per axis), handed
// to the ray caster. The handle owns its render kernel (SRScl) and forwards
// the settings to it: packed values (isovalue in their units, default 1.5;
// solid above on, solid below off), a colour field through the colour
// table, a contour field with its levels, and the slice mode (probe only
// the far end of a ray) and the alternate traversal (maximum intensity).
// Data is borrowed, never copied.
class SRScalarsField : public SRKernel
{
public:
    // An empty field; its dimensions cannot be set later.
    SRScalarsField();
    SRScalarsField(int nx, int ny, int nz);
    // A copy of the other's kernel, with tables and trees of its own; the
    // data stays borrowed from the same arrays.
    SRScalarsField(const SRScalarsField& other);
    SRScalarsField& operator=(const SRScalarsField& other);
    ~SRScalarsField() override;

    bool isEmpty() const { return m_scl->isEmpty(); }
    void setSpacing(float dx, float dy, float dz);
    // nx, ny and nz increasing point positions per axis.
    void setCoordinates(const float* x, const float* y, const float* z);
    // One bit per cell, x fastest, 1 shows the cell; null shows every cell.
    bool setMask(const std::uint32_t* bits);
    // Point values of 2, 4, 8 or 16 bits packed in 32-bit words, least
    // significant first; false for null or another width. Sets the isovalue
    // back to 1.5. The 16-bit arrays are the same bytes as their words on
    // this little-endian platform.
    bool setData(int bits, const std::uint32_t* words);
    bool setColorData(int bits, const std::uint32_t* words);
    // Point values whose level lines are drawn on the surface; drops the
    // levels.
    bool setLineData(int bits, const std::uint32_t* words);
    bool setData(int bits, const std::uint16_t* values);
    bool setColorData(int bits, const std::uint16_t* values);
    bool setLineData(int bits, const std::uint16_t* values);
    // Increasing levels in the contour field's units (null: periodic lines).
    void setLineTable(const float* levels, int count);
    // Colour of the contour lines (default black).
    void setLineColor(const float rgb[3]);
    // Regular lines where (v + offset) / spacing is whole; the absolute
    // values are kept, and a spacing of 0 is ignored. Defaults 0 and 1.
    void setLineSpacing(float offset, float spacing);
    // Line colour within half width of a line (in spacings), blending to the
    // surface colour over the next blend width; the absolute values are
    // kept. Defaults 0.05 and 0.05.
    void setLineWidth(float halfWidth, float blendWidth);
    // The value window of the data: 0 .. the largest value of the width.
    float lowerValue() const { return 0.0f; }
    float upperValue() const { return float(m_valueMask); }
    void setSliceMode(bool on) { m_scl->probeOnly = on ? 1 : 0; }
    bool sliceMode() const { return m_scl->probeOnly != 0; }
    void setAlternateTraversal(bool on) { m_scl->maxIntensity = on ? 1 : 0; }
    bool alternateTraversal() const { return m_scl->maxIntensity != 0; }
    void setIsovalue(float value) { m_scl->isoValue = value; }
    float isovalue() const { return m_scl->isoValue; }
    void setSolidAbove(bool on) { m_scl->solidAbove = on ? 1 : 0; }
    void setSolidBelow(bool on) { m_scl->solidBelow = on ? 1 : 0; }
    // Composited (the overlay kernel) rather than a surface.
    void setTransparent(bool on) { m_transparent = on; }

    const SRScl& kernel() const { return *m_scl; }
    const SRKrnl* renderKernel() const override { return m_scl.get(); }
    void bounds(float out[6]) const override { m_scl->getBounds(out); }
    bool isTransparent() const override { return m_transparent; }
    bool castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                 SRVec3& normal, float& t) const override;
    void composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax,
                   float rgba[4]) const override;

protected:
    void settingsChanged(Setting what) override;

private:
    void syncClip();
    void copyState(const SRScalarsField& other);

    std::unique_ptr<SRScl> m_scl;
    // The data's largest value (0 without data).
    std::uint32_t m_valueMask = 0;
    bool m_transparent = false;
    bool m_opacityDistanceSet = false;
};

}  // namespace tessaro
