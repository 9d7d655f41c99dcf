#include "view/raycaster/SRBitField.h"

#include "view/raycaster/SRCellWalk.h"

namespace tessaro {

bool SRBitField::setData(int nx, int ny, int nz, const std::uint32_t* words, int bits)
{
    m_words = nullptr;
    m_bits = 0;
    m_n[0] = m_n[1] = m_n[2] = 0;
    setBounds({}, {});
    const bool widthOk = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    const auto dimOk = [](int n) { return n >= 1 && n <= 32767; };
    if (!words || !widthOk || !dimOk(nx) || !dimOk(ny) || !dimOk(nz))
        return false;
    m_words = words;
    m_bits = bits;
    m_n[0] = nx;
    m_n[1] = ny;
    m_n[2] = nz;
    setSpacing(m_spacing.x, m_spacing.y, m_spacing.z);
    return true;
}

bool SRBitField::setSpacing(float dx, float dy, float dz)
{
    if (!m_words)
        return false;
    m_spacing = {dx, dy, dz};
    setBounds({}, {float(m_n[0]) * dx, float(m_n[1]) * dy, float(m_n[2]) * dz});
    return true;
}

void SRBitField::setTransparencyMethod(bool surface)
{
    m_transparent = true;
    m_surface = surface;
}

int SRBitField::label(int x, int y, int z) const
{
    const std::uint64_t v = (std::uint64_t(z) * std::uint64_t(m_n[1]) + std::uint64_t(y)) * std::uint64_t(m_n[0]) +
                            std::uint64_t(x);
    const std::uint64_t bit = v * std::uint64_t(m_bits);
    const std::uint32_t mask = m_bits == 32 ? 0xFFFFFFFFu : ((1u << m_bits) - 1u);
    return int((m_words[bit >> 5] >> (bit & 31u)) & mask);
}

void SRBitField::cellRange(int lo[3], int hi[3]) const
{
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::max(0, int(std::floor(clippedMin()[a] / m_spacing[a])));
        hi[a] = std::min(m_n[a], int(std::ceil(clippedMax()[a] / m_spacing[a])));
    }
}

bool SRBitField::castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                         SRVec3& normal, float& t) const
{
    if (!m_words || !clipRay(origin, direction, tmin, tmax))
        return false;
    int lo[3];
    int hi[3];
    cellRange(lo, hi);
    const int first = entryAxis(origin, direction, clippedMin(), clippedMax());
    return walkCells(origin, direction, tmin, tmax, lo, hi, m_spacing, first,
                     [&](const int cell[3], float enter, float, int axis) {
                         const int l = label(cell[0], cell[1], cell[2]);
                         if (!solid(l))
                             return false;
                         const float* c = entry(m_indexed ? l : 0);
                         rgb[0] = c[0];
                         rgb[1] = c[1];
                         rgb[2] = c[2];
                         normal = {};
                         normal[axis] = direction[axis] > 0.0f ? -1.0f : 1.0f;
                         t = enter;
                         return true;
                     });
}

void SRBitField::composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax,
                           float rgba[4]) const
{
    if (!m_transparent) {
        SRKernel::composite(origin, direction, tmin, tmax, rgba);
        return;
    }
    if (!m_words || !clipRay(origin, direction, tmin, tmax))
        return;
    int lo[3];
    int hi[3];
    cellRange(lo, hi);
    const float speed = std::sqrt(dot(direction, direction));
    int previous = -1;
    const int first = entryAxis(origin, direction, clippedMin(), clippedMax());
    walkCells(origin, direction, tmin, tmax, lo, hi, m_spacing, first,
              [&](const int cell[3], float enter, float exit, int) {
                  const int l = label(cell[0], cell[1], cell[2]);
                  const int current = solid(l) ? l : -1;
                  if (current >= 0) {
                      const float* c = entry(m_indexed ? l : 0);
                      // A surface counts once where the material begins; a
                      // volume by the length of path inside it.
                      float a = 0.0f;
                      if (m_surface)
                          a = current != previous ? c[3] : 0.0f;
                      else
                          a = segmentOpacity(c[3], (exit - enter) * speed);
                      const float w = (1.0f - rgba[3]) * a;
                      for (int k = 0; k < 3; ++k)
                          rgba[k] += w * c[k];
                      rgba[3] += w;
                  }
                  previous = current;
                  return rgba[3] >= 0.995f;
              });
}

}  // namespace tessaro
