/*
 * Keeps one float per voxel for how full of deposit it is, turning spheres into those floats and
 * the floats into files and voxel states. Adding and removing a particle share one routine that
 * works in voxel units; capping then trims the array in place and reports the excess. Collision
 * states, flow states and resistivities are not stored: each is computed from the voxel's
 * material, its present fraction and the model, so a result reflects the adds and caps made before
 * it. Loops over the full grid run z outermost and x innermost, which is the memory order of the
 * array.
 */
#include "modules/filtration/VolumeFractionField.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/particles/VolumeFractionFile.h"
#include "modules/poreanalysis/PercolationPathFinder.h"
#include "solverrun/solvers/ResistivityFileHeader.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

constexpr double kSphereVolumeFactor = 4.1887902047863905;  // 4/3 pi
constexpr int kPorousType = 2;

// Wraps a voxel index on a periodic axis; false outside a closed one.
bool wrapAxisIndex(std::int32_t& i, std::int32_t n, bool periodic)
{
    if (periodic) {
        // C++ remainder keeps the sign of the dividend: with n = 10, index -1 stays -1 here and
        // the next step makes it 9, while 23 becomes 3 at once. Several periods of overshoot are
        // therefore handled too.
        i %= n;
        if (i < 0)
            i += n;
        return true;
    }
    return i >= 0 && i < n;
}

}  // namespace

VolumeFractionField::VolumeFractionField(const VG& grid_, const Domain& domain_, const ResistivityModel& model_,
                                         const MaterialList& materials_)
    : grid(&grid_), model(&model_), domain(domain_), nx(grid_.nx()), ny(grid_.ny()), nz(grid_.nz()),
      materials(materials_)
{
    // The factors are widened before multiplying, since a grid of 2000 x 2000 x 2000 has 8e9
    // voxels and would overflow 32 bits.
    count = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny) * static_cast<std::uint64_t>(nz);
    fractions.assign(static_cast<std::size_t>(count), 0.0f);
}

int VolumeFractionField::materialAt(std::int32_t x, std::int32_t y, std::int32_t z) const
{
    return grid->get(x, y, z);
}

void VolumeFractionField::addParticle(const Vec3<double>& centre, double radius, int multiplicity)
{
    if (multiplicity == 0)
        return;
    deposit(centre, radius, static_cast<double>(multiplicity));
}

void VolumeFractionField::removeParticle(const Vec3<double>& centre, double radius)
{
    // Repeats the sampling of an add with weight -1, so the same centre and radius must be given
    // to take out what one particle put in. Nothing stops at zero here: if a cap came in between,
    // the subtraction still takes the full uncapped share.
    deposit(centre, radius, -1.0);
}

