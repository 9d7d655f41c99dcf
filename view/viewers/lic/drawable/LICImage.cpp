#include "view/viewers/lic/drawable/LICImage.h"

#include "structure/fields/VolumeField.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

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

float texel(const LICSlice& s, const LICVelocity& velocity, const std::vector<float>& noise, int c, int r,
            int length, bool normalize, float maxSpeed, bool periodic, std::vector<std::int64_t>& visited)
{
    visited.clear();
    double sum = 0.0;
    int count = 0;
    const int W = s.width;
    const int H = s.height;
    const int k = s.k;
    const float step = 0.5f / static_cast<float>(k);
    for (const float sign : {-1.0f, 1.0f}) {
        std::array<float, 3> p = s.point(c, r);
        for (int n = 0; n < length; ++n) {
            const float p1 = p[std::size_t(s.first)];
            const float p2 = p[std::size_t(s.second)];
            // An infinite velocity leaves the point undefined: no cell for it.
            if (!std::isfinite(p1) || !std::isfinite(p2))
                break;
            std::int64_t a = 0;
            std::int64_t b = 0;
            if (periodic) {
                a = wrapped(p1, W);
                b = wrapped(p2, H);
            } else {
                if (p1 <= 0.0f || p1 >= static_cast<float>(W) || p2 <= 0.0f || p2 >= static_cast<float>(H))
                    break;
                a = std::int64_t(k) * (static_cast<std::int64_t>(static_cast<float>(k * W) + k * p1) % W);
                b = std::int64_t(k) * (static_cast<std::int64_t>(static_cast<float>(k * H) + k * p2) % H);
            }
            std::array<float, 3> v = velocity.at(p);
            for (float& x : v)
                x *= sign;
            v[std::size_t(s.direction)] = 0.0f;
            const float e = normalize ? std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) : maxSpeed;
            if (!(e > 0.0f))
                break;
            const std::int64_t cell = b * W + a;
            // Slow streamlines stay in one cell for many steps: the last one
            // added is the likely match.
            if (std::find(visited.rbegin(), visited.rend(), cell) == visited.rend()) {
                visited.push_back(cell);
                sum += noise[static_cast<std::size_t>(cell)];
                ++count;
            }
            const float f = step / e;
            for (int d = 0; d < 3; ++d)
                p[std::size_t(d)] += v[std::size_t(d)] * f;
        }
    }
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
    std::atomic<std::int64_t> started{0};
    std::exception_ptr failure;
    // Columns i of voxels: every texel is written by the thread of its i
    // only, and the sampling only reads.
#pragma omp parallel num_threads(std::max(1, threads))
    {
        std::vector<std::int64_t> visited;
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
                                texel(slice, velocity, noise, c, r, length, normalize, maxSpeed, periodic, visited);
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
