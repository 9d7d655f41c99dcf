/*
 * Declares the interface of the heat-conduction laws and the linear laws built on it. A scheme
 * asks a law for fluxes, gradients, voxel matrices, means and bounds; the base class answers the
 * homogenization variants and four of the means from the voxel functions. LinearHeatMaterial adds
 * a stored conductivity and resistivity, reduces the sixteen bounds to four, and also serves as
 * the reference material in the polarization and eigengradient solves. Its subclasses fill the
 * stored pair through their setters, or leave it zero where zero is the finite matrix of a limit
 * case. Callers should ask isIsolating and isPerfectConducting first, because the undefined matrix
 * of such a law ends the run.
 */
#pragma once

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/DiscretizedMaterial.h"
#include "tools/fftsolver/tensors/FixedMatrix.h"

#include <cstdint>
#include <string>

namespace tessaro::fft {

using TVector = Point3;  // temperature gradient
using QVector = Point3;  // heat flux

// Declared ahead because the base class names it in Reference before it is defined.
class LinearHeatMaterial;

// The interface of the heat-conduction laws: per integration point the heat
// flux of a gradient and back, the conductivity K and resistivity K^-1 of
// a voxel, their means over the law's voxels, bounds and eigenvalue
// extremes, in the gradient, flux, polarization and eigengradient
// formulations of the thermal schemes.
class DiscretizedHeatMaterial : public DiscretizedMaterial
{
public:
    using Index = std::uint64_t;
    using Reference = LinearHeatMaterial;

