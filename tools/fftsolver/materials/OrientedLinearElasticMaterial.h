#pragma once

#include "tools/fftsolver/materials/LinearElasticMaterial.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace tessaro::fft {

// A linear law whose stiffness is given in material axes and turned per
// voxel by the voxel's orientation angles (phi1, Phi, phi2) in radians:
// with three angles about x by phi2, then z by Phi, then x by phi1, so that
// C_ijkl = Q_ip Q_jq Q_kr Q_ls C0_pqrs with Q = Rx(phi1) Rz(Phi) Rx(phi2)
// (material axis k along column k of Q); with two angles Q = Rx(phi1) Rz(Phi).
//
// The turned stiffness and compliance are computed once per distinct
// orientation in initialize and looked up per query: all voxels of one
// fibre share one entry. The orientations are an angle field of 0 to 3
// components per voxel (absent components read 0), set before initialize.
class OrientedLinearElasticMaterial : public LinearElasticMaterial
{
public:
    using LinearElasticMaterial::E;
    using LinearElasticMaterial::getCVoigtInverseOfVoxel;
    using LinearElasticMaterial::getCVoigtOfVoxel;
    using LinearElasticMaterial::S;
    using Key = std::array<double, 3>;
    // Equal angle triples hash alike (0 and -0 too).
    struct KeyHash
    {
        std::size_t operator()(const Key& k) const;
    };

    explicit OrientedLinearElasticMaterial(int angleCount)
        : m_angleCount(angleCount)
    {
    }
    OrientedLinearElasticMaterial(int angleCount, std::string name, int colour, Geometry* geometry,
                                  const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    // The angle field, laid out like a solution field of the grid (not
    // owned; it outlives the queries). Without one every key is (0, 0, 0).
    void setOrientations(const FieldView* angles) { m_angles = angles; }

    // Fills the caches for every voxel in which the law has volume. A
    // non-finite angle ends the run naming the law and the voxel.
    void initialize() override;

    // sigma = C(x, y, z) eps and eps = D(x, y, z) sigma.
    void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) override;
    void E(Index q, Index x, Index y, Index z, const VoigtVector& S, VoigtVector& out) override;
    // The turned matrices of the voxel's orientation; an orientation that
    // was not cached ends the run naming the law and the voxel.
    VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z) const override;
    VoigtMatrix getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z) const override;

    // The means of the voxel matrices (stiffness, its inverse, compliance,
    // its inverse) over the law's voxels. The fields are not read: the
    // matrices depend on the orientation only, which is read once per voxel.
    VoigtMatrix getCVoigtAverageStrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageStrain(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtInverseAverageStress(const FieldView& reference, const FieldView& field) override;
    VoigtMatrix getCVoigtAverageStress(const FieldView& reference, const FieldView& field) override;

    // The angles of a voxel, as many as the law reads (the rest 0).
    Key orientationKey(Index x, Index y, Index z) const;
    std::size_t cachedOrientationCount() const { return m_rotatedStiffness.size(); }

    // The voxels of the law's colour per orientation, counted by initialize.
    using VoxelCounts = std::unordered_map<Key, std::uint64_t, KeyHash>;
    // The turned matrices weighted by those counts; empty when the law does
    // not turn its matrices or counted no voxel.
    std::optional<VoigtMatrix> orientationWeightedStiffness() const override;
    std::optional<VoigtMatrix> orientationWeightedCompliance() const override;
    // The mean of the matrices of the counted keys, each weighted by its
    // count (one key: its matrix as stored).
    static VoigtMatrix countWeightedMean(const std::unordered_map<Key, VoigtMatrix, KeyHash>& matrices,
                                         const VoxelCounts& counts);

    using MatrixCache = std::unordered_map<Key, VoigtMatrix, KeyHash>;
    // The set-up walk of a law turned per voxel: every voxel in which the
    // law (name, colour) has volume gives its orientation by keyOf; each
    // new orientation gets the stiffness and compliance turned by turn
    // (stiffness, compliance, key) in the two caches, and the voxels of the
    // colour are counted per orientation. A non-finite angle ends the run
    // naming the law and the voxel (its key could never be found again).
    static void cacheTurnedMatrices(const Geometry& geometry, int colour, const std::string& name,
                                    const std::function<Key(Index, Index, Index)>& keyOf,
                                    const std::function<void(VoigtMatrix&, VoigtMatrix&, const Key&)>& turn,
                                    const VoigtMatrix& stiffness, const VoigtMatrix& compliance,
                                    MatrixCache& turnedStiffness, MatrixCache& turnedCompliance,
                                    VoxelCounts& counts);

protected:
    // Whether the voxel matrices are turned at all (the anisotropic law may
    // use its matrix unturned).
    virtual bool usesOrientations() const { return true; }

    // Means of the voxel matrices over the voxels of the law's colour.
    VoigtMatrix voxelMean(bool compliance) const;

private:
    using Cache = MatrixCache;
    const VoigtMatrix& lookup(const Cache& cache, Index x, Index y, Index z) const;
    const VoigtMatrix& lookup(const Cache& cache, const Key& key, Index x, Index y, Index z) const;
    // The weighted sum over the law's points of the voxel stiffness or
    // compliance, or of its inverse, divided by the voxel count.
    VoigtMatrix meanOfVoxelMatrices(bool compliance, bool inverted) const;

    int m_angleCount;
    const FieldView* m_angles = nullptr;
    Cache m_rotatedStiffness;
    Cache m_rotatedCompliance;
    VoxelCounts m_voxelsPerOrientation;
};

}  // namespace tessaro::fft
