#include "tools/fftsolver/materials/OrientedLinearElasticMaterial.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/kernels/MaterialKernels.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <cmath>
#include <functional>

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
    // 0 and -0 are one key: hash them alike.
    std::size_t h = 0;
    for (double a : k)
        h = h * 1000003u ^ std::hash<double>()(a == 0.0 ? 0.0 : a);
    return h;
}

OrientedLinearElasticMaterial::Key OrientedLinearElasticMaterial::orientationKey(Index x, Index y, Index z) const
{
    Key key{0.0, 0.0, 0.0};
    if (!m_angles)
        return key;
    const double* a = m_angles->point(x, y, z);
    const int available = static_cast<int>(m_angles->componentsPerPoint);
    for (int i = 0; i < m_angleCount && i < available; ++i)
        key[i] = a[i];
    return key;
}

void OrientedLinearElasticMaterial::initialize()
{
    if (!usesOrientations() || !m_geometry)
        return;
    const Geometry::Image& grid = m_geometry->realVoxelImage();
    for (Index x = grid.getSlabStartX(); x < grid.getSlabEndX(); ++x)
        for (Index y = 0; y < grid.getGlobalExtentY(); ++y)
            for (Index z = 0; z < grid.getGlobalExtentZ(); ++z) {
                if (!(m_geometry->getVolume(x, y, z, m_colour) > 0.0))
                    continue;
                const Key key = orientationKey(x, y, z);
                for (double a : key)
                    if (!std::isfinite(a))
                        fatalInputError("The orientation of voxel " + voxelText(x, y, z) + " of the material " +
                                        m_name + " is not finite");
                if (m_rotatedStiffness.count(key))
                    continue;
                VoigtMatrix c = getCVoigt();
                VoigtMatrix d = getCVoigtInverse();
                if (m_angleCount == 2) {
                    c.rotateTwoAngles(key[0], key[1]);
                    d.rotateComplianceZX(key[0], key[1]);
                } else {
                    c.rotateEuler(key[0], key[1], key[2]);
                    d.rotateComplianceEuler(key[0], key[1], key[2]);
                }
                m_rotatedStiffness.emplace(key, c);
                m_rotatedCompliance.emplace(key, d);
            }
}

const VoigtMatrix& OrientedLinearElasticMaterial::lookup(const std::unordered_map<Key, VoigtMatrix, KeyHash>& cache,
                                                         Index x, Index y, Index z) const
{
    const Key key = orientationKey(x, y, z);
    const auto it = cache.find(key);
    if (it == cache.end())
        fatalInputError("The material " + m_name + " has no stiffness for the orientation (" + toString(key[0]) +
                        ", " + toString(key[1]) + ", " + toString(key[2]) + ") of voxel " + voxelText(x, y, z));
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
    VoigtMatrix result;
    if (!m_geometry)
        return result;
    kernels::MaterialVoxels law;
    law.colour = m_colour;
    law.pointCount = m_quadratureRule->pointCount;
    law.weights = m_quadratureRule->weights.data();
    law.colours = m_geometry->realVoxelImage().byteView();
    // One partial per x-plane, added in plane order: the same bits for any
    // thread count.
    using Matrix6 = Eigen::Matrix<double, 6, 6>;
    const ByteImageView& c = law.colours;
    IndexPartials<Matrix6> partials(c.sliceBegin, c.sliceEnd, Matrix6::Zero());
    runKernel(c.sliceBegin, c.sliceEnd, [&](const Block& b) {
        for (Index x = b.begin; x < b.end; ++x) {
            Matrix6 plane = Matrix6::Zero();
            kernels::DiscretizedElasticMaterial::forEachOwnVoxel(law, {x, x + 1}, [&](Index, Index y, Index z) {
                for (Index q = 0; q < law.pointCount; ++q)
                    plane += law.weights[q] *
                             (compliance ? getCVoigtInverseOfVoxel(q, x, y, z) : getCVoigtOfVoxel(q, x, y, z)).entries();
            });
            partials[x] = plane;
        }
    });
    Matrix6 sum = partials.sum();
    mpiAllReduce(nullptr, sum.data(), 36, 0, 0, 0);
    const std::uint64_t count = m_geometry->realVoxelImage().countColor(m_colour);
    if (count == 0)
        return result;
    result.entries() = sum / static_cast<double>(count);
    return result;
}

}  // namespace tessaro::fft
