/*
 * Evaluates a linear elastic law whose stiffness and compliance are turned by angles given per
 * voxel. initialize turns the two matrices once per distinct set of angles and caches them under
 * those angles; S, E and the voxel matrices then build their voxel's key and look the result up.
 * With orientations in use it has to run first, since a key that is not cached is a fatal error.
 * Without orientations the law's own two matrices serve directly. Means come either from voxel
 * counts per orientation taken by initialize or from a sweep over the voxel image that is summed
 * over the processes.
 */
#include "tools/fftsolver/materials/OrientedLinearElasticMaterial.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/kernels/MaterialKernels.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <Eigen/LU>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace tessaro::fft {

namespace {

std::string voxelText(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return "(" + toStringUnsigned(x) + ", " + toStringUnsigned(y) + ", " + toStringUnsigned(z) + ")";
}

}  // namespace

OrientedLinearElasticMaterial::OrientedLinearElasticMaterial(int angleCount, std::string name, int colour,
                                                             Geometry* geometry, const KeywordsElasticity* keywords,
                                                             RulePtr firstRule, RulePtr secondRule)
    : LinearElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
    , m_angleCount(angleCount)
{
}

std::size_t OrientedLinearElasticMaterial::KeyHash::operator()(const Key& k) const
{
    // 0 and -0 are one key: hash them alike. A multiply-xorshift mix of the
    // bit patterns, inline: std::hash<double> hashes the bytes out of line,
    // which showed in the per-point lookups of the iterations.
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for (double a : k) {
        std::uint64_t bits = 0;
        if (a != 0.0)
            std::memcpy(&bits, &a, sizeof bits);
        h = (h ^ bits) * 0xff51afd7ed558ccdull;
        // A product carries bits only upwards, and angles such as 0.5 and 1.0 have nothing but
        // zeros in their low 52 bits. Without folding the high half down, they would agree in the
        // low nine bits, which meanOfVoxelMatrices uses as its slot index (hash modulo 512).
        h ^= h >> 32;
    }
    return static_cast<std::size_t>(h);
}

OrientedLinearElasticMaterial::Key OrientedLinearElasticMaterial::orientationKey(Index x, Index y, Index z) const
{
    // Entries without an angle stay zero: an angle count of 2 gives (a0, a1, 0), and without an
    // angle field all voxels share the zero key.
    Key key{0.0, 0.0, 0.0};
    if (!m_angles)
        return key;
    const double* a = m_angles->point(x, y, z);
    const int available = static_cast<int>(m_angles->componentsPerPoint);
    // The second bound keeps the read within the point's components when the field holds fewer
    // angles than the law expects.
    for (int i = 0; i < m_angleCount && i < available; ++i)
        key[i] = a[i];
    return key;
}

void OrientedLinearElasticMaterial::cacheTurnedMatrices(
    const Geometry& geometry, int colour, const std::string& name, const std::function<Key(Index, Index, Index)>& keyOf,
    const std::function<void(VoigtMatrix&, VoigtMatrix&, const Key&)>& turn, const VoigtMatrix& stiffness,
    const VoigtMatrix& compliance, MatrixCache& turnedStiffness, MatrixCache& turnedCompliance, VoxelCounts& counts)
{
    // Only the counts start afresh. The caches are kept, so on a repeated call a key already
    // present keeps its earlier matrices.
    counts.clear();
    const Geometry::Image& grid = geometry.realVoxelImage();
    for (Index x = grid.getSlabStartX(); x < grid.getSlabEndX(); ++x)
        for (Index y = 0; y < grid.getGlobalExtentY(); ++y)
            for (Index z = 0; z < grid.getGlobalExtentZ(); ++z) {
                // A voxel qualifies by its share of the law, not by its image colour, so partly
                // filled voxels get their matrices too. The negated comparison also skips a volume
                // that is NaN.
                if (!(geometry.getVolume(x, y, z, colour) > 0.0))
                    continue;
                const Key key = keyOf(x, y, z);
                // A NaN never compares equal to itself, so a key holding one could be stored but
                // not found again.
                for (double a : key)
                    if (!std::isfinite(a))
                        fatalInputError("The orientation of voxel " + voxelText(x, y, z) + " of the material " +
                                        name + " is not finite");
                // A voxel of another image colour that merely has a share of the law gets matrices
                // but no weight in countWeightedMean.
                if (grid.at(x, y, z) == colour)
                    ++counts[key];
                // The two caches are filled together below, so testing one is enough.
                if (turnedStiffness.count(key))
                    continue;
                // turn works in place and therefore gets copies; the unturned matrices are needed
                // again for the next key.
                VoigtMatrix c = stiffness;
                VoigtMatrix d = compliance;
                turn(c, d, key);
                turnedStiffness.emplace(key, c);
                turnedCompliance.emplace(key, d);
            }
}