void VolumeFractionField::deposit(const Vec3<double>& centre, double radius, double weight)
{
    // From here on lengths are in voxels relative to the domain origin, so voxel i spans i to i +
    // 1 on its axis and a fraction is simply a volume.
    const double h = domain.voxelLength();
    const std::int32_t n[3] = {nx, ny, nz};
    double c[3];
    for (int a = 0; a < 3; ++a)
        c[a] = (centre[a] - domain.origin[a]) / h;
    const double r = radius / h;

    // Inclusive range of voxels the sphere's bounding box touches, not yet wrapped. Centre 2.7
    // with radius 0.6 gives 2 to 3; near a side the range may start below 0 or end past n - 1.
    std::int32_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = static_cast<std::int32_t>(std::floor(c[a] - r));
        hi[a] = static_cast<std::int32_t>(std::floor(c[a] + r));
    }
    const bool oneVoxel = lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2];
    // Spheres this small would be caught by few sample points or none, so their exact volume is
    // used instead. Radius 0.4 at 2.5 on all axes stays inside voxel 2 and takes this path; at 2.7
    // on one axis it reaches voxel 3 and is sampled, so that both voxels get a share.
    if (r < 0.25 || (r < 0.5 && oneVoxel)) {
        // The whole sphere into the voxel of its centre.
        std::int32_t v[3];
        for (int a = 0; a < 3; ++a) {
            v[a] = static_cast<std::int32_t>(std::floor(c[a]));
            const bool periodic = domain.periodic[static_cast<std::size_t>(a)];
            // A centre exactly on the upper closed side floors to n, one past the last voxel, and
            // would be dropped; it counts for the last voxel instead. On a periodic axis the same
            // centre wraps to voxel 0.
            if (!periodic && c[a] == static_cast<double>(n[a]))
                v[a] = n[a] - 1;
            if (!wrapAxisIndex(v[a], n[a], periodic))
                return;
        }
        // Volume in voxel units: radius 0.2 with weight 1 adds 4.18879 * 0.008, about 0.0335.
        fractions[static_cast<std::size_t>(index(v[0], v[1], v[2]))] +=
            static_cast<float>(weight * kSphereVolumeFactor * r * r * r);
        return;
    }
    // Points per axis, finer for small spheres because they cover few voxels to average the error
    // over: 125 points per voxel below radius 0.5, 64 below 1, otherwise 27.
    const int samples = r < 0.5 ? 5 : (r < 1.0 ? 4 : 3);
    const double cube = static_cast<double>(samples * samples * samples);
    const double r2 = r * r;
    // The unwrapped index i measures distance and the wrapped wi addresses the array. With nx =
    // 10, periodic, centre 9.8 and radius 0.5, i runs from 9 to 10 and the part in voxel 10 lands
    // in voxel 0. A sphere wider than the period meets the same voxel more than once, and the
    // contributions add up.
    for (std::int32_t i = lo[0]; i <= hi[0]; ++i) {
        std::int32_t wi = i;
        if (!wrapAxisIndex(wi, nx, domain.periodic[0]))
            continue;
        for (std::int32_t j = lo[1]; j <= hi[1]; ++j) {
            std::int32_t wj = j;
            if (!wrapAxisIndex(wj, ny, domain.periodic[1]))
                continue;
            for (std::int32_t k = lo[2]; k <= hi[2]; ++k) {
                std::int32_t wk = k;
                if (!wrapAxisIndex(wk, nz, domain.periodic[2]))
                    continue;
                // Sample points on the unwrapped voxel, compared with the centre.
                int inside = 0;
                for (int a = 0; a < samples; ++a) {
                    // Points sit at the centres of the sub-cells: with 5 samples at 0.1, 0.3, 0.5,
                    // 0.7 and 0.9 of the voxel.
                    const double dx = i + (a + 0.5) / samples - c[0];
                    for (int b = 0; b < samples; ++b) {
                        const double dy = j + (b + 0.5) / samples - c[1];
                        for (int s = 0; s < samples; ++s) {
                            const double dz = k + (s + 0.5) / samples - c[2];
                            if (dx * dx + dy * dy + dz * dz < r2)
                                ++inside;
                        }
                    }
                }
                // The share of points inside stands for the share of volume: 30 of 125 points with
                // multiplicity 2 adds 0.48. Overlapping spheres are not merged, so fractions can
                // exceed 1 until a cap is applied.
                if (inside > 0)
                    fractions[static_cast<std::size_t>(index(wi, wj, wk))] +=
                        static_cast<float>(weight * inside / cube);
            }
        }
    }
}

double VolumeFractionField::clampTo(double limit)
{
    double cut = 0.0;
    for (float& f : fractions) {
        // With limit 0.8 a fraction of 1.1 adds about 0.3 to the cut and becomes 0.8; one equal to
        // the limit adds nothing.
        if (f >= limit) {
            cut += f - limit;
            f = static_cast<float>(limit);
        }
    }
    return cut;
}

double VolumeFractionField::clampToModel()
{
    double cut = 0.0;
    for (std::int32_t z = 0; z < nz; ++z)
        for (std::int32_t y = 0; y < ny; ++y)
            for (std::int32_t x = 0; x < nx; ++x) {
                // The limit is asked anew for each voxel, as it may depend on position and on the
                // material found there.
                const double limit = model->maxFraction(x, y, z, materialAt(x, y, z));
                float& f = fractions[static_cast<std::size_t>(index(x, y, z))];
                if (f >= limit) {
                    cut += f - limit;
                    f = static_cast<float>(limit);
                }
            }
    return cut;
}

double VolumeFractionField::sum() const
{
    double total = 0.0;
    for (const float f : fractions)
        total += f;
    return total;
}

double VolumeFractionField::totalVolume() const
{
    // A fraction sum of 2.5 at a voxel length of 1e-6 m is 2.5e-18 m³.
    const double h = domain.voxelLength();
    return sum() * h * h * h;
}

double VolumeFractionField::sliceSum(std::int32_t z) const
{
    // A z slice is one contiguous run of nx * ny floats, so no index is computed per voxel. z must
    // lie in 0 to nz - 1; it is not checked.
    const auto first = fractions.begin() + index(0, 0, z);
    double total = 0.0;
    for (auto it = first; it != first + static_cast<std::int64_t>(nx) * ny; ++it)
        total += *it;
    return total;
}

std::vector<double> VolumeFractionField::sliceSums() const
{
    std::vector<double> sums(static_cast<std::size_t>(nz));
    for (std::int32_t z = 0; z < nz; ++z)
        sums[static_cast<std::size_t>(z)] = sliceSum(z);
    return sums;
}