    DiscretizedHeatMaterial() = default;
    DiscretizedHeatMaterial(std::string name, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
                            RulePtr firstRule, RulePtr secondRule)
        : DiscretizedMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule),
                              std::move(secondRule))
    {
    }

    // Describes the conductivity's symmetry; isAnisotropic is its negation unless a law overrides
    // it.
    virtual bool isIsotropic() const = 0;
    // True means that K^-1 does not exist. The shared means and the eigengradient solve test it
    // before they touch the resistivity.
    virtual bool isIsolating() const = 0;
    // True means that K does not exist as a finite matrix; the counterpart of isIsolating for the
    // conductivity side.
    virtual bool isPerfectConducting() const = 0;
    // This and the hybrid and laminate questions below default to no, so a plain law need not
    // answer them.
    virtual bool usesBoundsPreservingMixing() const { return false; }
    virtual bool isAnisotropic() const { return !isIsotropic(); }
    virtual bool isMixedHybrid() const { return false; }
    virtual bool usesRotatedLaminateMixing() const { return false; }

    // The linear laws here answer flux = K g without a minus sign, so flux and gradient point the
    // same way for a positive K.
    virtual void Q(Index q, Index x, Index y, Index z, const TVector& gradient, QVector& flux) const = 0;
    // The inverse of Q where both exist: an isolator refuses this one, a perfect conductor refuses
    // Q.
    virtual void T(Index q, Index x, Index y, Index z, const QVector& flux, TVector& gradient) const = 0;
    // Q(g) - K0 g = p for g; T(f) - K0^-1 f = e for f.
    virtual void gradientFromPolarization(const Reference& reference, Index q, Index x, Index y, Index z,
                                          const Point3& polarization, TVector& gradient) const = 0;
    // The reference supplies K0^-1 from its stored resistivity, which must be filled before this
    // call.
    virtual void fluxFromEigengradient(const Reference& reference, Index q, Index x, Index y, Index z,
                                       const Point3& eigengradient, QVector& flux) const = 0;
    // Returns the matrix in the axes of the sample, already turned for laws with an orientation.
    virtual Matrix3x3 getMatrixOfVoxel(Index q, Index x, Index y, Index z) const = 0;
    // The inverse of getMatrixOfVoxel at the same voxel. Laws that store a resistivity answer from
    // it and do not invert.
    virtual Matrix3x3 getMatrixInverseOfVoxel(Index q, Index x, Index y, Index z) const = 0;

    // The same for effective properties; composite laws with a separate
    // homogenization rule answer them differently.
    virtual void QForHomogenization(Index q, Index x, Index y, Index z, const TVector& g, QVector& f) const
    {
        // A virtual call, so a law that overrides Q changes its homogenized flux too unless it
        // also overrides this method.
        Q(q, x, y, z, g, f);
    }
    virtual void TForHomogenization(Index q, Index x, Index y, Index z, const QVector& f, TVector& g) const
    {
        T(q, x, y, z, f, g);
    }
    virtual Matrix3x3 getMatrixOfVoxelForHomogenization(Index q, Index x, Index y, Index z) const
    {
        // Goes to the law's own voxel matrix, so the refusal of a perfect conductor applies here
        // too.
        return getMatrixOfVoxel(q, x, y, z);
    }
    virtual Matrix3x3 getMatrixInverseOfVoxelForHomogenization(Index q, Index x, Index y, Index z) const
    {
        // Likewise ends the run for an isolator.
        return getMatrixInverseOfVoxel(q, x, y, z);
    }
    virtual void gradientFromPolarizationForHomogenization(const Reference& reference, Index q, Index x, Index y,
                                                           Index z, const Point3& p, TVector& g) const
    {
        // Passes the arguments on unchanged; the reference is the same one the scheme solves with.
        gradientFromPolarization(reference, q, x, y, z, p, g);
    }
    virtual void fluxFromEigengradientForHomogenization(const Reference& reference, Index q, Index x, Index y,
                                                        Index z, const Point3& e, QVector& f) const
    {
        fluxFromEigengradient(reference, q, x, y, z, e, f);
    }

    // Means over the law's voxels (weights of the first rule, divided by the
    // colour's voxel count); inverses in closed form.
    virtual Matrix3x3 getMatrixAverageGradient() const;
    // Averages K^-1 obtained by inverting each voxel's K; it is not the inverse of the mean above.
    virtual Matrix3x3 getMatrixInverseAverageGradient() const;
    // Averages the voxel resistivities as the law gives them.
    virtual Matrix3x3 getMatrixInverseAverageFlux() const;
    // Averages K obtained by inverting each voxel's K^-1.
    virtual Matrix3x3 getMatrixAverageFlux() const;
    // The polarization and eigengradient means have no shared version; each law states its own.
    virtual Matrix3x3 getMatrixAveragePolarization() const = 0;
    virtual Matrix3x3 getMatrixInverseAveragePolarization() const = 0;
    virtual Matrix3x3 getMatrixAverageEigengradient() const = 0;
    virtual Matrix3x3 getMatrixInverseAverageEigengradient() const = 0;

    // Bounds on the voxel conductivity over the law's possible orientations, one pair for each
    // formulation.
    virtual Matrix3x3 getMatrixMaxGradient() const = 0;
    virtual Matrix3x3 getMatrixMinGradient() const = 0;
    virtual Matrix3x3 getMatrixMaxFlux() const = 0;
    virtual Matrix3x3 getMatrixMinFlux() const = 0;
    // The upper bound of K^-1, which belongs to the smallest conductivity and not to the largest.
    virtual Matrix3x3 getMatrixInverseMaxGradient() const = 0;
    virtual Matrix3x3 getMatrixInverseMinGradient() const = 0;
    virtual Matrix3x3 getMatrixInverseMaxFlux() const = 0;
    virtual Matrix3x3 getMatrixInverseMinFlux() const = 0;
    virtual Matrix3x3 getMatrixMaxPolarization() const = 0;
    virtual Matrix3x3 getMatrixMinPolarization() const = 0;
    virtual Matrix3x3 getMatrixInverseMaxPolarization() const = 0;
    virtual Matrix3x3 getMatrixInverseMinPolarization() const = 0;
    virtual Matrix3x3 getMatrixMaxEigengradient() const = 0;
    virtual Matrix3x3 getMatrixMinEigengradient() const = 0;
    virtual Matrix3x3 getMatrixInverseMaxEigengradient() const = 0;
    virtual Matrix3x3 getMatrixInverseMinEigengradient() const = 0;

    // The leading argument is not read.
    virtual void getMinMaxEigenvalueGradient(int, double& minimum, double& maximum) const = 0;
    // Flux and eigengradient report eigenvalues of the resistivity, gradient and polarization
    // those of the conductivity, as the linear laws implement them.
    virtual void getMinMaxEigenvalueFlux(int, double& minimum, double& maximum) const = 0;
    virtual void getMinMaxEigenvaluePolarization(int, double& minimum, double& maximum) const = 0;
    virtual void getMinMaxEigenvalueEigengradient(int, double& minimum, double& maximum) const = 0;

