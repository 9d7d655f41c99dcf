/*
 * Finds the peaks of a height grid in two stages that share the member candidate lists. A filter
 * first gives each voxel the largest value in the cube around it, and a scan keeps the voxels that
 * equal this value and reach the squared radius. The candidates then pass, in scan order, through
 * a thinning step that keeps the earliest of close equal peaks. Both stages take their coordinates
 * from one windowing helper, as does the stand-alone neighbourhood test, so grid edges and
 * periodic axes behave alike in all of them.
 */
#include "modules/statistics/distancemap/LocalMaxima.h"

#include "core/TSUtilityLib/ProgressScope.h"

#include <algorithm>

namespace tessaro {

namespace {

constexpr int kMaximaHalfWidth = 3;

// The upper test works on the result of the lower one and neither repeats, so the result can still
// lie outside. With n = 5, -1 becomes 4 and 5 becomes 0; with n = 2, -3 only becomes -1.
int wrapOnce(int c, bool periodic, int n)
{
    if (periodic) {
        if (c < 0)
            c += n;
        if (c > n - 1)
            c -= n;
    }
    return c;
}

}  // namespace

void wrapPeriodic(int& x, int& y, int& z, const std::array<bool, 3>& periodic, int nx, int ny, int nz)
{
    x = wrapOnce(x, periodic[0], nx);
    y = wrapOnce(y, periodic[1], ny);
    z = wrapOnce(z, periodic[2], nz);
}

LocalMaxima::LocalMaxima(const unsigned int* values, int nx, int ny, int nz, const std::array<bool, 3>& periodic,
                         int minimalRadius)
    : m_values(values), m_minimalValue(minimalRadius * minimalRadius), m_periodic(periodic), m_nx(nx), m_ny(ny), m_nz(nz)
{
}

std::array<int, 7> LocalMaxima::window(int c, int axis) const
{
    const int n = axis == 0 ? m_nx : axis == 1 ? m_ny : m_nz;
    std::array<int, 7> out{};
    for (int i = -kMaximaHalfWidth; i <= kMaximaHalfWidth; ++i) {
        const int w = wrapOnce(c + i, m_periodic[static_cast<std::size_t>(axis)], n);
        // A short periodic axis can list a coordinate twice: n = 5 and c = 0 give 2, 3, 4, 0, 1,
        // 2, 3. Repeats do no harm, since the callers only compare values or take a maximum.
        out[static_cast<std::size_t>(i + kMaximaHalfWidth)] = w >= 0 && w < n ? w : -1;
    }
    return out;
}

// Compares with the value passed in, not with the one stored at the voxel, so a caller can test a
// height the map does not hold.
bool LocalMaxima::isLocalMaximum(int x, int y, int z, unsigned int value) const
{
    const std::array<int, 7> xs = window(x, 0);
    const std::array<int, 7> ys = window(y, 1);
    const std::array<int, 7> zs = window(z, 2);
    for (int i : xs)
        for (int j : ys)
            for (int k : zs)
                if (i >= 0 && j >= 0 && k >= 0 && !(i == x && j == y && k == z) && at(i, j, k) > value)
                    return false;
    return true;
}

// The neighbourhood is the product of one window per axis, so its maximum is
// three one-axis maxima in turn. The centre is part of it, which changes
// nothing: a voxel is a maximum when the result equals its own value.
std::vector<unsigned int> LocalMaxima::neighbourhoodMaxima() const
{
    const std::int64_t nx = m_nx, ny = m_ny, nz = m_nz;
    std::vector<unsigned int> a(static_cast<std::size_t>(nx * ny * nz));
    std::vector<unsigned int> b(a.size());
    // Input and output must be different buffers, since a window also reads voxels that the same
    // pass has already written. The third pass can reuse a because b by then holds all that is
    // needed from it.
    auto pass = [&](const unsigned int* in, unsigned int* out, int axis) {
        const std::int64_t n = axis == 0 ? nx : axis == 1 ? ny : nz;
        const std::int64_t stride = axis == 0 ? 1 : axis == 1 ? nx : nx * ny;
        std::vector<std::array<int, 7>> windows(static_cast<std::size_t>(n));
        for (std::int64_t c = 0; c < n; ++c)
            windows[static_cast<std::size_t>(c)] = window(int(c), axis);
        for (std::int64_t z = 0; z < nz; ++z)
            for (std::int64_t y = 0; y < ny; ++y)
                for (std::int64_t x = 0; x < nx; ++x) {
                    const std::int64_t here = (z * ny + y) * nx + x;
                    const std::int64_t c = axis == 0 ? x : axis == 1 ? y : z;
                    const std::int64_t base = here - c * stride;
                    unsigned int m = 0;
                    for (int w : windows[static_cast<std::size_t>(c)])
                        if (w >= 0)
                            m = std::max(m, in[base + w * stride]);
                    out[here] = m;
                }
    };
    pass(m_values, a.data(), 0);
    pass(a.data(), b.data(), 1);
    pass(b.data(), a.data(), 2);
    return a;
}

bool LocalMaxima::find(std::vector<unsigned int>& values, QString& message, int& maximum, int& minimum,
                       std::vector<int>& xs, std::vector<int>& ys, std::vector<int>& zs)
{
    const ProgressScope progress(QStringLiteral("Find Local Maxima"), m_nx);
    m_candidateX.clear();
    m_candidateY.clear();
    m_candidateZ.clear();
    const std::vector<unsigned int> peaks = neighbourhoodMaxima();
    maximum = minimum = static_cast<int>(m_values[0]);
    for (int x = 0; x < m_nx; ++x) {
        for (int y = 0; y < m_ny; ++y)
            for (int z = 0; z < m_nz; ++z) {
                const std::int64_t i = (static_cast<std::int64_t>(z) * m_ny + y) * m_nx + x;
                const unsigned int v = m_values[i];
                minimum = std::min(minimum, static_cast<int>(v));
                maximum = std::max(maximum, static_cast<int>(v));
                // With radius 5 the limit is 25, so a peak of 24 fails and one of 30 passes. The
                // test v > 0 matters for radius 0, where flat zero areas would otherwise qualify.
                if (v > 0 && static_cast<std::int64_t>(v) >= m_minimalValue && peaks[static_cast<std::size_t>(i)] == v) {
                    m_candidateX.push_back(x);
                    m_candidateY.push_back(y);
                    m_candidateZ.push_back(z);
                    values.push_back(v);
                }
            }
        ProgressData::instance().setValue(x + 1);
        // Checked after each x slab; the filter above has run to its end before a cancel can take
        // effect.
        if (ProgressData::instance().isCancelled()) {
            message = QStringLiteral("Cancelled!");
            return false;
        }
    }

    // Thinning: a candidate near an accepted maximum is dropped; one closer
    // than r to the first accepted maximum replaces it when higher.
    struct Accepted
    {
        int x, y, z;
        unsigned int value;
    };
    std::vector<Accepted> accepted;
    // One byte per voxel mirrors the accepted list, so the near test costs the same however many
    // maxima there are. Each change to the list needs its matching flag call.
    std::vector<std::uint8_t> isAccepted(static_cast<std::size_t>(std::int64_t(m_nx) * m_ny * m_nz), 0);
    auto flag = [&](const Accepted& a, std::uint8_t on) {
        isAccepted[static_cast<std::size_t>((std::int64_t(a.z) * m_ny + a.y) * m_nx + a.x)] = on;
    };
    auto nearAccepted = [&](int x, int y, int z) {
        const std::array<int, 7> wx = window(x, 0), wy = window(y, 1), wz = window(z, 2);
        for (int i : wx)
            for (int j : wy)
                for (int k : wz)
                    if (i >= 0 && j >= 0 && k >= 0 && !(i == x && j == y && k == z) &&
                        isAccepted[static_cast<std::size_t>((std::int64_t(k) * m_ny + j) * m_nx + i)])
                        return true;
        return false;
    };
    for (std::size_t c = 0; c < m_candidateX.size(); ++c) {
        const Accepted candidate{m_candidateX[c], m_candidateY[c], m_candidateZ[c],
                                 at(m_candidateX[c], m_candidateY[c], m_candidateZ[c])};
        // Two candidates in one window have equal values, as neither may exceed the other, so
        // skipping the later one loses no height. On a long flat row with radius 1, x = 0 stays, 1
        // to 3 are dropped and 4 is accepted again.
        if (nearAccepted(candidate.x, candidate.y, candidate.z))
            continue;
        if (m_minimalValue > 1 && !accepted.empty()) {
            const Accepted& first = accepted.front();
            const std::int64_t dx = candidate.x - first.x, dy = candidate.y - first.y, dz = candidate.z - first.z;
            if (dx * dx + dy * dy + dz * dz < m_minimalValue) {
                if (candidate.value > first.value) {
                    // first refers to the slot that is overwritten next, so its flag must be
                    // cleared before the assignment. With radius 5, 30 at x = 4 and 40 at x = 8 on
                    // one row: 16 < 25 and 40 > 30, so the second takes the slot.
                    flag(first, 0);
                    accepted.front() = candidate;
                    flag(candidate, 1);
                }
                continue;
            }
        }
        accepted.push_back(candidate);
        flag(candidate, 1);
    }

    // Until here values held the caller's old entries plus one value per raw candidate; both must
    // go for it to line up with the coordinate lists.
    values.clear();
    xs.clear();
    ys.clear();
    zs.clear();
    for (const Accepted& a : accepted) {
        xs.push_back(a.x);
        ys.push_back(a.y);
        zs.push_back(a.z);
        values.push_back(a.value);
    }
    return true;
}

}  // namespace tessaro