void OrientedLinearElasticMaterial::initialize()
{
    if (!usesOrientations() || !m_geometry)
        return;
    cacheTurnedMatrices(
        *m_geometry, m_colour, m_name, [this](Index x, Index y, Index z) { return orientationKey(x, y, z); },
        [this](VoigtMatrix& c, VoigtMatrix& d, const Key& key) {
            // Two angles select the ZX rotation, any other count the Euler rotation with three. In
            // Voigt notation stiffness and compliance turn by different rules, because shear
            // strains usually carry a factor of two there, so the compliance has its own
            // functions.
            if (m_angleCount == 2) {
                c.rotateZX(key[0], key[1]);
                d.rotateComplianceZX(key[0], key[1]);
            } else {
                c.rotateEuler(key[0], key[1], key[2]);
                d.rotateComplianceEuler(key[0], key[1], key[2]);
            }
        },
        getCVoigt(), getCVoigtInverse(), m_rotatedStiffness, m_rotatedCompliance, m_voxelsPerOrientation);
}

const VoigtMatrix& OrientedLinearElasticMaterial::lookup(const Cache& cache, Index x, Index y, Index z) const
{
    return lookup(cache, orientationKey(x, y, z), x, y, z);
}

const VoigtMatrix& OrientedLinearElasticMaterial::lookup(const Cache& cache, const Key& key, Index x, Index y,
                                                         Index z) const
{
    const auto it = cache.find(key);
    // The return below relies on fatalInputError not coming back, since the iterator is then the
    // end of the map.
    if (it == cache.end())
        fatalInputError("The material " + m_name + " has no stiffness for the orientation (" + toString(key[0]) +
                        ", " + toString(key[1]) + ", " + toString(key[2]) + ") of voxel " + voxelText(x, y, z));
    // The reference stays valid while other keys are added, because an unordered_map does not move
    // its elements when it rehashes.
    return it->second;
}

VoigtMatrix OrientedLinearElasticMaterial::getCVoigtOfVoxel(Index, Index x, Index y, Index z) const
{
    if (!usesOrientations())
        return m_stiffness;
    return lookup(m_rotatedStiffness, x, y, z);
}

VoigtMatrix OrientedLinearElasticMaterial::getCVoigtInverseOfVoxel(Index, Index x, Index y, Index z) const
{
    if (!usesOrientations())
        return m_compliance;
    return lookup(m_rotatedCompliance, x, y, z);
}

VoigtMatrix OrientedLinearElasticMaterial::countWeightedMean(
    const std::unordered_map<Key, VoigtMatrix, KeyHash>& matrices, const VoxelCounts& counts)
{
    // A single orientation returns its matrix as stored, free of the rounding that multiplying and
    // dividing by the count could add.
    if (counts.size() == 1)
        return matrices.at(counts.begin()->first);
    // The sum relies on a default VoigtMatrix being zero. Counts of 3 for A and 1 for B give (3A +
    // B) / 4. A counted key missing from the matrices would make at() throw; cacheTurnedMatrices
    // prevents this by caching each key it counts.
    VoigtMatrix mean;
    std::uint64_t total = 0;
    for (const auto& [key, count] : counts) {
        mean.entries() += static_cast<double>(count) * matrices.at(key).entries();
        total += count;
    }
    if (total > 0)
        mean.entries() /= static_cast<double>(total);
    return mean;
}

std::optional<VoigtMatrix> OrientedLinearElasticMaterial::orientationWeightedStiffness() const
{
    // No value, rather than a zero matrix, tells the caller that there are no counts to average.
    if (!usesOrientations() || m_voxelsPerOrientation.empty())
        return std::nullopt;
    return countWeightedMean(m_rotatedStiffness, m_voxelsPerOrientation);
}

std::optional<VoigtMatrix> OrientedLinearElasticMaterial::orientationWeightedCompliance() const
{
    if (!usesOrientations() || m_voxelsPerOrientation.empty())
        return std::nullopt;
    return countWeightedMean(m_rotatedCompliance, m_voxelsPerOrientation);
}

