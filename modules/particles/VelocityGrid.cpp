#include "modules/particles/VelocityGrid.h"

#include "core/TSUtilityLib/SystemInfo.h"
#include "modules/particles/VapImage.h"
#include "structure/objects/Domain.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tessaro {

namespace {

using Value = VelocityGrid::Value;

// Turns cell-centred values into corner values row by row as the rows
// arrive, while they are still in the cache, with the sums of the
// separable form: per value ((v + v_z) + (.)_y) + (.)_x over the wrapped
// lower neighbours, then / 8, so every float is the same as three
// whole-grid pair passes give, at one traversal instead of four. Row 0 of a
// slice waits for the slice's last row, slice 0 for the last slice (their
// wrapped neighbours). Extra memory: one raw slice and four rows.
class CornerRows
{
public:
    CornerRows(Value* data, std::int64_t nx, std::int64_t ny, std::int64_t nz)
        : data_(data->v), width_(3 * nx), ny_(ny), nz_(nz), below_(static_cast<std::size_t>(width_ * ny)),
          zSum_(static_cast<std::size_t>(width_)), zSumBefore_(static_cast<std::size_t>(width_)),
          zSumFirst_(static_cast<std::size_t>(width_)), ySum_(static_cast<std::size_t>(width_))
    {
        static_assert(sizeof(Value) == 3 * sizeof(float));
    }

    // The first `complete` rows (x-lines, slice after slice) hold their raw
    // values or are done.
    void advance(std::int64_t complete)
    {
        for (; next_ < complete; ++next_) {
            const std::int64_t k = next_ / ny_;
            const std::int64_t j = next_ % ny_;
            float* const slice = data_ + k * ny_ * width_;
            if (k == 0)
                continue;
            // Slice 1 sits on the raw slice 0; later slices on the raw copy.
            row(slice, k == 1 ? data_ : below_.data(), below_.data(), j);
        }
    }

    // After the last row: slice 0 on the raw last slice.
    void finish()
    {
        advance(ny_ * nz_);
        const float* const below = nz_ == 1 ? data_ : below_.data();
        for (std::int64_t j = 0; j < ny_; ++j)
            row(data_, below, nullptr, j);
    }

private:
    // Row j of a slice whose raw rows 0..j (row 0 still raw until the end)
    // lie in `slice` and whose raw lower slice is `below`; `keep` (which may
    // be `below`) takes the slice's raw rows for the next slice.
    void row(float* slice, const float* below, float* keep, std::int64_t j)
    {
        float* const values = slice + j * width_;
        const float* const lower = below + j * width_;
        for (std::int64_t f = 0; f < width_; ++f)
            zSum_[static_cast<std::size_t>(f)] = values[f] + lower[f];
        if (keep != nullptr)
            std::copy(values, values + width_, keep + j * width_);
        if (j == 0)
            zSumFirst_ = zSum_;
        else
            write(values, zSum_.data(), zSumBefore_.data());
        if (j == ny_ - 1)
            write(slice, zSumFirst_.data(), zSum_.data());
        zSum_.swap(zSumBefore_);
    }

    // Corner values of a row from its z-pair sums and those of the row before.
    void write(float* out, const float* zSum, const float* zSumBefore)
    {
        float* const ySum = ySum_.data();
        for (std::int64_t f = 0; f < width_; ++f)
            ySum[f] = zSum[f] + zSumBefore[f];
        for (int c = 0; c < 3; ++c)
            out[c] = (ySum[c] + ySum[width_ - 3 + c]) / 8.0f;
        for (std::int64_t f = 3; f < width_; ++f)
            out[f] = (ySum[f] + ySum[f - 3]) / 8.0f;
    }

    float* data_;
    std::int64_t width_, ny_, nz_;
    std::int64_t next_ = 0;
    std::vector<float> below_;
    std::vector<float> zSum_, zSumBefore_, zSumFirst_, ySum_;
};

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
    std::vector<Value> fresh;
    fresh.reserve(static_cast<std::size_t>(count));
    adviseHugePages(fresh.data(), static_cast<std::size_t>(count) * sizeof(Value));
    fresh.resize(static_cast<std::size_t>(count), Value{{0.0f, 0.0f, 0.0f}});
    fresh.swap(values);
}

void VelocityGrid::toNodeValues()
{
    if (count == 0)
        return;
    CornerRows(values.data(), nx, ny, nz).finish();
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
    // A centred field becomes corner values while it is read: a second
    // thread converts the rows already stored while this one reads on.
    std::unique_ptr<CornerRows> corners;
    std::mutex lock;
    std::condition_variable stored;
    std::int64_t rowsStored = 0;
    bool readDone = false;
    std::thread converter;
    const auto convertRows = [&] {
        std::int64_t done = 0;
        for (;;) {
            std::unique_lock<std::mutex> guard(lock);
            stored.wait(guard, [&] { return rowsStored > done || readDone; });
            const std::int64_t upTo = rowsStored;
            const bool last = readDone;
            guard.unlock();
            corners->advance(upTo);
            done = upTo;
            if (last)
                return;
        }
    };
    const auto stopConverter = [&] {
        if (!converter.joinable())
            return;
        {
            const std::lock_guard<std::mutex> guard(lock);
            readDone = true;
        }
        stored.notify_one();
        converter.join();
    };
    const auto store = [&](std::int64_t first, const float* v, std::int64_t n) {
        Value* const to = values.data() + first;
        if (v != to->v)
            std::memcpy(to, v, static_cast<std::size_t>(n) * sizeof(Value));
        if (grid != "center" || count == 0)
            return;
        if (!corners) {
            corners = std::make_unique<CornerRows>(values.data(), nx, ny, nz);
            converter = std::thread(convertRows);
        }
        {
            const std::lock_guard<std::mutex> guard(lock);
            rowsStored = (first + n) / nx;
        }
        stored.notify_one();
    };
    static_assert(sizeof(Value) == 3 * sizeof(float));
    const auto target = [this](std::int64_t first, std::int64_t) { return values[static_cast<std::size_t>(first)].v; };
    bool read = false;
    {
        // Joined on every way out, also when the read throws.
        struct JoinOnExit
        {
            const decltype(stopConverter)& stop;
            ~JoinOnExit() { stop(); }
        } join{stopConverter};
        read = VapImage::read(fileName, "Velocity", 3, accept, store, message, target);
    }
    if (!read)
        return false;
    if (grid == "center") {
        if (corners)
            corners->finish();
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
