#pragma once

#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <Eigen/Core>

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tessaro::fft {

struct ReferenceMaterial;
struct SchemeContext;
struct FilteredFrequency;
class ElasticityHyperelasticityImage;

using ComplexValue = std::complex<double>;
using Complex3 = std::array<ComplexValue, 3>;

// The hourglass term of kind 7: the secondary rule's symbols and weights.
// Empty (count 0) for every other kind.
struct HourglassPoints
{
    const Complex3* symbols = nullptr;
    const double* weights = nullptr;
    std::uint64_t count = 0;
};

// The common base of every solution field: a padded FFT grid that carries
// `componentsPerPoint` doubles at each point of its primary integration rule.
// Within a voxel the points follow each other and within a point its
// components; in Fourier space each value becomes a (real, imaginary) pair.
// The per-voxel operations touch only the nz real columns of each row, never
// the padding that the in-place transform needs.
class ElasticityLaplaceStokesBrinkmanImage : public FFTImage, public FrequencySymbols
{
public:
    explicit ElasticityLaplaceStokesBrinkmanImage(const std::string& name);
    ElasticityLaplaceStokesBrinkmanImage(std::uint64_t componentsPerPoint, std::uint64_t nx, std::uint64_t ny,
                                         std::uint64_t nz, std::shared_ptr<const QuadratureRule> primaryRule,
                                         std::shared_ptr<const QuadratureRule> secondaryRule,
                                         const std::string& name);
    ElasticityLaplaceStokesBrinkmanImage(std::uint64_t componentsPerPoint, std::uint64_t nx, std::uint64_t ny,
                                         std::uint64_t nz, std::shared_ptr<const QuadratureRule> primaryRule,
                                         std::shared_ptr<const QuadratureRule> secondaryRule, double value,
                                         const std::string& name);
    ~ElasticityLaplaceStokesBrinkmanImage() override;

    // Storage first (a different length is fatal), then the layout and both
    // rules.
    ElasticityLaplaceStokesBrinkmanImage& operator=(const ElasticityLaplaceStokesBrinkmanImage& other);

    // Components per integration point; the storage holds pointCount() of
    // them per voxel (Image<double>::getComponents() values).
    std::uint64_t getComponents() const override { return m_componentsPerPoint; }
    std::uint64_t pointCount() const { return m_primaryRule ? m_primaryRule->pointCount : 0; }
    const std::shared_ptr<const QuadratureRule>& primaryRule() const { return m_primaryRule; }
    const std::shared_ptr<const QuadratureRule>& secondaryRule() const { return m_secondaryRule; }
    // The grid extents, x (the slab direction, whole grid) first, z last.
    std::uint64_t getSize1() const { return getGlobalExtentX(); }
    std::uint64_t getSize2() const { return getExtentY(); }
    std::uint64_t getSize3() const { return realSizeZ(); }
    std::uint64_t voxelCount() const { return getSize1() * getSize2() * getSize3(); }

    // The view the kernels take: one point of componentsPerPoint values per
    // rule point, with the rule's weights.
    FieldView pointView();

    // Element access with global x.
    double valueAt(std::uint64_t q, std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    double& valueAt(std::uint64_t q, std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z);
    double realPartAt(std::uint64_t q, std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t kz) const;
    double imaginaryPartAt(std::uint64_t q, std::uint64_t c, std::uint64_t x, std::uint64_t y,
                           std::uint64_t kz) const;

    // Per-voxel operations over every point; v holds one value per component.
    void assignComponents(const double* v);
    void subtractComponents(const double* v);
    virtual void scaleComponents(const double* v);
    // new = previous + (value - previous) w[c]; previous takes the old value.
    void relax(ElasticityLaplaceStokesBrinkmanImage& previous, const double* w);
    // Every double of the storage, the row padding included.
    ElasticityLaplaceStokesBrinkmanImage& assignScalar(double value);
    // The same through assignment; every class of the chain has its own,
    // since a class's copy assignment hides the one of its base.
    ElasticityLaplaceStokesBrinkmanImage& operator=(const double& value)
    {
        Vector<double>::fill(value);
        return *this;
    }

    // Quadrature-weighted reductions at one voxel (0 without rule points).
    double weightedComponentSum(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    double weightedSquareSum(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    double weightedProduct(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                           const ElasticityLaplaceStokesBrinkmanImage& other) const;
    double weightedProductAt(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                             const ElasticityLaplaceStokesBrinkmanImage& other, std::uint64_t c2, std::uint64_t x2,
                             std::uint64_t y2, std::uint64_t z2) const;
    double weightedSquaredDeviation(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                    double mean) const;

    // The zero-frequency coefficient of point q (point 0 without q): the
    // forward transform is unnormalised, so the coefficient is N times the mean.
    void setMeanValue(std::uint64_t q, const double* v);
    void addMeanValue(std::uint64_t q, const double* v);
    void subtractMeanValue(std::uint64_t q, const double* v);
    void setMeanValue(const double* v) { setMeanValue(0, v); }
    void addMeanValue(const double* v) { addMeanValue(0, v); }
    void subtractMeanValue(const double* v) { subtractMeanValue(0, v); }

    static int kroneckerDelta(int i, int j) { return i == j ? 1 : 0; }

    // Per frequency (signedFrequency, waveNumber and discreteWaveNumber come
    // from FrequencySymbols): the gradient symbols of all entries, one per
    // point of the primary rule in rule order; for kind 7 (the eight-point
    // element with hourglass control) the vertex sums at the points of the
    // secondary rule follow. Returns the number of entries written (g needs
    // room for them).
    static std::uint64_t discreteGradientSymbols(int kind, const AxisFactors* factors, const double* xi,
                                                 const double* h, const QuadratureRule& primary,
                                                 const QuadratureRule* secondary, Complex3* g);

    // Frequency filters (input/Solution/Filter): 0 "None", 1 "Periodize"
    // (squared sinc factors), 2 "NonConsistent" (squared cosine factors; the
    // strain Green operator and Delta0 also add the seven aliases shifted by
    // -N in one, two or three directions).
    // (sin x / x)^2 with x = signedFrequency(k, n) pi / n; exactly 1 at k = 0.
    static double sincSquaredWeight(std::int64_t n, std::int64_t k);
    // cos^2 x with x = (signedFrequency(k, n) + shift n) pi / (2n).
    static double cosSquaredWeight(std::int64_t n, std::int64_t k, int shift);
    // weights[d] = the weight of the filter for index k (shift used by kind 2
    // only). Any kind but 1 and 2 ends the run with "The filter is not known.".
    static void filterWeight(std::int64_t k, int shift, std::int64_t n, int filter, double* weights, int d);
    // Every value times weights[0] weights[1] weights[2]; the same refusal.
    static void applyFilterProduct(const double* weights, int filter, ComplexValue* values, std::size_t count);

    // The strain sym(G_q (x) u) (engineering shears) at each of the P points
    // that a body force f causes, u the displacement of the reference system
    // under f (solveReferenceSystemAtFrequency); a symbol that vanishes against the wave
    // vector (sum w |G|^2 <= 1e-20 |xi|^2) gives none.
    static void applyGreenOperator(const ReferenceMaterial& reference, const Complex3* g, const double* weights,
                                   std::uint64_t points, const double* xi, const Complex3& force, ComplexValue* eps,
                                   const HourglassPoints& hourglass = {});
    // Every non-zero coefficient of the field (in Fourier space) replaced by
    // the strain fluctuation -Gamma0 tau of its values (strain) or by the
    // stress fluctuation -Delta0 eta (otherwise, the field's
    // delta0AtFrequency, formed inline for the small-strain fields), for the
    // discretisation, filter, reference medium and voxel lengths of the
    // context. The per-axis factors, phases, filter weights and alias
    // frequencies come from tables built once per thread; the stored
    // inverses of PrecalculateG0 serve each coefficient's own frequency.
    // Every coefficient is then multiplied by `scale` (a caller that
    // transforms back unscaled passes 1/N).
    static void applyGreenOperatorLarge(ElasticityHyperelasticityImage& field, FieldView& view,
                                        const SchemeContext& context, bool strain, double scale = 1.0);
    // The field's -Delta0 eta (delta0AtFrequency) on the 6 x P block of one
    // frequency, filtered: kind 1 scales it, kind 2 sums the base frequency
    // and its seven aliases, each weighted by its cosine factors. A stored
    // inverse of the reference system serves the base frequency only.
    static void applyDelta0Operator(const ElasticityHyperelasticityImage& field, const ReferenceMaterial& reference,
                                    const FilteredFrequency& frequency, ComplexValue* block,
                                    const Eigen::Matrix3cd* inverse = nullptr);
    // The field's C0 sym(g (x) u) of a body force (omega0AtFrequency),
    // filtered: kinds 1 and 2 only scale the result.
    static void applyOmega0Operator(const ElasticityHyperelasticityImage& field, const ReferenceMaterial& reference,
                                    const FilteredFrequency& frequency, const Complex3& force, ComplexValue* block);

    // Progress lines of the console protocol, each one write.
    static void logProgressPercent(int percent);
    static void logSubProgressPercent(int percent);
    static void logProgressPoint(int percent, double abscissa, double ordinate);
    static void logSubProgressPoint(int percent, double abscissa, double ordinate);
    static void logProgressResetGraph();
    static void logSubProgressResetGraph();
    static void logProgressCaptions(const std::string& xCaption, const std::string& yCaption);
    static void logSubProgressCaptions(const std::string& xCaption, const std::string& yCaption);
    // Where the lines go: the program hands its console writer in; by
    // default they are written to standard output and flushed.
    static void setProgressSink(std::function<void(const std::string&)> sink);

protected:
    std::uint64_t offsetOf(std::uint64_t q, std::uint64_t c, std::uint64_t x, std::uint64_t y,
                           std::uint64_t z) const;
    // What operator= takes besides the values: layout, per-point count and
    // integration rule.
    void assignLayout(const ElasticityLaplaceStokesBrinkmanImage& other);

private:
    void adoptPointLayout(const ElasticityLaplaceStokesBrinkmanImage& other);

    std::shared_ptr<const QuadratureRule> m_primaryRule;
    std::shared_ptr<const QuadratureRule> m_secondaryRule;
    std::uint64_t m_componentsPerPoint = 0;
};

}  // namespace tessaro::fft
