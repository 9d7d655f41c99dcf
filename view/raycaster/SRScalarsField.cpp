/*
 * Wraps an SRScl kernel as a scene object for scalar fields on a grid. The base class holds the
 * general settings, and settingsChanged pushes each change into the kernel, which holds the field
 * data and casts the rays. Bounds go the other way, from kernel to handle, whenever the grid
 * geometry changes. The kernel only borrows the handle's colour table, so its pointer must be
 * renewed after a copy or a table change.
 */
#include "view/raycaster/SRScalarsField.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Rejects counts outside 2 to 32768 by returning 0. A negative count would otherwise become a huge
// unsigned one: -1 turns into 4294967295.
unsigned fieldPoints(int nodes) { return nodes >= 2 && nodes <= 32768 ? unsigned(nodes) : 0u; }

// 16-bit values least significant first in 32-bit words are the bytes of
// the 16-bit array on this little-endian platform; the kernel reads them by
// bytes.
const std::uint32_t* fieldWords(const std::uint16_t* data) { return reinterpret_cast<const std::uint32_t*>(data); }

}  // namespace

SRScalarsField::SRScalarsField() : SRKernel(ScalarsField), m_scl(std::make_unique<SRScl>()) {}

SRScalarsField::SRScalarsField(int nx, int ny, int nz)
    : SRKernel(ScalarsField), m_scl(std::make_unique<SRScl>(fieldPoints(nx), fieldPoints(ny), fieldPoints(nz)))
{
    setSpacing(1.0f, 1.0f, 1.0f);
}

// The base part must be copied first, since copyState points the new kernel at this object's own
// colour table.
SRScalarsField::SRScalarsField(const SRScalarsField& other) : SRKernel(other)
{
    copyState(other);
}

SRScalarsField& SRScalarsField::operator=(const SRScalarsField& other)
{
    if (this != &other) {
        SRKernel::operator=(other);
        copyState(other);
    }
    return *this;
}

SRScalarsField::~SRScalarsField() = default;

void SRScalarsField::copyState(const SRScalarsField& other)
{
    m_scl = std::make_unique<SRScl>(*other.m_scl);
    // The copied kernel still points at the source handle's table.
    m_scl->colorTable = colorTable().empty() ? nullptr : colorTable().data();
    m_valueMask = other.m_valueMask;
    m_transparent = other.m_transparent;
    m_opacityDistanceSet = other.m_opacityDistanceSet;
}

void SRScalarsField::setSpacing(float dx, float dy, float dz)
{
    if (isEmpty())
        return;
    // The kernel works out the bounds from the spacing, the handle takes them over, and syncClip
    // then returns the handle's clip box to the kernel. The clip box has to come last because it
    // belongs to the new bounds.
    m_scl->setSpacing(dx, dy, dz);
    setBounds({m_scl->bounds[0], m_scl->bounds[1], m_scl->bounds[2]},
              {m_scl->bounds[3], m_scl->bounds[4], m_scl->bounds[5]});
    // A reference length the handle was given outlives the geometry's.
    if (m_opacityDistanceSet)
        settingsChanged(OpacityDistance);
    syncClip();
}

void SRScalarsField::setCoordinates(const float* x, const float* y, const float* z)
{
    if (isEmpty() || !x || !y || !z)
        return;
    m_scl->setCoordinates(x, y, z);
    setBounds({m_scl->bounds[0], m_scl->bounds[1], m_scl->bounds[2]},
              {m_scl->bounds[3], m_scl->bounds[4], m_scl->bounds[5]});
    if (m_opacityDistanceSet)
        settingsChanged(OpacityDistance);
    syncClip();
}

bool SRScalarsField::setMask(const std::uint32_t* bits) { return m_scl->setCellMask(bits); }

void SRScalarsField::setLineColor(const float rgb[3]) { std::copy(rgb, rgb + 3, m_scl->lineColour); }

void SRScalarsField::setLineSpacing(float offset, float spacing) { setKernelLineSpacing(*m_scl, offset, spacing); }

void SRScalarsField::setLineWidth(float halfWidth, float blendWidth) { setKernelLineWidth(*m_scl, halfWidth, blendWidth); }

void SRScalarsField::syncClip()
{
    for (int a = 0; a < 3; ++a) {
        m_scl->clippedBounds[a] = clippedMin()[a];
        m_scl->clippedBounds[a + 3] = clippedMax()[a];
    }
}

