/*
 * Wraps an SRBit kernel in a handle that keeps the user's settings and passes them on to the
 * kernel. The settings live here because loading a volume or changing its spacing resets their
 * counterparts in the kernel, so each such call is followed by a step that writes them back.
 * Switches and the label mask go through applySwitches, the clip box through syncClip, and the
 * remaining settings through settingsChanged. The ray queries repackage their arguments for the
 * kernel's castRay and convert what it returns.
 */
#include "view/raycaster/SRBitField.h"

#include <algorithm>
#include <bit>

namespace tessaro {

SRBitField::SRBitField() : SRKernel(BitField), m_bit(std::make_unique<SRBit>()) {}

SRBitField::SRBitField(int nx, int ny, int nz) : SRKernel(BitField), m_bit(std::make_unique<SRBit>(nx, ny, nz))
{
    setSpacing(1.0f, 1.0f, 1.0f);
}

SRBitField::SRBitField(const SRBitField& other) : SRKernel(other), m_bit(std::make_unique<SRBit>(*other.m_bit))
{
    ownColorTable();
    m_spacing = other.m_spacing;
    m_labelMask = other.m_labelMask;
    m_transparent = other.m_transparent;
    m_surface = other.m_surface;
    m_allSolid = other.m_allSolid;
    m_indexed = other.m_indexed;
    m_opacityDistanceSet = other.m_opacityDistanceSet;
}

SRBitField& SRBitField::operator=(const SRBitField& other)
{
    if (this != &other) {
        SRKernel::operator=(other);
        m_bit = std::make_unique<SRBit>(*other.m_bit);
        // Must follow both the base assignment and the kernel replacement, since it points the new
        // kernel at this handle's own table.
        ownColorTable();
        m_spacing = other.m_spacing;
        m_labelMask = other.m_labelMask;
        m_transparent = other.m_transparent;
        m_surface = other.m_surface;
        m_allSolid = other.m_allSolid;
        m_indexed = other.m_indexed;
        m_opacityDistanceSet = other.m_opacityDistanceSet;
    }
    return *this;
}

SRBitField::~SRBitField() = default;

bool SRBitField::setData(int nx, int ny, int nz, const std::uint32_t* words, int bits)
{
    // The bounds are emptied first, so a failed load returns with an empty box instead of the
    // previous volume's.
    setBounds({}, {});
    const int dims[3] = {nx, ny, nz};
    const bool ok = m_bit->setVolume(dims, words, bits);
    // New labels are shown in full until a label mask is set for them.
    m_labelMask = 0xFFFFFFFFu;
    // setVolume has cleared the three switches and reset visibleMask, so the handle's choices are
    // written again, even after a failure.
    applySwitches();
    if (!ok)
        return false;
    // New data starts on unit cells again, whatever spacing came before.
    setSpacing(1.0f, 1.0f, 1.0f);
    return true;
}

bool SRBitField::setSpacing(float dx, float dy, float dz)
{
    if (!m_bit->setSpacing(dx, dy, dz))
        return false;
    m_spacing = {dx, dy, dz};
    setBounds({}, {float(nx()) * dx, float(ny()) * dy, float(nz()) * dz});
    // The kernel has just replaced its opacity distance with a tenth of the new diagonal; a
    // distance set explicitly is put back and the tables are rebuilt for it.
    if (m_opacityDistanceSet)
        settingsChanged(OpacityDistance);
    syncClip();
    return true;
}

void SRBitField::setCoordinates(const float* xs, const float* ys, const float* zs)
{
    if (nx() == 0 || !xs || !ys || !zs)
        return;
    m_bit->setCoordinates(xs, ys, zs);
    // Each array holds one more boundary than there are cells: with nx = 4, xs[4] is the far face.
    // m_spacing keeps its last uniform value.
    setBounds({xs[0], ys[0], zs[0]}, {xs[nx()], ys[ny()], zs[nz()]});
    if (m_opacityDistanceSet)
        settingsChanged(OpacityDistance);
    syncClip();
}

void SRBitField::setTransparencyMethod(bool surface)
{
    m_transparent = true;
    m_surface = surface;
    applySwitches();
}

void SRBitField::setAllSolid(bool allSolid)
{
    m_allSolid = allSolid;
    applySwitches();
}

void SRBitField::setIndexedColors(bool indexed)
{
    m_indexed = indexed;
    applySwitches();
}

void SRBitField::setLabelMask(unsigned mask)
{
    m_labelMask = mask;
    applySwitches();
}

void SRBitField::ownColorTable()
{
    // The copied kernel still points at the source handle's table.
    m_bit->colorTable = colorTable().empty() ? nullptr : colorTable().data();
}

void SRBitField::applySwitches()
{
    SRBit& b = *m_bit;
    b.allVisible = m_allSolid ? 1 : 0;
    b.colourByValue = m_indexed ? 1 : 0;
    b.shadingEnabled = m_transparent && m_surface ? 1 : 0;
    // Limits the mask to bits a voxel can hold: 4-bit voxels with label mask 0x16 give 0xF & 0x16
    // = 0x6.
    b.visibleMask = b.valueMask & m_labelMask;
}

void SRBitField::syncClip()
{
    for (int a = 0; a < 3; ++a) {
        m_bit->clippedBounds[a] = clippedMin()[a];
        m_bit->clippedBounds[a + 3] = clippedMax()[a];
    }
}

void SRBitField::settingsChanged(Setting what)
{
    SRBit& b = *m_bit;
    switch (what) {
    case ColorTable:
        // The kernel borrows this pointer, so it has to be refreshed, along with the count, before
        // the tables derived from the colours are rebuilt.
        b.colorTable = colorTable().empty() ? nullptr : colorTable().data();
        b.colorCount = colorCount();
        b.updatePreintegrationTable();
        b.updateRangeTables();
        break;
    case OpacityDistance:
        // From here on, setSpacing and setCoordinates restore this distance, also across setData.
        m_opacityDistanceSet = true;
        b.opacityDistance = opacityDistance();
        b.invOpacityDistance = float(1.0 / double(b.opacityDistance));
        b.updatePreintegrationTable();
        b.updateRangeTables();
        break;
    case UniformColor:
        std::copy(uniformColor(), uniformColor() + 4, b.uniformColor);
        break;
    case ClipBox:
        syncClip();
        break;
    case Threads:
        b.threadCount = threadCount();
        break;
    }
}

int SRBitField::label(int x, int y, int z) const
{
    const SRBit& b = *m_bit;
    // x runs fastest, then y, then z; the coordinates must lie inside the volume. With dimX = 4
    // and dimY = 3, voxel (1, 2, 1) has index (3 * 1 + 2) * 4 + 1 = 21. The 64-bit casts matter
    // because large volumes exceed 32-bit indices.
    return int(b.voxelValue((std::uint64_t(b.dimY) * std::uint64_t(z) + std::uint64_t(y)) * b.dimX + std::uint64_t(x)));
}

bool SRBitField::castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                         SRVec3& normal, float& t) const
{
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    // A lone ray has no camera, so its own unit direction serves as the forward vector.
    const SRVec3 f = normalized(direction);
    const float forward[3] = {f.x, f.y, f.z};
    float far = tmax;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float n[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Passing a normal output selects the first-hit kind, which shortens far to the hit distance.
    // On a miss the caller's rgb, normal and t stay untouched.
    if (!m_bit->castRay(nullptr, forward, o, d, tmin, far, colour, n))
        return false;
    t = far;
    std::copy(colour, colour + 3, rgb);
    normal = {n[0], n[1], n[2]};
    return true;
}

void SRBitField::composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgba[4]) const
{
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const SRVec3 f = normalized(direction);
    const float forward[3] = {f.x, f.y, f.z};
    float far = tmax;
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Without a normal output the kernel composites, and its integer result holds the bits of a
    // float opacity.
    const float a = std::bit_cast<float>(m_bit->castRay(nullptr, forward, o, d, tmin, far, c, nullptr));
    // The shaded kind sums premultiplied colours, the unshaded one keeps
    // their opacity-weighted mean; rgba takes premultiplied ones.
    const float w = 1.0f - rgba[3];
    const float scale = m_bit->shadingEnabled ? 1.0f : a;
    for (int k = 0; k < 3; ++k)
        rgba[k] += w * c[k] * scale;
    // Blends behind what rgba already holds. With rgba[3] = 0.5, a = 0.4 and an unshaded channel
    // of 1, w is 0.5, the channel gains 0.2 and the opacity becomes 0.7. It is updated last
    // because w needs the old value.
    rgba[3] += w * a;
}

}  // namespace tessaro