int VolumeFractionField::collisionStateAt(std::int32_t x, std::int32_t y, std::int32_t z) const
{
    return model->collisionState(x, y, z, materialAt(x, y, z), fraction(x, y, z));
}

double VolumeFractionField::maxPercolationDiameter() const
{
    // The finder needs a whole grid of states, so a temporary one is filled from the present
    // fractions; it costs extra memory for the length of this call.
    VG states;
    states.resize(nx, ny, nz);
    for (std::int32_t z = 0; z < nz; ++z)
        for (std::int32_t y = 0; y < ny; ++y)
            for (std::int32_t x = 0; x < nx; ++x)
                states.set(x, y, z, static_cast<unsigned char>(collisionStateAt(x, y, z)));
    // The periodic sides are fixed here and do not follow the domain's own flags.
    PercolationPathFinder finder(states, 2, {true, true, false}, {0}, false);
    // The radius is in voxels: 3.5 at a voxel length of 1e-6 m gives a diameter of 7e-6 m.
    const double diameter = 2.0 * finder.maxParticleRadius() * domain.voxelLength();
    logDebug("The max diameter of the percolate path is %f m\n", diameter);
    return diameter;
}

void VolumeFractionField::writeStates(const QString& fileName, bool forFlow) const
{
    VG states;
    states.resize(nx, ny, nz);
    // A porous deposit material makes every loaded pore voxel deposit for the
    // tracker, whatever the model says.
    const bool porousDeposit = materials[ResistivityModel::kDepositMaterial].materialType == kPorousType;
    for (std::int32_t z = 0; z < nz; ++z)
        for (std::int32_t y = 0; y < ny; ++y)
            for (std::int32_t x = 0; x < nx; ++x) {
                const int m = materialAt(x, y, z);
                const double f = fraction(x, y, z);
                int state = 0;
                // The porous override applies to the collision structure only; the flow structure
                // takes the model's state for every voxel. Voxels whose material is not 0 go to
                // the model in both cases.
                if (forFlow)
                    state = model->flowState(x, y, z, m, f);
                else if (m == 0 && porousDeposit)
                    state = f > 0.0 ? ResistivityModel::kDepositMaterial : 0;
                else
                    state = model->collisionState(x, y, z, m, f);
                // States are stored as one byte, so the model's values have to fit in 0 to 255.
                states.set(x, y, z, static_cast<unsigned char>(state));
            }
    VolumeFileTST file(fileName);
    file.setConstituentMaterials(materials);
    if (!file.writeStructure(states, domain.voxelLength()))
        throw FileWriteError(fileWriteErrorText(fileName));
}

void VolumeFractionField::writeCollisionStructure(const QString& fileName) const
{
    writeStates(fileName, false);
}

void VolumeFractionField::writeFlowStructure(const QString& fileName) const
{
    writeStates(fileName, true);
}

void VolumeFractionField::writeVolumeFractionFile(const QString& fileName) const
{
    VolumeFractionFile::write(fileName, nx, ny, nz, domain.voxelLength(), fractions.data());
}

void VolumeFractionField::readVolumeFractionFile(const QString& fileName)
{
    // The array is a public member and may have been resized by a caller. The reader gets a bare
    // pointer, so the storage must hold all count floats before the call.
    if (fractions.size() != count)
        fractions.assign(static_cast<std::size_t>(count), 0.0f);
    VolumeFractionFile::read(fileName, nx, ny, nz, fractions.data());
}

void VolumeFractionField::writeResistivityFile(const QString& fileName, double viscosity) const
{
    TufFile container(fileName);
    putResistivityFileHeader(container, nx, ny, nz, domain.voxelLength(), viscosity, true);
    std::FILE* out = container.openTyped(TufFile::writeMode, "TFR1");
    if (out == nullptr)
        throw FileOpenError(fileOpenErrorText(fileName, QString::fromStdString(container.getErrorMessage())));
    for (std::int32_t z = 0; z < nz; ++z)
        for (std::int32_t y = 0; y < ny; ++y)
            for (std::int32_t x = 0; x < nx; ++x) {
                // Values are computed and written one by one, which avoids a second buffer the
                // size of the field. The file has no coordinates per value, so the loop order is
                // part of the format.
                const float r =
                    static_cast<float>(model->resistivity(x, y, z, materialAt(x, y, z), fraction(x, y, z)));
                if (std::fwrite(&r, sizeof r, 1, out) != 1)
                    throw FileWriteError(fileWriteErrorText(fileName));
            }
    // Buffered data may reach the disk only on closing, so a full disk can first show up here;
    // ignoring the result would pass off a truncated file as good.
    if (!container.close())
        throw FileWriteError(fileWriteErrorText(fileName, QString::fromStdString(container.getErrorMessage())));
}

}  // namespace tessaro