void OrientedLinearElasticMaterial::S(Index, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out)
{
    if (!usesOrientations()) {
        out = m_stiffness.entries() * E;
        return;
    }
    out = lookup(m_rotatedStiffness, x, y, z).entries() * E;
}

void OrientedLinearElasticMaterial::E(Index, Index x, Index y, Index z, const VoigtVector& S, VoigtVector& out)
{
    if (!usesOrientations()) {
        out = m_compliance.entries() * S;
        return;
    }
    out = lookup(m_rotatedCompliance, x, y, z).entries() * S;
}

VoigtMatrix OrientedLinearElasticMaterial::voxelMean(bool compliance) const
{
    return meanOfVoxelMatrices(compliance, false);
}

VoigtMatrix OrientedLinearElasticMaterial::getCVoigtAverageStrain(const FieldView&, const FieldView&)
{
    // The first flag picks the cached matrix, stiffness or compliance, and the second whether it
    // is inverted voxel by voxel before averaging. The fields are not read, as the matrices of a
    // linear law do not depend on them.
    return isRigid() ? VoigtMatrix() : meanOfVoxelMatrices(false, false);
}

VoigtMatrix OrientedLinearElasticMaterial::getCVoigtInverseAverageStrain(const FieldView&, const FieldView&)
{
    // This averages the inverses; the inverse of the averaged stiffness would be a different
    // matrix as soon as orientations differ.
    return isSoft() ? VoigtMatrix() : meanOfVoxelMatrices(false, true);
}

VoigtMatrix OrientedLinearElasticMaterial::getCVoigtInverseAverageStress(const FieldView&, const FieldView&)
{
    return isSoft() ? VoigtMatrix() : meanOfVoxelMatrices(true, false);
}

VoigtMatrix OrientedLinearElasticMaterial::getCVoigtAverageStress(const FieldView&, const FieldView&)
{
    return isRigid() ? VoigtMatrix() : meanOfVoxelMatrices(true, true);
}

