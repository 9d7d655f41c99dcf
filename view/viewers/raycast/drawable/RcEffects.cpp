/*
 * Computes the image effects of the ray-cast frame from its depth plane, and turns light counts
 * into brightness. The image passes read only depth and write only colour, so pixels can be
 * handled in parallel. Depth steps (outlines, halo) are measured with lin25, depth ranges
 * (darkening, overlay) with lin10. For the light, splatLight() gathers counts, finishLightVolume()
 * smooths and scales them once all are in, and lightFactor() maps a value to a factor.
 */
#include "view/viewers/raycast/drawable/RcEffects.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tessaro {

namespace {

// Window depths above this count as background in the outline and halo passes.
constexpr float background = 0.99999f;

float lin25(float z)
{
    return linearDepth(z, 0.01f, 25.0f);
}

// In double: the background (z = 1) must come out at 1, not just below it.
float lin10(float z)
{
    return float(0.02 / (10.01 - 9.99 * double(z)));
}

void blacken(unsigned char* pixel)
{
    pixel[0] = pixel[1] = pixel[2] = 0;
    pixel[3] = 255;
}

}  // namespace

float linearDepth(float z, float nearPlane, float farPlane)
{
    return 2.0f * nearPlane / (farPlane + nearPlane - (farPlane - nearPlane) * z);
}

double edgeThreshold(int lodFactor, int m)
{
    // Keeps the divisions below away from zero.
    if (m < 1)
        m = 1;
    // From 20 voxels on, the size cancels out and leaves 1/20: m = 100 gives 5 / 100 / 24.99,
    // about 0.002. Below that it is one voxel: m = 10 gives about 0.004. The integer halving
    // leaves factors 1 to 3 without effect, and 4 doubles the step.
    return std::max(lodFactor / 2, 1) * std::max(double(m) / 20.0, 1.0) / double(m) / (25.0 - 0.01);
}

void outlinePasses(unsigned char* color, const float* depth, int w, int h, double t)
{
    if (!color || !depth || w < 1 || h < 1)
        return;
    // The difference is signed, so only the farther pixel of a step is an edge and the line does
    // not eat into the nearer surface.
    const auto edge = [&](std::int64_t p, std::int64_t a, std::int64_t b) {
        const float c = lin25(depth[p]);
        return c - lin25(depth[a]) > t || c - lin25(depth[b]) > t;
    };
    // Each pass decides from the depth alone, so its rows are independent.
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const std::int64_t p = std::int64_t(y) * w + x;
            // Background pixels are never blackened, so a surface gets no line where it borders on
            // empty background.
            if (depth[p] <= background && edge(p, p - 1, p + 1))
                blacken(color + 4 * p);
        }
#pragma omp parallel for schedule(static)
    // The first and last row lack a neighbour and are left out here, as the outer columns are
    // above.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 0; x < w; ++x) {
            const std::int64_t p = std::int64_t(y) * w + x;
            if (depth[p] <= background && edge(p, p - w, p + w))
                blacken(color + 4 * p);
        }
}

// For each surface pixel, searches the 11x11 window for pixels nearer by more than t. The closest
// of them in the image and the largest depth step set how much the pixel is darkened.
void haloPass(unsigned char* color, const float* depth, int w, int h, double t, int m)
{
    if (!color || !depth)
        return;
    const double m2 = double(m) * double(m);
#pragma omp parallel for schedule(static)
    // The border of 5 keeps the whole window inside the image; smaller images are left unchanged.
    for (int y = 5; y < h - 5; ++y)
        for (int x = 5; x < w - 5; ++x) {
            const std::int64_t p = std::int64_t(y) * w + x;
            if (depth[p] > background)
                continue;
            const float v = lin25(depth[p]);
            double dmax = 0.0;
            // 50 = 5² + 5² is the squared distance of the window corners, the largest possible.
            int r2 = 50;
            bool counted = false;
            for (int l = -5; l <= 5; ++l)
                for (int k = -5; k <= 5; ++k) {
                    const std::int64_t q = p + std::int64_t(l) * w + k;
                    if (depth[q] > background)
                        continue;
                    const double d = double(v) - double(lin25(depth[q]));
                    if (d > t) {
                        counted = true;
                        dmax = std::max(dmax, d);
                        r2 = std::min(r2, k * k + l * l);
                    }
                }
            if (!counted)
                continue;
            const double D = std::max(0.0, 1.0 - dmax / m2);
            const double s = std::sqrt(double(r2)) / std::sqrt(50.0);
            unsigned char* c = color + 4 * p;
            // The factor runs from 0.7 to 1. With D near 1, a nearer pixel right beside it (r2 =
            // 1) gives s = 0.14 and a factor of 0.742, so 200 becomes 148; one in the window
            // corner changes almost nothing.
            for (int i = 0; i < 3; ++i)
                c[i] = static_cast<unsigned char>(double(c[i]) * (0.7 + 0.3 * D * s));
            c[3] = 255;
        }
}

