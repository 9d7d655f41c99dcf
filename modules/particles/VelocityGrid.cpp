#include "modules/particles/VelocityGrid.h"

#include "modules/particles/VapImage.h"
#include "structure/objects/Domain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tessaro {

namespace {

using Value = VelocityGrid::Value;

// Adds the previous line of a run of `lines` lines of `width` values each,
// in place from the last to the first; line 0 takes the old last line
// (periodic). Lines lie `stride` values apart.
void addPreviousLine(Value* data, std::int64_t lines, std::int64_t width, std::int64_t stride, std::vector<Value>& saved)
{
    if (lines == 0)
        return;
    const Value* last = data + (lines - 1) * stride;
    saved.assign(last, last + width);
    const auto add = [width](Value* line, const Value* previous) {
        for (std::int64_t e = 0; e < width; ++e)
            for (int c = 0; c < 3; ++c)
                line[e].v[c] += previous[e].v[c];
    };
    for (std::int64_t l = lines - 1; l > 0; --l)
        add(data + l * stride, data + (l - 1) * stride);
    add(data, saved.data());
}

// Index of a neighbour cell on one axis: wrapped on a periodic axis,
// clamped otherwise.
std::int32_t neighbourCell(std::int32_t i, std::int32_t n, bool periodic)
{
    if (i >= n)
        return periodic ? 0 : n - 1;
    if (i < 0)
        return periodic ? n - 1 : 0;
    return i;
}

// The point's voxel and the fraction inside it, per axis; false outside a
// non-periodic axis.
bool locate(const Domain& domain, const Vec3<double>& point, std::int32_t n[3], std::int32_t cell[3], double t[3])
{
    Vec3<double> p = point;
    if (!domain.wrapPoint(p))
        return false;
    Vec3<double> offset;
    const Vec3<std::int32_t> voxel = domain.voxelIndexAndOffset(p, offset);
    for (int a = 0; a < 3; ++a) {
        if (n[a] <= 0)
            return false;
        cell[a] = voxel[a];
        t[a] = offset[a];
        // The upper face of a periodic axis is the lower face of cell 0.
        if (cell[a] >= n[a]) {
            cell[a] = 0;
            t[a] = 0.0;
        }
        if (cell[a] < 0)
            return false;
    }
    return true;
}

}  // namespace

void VelocityGrid::resize(std::int32_t nx_, std::int32_t ny_, std::int32_t nz_)
{
    if (nx_ < 0 || ny_ < 0 || nz_ < 0)
        throw std::invalid_argument("VelocityGrid::resize: negative extent");
    nx = nx_;
    ny = ny_;
    nz = nz_;
    count = static_cast<std::int64_t>(nx) * ny * nz;
    std::vector<Value>(static_cast<std::size_t>(count), Value{{0.0f, 0.0f, 0.0f}}).swap(values);
}

void VelocityGrid::toNodeValues()
{
    if (count == 0)
        return;
    // The eight-cell sum separates into pair sums along z, y and x; each pass
    // runs from the last line to the first, so only the line that wraps round
    // is saved (at most one slice).
    Value* data = values.data();
    const std::int64_t row = nx;
    const std::int64_t slice = row * ny;
    std::vector<Value> saved;
    addPreviousLine(data, nz, slice, slice, saved);
    for (std::int32_t k = 0; k < nz; ++k)
        addPreviousLine(data + k * slice, ny, row, row, saved);
    for (std::int64_t r = 0; r < static_cast<std::int64_t>(ny) * nz; ++r)
        addPreviousLine(data + r * row, nx, 1, 1, saved);
    for (Value& v : values)
        for (float& c : v.v)
            c /= 8.0f;
}

bool VelocityGrid::readVAP(const QString& fileName, QString& message)
{
    mode = 0;
    std::string grid;
    const auto accept = [this, &grid](const VapImage& header, QString& text) {
        resize(header.nx, header.ny, header.nz);
        grid = header.grid;
        if (header.type != "float" && header.type != "double") {
            text = "Velocity is neither float or double.";
            return false;
        }
        return true;
    };
    const auto store = [this](std::int64_t first, const float* v, std::int64_t n) {
        for (std::int64_t e = 0; e < n; ++e)
            std::copy(v + 3 * e, v + 3 * e + 3, values[static_cast<std::size_t>(first + e)].v);
    };
    if (!VapImage::read(fileName, "Velocity", 3, accept, store, message))
        return false;
    if (grid == "center") {
        toNodeValues();
        mode = 1;
    } else if (grid == "left") {
        mode = 2;
    } else {
        message = "Grid is neither centered or staggered.";
        return false;
    }
    return true;
}