VoigtMatrix OrientedLinearElasticMaterial::meanOfVoxelMatrices(bool compliance, bool inverted) const
{
    VoigtMatrix result;
    if (!m_geometry)
        return result;
    using Matrix6 = Eigen::Matrix<double, 6, 6>;
    kernels::MaterialVoxels law;
    law.colour = m_colour;
    law.pointCount = m_quadratureRule->pointCount;
    law.weights = m_quadratureRule->weights.data();
    law.colours = m_geometry->realVoxelImage().byteView();
    const Cache& cache = compliance ? m_rotatedCompliance : m_rotatedStiffness;
    const bool turned = usesOrientations();
    // Inverses by LU with partial pivoting, as the point matrices of the
    // other laws' means.
    const Matrix6& stored = (compliance ? m_compliance : m_stiffness).entries();
    // Without orientations the inverse is formed once here. With them this matrix is not used, and
    // matrixOf supplies each one.
    const Matrix6 unturned = turned ? Matrix6::Zero() : inverted ? Matrix6(stored.partialPivLu().inverse()) : stored;
    // Every point of a voxel adds w_q times the same matrix: a voxel adds
    // (sum of w_q) times it.
    double pointWeights = 0.0;
    for (Index q = 0; q < law.pointCount; ++q)
        pointWeights += law.weights[q];
    // The same bound as in orientationKey, so keys built in the sweep equal those built there.
    const int angles = m_angles ? std::min(m_angleCount, static_cast<int>(m_angles->componentsPerPoint)) : 0;
    // One partial per x-plane, added in plane order: the same bits for any
    // thread count. Neighbouring voxels mostly share an orientation (one
    // fibre), so a plane counts the voxels of a run of equal orientations
    // and adds the run's matrix times the count when the orientation
    // changes: the loop reads each voxel's colour and angles once and copies
    // no matrix. The matrices of the orientations met in the plane sit in a
    // small table indexed by the key's hash (the rows next to each other
    // cross the same fibres), so the orientation map is searched, and an
    // inverse formed, about once per orientation and plane.
    constexpr std::size_t slotCount = 512;
    // A null matrix marks an empty slot. Otherwise it points into the orientation cache or into
    // the plane's table of inverses.
    struct Slot
    {
        Key key{};
        const Matrix6* matrix = nullptr;
    };
    const KeyHash hash;
    const ByteImageView& c = law.colours;
    IndexPartials<Matrix6> partials(c.sliceBegin, c.sliceEnd, Matrix6::Zero());
    const std::uint64_t angleStep = angles > 0 ? m_angles->components : 0;
    runKernelDynamic(c.sliceBegin, c.sliceEnd, [&](Index x) {
        Matrix6 plane = Matrix6::Zero();
        std::array<Slot, slotCount> recent{};
        // The table has its full size from the start, so pointers into it stay valid, and it
        // belongs to one plane, so threads do not share it.
        std::vector<Matrix6> inverses(turned && inverted ? slotCount : 0);
        // The matrix (or its inverse) of an orientation met at voxel (x, y, z).
        auto matrixOf = [&](const Key& key, Index y, Index z) {
            const std::size_t index = hash(key) % slotCount;
            Slot& slot = recent[index];
            // The null test is needed besides the key: an empty slot holds the zero key, which is
            // also a real orientation. A different key with the same index simply takes the slot
            // over.
            if (!slot.matrix || slot.key != key) {
                const Matrix6& m = lookup(cache, key, x, y, z).entries();
                if (inverted) {
                    inverses[index] = m.partialPivLu().inverse();
                    slot.matrix = &inverses[index];
                } else {
                    slot.matrix = &m;
                }
                slot.key = key;
            }
            return slot.matrix;
        };
        const unsigned char colour = law.colour;
        if (!turned || angles == 0) {
            // One matrix for all voxels: the plane's voxels are counted.
            std::uint64_t count = 0;
            for (Index y = 0; y < c.rows; ++y) {
                const unsigned char* colours = &c.at(x, y, 0);
                for (Index z = 0; z < c.columns; ++z)
                    count += colours[z * c.components] == colour;
            }
            if (count == 0)
                return;
            const Matrix6* matrix = &unturned;
            if (turned) {
                // The error of an orientation not cached names the plane's
                // first voxel of the law.
                Index y = 0, z = 0;
                while (c.at(x, y, z) != colour)
                    if (++z == c.columns)
                        z = 0, ++y;
                matrix = matrixOf(Key{0.0, 0.0, 0.0}, y, z);
            }
            // Planes that return early without voxels keep the zero they were initialized with.
            partials[x] = (static_cast<double>(count) * pointWeights) * *matrix;
            return;
        }
        const Matrix6* matrix = nullptr;
        // last means something only once matrix is set. A run goes on across rows and across
        // voxels of other colours, which are skipped without ending it.
        Key last{};
        std::uint64_t run = 0;
        auto addRun = [&] {
            if (run > 0)
                plane += (static_cast<double>(run) * pointWeights) * *matrix;
            run = 0;
        };
        for (Index y = 0; y < c.rows; ++y) {
            const unsigned char* colours = &c.at(x, y, 0);
            const double* a = m_angles->point(x, y, 0);
            for (Index z = 0; z < c.columns; ++z, a += angleStep) {
                if (colours[z * c.components] != colour)
                    continue;
                // The angles are compared where they are stored; a key is
                // formed only when they change.
                bool same = matrix != nullptr;
                for (int i = 0; i < angles; ++i)
                    same &= a[i] == last[i];
                if (!same) {
                    // The finished run must be added before matrixOf is called. If the new key
                    // falls into the same slot, its inverse overwrites the one matrix still points
                    // to, and the old run would be added with the wrong matrix.
                    addRun();
                    Key key{0.0, 0.0, 0.0};
                    for (int i = 0; i < angles; ++i)
                        key[i] = a[i];
                    matrix = matrixOf(key, y, z);
                    last = key;
                }
                ++run;
            }
        }
        // The last run has no change of orientation after it to add it. For voxels A A A B and
        // weights summing to 1, the loop adds 3A on reaching B, and this call adds B.
        addRun();
        partials[x] = plane;
    });
    Matrix6 sum = partials.sum();
    // Sums the 36 entries over the processes. It comes before the exit for a zero count, so a
    // process whose planes hold no voxel of the law still takes part.
    mpiAllReduce(nullptr, sum.data(), 36, 0, 0, 0);
    const std::uint64_t count = m_geometry->realVoxelImage().countColor(m_colour);
    if (count == 0)
        return result;
    // The divisor counts voxels, not points, so the result is a plain mean when the quadrature
    // weights sum to 1.
    result.entries() = sum / static_cast<double>(count);
    return result;
}

}  // namespace tessaro::fft