protected:
    // The weighted mean of a voxel matrix over the law's voxels.
    template <class VoxelMatrix>
    Matrix3x3 voxelMean(VoxelMatrix&& matrix) const;
    // The weighted mean of getMatrixOfVoxel (getMatrixInverseOfVoxel), never
    // inverted.
    Matrix3x3 meanOfVoxelMatrices(bool resistivity) const;
    // Ends the run with "It is not allowed to call the function <what>" on
    // standard error; the perfect conductor's refusals, like those of the
    // other solver laws, come after an empty line, the isolator's without.
    [[noreturn]] static void refuse(const std::string& what, bool afterEmptyLine = false);
};

// A fixed conductivity K and its resistivity K^-1 (kept, never inverted),
// with the polarization and eigengradient solves, bounds and extremes.
class LinearHeatMaterial : public DiscretizedHeatMaterial
{
public:
    using DiscretizedHeatMaterial::DiscretizedHeatMaterial;

    // The tensor in the law's own axes. For a law with voxel angles it differs from
    // getMatrixOfVoxel, so use it only where no position matters, such as for an isotropic
    // reference.
    const Matrix3x3& conductivityTensor() const { return m_conductivity; }
    const Matrix3x3& resistivityTensor() const { return m_resistivity; }

    // Solves a 3 x 3 system per call and needs K - K0 invertible; a perfect conductor gets zero.
    void gradientFromPolarization(const Reference& reference, Index q, Index x, Index y, Index z, const Point3& p,
                                  TVector& g) const override;
    void fluxFromEigengradient(const Reference& reference, Index q, Index x, Index y, Index z, const Point3& e,
                               QVector& f) const override;

    // A subclass supplies only these four bounds. The sixteen below forward to them, because a
    // linear law has the same matrices in each formulation.
    virtual Matrix3x3 getMatrixMax() const = 0;
    virtual Matrix3x3 getMatrixMin() const = 0;
    virtual Matrix3x3 getMatrixInverseMax() const = 0;
    virtual Matrix3x3 getMatrixInverseMin() const = 0;

    Matrix3x3 getMatrixMaxGradient() const override { return getMatrixMax(); }
    Matrix3x3 getMatrixMinGradient() const override { return getMatrixMin(); }
    Matrix3x3 getMatrixMaxFlux() const override { return getMatrixMax(); }
    Matrix3x3 getMatrixMinFlux() const override { return getMatrixMin(); }
    // Forwards by a virtual call, so a law that refuses the inverse bound refuses here as well.
    Matrix3x3 getMatrixInverseMaxGradient() const override { return getMatrixInverseMax(); }
    Matrix3x3 getMatrixInverseMinGradient() const override { return getMatrixInverseMin(); }
    Matrix3x3 getMatrixInverseMaxFlux() const override { return getMatrixInverseMax(); }
    Matrix3x3 getMatrixInverseMinFlux() const override { return getMatrixInverseMin(); }
    Matrix3x3 getMatrixMaxPolarization() const override { return getMatrixMax(); }
    Matrix3x3 getMatrixMinPolarization() const override { return getMatrixMin(); }
    Matrix3x3 getMatrixInverseMaxPolarization() const override { return getMatrixInverseMax(); }
    Matrix3x3 getMatrixInverseMinPolarization() const override { return getMatrixInverseMin(); }
    Matrix3x3 getMatrixMaxEigengradient() const override { return getMatrixMax(); }
    Matrix3x3 getMatrixMinEigengradient() const override { return getMatrixMin(); }
    Matrix3x3 getMatrixInverseMaxEigengradient() const override { return getMatrixInverseMax(); }
    Matrix3x3 getMatrixInverseMinEigengradient() const override { return getMatrixInverseMin(); }

    // Computed from the stored tensors, so the answer needs neither a geometry nor voxel angles.
    void getMinMaxEigenvalueGradient(int, double& minimum, double& maximum) const override;
    void getMinMaxEigenvalueFlux(int, double& minimum, double& maximum) const override;
    void getMinMaxEigenvaluePolarization(int, double& minimum, double& maximum) const override;
    void getMinMaxEigenvalueEigengradient(int, double& minimum, double& maximum) const override;

protected:
    // Zero until a setter fills it. The isolator relies on this default as its actual
    // conductivity.
    Matrix3x3 m_conductivity = Matrix3x3::Zero();
    // Zero until a setter fills it. The perfect conductor relies on this default as its actual
    // resistivity. A law that changes one of the pair must change the other.
    Matrix3x3 m_resistivity = Matrix3x3::Zero();
};