bool VelocityGrid::interpolate(const Domain& domain, const Vec3<double>& point, Vec3<double>& velocity) const
{
    if (mode == 1)
        return interpolateCorners(domain, point, velocity);
    if (mode == 2)
        return interpolateStaggered(domain, point, velocity);
    return false;
}

bool VelocityGrid::interpolateCorners(const Domain& domain, const Vec3<double>& point, Vec3<double>& velocity) const
{
    std::int32_t n[3] = {nx, ny, nz};
    std::int32_t cell[3];
    double t[3];
    if (!locate(domain, point, n, cell, t))
        return false;
    // Corner i + 1 = n is corner 0: the corner values are periodic.
    const std::int32_t i1 = cell[0] + 1 == nx ? 0 : cell[0] + 1;
    const std::int32_t j1 = cell[1] + 1 == ny ? 0 : cell[1] + 1;
    const std::int32_t k1 = cell[2] + 1 == nz ? 0 : cell[2] + 1;
    const std::int32_t is[2] = {cell[0], i1};
    const std::int32_t js[2] = {cell[1], j1};
    const std::int32_t ks[2] = {cell[2], k1};
    double sum[3] = {0.0, 0.0, 0.0};
    for (int c = 0; c < 8; ++c) {
        const int a = c & 1, b = (c >> 1) & 1, d = (c >> 2) & 1;
        const double w = (a ? t[0] : 1.0 - t[0]) * (b ? t[1] : 1.0 - t[1]) * (d ? t[2] : 1.0 - t[2]);
        const Value& v = values[static_cast<std::size_t>(index(is[a], js[b], ks[d]))];
        for (int q = 0; q < 3; ++q)
            sum[q] += w * v.v[q];
    }
    velocity = Vec3<double>(sum[0], sum[1], sum[2]);
    return true;
}

bool VelocityGrid::interpolateStaggered(const Domain& domain, const Vec3<double>& point, Vec3<double>& velocity) const
{
    std::int32_t n[3] = {nx, ny, nz};
    std::int32_t cell[3];
    double t[3];
    if (!locate(domain, point, n, cell, t))
        return false;
    for (int c = 0; c < 3; ++c) {
        // Per axis the two cells and the weight of the upper one: the face
        // fraction on the component's own axis, the centre offset on the others.
        std::int32_t lower[3], upper[3];
        double w[3];
        for (int a = 0; a < 3; ++a) {
            if (a == c) {
                lower[a] = cell[a];
                upper[a] = cell[a] + 1;
                w[a] = t[a];
            } else if (t[a] >= 0.5) {
                lower[a] = cell[a];
                upper[a] = cell[a] + 1;
                w[a] = t[a] - 0.5;
            } else {
                lower[a] = cell[a] - 1;
                upper[a] = cell[a];
                w[a] = t[a] + 0.5;
            }
            lower[a] = neighbourCell(lower[a], n[a], domain.periodic[static_cast<std::size_t>(a)]);
            upper[a] = neighbourCell(upper[a], n[a], domain.periodic[static_cast<std::size_t>(a)]);
        }
        double sum = 0.0;
        for (int corner = 0; corner < 8; ++corner) {
            const int a = corner & 1, b = (corner >> 1) & 1, d = (corner >> 2) & 1;
            const double weight = (a ? w[0] : 1.0 - w[0]) * (b ? w[1] : 1.0 - w[1]) * (d ? w[2] : 1.0 - w[2]);
            const std::int64_t at = index(a ? upper[0] : lower[0], b ? upper[1] : lower[1], d ? upper[2] : lower[2]);
            sum += weight * values[static_cast<std::size_t>(at)].v[c];
        }
        velocity[c] = sum;
    }
    return true;
}

}  // namespace tessaro
