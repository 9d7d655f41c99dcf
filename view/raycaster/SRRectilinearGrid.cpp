#include "view/raycaster/SRRectilinearGrid.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

SRRectilinearGrid::SRRectilinearGrid(std::uint16_t nx, std::uint16_t ny, std::uint16_t nz)
    : SRKernel(RectilinearGrid)
{
    const auto ok = [](std::uint16_t n) { return n >= 1 && n < 32768; };
    if (ok(nx) && ok(ny) && ok(nz)) {
        m_n[0] = nx;
        m_n[1] = ny;
        m_n[2] = nz;
    }
    setSpacing(1.0f, 1.0f, 1.0f);
}

void SRRectilinearGrid::setSpacing(float dx, float dy, float dz)
{
    if (isEmpty())
        return;
    m_spacing = {dx, dy, dz};
    setBounds({}, {float(m_n[0]) * dx, float(m_n[1]) * dy, float(m_n[2]) * dz});
}

bool SRRectilinearGrid::setIsoData(const std::uint16_t* data, int bits, int layout)
{
    m_iso = nullptr;
    m_isoLayout = 0;
    if (!data || bits != 16 || (layout != 1 && layout != 2) || isEmpty())
        return false;
    m_iso = data;
    m_isoLayout = layout;
    return true;
}

bool SRRectilinearGrid::setColorData(const std::uint16_t* data, int bits, int layout)
{
    m_color = nullptr;
    m_colorLayout = 0;
    if (!data || bits != 16 || (layout != 1 && layout != 2) || isEmpty())
        return false;
    m_color = data;
    m_colorLayout = layout;
    return true;
}

bool SRRectilinearGrid::setLineData(const std::uint16_t* data, int bits)
{
    m_lines = nullptr;
    if (!data || bits != 16)
        return false;
    m_lines = data;
    return true;
}

void SRRectilinearGrid::setLineSpacing(float offset, float spacing)
{
    m_lineOffset = offset;
    m_lineSpacing = spacing;
}

bool SRRectilinearGrid::setMask(const std::uint32_t* bits, int bitsPerValue)
{
    m_mask = nullptr;
    if (!bits || bitsPerValue != 1)
        return false;
    m_mask = bits;
    return true;
}

float SRRectilinearGrid::valueAt(const std::uint16_t* data, int layout, float x, float y, float z) const
{
    const std::int64_t nx = m_n[0];
    const std::int64_t ny = m_n[1];
    if (layout == 1) {
        const std::int64_t i = std::clamp<std::int64_t>(std::int64_t(std::floor(x)), 0, nx - 1);
        const std::int64_t j = std::clamp<std::int64_t>(std::int64_t(std::floor(y)), 0, ny - 1);
        const std::int64_t k = std::clamp<std::int64_t>(std::int64_t(std::floor(z)), 0, m_n[2] - 1);
        return float(data[(k * ny + j) * nx + i]);
    }
    // Nodes: (nx + 1) per row.
    const float p[3] = {std::clamp(x, 0.0f, float(nx)), std::clamp(y, 0.0f, float(ny)),
                        std::clamp(z, 0.0f, float(m_n[2]))};
    std::int64_t c[3];
    float f[3];
    for (int a = 0; a < 3; ++a) {
        c[a] = std::min<std::int64_t>(std::int64_t(p[a]), m_n[a] - 1);
        f[a] = p[a] - float(c[a]);
    }
    const std::int64_t sx = nx + 1;
    const std::int64_t sy = ny + 1;
    const auto at = [&](int dx, int dy, int dz) {
        return float(data[((c[2] + dz) * sy + c[1] + dy) * sx + c[0] + dx]);
    };
    const float x00 = at(0, 0, 0) + f[0] * (at(1, 0, 0) - at(0, 0, 0));
    const float x10 = at(0, 1, 0) + f[0] * (at(1, 1, 0) - at(0, 1, 0));
    const float x01 = at(0, 0, 1) + f[0] * (at(1, 0, 1) - at(0, 0, 1));
    const float x11 = at(0, 1, 1) + f[0] * (at(1, 1, 1) - at(0, 1, 1));
    const float y0 = x00 + f[1] * (x10 - x00);
    const float y1 = x01 + f[1] * (x11 - x01);
    return y0 + f[2] * (y1 - y0);
}

bool SRRectilinearGrid::maskPasses(float x, float y, float z) const
{
    if (!m_mask)
        return true;
    const std::int64_t i = std::clamp<std::int64_t>(std::int64_t(std::floor(x)), 0, m_n[0] - 1);
    const std::int64_t j = std::clamp<std::int64_t>(std::int64_t(std::floor(y)), 0, m_n[1] - 1);
    const std::int64_t k = std::clamp<std::int64_t>(std::int64_t(std::floor(z)), 0, m_n[2] - 1);
    const std::uint64_t v = std::uint64_t((k * m_n[1] + j) * m_n[0] + i);
    return (m_mask[v >> 5] >> (v & 31u)) & 1u;
}

bool SRRectilinearGrid::solidAt(float x, float y, float z) const
{
    if (!m_iso || !maskPasses(x, y, z))
        return false;
    const float v = isoValueAt(x, y, z);
    return (m_solidAbove && v >= m_isovalue) || (m_solidBelow && v <= m_isovalue);
}