// "LH", "LEH": K = kappa I ("kappa", 0 when missing).
class IsotropicLinearHeatMaterial : public LinearHeatMaterial
{
public:
    // Leaves kappa and both tensors zero; call setKappa before using T or the resistivity.
    IsotropicLinearHeatMaterial() = default;
    // Makes a law without name, colour or geometry, enough for a reference material: the solves
    // read only its two tensors.
    explicit IsotropicLinearHeatMaterial(double kappa) { setKappa(kappa); }
    IsotropicLinearHeatMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                                const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);

    // The only place that writes m_kappa, so the number and the two tensors agree afterwards.
    void setKappa(double kappa);
    double getKappa() const { return m_kappa; }
    // The parameter name read from a material block ("kappa"); empty for a
    // law made from a value.
    void setParameterNames() { m_kappaName = "kappa"; }
    const std::string& kappaName() const { return m_kappaName; }

    bool isIsotropic() const override { return true; }
    bool isIsolating() const override { return false; }
    bool isPerfectConducting() const override { return false; }
    // Multiplies by the number and skips the matrix product, since K is a multiple of the
    // identity.
    void Q(Index, Index, Index, Index, const TVector& g, QVector& f) const override { f = m_kappa * g; }
    // Divides by kappa, which therefore has to be non-zero.
    void T(Index, Index, Index, Index, const QVector& f, TVector& g) const override { g = f / m_kappa; }
    // The same without a position: the conductivity is the same everywhere.
    void Q(const TVector& g, QVector& f) const { f = m_kappa * g; }
    // Suits callers that hold this class itself; the base interface has only the form with a
    // position.
    void T(const QVector& f, TVector& g) const { g = f / m_kappa; }
    Matrix3x3 getMatrixOfVoxel(Index, Index, Index, Index) const override { return m_conductivity; }
    Matrix3x3 getMatrixInverseOfVoxel(Index, Index, Index, Index) const override { return m_resistivity; }
    // The mean of a constant is that constant, so this and the means below skip the voxel sum.
    // They work without a geometry and make no collective call.
    Matrix3x3 getMatrixAverageGradient() const override { return m_conductivity; }
    Matrix3x3 getMatrixAverageFlux() const override { return m_conductivity; }
    Matrix3x3 getMatrixAveragePolarization() const override { return m_conductivity; }
    Matrix3x3 getMatrixAverageEigengradient() const override { return m_conductivity; }
    Matrix3x3 getMatrixInverseAverageGradient() const override { return m_resistivity; }
    Matrix3x3 getMatrixInverseAverageFlux() const override { return m_resistivity; }
    Matrix3x3 getMatrixInverseAveragePolarization() const override { return m_resistivity; }
    Matrix3x3 getMatrixInverseAverageEigengradient() const override { return m_resistivity; }
    // With a single conductivity the upper and the lower bound coincide.
    Matrix3x3 getMatrixMax() const override { return m_conductivity; }
    Matrix3x3 getMatrixMin() const override { return m_conductivity; }
    Matrix3x3 getMatrixInverseMax() const override { return m_resistivity; }
    Matrix3x3 getMatrixInverseMin() const override { return m_resistivity; }

private:
    std::string m_kappaName;
    // Repeats the diagonal of m_conductivity for Q and T; change it only through setKappa.
    double m_kappa = 0.0;
};

// "LHTI", "LEHTI": kappa1 along the symmetry axis, kappa2 across; the axis
// turned per voxel by R = Rx(a) Rz(b) of the voxel's first two angles.
class TransversalIsotropicLinearHeatMaterial : public LinearHeatMaterial
{
public:
    TransversalIsotropicLinearHeatMaterial() = default;
    // No geometry is attached, so the angles count as 0 and the symmetry axis stays on the first
    // axis.
    TransversalIsotropicLinearHeatMaterial(double kappa1, double kappa2) { setKappas(kappa1, kappa2); }
    TransversalIsotropicLinearHeatMaterial(std::string name, const XmlNode& parameters, int colour,
                                           Geometry* geometry, const KeywordsElasticity* keywords, RulePtr firstRule,
                                           RulePtr secondRule);

    // Both values have to be non-zero for a finite resistivity.
    void setKappas(double kappa1, double kappa2);
    // "kappa1" and "kappa2"; empty for a law made from values.
    void setParameterNames()
    {
        m_kappa1Name = "kappa1";
        m_kappa2Name = "kappa2";
    }
    const std::string& kappa1Name() const { return m_kappa1Name; }
    const std::string& kappa2Name() const { return m_kappa2Name; }
    double getKappa1() const { return m_kappa1; }
    double getKappa2() const { return m_kappa2; }
    // Compared afresh on each call, since either the axis or the transverse value may be the
    // larger: kappa1 = 5, kappa2 = 1 gives 5.
    double getKappaMax() const { return std::max(m_kappa1, m_kappa2); }
    double getKappaMin() const { return std::min(m_kappa1, m_kappa2); }

