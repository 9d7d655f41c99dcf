/*
 * Keeps the settings of a ray kernel and does the ray arithmetic that depends on them. Setters
 * store a value, then report the kind of change through settingsChanged. The bounds and the
 * optional clip box combine into the box that clipRay cuts rays to, while composite blends a hit
 * from castRay behind the color gathered so far. The free functions pass one setting to an array
 * of kernels, skipping null entries.
 */
#include "view/raycaster/SRKernel.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

void SRKernel::setColorTable(const float* rgba, int count)
{
    if (!rgba || count < 1)
        m_colorTable.clear();
    else
        m_colorTable.assign(rgba, rgba + 4 * count);
    settingsChanged(ColorTable);
}

void SRKernel::setColor(float r, float g, float b, float a)
{
    m_uniform[0] = r;
    m_uniform[1] = g;
    m_uniform[2] = b;
    m_uniform[3] = a;
    settingsChanged(UniformColor);
}

void SRKernel::setOpacityDistance(float distance)
{
    // The negated test also rejects NaN; the old distance then stays, so segmentOpacity never
    // divides by a zero set here.
    if (!(distance > 0.0f && std::isfinite(distance)))
        return;
    m_opacityDistance = distance;
    settingsChanged(OpacityDistance);
}

void SRKernel::setClipBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float box[6] = {x0, y0, z0, x1, y1, z1};
    std::copy(box, box + 6, m_clip);
    m_hasClip = true;
    // Reads m_clip and m_hasClip, so both must be set first.
    setBounds(m_boundsMin, m_boundsMax);
    settingsChanged(ClipBox);
}

void SRKernel::bounds(float out[6]) const
{
    for (int a = 0; a < 3; ++a) {
        out[a] = m_boundsMin[a];
        out[a + 3] = m_boundsMax[a];
    }
}

void SRKernel::setBounds(const SRVec3& lo, const SRVec3& hi)
{
    m_boundsMin = lo;
    m_boundsMax = hi;
    m_clipMin = lo;
    m_clipMax = hi;
    if (m_hasClip)
        for (int a = 0; a < 3; ++a) {
            // The clip corners may come in either order: bounds 0..10 with corners 8 and 3 give
            // 3..8. A clip box outside the bounds leaves min above max, as 12..15 gives 12..10.
            m_clipMin[a] = std::max(lo[a], std::min(m_clip[a], m_clip[a + 3]));
            m_clipMax[a] = std::min(hi[a], std::max(m_clip[a], m_clip[a + 3]));
        }
}

bool SRKernel::clipRay(const SRVec3& origin, const SRVec3& direction, float& tmin, float& tmax) const
{
    float t0 = 0.0f;
    float t1 = 0.0f;
    if (!intersectBox(origin, direction, m_clipMin, m_clipMax, t0, t1))
        return false;
    // Only narrows the caller's interval, which is already changed when the final test fails.
    tmin = std::max(tmin, t0);
    tmax = std::min(tmax, t1);
    return tmin <= tmax;
}

const float* SRKernel::entry(int i) const
{
    const int n = colorCount();
    if (n == 0)
        return m_uniform;
    return &m_colorTable[std::size_t(std::clamp(i, 0, n - 1)) * 4];
}

float SRKernel::segmentOpacity(float alpha, float length) const
{
    // Tested before the length, so full opacity holds even for a zero-length segment.
    if (alpha >= 1.0f)
        return 1.0f;
    if (alpha <= 0.0f || length <= 0.0f)
        return 0.0f;
    // Alpha 0.5 over twice the opacity distance gives 1 - 0.5^2 = 0.75.
    return 1.0f - std::pow(1.0f - alpha, length / m_opacityDistance);
}

void SRKernel::composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgba[4]) const
{
    float rgb[3];
    SRVec3 normal;
    float t = 0.0f;
    if (rgba[3] < 1.0f && castRay(origin, direction, tmin, tmax, rgb, normal, t)) {
        // The hit counts as opaque: at alpha 0.75 it adds a quarter of its color, and alpha 1 then
        // stops later calls.
        const float a = 1.0f - rgba[3];
        for (int c = 0; c < 3; ++c)
            rgba[c] += a * rgb[c];
        rgba[3] = 1.0f;
    }
}

namespace {

template <typename Apply>
void forEachKernel(SRKernel* const* kernels, int count, Apply apply)
{
    if (!kernels)
        return;
    for (int i = 0; i < count; ++i)
        if (kernels[i])
            apply(*kernels[i]);
}

}  // namespace

void setClipBox(SRKernel* const* kernels, int count, const float box[6])
{
    forEachKernel(kernels, count,
                  [&](SRKernel& k) { k.setClipBox(box[0], box[1], box[2], box[3], box[4], box[5]); });
}

void setColor(SRKernel* const* kernels, int count, float r, float g, float b, float a)
{
    forEachKernel(kernels, count, [&](SRKernel& k) { k.setColor(r, g, b, a); });
}

void setColorTable(SRKernel* const* kernels, int count, const float* rgba, int entries)
{
    forEachKernel(kernels, count, [&](SRKernel& k) { k.setColorTable(rgba, entries); });
}

void setThreadCount(SRKernel* const* kernels, int count, int threads)
{
    forEachKernel(kernels, count, [&](SRKernel& k) { k.setThreadCount(threads); });
}

}  // namespace tessaro
