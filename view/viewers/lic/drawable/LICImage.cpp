#include "view/viewers/lic/drawable/LICImage.h"

#include "structure/fields/VolumeField.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <utility>

#include <omp.h>

namespace tessaro {

std::array<float, 3> LICVelocity::at(const std::array<float, 3>& p) const
{
    std::array<float, 3> v{};
    for (int c = 0; c < 3; ++c)
        v[std::size_t(c)] = components[std::size_t(c)] ? components[std::size_t(c)]->sample(p[0], p[1], p[2]) : 0.0f;
    return v;
}

float LICVelocity::maxSpeed(const std::array<int, 3>& extents) const
{
    float largest = 0.0f;
    for (int z = 0; z < extents[2]; ++z)
        for (int y = 0; y < extents[1]; ++y)
            for (int x = 0; x < extents[0]; ++x) {
                const std::array<float, 3> v = at({x + 0.5f, y + 0.5f, z + 0.5f});
                largest = std::max(largest, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
            }
    return largest;
}

std::array<float, 3> LICSlice::point(int c, int r) const
{
    std::array<float, 3> p{};
    p[std::size_t(direction)] = static_cast<float>(position) + 0.5f;
    const float kk = static_cast<float>(k);
    p[std::size_t(first)] = static_cast<float>(c / k) + (static_cast<float>(c % k) + 0.5f) / kk;
    p[std::size_t(second)] = static_cast<float>(r / k) + (static_cast<float>(r % k) + 0.5f) / kk;
    return p;
}

namespace {

int texelsPerVoxel(int resolution)
{
    // 1, 2, 4, 8 for 1..4, the page's range; nothing below 1. A larger value
    // from a file stays at 8, where the texel counts still fit an int.
    return resolution >= 1 ? 1 << (std::min(resolution, 4) - 1) : 0;
}

// The noise cell of a point: a periodic wrap for the periodic types.
int wrapped(float p, int extent)
{
    const int a = static_cast<int>(static_cast<float>(extent) + p) % extent;
    return a < 0 ? a + extent : a;
}

// One axis of a trilinear sample: the two value indices and the upper
// weight, wrapped or clamped exactly as VolumeField::sample does.
struct AxisWeights
{
    std::int64_t i0;
    std::int64_t i1;
    float w1;
};

AxisWeights axisWeights(float position, float offset, std::int64_t n, bool periodic)
{
    float u = position + offset;
    const float extent = static_cast<float>(n);
    if (std::isnan(u))
        u = 0.0f;
    if (u < 0.0f)
        u = periodic ? u + extent : 0.0f;
    if (periodic && (u < 0.0f || u >= extent)) {
        u = std::fmod(u, extent);
        if (u < 0.0f)
            u += extent;
    } else if (!periodic && u > extent - 1.0f) {
        u = extent - 1.0f;
    }
    std::int64_t i0 = std::min(static_cast<std::int64_t>(u), n - 1);
    std::int64_t i1 = i0 + 1;
    if (i1 >= n)
        i1 = periodic ? 0 : n - 1;
    return {i0, i1, u - static_cast<float>(i0)};
}

// One in-plane velocity component on the slice: the field's values with the
// interpolation along the slice normal done once, so that a streamline step
// samples four values instead of eight per component and the normal
// component, which the tracing sets to 0, is never sampled. For centred
// fields the normal weight is 0 and the samples equal VolumeField::sample's
// bit for bit. Read-only while tracing.
class PlaneComponent
{
public:
    PlaneComponent(const VolumeField* field, const LICSlice& s)
    {
        if (!field || !field->values)
            return;
        const std::array<std::int64_t, 3> m{field->valueNx(), field->valueNy(), field->valueNz()};
        const auto periodic = [&](int a) { return field->boundaryCondition[std::size_t(a)] == VolumeField::PERIODIC; };
        m_a = m[std::size_t(s.first)];
        m_b = m[std::size_t(s.second)];
        m_offsetA = field->gridOffset[std::size_t(s.first)];
        m_offsetB = field->gridOffset[std::size_t(s.second)];
        m_periodicA = periodic(s.first);
        m_periodicB = periodic(s.second);
        const AxisWeights w = axisWeights(static_cast<float>(s.position) + 0.5f,
                                          field->gridOffset[std::size_t(s.direction)], m[std::size_t(s.direction)],
                                          periodic(s.direction));
        const float w0 = 1.0f - w.w1;
        const float* v = field->values.get();
        m_values.resize(static_cast<std::size_t>(m_a * m_b));
        for (std::int64_t j = 0; j < m_b; ++j)
            for (std::int64_t i = 0; i < m_a; ++i) {
                std::array<std::int64_t, 3> at{};
                at[std::size_t(s.first)] = i;
                at[std::size_t(s.second)] = j;
                at[std::size_t(s.direction)] = w.i0;
                const float lower = v[at[0] + m[0] * (at[1] + m[1] * at[2])];
                at[std::size_t(s.direction)] = w.i1;
                const float upper = v[at[0] + m[0] * (at[1] + m[1] * at[2])];
                m_values[static_cast<std::size_t>(j * m_a + i)] = w0 * lower + w.w1 * upper;
            }
    }

    bool empty() const { return m_values.empty(); }
    // Both components lie on the same value grid: one set of weights serves.
    bool sameLayout(const PlaneComponent& o) const
    {
        return m_a == o.m_a && m_b == o.m_b && m_offsetA == o.m_offsetA && m_offsetB == o.m_offsetB
               && m_periodicA == o.m_periodicA && m_periodicB == o.m_periodicB;
    }
    AxisWeights weightsA(float a) const { return axisWeights(a, m_offsetA, m_a, m_periodicA); }
    AxisWeights weightsB(float b) const { return axisWeights(b, m_offsetB, m_b, m_periodicB); }

    float at(float a, float b) const
    {
        if (m_values.empty())
            return 0.0f;
        return at(weightsA(a), weightsB(b));
    }

    float at(const AxisWeights& sa, const AxisWeights& sb) const
    {
        const float* v = m_values.data();
        const auto P = [&](std::int64_t i, std::int64_t j) { return v[j * m_a + i]; };
        const float wa0 = 1.0f - sa.w1;
        const float wb0 = 1.0f - sb.w1;
        return wb0 * (wa0 * P(sa.i0, sb.i0) + sa.w1 * P(sa.i1, sb.i0))
               + sb.w1 * (wa0 * P(sa.i0, sb.i1) + sa.w1 * P(sa.i1, sb.i1));
    }

private:
    std::vector<float> m_values;
    std::int64_t m_a = 0;
    std::int64_t m_b = 0;
    float m_offsetA = 0.0f;
    float m_offsetB = 0.0f;
    bool m_periodicA = false;
    bool m_periodicB = false;
};

struct PlaneVelocity
{
    PlaneVelocity(PlaneComponent a, PlaneComponent b)
        : first(std::move(a)), second(std::move(b)), shared(!first.empty() && !second.empty() && first.sameLayout(second))
    {
    }

    std::array<float, 2> at(float p1, float p2) const
    {
        if (shared) {
            const AxisWeights sa = first.weightsA(p1);
            const AxisWeights sb = first.weightsB(p2);
            return {first.at(sa, sb), second.at(sa, sb)};
        }
        return {first.at(p1, p2), second.at(p1, p2)};
    }

    PlaneComponent first;
    PlaneComponent second;
    bool shared;
};

// The noise cells a streamline met, each counted once. A slow streamline
// stays in one cell for many steps, so the last one added is the likely
// repeat; a 256-bit filter of the cells seen tells most new cells apart
// without scanning the list.
class VisitedCells
{
public:
    void reserve(std::size_t n) { m_cells.reserve(n); }
    void clear()
    {
        m_cells.clear();
        m_filter = {};
    }
    // True when cell was not met before; it is met from now on.
    bool insert(std::int64_t cell)
    {
        const std::uint64_t h = (static_cast<std::uint64_t>(cell) * 0x9E3779B97F4A7C15ull) >> 56;
        std::uint64_t& word = m_filter[h >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (h & 63u);
        if ((word & bit) != 0) {
            if (m_cells.back() == cell)
                return false;
            for (const std::int64_t v : m_cells)
                if (v == cell)
                    return false;
        }
        word |= bit;
        m_cells.push_back(cell);
        return true;
    }

private:
    std::vector<std::int64_t> m_cells;
    std::array<std::uint64_t, 4> m_filter{};
};

float texel(const LICSlice& s, const PlaneVelocity& velocity, const std::vector<float>& noise, int c, int r,
            int length, bool normalize, float maxSpeed, bool periodic, VisitedCells& visited)
{
    visited.clear();
    double sum = 0.0;
    int count = 0;
    const int W = s.width;
    const int H = s.height;
    const int k = s.k;
    const float step = 0.5f / static_cast<float>(k);
    const std::array<float, 3> start = s.point(c, r);
    // The two directions trace side by side: each step waits for the one
    // before it, so two independent streamlines keep the processor busy.
    // The order in which cells are met does not change the mean: the noise
    // values (multiples of 2^-38 below 1, at most 2 Length of them) add up
    // exactly in double.
    struct Walker
    {
        // Only the in-plane coordinates move: the normal velocity is 0.
        float p1;
        float p2;
        float sign;
        bool alive;
    };
    Walker walkers[2] = {{start[std::size_t(s.first)], start[std::size_t(s.second)], -1.0f, true},
                         {start[std::size_t(s.first)], start[std::size_t(s.second)], 1.0f, true}};
    const auto advance = [&](Walker& t) {
        float& p1 = t.p1;
        float& p2 = t.p2;
        // An infinite velocity leaves the point undefined: no cell for it.
        if (!std::isfinite(p1) || !std::isfinite(p2))
            return false;
        std::int64_t a = 0;
        std::int64_t b = 0;
        if (periodic) {
            a = wrapped(p1, W);
            b = wrapped(p2, H);
        } else {
            if (p1 <= 0.0f || p1 >= static_cast<float>(W) || p2 <= 0.0f || p2 >= static_cast<float>(H))
                return false;
            // Inside the slice the sums lie in kW .. 2kW (at most 2^20 at 8
            // texels per voxel): a 32-bit remainder, several times cheaper
            // than a 64-bit one, gives the same cell.
            const auto u = static_cast<std::uint32_t>(static_cast<float>(k * W) + k * p1);
            const auto w = static_cast<std::uint32_t>(static_cast<float>(k * H) + k * p2);
            a = std::int64_t(k) * std::int64_t(u % static_cast<std::uint32_t>(W));
            b = std::int64_t(k) * std::int64_t(w % static_cast<std::uint32_t>(H));
        }
        const std::array<float, 2> v = velocity.at(p1, p2);
        const float v1 = t.sign * v[0];
        const float v2 = t.sign * v[1];
        const float e = normalize ? std::sqrt(v1 * v1 + v2 * v2) : maxSpeed;
        if (!(e > 0.0f))
            return false;
        const std::int64_t cell = b * W + a;
        if (visited.insert(cell)) {
            sum += noise[static_cast<std::size_t>(cell)];
            ++count;
        }
        const float f = step / e;
        p1 += v1 * f;
        p2 += v2 * f;
        return true;
    };
    for (int n = 0; n < length && (walkers[0].alive || walkers[1].alive); ++n)
        for (Walker& t : walkers)
            if (t.alive)
                t.alive = advance(t);
    return count > 0 ? static_cast<float>(sum / count) : 0.5f;
}

}  // namespace

LICSlice licSlice(const std::array<int, 3>& extents, int direction, int position, int resolution)
{
    LICSlice s;
    s.direction = std::clamp(direction, 0, 2);
    s.position = position;
    s.first = s.direction == 0 ? 1 : 0;
    s.second = s.direction == 2 ? 1 : 2;
    s.width = extents[std::size_t(s.first)];
    s.height = extents[std::size_t(s.second)];
    s.k = texelsPerVoxel(resolution);
    return s;
}

std::size_t licNoiseSize(const std::array<int, 3>& extents, int resolution)
{
    std::array<int, 3> sorted = extents;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t k = static_cast<std::size_t>(texelsPerVoxel(resolution));
    return k * k * static_cast<std::size_t>(std::max(0, sorted[1])) * static_cast<std::size_t>(std::max(0, sorted[2]));
}

std::vector<float> licNoise(int seed, std::size_t count)
{
    std::vector<float> noise(count);
    std::uint32_t state = static_cast<std::uint32_t>(seed);
    for (float& value : noise) {
        state = state * 214013u + 2531011u;
        value = static_cast<float>((state >> 16) & 0x7FFFu) / 32767.0f;
    }
    return noise;
}

std::vector<float> licConvolve(const LICSlice& slice, const LICVelocity& velocity, const std::vector<float>& noise,
                               int length, bool normalize, float maxSpeed, int type, int threads,
                               const std::function<void(std::int64_t)>& progress)
{
    const int tw = slice.texelWidth();
    const int th = slice.texelHeight();
    std::vector<float> image(static_cast<std::size_t>(std::max(0, tw)) * static_cast<std::size_t>(std::max(0, th)));
    if (image.empty())
        return image;
    const bool periodic = type == 5 || type == 6;
    const int k = slice.k;
    const PlaneVelocity plane(PlaneComponent(velocity.components[std::size_t(slice.first)], slice),
                              PlaneComponent(velocity.components[std::size_t(slice.second)], slice));
    std::atomic<std::int64_t> started{0};
    std::exception_ptr failure;
    // Columns i of voxels: every texel is written by the thread of its i
    // only, and the sampling only reads.
#pragma omp parallel num_threads(std::max(1, threads))
    {
        VisitedCells visited;
        visited.reserve(static_cast<std::size_t>(2 * std::max(0, length)));
#pragma omp for schedule(static)
        for (int i = 0; i < slice.width; ++i) {
            const std::int64_t done = ++started;
            try {
                if (progress && omp_get_thread_num() == 0)
                    progress(done);
                for (int n = 0; n < slice.height; ++n)
                    for (int q = 0; q < k; ++q)
                        for (int m = 0; m < k; ++m) {
                            const int c = k * i + m;
                            const int r = k * n + q;
                            image[static_cast<std::size_t>(r) * tw + c] =
                                texel(slice, plane, noise, c, r, length, normalize, maxSpeed, periodic, visited);
                        }
            } catch (...) {
#pragma omp critical(lic_failure)
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return image;
}

std::vector<float> licFilter(const std::vector<float>& image, int width, int height, int type)
{
    std::vector<float> out(image.size(), 0.0f);
    if (type < 0 || type > 6 || width <= 0 || height <= 0)
        return out;
    const auto L = [&](int r, int c) { return image[static_cast<std::size_t>(r) * width + c]; };
    const auto g = [](float x) { return 3.0f * x * x - 2.0f * x * x * x; };
    for (int r = 1; r + 1 < height; ++r)
        for (int c = 1; c + 1 < width; ++c) {
            float v = 0.0f;
            switch (type) {
            case 0:
                v = L(r, c);
                break;
            case 1:
                v = 0.5f * (L(r, c + 1) + L(r + 1, c) + L(r + 1, c + 1) - L(r - 1, c - 1) - L(r - 1, c) - L(r, c - 1))
                    + 0.5f;
                break;
            case 2:
                v = 0.5f * ((L(r + 1, c - 1) + 2.0f * L(r + 1, c) + L(r + 1, c + 1))
                            - (L(r - 1, c - 1) + 2.0f * L(r - 1, c) + L(r - 1, c + 1)))
                    + 0.5f;
                break;
            case 3:
            case 5:
                // The upper-left neighbour stands in for the upper one.
                v = L(r, c) - 0.5f * (L(r - 1, c - 1) + L(r, c - 1) + L(r, c + 1) + L(r + 1, c) - 4.0f * L(r, c));
                break;
            default:
                v = g(g(g(L(r, c))));
                break;
            }
            out[static_cast<std::size_t>(r) * width + c] = std::clamp(v, 0.0f, 1.0f);
        }
    if (width < 3 || height < 3) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = std::clamp(image[i], 0.0f, 1.0f);
        return out;
    }
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (r == 0 || c == 0 || r == height - 1 || c == width - 1)
                out[static_cast<std::size_t>(r) * width + c] =
                    out[static_cast<std::size_t>(std::clamp(r, 1, height - 2)) * width + std::clamp(c, 1, width - 2)];
    return out;
}

std::vector<unsigned char> licColor(const LICSlice& slice, const LICVelocity& velocity,
                                    const std::vector<float>& filtered,
                                    const std::function<std::array<float, 4>(float)>& colour, int threads)
{
    const int tw = slice.texelWidth();
    const int th = slice.texelHeight();
    std::vector<unsigned char> bytes(filtered.size() * 4);
    if (filtered.size() != static_cast<std::size_t>(std::max(0, tw)) * static_cast<std::size_t>(std::max(0, th)))
        return {};
    std::exception_ptr failure;
#pragma omp parallel for schedule(static) num_threads(std::max(1, threads))
    for (int c = 0; c < tw; ++c) {
        try {
            for (int r = 0; r < th; ++r) {
                const std::size_t at = static_cast<std::size_t>(r) * tw + c;
                const float e = std::isnan(filtered[at]) ? 0.0f : filtered[at];
                std::array<float, 4> rgba{1.0f, 1.0f, 1.0f, 1.0f};
                if (colour) {
                    const std::array<float, 3> v = velocity.at(slice.point(c, r));
                    rgba = colour(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
                }
                for (int ch = 0; ch < 3; ++ch)
                    bytes[at * 4 + ch] = static_cast<unsigned char>(std::clamp(e * rgba[std::size_t(ch)] * 255.0f, 0.0f, 255.0f));
                bytes[at * 4 + 3] = static_cast<unsigned char>(std::clamp(rgba[3] * 255.0f, 0.0f, 255.0f));
            }
        } catch (...) {
#pragma omp critical(lic_color_failure)
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return bytes;
}

}  // namespace tessaro