    // Stays false even when kappa1 equals kappa2; the answer describes the law, not its numbers.
    bool isIsotropic() const override { return false; }
    bool isIsolating() const override { return false; }
    bool isPerfectConducting() const override { return false; }
    bool isAnisotropic() const override { return true; }
    void Q(Index q, Index x, Index y, Index z, const TVector& g, QVector& f) const override;
    void T(Index q, Index x, Index y, Index z, const QVector& f, TVector& g) const override;
    Matrix3x3 getMatrixOfVoxel(Index q, Index x, Index y, Index z) const override;
    // Turns the stored resistivity by the same angles as the conductivity, so the two stay inverse
    // to each other.
    Matrix3x3 getMatrixInverseOfVoxel(Index q, Index x, Index y, Index z) const override;
    // K does not depend on the formulation, so one voxel mean serves the four conductivity
    // averages here.
    Matrix3x3 getMatrixAveragePolarization() const override { return getMatrixAverageGradient(); }
    Matrix3x3 getMatrixAverageEigengradient() const override { return getMatrixAverageGradient(); }
    // Unlike the isotropic law this needs a real sum, because the angles differ from voxel to
    // voxel. It is zero without a geometry.
    Matrix3x3 getMatrixAverageGradient() const override;
    Matrix3x3 getMatrixAverageFlux() const override { return getMatrixAverageGradient(); }
    Matrix3x3 getMatrixInverseAverageGradient() const override;
    // The four resistivity averages share one sum in the same way.
    Matrix3x3 getMatrixInverseAverageFlux() const override { return getMatrixInverseAverageGradient(); }
    Matrix3x3 getMatrixInverseAveragePolarization() const override { return getMatrixInverseAverageGradient(); }
    Matrix3x3 getMatrixInverseAverageEigengradient() const override { return getMatrixInverseAverageGradient(); }
    // Turning keeps the eigenvalues kappa1 and kappa2, so this multiple of the identity bounds K
    // at whatever angles a voxel has.
    Matrix3x3 getMatrixMax() const override { return getKappaMax() * Matrix3x3(Matrix3x3::Identity()); }
    Matrix3x3 getMatrixMin() const override { return getKappaMin() * Matrix3x3(Matrix3x3::Identity()); }
    // The largest resistivity comes from the smallest conductivity: kappa1 = 5, kappa2 = 1 gives 1
    // here and 0.2 for the minimum.
    Matrix3x3 getMatrixInverseMax() const override { return (1.0 / getKappaMin()) * Matrix3x3(Matrix3x3::Identity()); }
    Matrix3x3 getMatrixInverseMin() const override { return (1.0 / getKappaMax()) * Matrix3x3(Matrix3x3::Identity()); }

private:
    // Returns m turned by the voxel's angles and leaves m itself unchanged.
    Matrix3x3 turned(const Matrix3x3& m, Index x, Index y, Index z) const;
    std::string m_kappa1Name, m_kappa2Name;
    double m_kappa1 = 0.0;
    double m_kappa2 = 0.0;
};