void SRRectilinearGrid::colorAt(float x, float y, float z, float rgba[4]) const
{
    const int n = colorCount();
    int index = 0;
    if (m_color && n > 0) {
        const float u = valueAt(m_color, m_colorLayout, x, y, z) / 65535.0f;
        index = std::clamp(int(u * float(n)), 0, n - 1);
    }
    const float* c = entry(index);
    std::copy(c, c + 4, rgba);
    if (m_lines && std::isfinite(m_lineSpacing) && m_lineSpacing > 0.0f) {
        const float v = valueAt(m_lines, 2, x, y, z);
        const float k = std::round((v - m_lineOffset) / m_lineSpacing);
        if (std::abs(v - (m_lineOffset + k * m_lineSpacing)) < 0.05f * m_lineSpacing)
            for (int i = 0; i < 3; ++i)
                rgba[i] *= 0.25f;
    }
}

SRVec3 SRRectilinearGrid::cellPosition(const SRVec3& p) const
{
    return {p.x / m_spacing.x, p.y / m_spacing.y, p.z / m_spacing.z};
}

float SRRectilinearGrid::sampleStep(const SRVec3& direction) const
{
    const float smallest = std::min({m_spacing.x, m_spacing.y, m_spacing.z});
    return 0.25f * smallest / std::sqrt(dot(direction, direction));
}

bool SRRectilinearGrid::castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                                SRVec3& normal, float& t) const
{
    if (!m_iso || isEmpty() || !clipRay(origin, direction, tmin, tmax))
        return false;
    const auto position = [&](float s) { return cellPosition(origin + direction * s); };
    const auto solid = [&](float s) {
        const SRVec3 p = position(s);
        return solidAt(p.x, p.y, p.z);
    };
    const auto offset = [&](float s) {
        const SRVec3 p = position(s);
        return maskPasses(p.x, p.y, p.z) ? isoValueAt(p.x, p.y, p.z) - m_isovalue : 0.0f;
    };
    // Neither side solid: the isosurface alone, where the sign changes.
    const bool surfaceOnly = !m_solidAbove && !m_solidBelow;
    const auto crossed = [&](float a, float b) {
        if (!surfaceOnly)
            return solid(b);
        const float fa = offset(a);
        const float fb = offset(b);
        return (fa <= 0.0f && fb >= 0.0f && fb > fa) || (fa >= 0.0f && fb <= 0.0f && fb < fa);
    };
    const float h = sampleStep(direction);
    float hit = -1.0f;
    bool onFace = false;
    if (!surfaceOnly && solid(tmin)) {
        hit = tmin;
        onFace = true;
    } else {
        for (float a = tmin; a < tmax;) {
            const float b = std::min(a + h, tmax);
            if (crossed(a, b)) {
                // Bisection between the last sample outside and the first in.
                float lo = a;
                float hi = b;
                for (int i = 0; i < 12; ++i) {
                    const float m = 0.5f * (lo + hi);
                    if (crossed(lo, m))
                        hi = m;
                    else
                        lo = m;
                }
                hit = hi;
                break;
            }
            a = b;
        }
    }
    if (hit < 0.0f)
        return false;
    t = hit;
    const SRVec3 p = position(hit);
    if (onFace) {
        normal = {};
        const int axis = entryAxis(origin, direction, clippedMin(), clippedMax());
        normal[axis] = direction[axis] > 0.0f ? -1.0f : 1.0f;
    } else {
        const float d = 0.5f;
        SRVec3 g{isoValueAt(p.x + d, p.y, p.z) - isoValueAt(p.x - d, p.y, p.z),
                 isoValueAt(p.x, p.y + d, p.z) - isoValueAt(p.x, p.y - d, p.z),
                 isoValueAt(p.x, p.y, p.z + d) - isoValueAt(p.x, p.y, p.z - d)};
        g = {g.x / m_spacing.x, g.y / m_spacing.y, g.z / m_spacing.z};
        if (dot(g, g) == 0.0f)
            g = direction * -1.0f;
        normal = normalized(g);
        if (dot(normal, direction) > 0.0f)
            normal = normal * -1.0f;
    }
    float rgba[4];
    colorAt(p.x, p.y, p.z, rgba);
    std::copy(rgba, rgba + 3, rgb);
    return true;
}

void SRRectilinearGrid::composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax,
                                  float rgba[4]) const
{
    if (!m_transparent) {
        SRKernel::composite(origin, direction, tmin, tmax, rgba);
        return;
    }
    if (!m_iso || isEmpty() || !clipRay(origin, direction, tmin, tmax))
        return;
    const float h = sampleStep(direction);
    const float length = h * std::sqrt(dot(direction, direction));
    for (float s = tmin + 0.5f * h; s < tmax && rgba[3] < 0.995f; s += h) {
        const SRVec3 p = cellPosition(origin + direction * s);
        if (!solidAt(p.x, p.y, p.z))
            continue;
        float c[4];
        colorAt(p.x, p.y, p.z, c);
        const float w = (1.0f - rgba[3]) * segmentOpacity(c[3], std::min(length, (tmax - s + 0.5f * h) * length / h));
        for (int k = 0; k < 3; ++k)
            rgba[k] += w * c[k];
        rgba[3] += w;
    }
}

}  // namespace tessaro