void depthDarkeningPass(unsigned char* color, const float* depth, int w, int h)
{
    if (!color || !depth || w < 1 || h < 1)
        return;
    const std::int64_t n = std::int64_t(w) * h;
    float dmin = 1e6f;
    float dmax = 0.0f;
    for (std::int64_t p = 0; p < n; ++p) {
        const float d = lin10(depth[p]);
        dmin = std::min(dmin, d);
        // Background is kept out of the maximum, or it would squeeze all surfaces into the bright
        // end.
        if (d < 0.99f)
            dmax = std::max(dmax, d);
    }
    // Negative if there is only background (0 - 1) and zero if all surfaces are equally far; both
    // skip the darkening and the division by zero.
    const float range = dmax - dmin;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::int64_t p = std::int64_t(y) * w + x;
            unsigned char* c = color + 4 * p;
            const float d = lin10(depth[p]);
            if (d < 0.99f && range > 0.0f) {
                // The nearest gets exactly 1, the farthest exactly 0.25.
                const float f = 0.25f + 0.75f * ((dmax - d) / range);
                for (int i = 0; i < 3; ++i)
                    c[i] = static_cast<unsigned char>(float(c[i]) * f);
            }
            c[3] = 255;
        }
}

std::vector<unsigned char> depthOverlayImage(const float* depth, int w, int h)
{
    const std::int64_t n = std::int64_t(std::max(w, 0)) * std::max(h, 0);
    // Starts all white and opaque: this is the result without a depth plane, and alpha is never
    // touched again.
    std::vector<unsigned char> image(std::size_t(4 * n), 255);
    if (!depth)
        return image;
    float dmin = 1e6f;
    float dmax = 0.0f;
    for (std::int64_t p = 0; p < n; ++p) {
        const float d = lin10(depth[p]);
        dmin = std::min(dmin, d);
        if (d < 1.0f)
            dmax = std::max(dmax, d);
    }
    const float range = dmax - dmin;
    for (std::int64_t p = 0; p < n; ++p) {
        // Pixels beyond the range (the background) are black.
        const float g = range > 0.0f ? 255.0f * ((dmax - lin10(depth[p])) / range) : 0.0f;
        // With depths from 0.1 to 0.5, a pixel at 0.2 gets 255 * 0.75, so 191. Background at 1
        // comes out negative and is clamped to 0.
        const auto grey = static_cast<unsigned char>(std::clamp(g, 0.0f, 255.0f));
        image[std::size_t(4 * p)] = image[std::size_t(4 * p + 1)] = image[std::size_t(4 * p + 2)] = grey;
    }
    return image;
}

void splatLight(float* light, int nx, int ny, int nz, int x, int y, int z)
{
    // The block is cut at the grid faces: a corner voxel adds to 8 cells instead of 27.
    for (int k = std::max(z - 1, 0); k <= std::min(z + 1, nz - 1); ++k)
        for (int j = std::max(y - 1, 0); j <= std::min(y + 1, ny - 1); ++j)
            for (int i = std::max(x - 1, 0); i <= std::min(x + 1, nx - 1); ++i) {
                // Blocks of different threads may overlap, so each addition is atomic. Relaxed
                // order is enough for sums, but the threads must be done before the values are
                // read.
                std::atomic_ref<float> cell(light[(std::int64_t(k) * ny + j) * nx + i]);
                cell.fetch_add(1.0f, std::memory_order_relaxed);
            }
}

// Boundary voxels are only capped and scaled, since their 3x3x3 block would leave the grid. The
// cap comes first because the interior blocks read them.
void finishLightVolume(float* light, int nx, int ny, int nz)
{
    const auto at = [&](int x, int y, int z) { return (std::int64_t(z) * ny + y) * nx + x; };
    const std::int64_t n = std::int64_t(nx) * ny * nz;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (x == 0 || x == nx - 1 || y == 0 || y == ny - 1 || z == 0 || z == nz - 1)
                    light[at(x, y, z)] = std::min(light[at(x, y, z)], 32.0f);
    std::vector<float> copy(light, light + n);
    const auto block = [&](int x, int y, int z, bool maximum) {
        float r = maximum ? copy[std::size_t(at(x, y, z))] : 0.0f;
        for (int k = -1; k <= 1; ++k)
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const float v = copy[std::size_t(at(x + i, y + j, z + k))];
                    r = maximum ? std::max(r, v) : r + v;
                }
        return maximum ? r : r / 27.0f;
    };
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass reads from a fresh copy, so no voxel sees neighbours already changed in the
        // same pass, and the maximum works on the means.
        copy.assign(light, light + n);
#pragma omp parallel for schedule(static)
        for (int z = 1; z < nz - 1; ++z)
            for (int y = 1; y < ny - 1; ++y)
                for (int x = 1; x < nx - 1; ++x)
                    light[at(x, y, z)] = block(x, y, z, pass == 1);
    }
    // Starting at 1 avoids dividing by zero in an unlit volume and never brightens weak light.
    // Boundary voxels are not searched and may end above 1: 32 with a largest interior value of 8
    // gives 4.
    float wmax = 1.0f;
    for (int z = 1; z < nz - 1; ++z)
        for (int y = 1; y < ny - 1; ++y)
            for (int x = 1; x < nx - 1; ++x)
                wmax = std::max(wmax, light[at(x, y, z)]);
    for (std::int64_t i = 0; i < n; ++i)
        light[i] /= wmax;
}

float lightFactor(float light)
{
    // Light of 0.5 or more, including boundary values above 1, gives full brightness. Below that
    // it falls as a square: 0.25 gives 0.625 and 0 gives 0.5, so nothing turns black.
    const float g = std::min(2.0f * light, 1.0f);
    return 0.5f * g * g + 0.5f;
}

}  // namespace tessaro