// "PERFECTCONDUCTING": K^-1 = 0; the operations that need K refuse.
class PerfectConductingMaterial : public LinearHeatMaterial
{
public:
    // Nothing needs setting afterwards: the zero resistivity from the base class is already this
    // law's value.
    PerfectConductingMaterial() = default;
    // Reads nothing of its parameter block.
    PerfectConductingMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                              const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule);
    bool isIsotropic() const override { return true; }
    bool isIsolating() const override { return false; }
    bool isPerfectConducting() const override { return true; }
    void Q(Index, Index, Index, Index, const TVector&, QVector&) const override;
    // Whatever the flux, it needs no gradient.
    void T(Index, Index, Index, Index, const QVector&, TVector& g) const override { g.setZero(); }
    void gradientFromPolarization(const Reference&, Index, Index, Index, Index, const Point3&,
                                  TVector& g) const override
    {
        // The limit of (K - K0)^-1 p for unbounded K; it neither calls Q nor reads the reference.
        g.setZero();
    }
    // Answers f = -K0 e by inverting the reference's resistivity, which must be non-singular.
    void fluxFromEigengradient(const Reference& reference, Index, Index, Index, Index, const Point3& e,
                               QVector& f) const override;
    Matrix3x3 getMatrixOfVoxel(Index, Index, Index, Index) const override;
    // Returns the base member, which this class never writes and which is therefore zero.
    Matrix3x3 getMatrixInverseOfVoxel(Index, Index, Index, Index) const override { return m_resistivity; }
    // The conductivity means and bounds of this law refuse, while their resistivity counterparts
    // return zero.
    Matrix3x3 getMatrixAverageGradient() const override;
    Matrix3x3 getMatrixAverageFlux() const override;
    Matrix3x3 getMatrixAveragePolarization() const override;
    Matrix3x3 getMatrixAverageEigengradient() const override;
    Matrix3x3 getMatrixInverseAverageGradient() const override { return m_resistivity; }
    Matrix3x3 getMatrixInverseAverageFlux() const override { return m_resistivity; }
    Matrix3x3 getMatrixInverseAveragePolarization() const override { return Matrix3x3::Zero(); }
    Matrix3x3 getMatrixInverseAverageEigengradient() const override { return Matrix3x3::Zero(); }
    Matrix3x3 getMatrixMax() const override;
    Matrix3x3 getMatrixMin() const override;
    Matrix3x3 getMatrixInverseMax() const override { return Matrix3x3::Zero(); }
    Matrix3x3 getMatrixInverseMin() const override { return Matrix3x3::Zero(); }
    // Reports 0 for both extremes in the four formulations, including those that concern the
    // unbounded K, so a caller has to ask isPerfectConducting before using them.
    void getMinMaxEigenvalueGradient(int, double& minimum, double& maximum) const override { minimum = maximum = 0; }
    void getMinMaxEigenvalueFlux(int, double& minimum, double& maximum) const override { minimum = maximum = 0; }
    void getMinMaxEigenvaluePolarization(int, double& minimum, double& maximum) const override
    {
        minimum = maximum = 0;
    }
    void getMinMaxEigenvalueEigengradient(int, double& minimum, double& maximum) const override
    {
        minimum = maximum = 0;
    }
};

// "ISOLATE": K = 0; the operations that need K^-1 refuse.
class IsolatingMaterial : public LinearHeatMaterial
{
public:
    using LinearHeatMaterial::LinearHeatMaterial;
    // The constructors are inherited and take no parameter block, so nothing is read for an
    // isolator.
    bool isIsotropic() const override { return true; }
    bool isIsolating() const override { return true; }
    bool isPerfectConducting() const override { return false; }
    // No flux, whatever the gradient.
    void Q(Index, Index, Index, Index, const TVector&, QVector& f) const override { f.setZero(); }
    void T(Index, Index, Index, Index, const QVector&, TVector&) const override;
    // The zero member. The inherited polarization solve uses it and yields g = -K0^-1 p.
    Matrix3x3 getMatrixOfVoxel(Index, Index, Index, Index) const override { return m_conductivity; }
    // Refuses, which is why the inherited eigengradient solve returns a zero flux before it asks
    // for this matrix.
    Matrix3x3 getMatrixInverseOfVoxel(Index, Index, Index, Index) const override;
    Matrix3x3 getMatrixAverageGradient() const override { return m_conductivity; }
    // Overridden together with the flux version, as the base class would return a zero matrix for
    // both.
    Matrix3x3 getMatrixInverseAverageGradient() const override;
    Matrix3x3 getMatrixInverseAverageFlux() const override;
    // Returns the zero conductivity directly; the base version would invert the resistivity, which
    // refuses.
    Matrix3x3 getMatrixAverageFlux() const override { return m_conductivity; }
    Matrix3x3 getMatrixAveragePolarization() const override { return Matrix3x3::Zero(); }
    Matrix3x3 getMatrixInverseAveragePolarization() const override;
    Matrix3x3 getMatrixAverageEigengradient() const override { return Matrix3x3::Zero(); }
    Matrix3x3 getMatrixInverseAverageEigengradient() const override;
    // Both conductivity bounds are zero, matching the voxel matrix.
    Matrix3x3 getMatrixMax() const override { return Matrix3x3::Zero(); }
    Matrix3x3 getMatrixMin() const override { return Matrix3x3::Zero(); }
    // The inverse bounds of the four formulations forward to this pair and so end the run too.
    Matrix3x3 getMatrixInverseMax() const override;
    Matrix3x3 getMatrixInverseMin() const override;
};

}  // namespace tessaro::fft
