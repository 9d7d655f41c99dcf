/*
 * Gives tests of elastic laws what they share: the text of a fatal stop, a small coloured voxel
 * grid, a keyword table per problem formulation, and a law simple enough to check by hand.
 * CubicLaw works out stress and tangent from k, c and r entry by entry, in Voigt and in 3x3 form.
 * Its public fields steer it after construction: soft and rigid change its capability answers and
 * make a forbidden stiffness or compliance query record a test failure, while thermalCalls counts
 * the thermal strain queries across both forms.
 */
#pragma once

#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::fft::testing {

// The message a call ends the run with, or "" when it returns.
template <typename Call>
std::string stopMessage(Call&& call)
{
    // Only FatalInputError is turned into text; other exceptions pass through to the test. A stop
    // with an empty message would look the same as a normal return.
    try {
        call();
    } catch (const FatalInputError& e) {
        return e.what();
    }
    return "";
}

// A grid of nx x ny x nz voxels with the given colours, x slowest, z fastest.
inline std::unique_ptr<StaticGeometry> makeGeometry(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                                                    const std::vector<int>& colours)
{
    ::testing::internal::CaptureStdout();
    // Whatever the constructor prints is captured and dropped. gtest allows one stdout capture at
    // a time, so a test must not call this while it captures stdout itself.
    auto g = std::make_unique<StaticGeometry>();
    ::testing::internal::GetCapturedStdout();
    g->setSize(nx, ny, nz);
    std::uint64_t n = 0;
    for (std::uint64_t x = 0; x < nx; ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z)
                g->setColor(x, y, z, static_cast<unsigned char>(colours[n++]));
    // Has to follow the loop, so that the statistics count the final colours.
    g->realVoxelImage().updateColorStatistics();
    return g;
}

// The keyword table with a chosen problem formulation.
class FormulationKeywords : public KeywordsElasticity
{
public:
    explicit FormulationKeywords(const std::string& formulation)
    {
        if (formulation == "DeformationGradient") {
            m_typeOfDeformation.value = "Large";
        } else if (formulation == "Polarization" || formulation == "Eigenstrain") {
            // Both formulations share one primary unknown and differ only in the macroscopic load
            // type, which takes the formulation's own name.
            m_primaryUnknown.value = "PolarizationEigenstrain";
            m_typeOfMacroscopicLoadPolarizationEigenstrain.value = formulation;
        } else {
            // Other names are stored unchecked, so a misspelt formulation reaches the table as it
            // is.
            m_primaryUnknown.value = formulation;
        }
    }
};

// A nonlinear law without memory of its own: per component
//   S_i = k E_i + c E_i^3 + r Eref_i   (Voigt and 3x3 alike),
// its tangent k + 3 c E_i^2 per component, plus `skew` on the (0,1),(0,1)
// tangent entry of the 3x3 form only (then not minor-symmetric). With
// alpha != 0 it expands thermally: eps_th = alpha T (1, 1, 1, 0, 0, 0).
class CubicLaw : public DiscretizedElasticMaterial
{
public:
    using DiscretizedElasticMaterial::E;
    using DiscretizedElasticMaterial::EPolarization;
    using DiscretizedElasticMaterial::getCVoigtInverseOfVoxel;
    using DiscretizedElasticMaterial::S;
    using DiscretizedElasticMaterial::SecondPK;
    using DiscretizedElasticMaterial::SEigenstrain;
    using DiscretizedElasticMaterial::thermalStrain;

    CubicLaw(double k, double c, double r = 0.0, double alpha = 0.0, unsigned char colour = 1,
             Geometry* geometry = nullptr, RulePtr rule = nullptr)
        : DiscretizedElasticMaterial("cubic", colour, geometry, nullptr, std::move(rule), nullptr)
        , k(k)
        , c(c)
        , r(r)
        , alpha(alpha)
    {
    }

    bool allowsSmallDeformations() const override { return true; }
    bool allowsLargeDeformations() const override { return true; }
    bool isLinearElastic() const override { return c == 0.0; }
    // The answers from here to the affine ones do not depend on c. Within each linear/affine pair
    // they are opposite: linear holds for strain, polarization and deformation gradient, affine
    // for stress and eigenstrain. A caller that asks the wrong one of a pair therefore gets the
    // wrong answer visibly.
    bool isLinearStrain() const override { return true; }
    bool isLinearStress() const override { return false; }
    bool isLinearPolarization() const override { return true; }
    bool isLinearEigenstrain() const override { return false; }
    bool isLinearDeformationGradient() const override { return true; }
    bool isAffineLinearStrain() const override { return false; }
    bool isAffineLinearStress() const override { return true; }
    bool isAffineLinearPolarization() const override { return false; }
    bool isAffineLinearEigenstrain() const override { return true; }
    bool isAffineLinearDeformationGradient() const override { return false; }
    bool isSoft() const override { return soft; }
    bool isIncompressible() const override { return false; }
    bool isRigid() const override { return rigid; }
    bool isIsotropic() const override { return true; }
    bool hasThermalExpansion() const override { return alpha != 0.0; }