void SRScalarsField::settingsChanged(Setting what)
{
    SRScl& k = *m_scl;
    switch (what) {
    case ColorTable:
        // An empty table is passed as null. The pre-integration and range tables are rebuilt after
        // the pointer and count are set, because they are derived from the colours.
        k.colorTable = colorTable().empty() ? nullptr : colorTable().data();
        k.colorCount = colorCount();
        k.updatePreintegrationTable();
        k.updateRangeTables();
        break;
    case OpacityDistance:
        // Remembers that the length was set, so that later geometry changes apply it again. The
        // tables depend on it too and are rebuilt.
        m_opacityDistanceSet = true;
        k.opacityDistance = opacityDistance();
        k.invOpacityDistance = 1.0f / k.opacityDistance;
        k.updatePreintegrationTable();
        k.updateRangeTables();
        break;
    case UniformColor:
        std::copy(uniformColor(), uniformColor() + 4, k.uniformColor);
        break;
    case ClipBox:
        syncClip();
        break;
    case Threads:
        k.threadCount = threadCount();
        break;
    }
}

// The mask is cleared first and set only on success. Null or refused data also drops the field
// held before, so a false result never leaves old values on display.
bool SRScalarsField::setData(int bits, const std::uint32_t* words)
{
    m_valueMask = 0;
    if (!words || !m_scl->setValues(bits, words)) {
        m_scl->clearValues();
        return false;
    }
    m_valueMask = m_scl->valueMask;
    return true;
}

// Follows the rule of setData: a failed call removes the earlier colour field.
bool SRScalarsField::setColorData(int bits, const std::uint32_t* words)
{
    if (!words || !m_scl->setColourField(bits, words)) {
        m_scl->clearColourField();
        return false;
    }
    return true;
}

bool SRScalarsField::setLineData(int bits, const std::uint32_t* words)
{
    if (!words || !m_scl->setContourField(bits, words)) {
        m_scl->clearContourField();
        return false;
    }
    return true;
}

// A null pointer stays null through the cast and so ends in the failure branch of the 32-bit form.
bool SRScalarsField::setData(int bits, const std::uint16_t* values) { return setData(bits, fieldWords(values)); }

bool SRScalarsField::setColorData(int bits, const std::uint16_t* values)
{
    return setColorData(bits, fieldWords(values));
}

bool SRScalarsField::setLineData(int bits, const std::uint16_t* values)
{
    return setLineData(bits, fieldWords(values));
}

void SRScalarsField::setLineTable(const float* levels, int count)
{
    // A negative count becomes 0 instead of wrapping to a huge unsigned number.
    m_scl->setContourLevels(levels, count > 0 ? std::uint32_t(count) : 0u);
}

bool SRScalarsField::castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                             SRVec3& normal, float& t) const
{
    // Alone, the ray's own direction stands for the view direction (the
    // normal of a hit at the ray's start).
    const SRVec3 w = normalized(direction);
    const float forward[3] = {w.x, w.y, w.z};
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    // Goes in as the end of the interval and comes back as the hit distance. The outputs rgb,
    // normal and t are written only on a hit.
    float far = tmax;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float n[4] = {-w.x, -w.y, -w.z, 1.0f};
    if (!m_scl->castRay(forward, o, d, tmin, far, colour, n))
        return false;
    t = far;
    std::copy(colour, colour + 3, rgb);
    normal = {n[0], n[1], n[2]};
    return true;
}

// Adds this field to what the ray has gathered so far. An opaque field is left to the base class.
void SRScalarsField::composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax,
                               float rgba[4]) const
{
    if (!m_transparent) {
        SRKernel::composite(origin, direction, tmin, tmax, rgba);
        return;
    }
    // The kernel keeps its colour divided by the opacity; rgba is
    // premultiplied.
    float acc[4] = {0.0f, 0.0f, 0.0f, rgba[3]};
    // With rgba (0.2, 0.1, 0, 0.5) the kernel starts from colour (0.4, 0.2, 0). At zero opacity
    // there is no colour to recover, and the test avoids dividing by zero.
    for (int c = 0; c < 3; ++c)
        acc[c] = rgba[3] > 0.0f ? rgba[c] / rgba[3] : 0.0f;
    const float forward[3] = {0.0f, 0.0f, -1.0f};
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    float far = tmax;
    m_scl->castRay(forward, o, d, tmin, far, acc, nullptr);
    // The colours are multiplied by the new opacity, not the one they were divided by, since the
    // kernel may have raised it.
    rgba[3] = acc[3];
    for (int c = 0; c < 3; ++c)
        rgba[c] = acc[c] * acc[3];
}

}  // namespace tessaro
