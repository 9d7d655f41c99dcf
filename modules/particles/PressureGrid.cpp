/*
 * Holds a pressure image and answers pressure differences across a point. Reading goes through
 * VapImage::read, which calls accept once to size the grid and then store for each chunk; sampling
 * afterwards turns points into voxels through the domain.
 */
#include "modules/particles/PressureGrid.h"

#include "modules/particles/VapImage.h"
#include "structure/objects/Domain.h"

#include <algorithm>
#include <stdexcept>

namespace tessaro {

void PressureGrid::resize(std::int32_t nx_, std::int32_t ny_, std::int32_t nz_)
{
    if (nx_ < 0 || ny_ < 0 || nz_ < 0)
        throw std::invalid_argument("PressureGrid::resize: negative extent");
    nx = nx_;
    ny = ny_;
    nz = nz_;
    // The cast makes the whole product 64-bit.
    count = static_cast<std::int64_t>(nx) * ny * nz;
    std::vector<float>(static_cast<std::size_t>(count), 0.0f).swap(values);
}

bool PressureGrid::readVAP(const QString& fileName, QString& message)
{
    const auto accept = [this](const VapImage& header, QString& text) {
        // Sized before the type is checked, so a refused image still leaves its extents; store
        // later relies on this size.
        resize(header.nx, header.ny, header.nz);
        if (header.type != "float" && header.type != "double") {
            text = "Pressure is neither float or double.";
            return false;
        }
        return true;
    };
    const auto store = [this](std::int64_t first, const float* v, std::int64_t n) {
        std::copy(v, v + n, values.begin() + first);
    };
    return VapImage::read(fileName, "Pressure", 1, accept, store, message);
}

double PressureGrid::pressureDifference(const Vec3<double>& start, double distance, const Vec3<double>& direction,
                                        const Domain& domain) const
{
    // The pressure at s + x·d; false for a point outside the domain.
    const auto sample = [&](double x, double& pressure) {
        Vec3<double> p;
        for (int a = 0; a < 3; ++a)
            p[a] = start[a] + x * direction[a];
        Vec3<std::int32_t> voxel;
        // The grid's extents come from the file and index() checks no bounds, so the voxel is
        // tested against them as well as against the domain.
        if (!domain.wrapPoint(p) || !domain.voxelIndexChecked(p, voxel) || voxel[0] >= nx || voxel[1] >= ny ||
            voxel[2] >= nz)
            return false;
        pressure = static_cast<double>(values[static_cast<std::size_t>(index(voxel[0], voxel[1], voxel[2]))]);
        return true;
    };
    const double h = domain.voxelLength();
    // A solid voxel holds no pressure: one voxel further out is sampled. A
    // point outside, also the further one, gives no difference.
    const auto side = [&](double sign, double& pressure) {
        if (!sample(sign * distance, pressure))
            return false;
        // With distance 2 h, a zero at +2 h is retried at +3 h, on the other side at -3 h.
        if (pressure == 0.0 && !sample(sign * (distance + h), pressure))
            return false;
        return pressure != 0.0;
    };
    double ahead = 0.0;
    double behind = 0.0;
    if (!side(1.0, ahead) || !side(-1.0, behind))
        return 0.0;
    return behind - ahead;
}

}  // namespace tessaro