    void S(Index q, Index x, Index y, Index z, const VoigtVector& e, VoigtVector& out) override
    {
        // The default-constructed eRef stands for a zero reference, which drops the r term.
        S(q, x, y, z, VoigtVector(), e, out);
    }
    // Inverts the linear part k E alone, and so needs k != 0.
    void E(Index, Index, Index, Index, const VoigtVector& s, VoigtVector& out) override { out = s / k; }
    void EPolarization(const Reference&, Index, Index, Index, Index, const VoigtVector& tau,
                       VoigtVector& out) override
    {
        out = tau;
    }
    void SEigenstrain(const Reference&, Index, Index, Index, Index, const VoigtVector& eta,
                      VoigtVector& out) override
    {
        out = eta;
    }
    void S(Index, Index, Index, Index, const VoigtVector& eRef, const VoigtVector& e, VoigtVector& out) override
    {
        // With k = 2, c = 1, r = 0.5, a strain entry of 3 and a reference entry of 4 give 6 + 27 +
        // 2 = 35.
        for (int i = 0; i < 6; ++i)
            out[i] = k * e[i] + c * e[i] * e[i] * e[i] + r * eRef[i];
    }
    void E(Index q, Index x, Index y, Index z, const VoigtVector&, const VoigtVector& s, VoigtVector& out) override
    {
        E(q, x, y, z, s, out);
    }
    void EPolarization(const Reference&, const Reference& reference, Index q, Index x, Index y, Index z,
                       const VoigtVector&, const VoigtVector& tau, VoigtVector& out) override
    {
        EPolarization(reference, q, x, y, z, tau, out);
    }
    void SEigenstrain(const Reference&, const Reference& reference, Index q, Index x, Index y, Index z,
                      const VoigtVector&, const VoigtVector& eta, VoigtVector& out) override
    {
        SEigenstrain(reference, q, x, y, z, eta, out);
    }
    VoigtMatrix getCVoigtOfVoxel(Index q, Index, Index, Index, const VoigtVector&, const VoigtVector& e) override
    {
        // ADD_FAILURE does not leave the method: the test is marked as failed and the matrix is
        // still returned.
        if (rigid)
            ADD_FAILURE() << "a rigid law's point stiffness was asked for";
        VoigtMatrix m;
        // With k = 2, c = 1, pointOffset = 10 and a strain entry of 3, point 0 gives 29 and point
        // 2 gives 49.
        for (int i = 0; i < 6; ++i)
            m(i, i) = k + 3.0 * c * e[i] * e[i] + pointOffset * static_cast<double>(q);
        return m;
    }
    VoigtMatrix getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& sRef,
                                        const VoigtVector& s) override
    {
        if (soft)
            ADD_FAILURE() << "a soft law's point compliance was asked for";
        VoigtMatrix m = getCVoigtOfVoxel(q, x, y, z, sRef, s);
        // eval() finishes the inverse in a temporary before the matrix it is read from gets
        // overwritten. pointOffset is already part of the inverted matrix.
        m.entries() = m.entries().inverse().eval();
        return m;
    }

    void SecondPK(Index, Index, Index, Index, const Tensor3x3& eRef, const Tensor3x3& e, Tensor3x3& out) override
    {
        for (int i = 0; i < 9; ++i)
            out[i] = k * e[i] + c * e[i] * e[i] * e[i] + r * eRef[i];
    }
    Matrix9x9 dSdE(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& e) override
    {
        // Minor-symmetric: an off-diagonal pair splits its modulus between
        // (ij),(ij) and (ij),(ji), so C : dE is the derivative for symmetric dE.
        Matrix9x9 m;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // a is the flat index of (i, j) and b that of (j, i), for example 1 and 3. With k
                // = 2, c = 1 and e01 = 1 the modulus is 5, so both entries are 2.5; a symmetric
                // increment of 0.1 gives 0.25 + 0.25 = 0.5 = 5 * 0.1.
                const int a = 3 * i + j, b = 3 * j + i;
                const double modulus = k + 3.0 * c * e[a] * e[a];
                if (i == j) {
                    m(a, a) = modulus;
                } else {
                    m(a, a) = 0.5 * modulus;
                    m(a, b) = 0.5 * modulus;
                }
            }
        // Added after the loop, which assigns m(1, 1) and would overwrite it. m(1, 3) stays as it
        // was, and that breaks the minor symmetry.
        m(1, 1) += skew;
        return m;
    }

    void thermalStrain(Index, Index, Index, Index, double T, VoigtVector& out) override
    {
        if (alpha == 0.0)
            ADD_FAILURE() << "the thermal strain of a law without expansion was asked for";
        ++thermalCalls;
        out.setZero();
        out[0] = out[1] = out[2] = alpha * T;
    }
    void thermalStrain(Index, Index, Index, Index, double T, Tensor3x3& out) override
    {
        if (alpha == 0.0)
            ADD_FAILURE() << "the thermal strain of a law without expansion was asked for";
        ++thermalCalls;
        out.setZero();
        out(0, 0) = out(1, 1) = out(2, 2) = alpha * T;
    }

    double k, c, r, alpha;
    double skew = 0.0;
    // Added per integration point index, so each point's matrix differs.
    double pointOffset = 0.0;
    // soft and rigid leave the stresses as they are.
    bool soft = false;
    bool rigid = false;
    int thermalCalls = 0;
};

}  // namespace tessaro::fft::testing
