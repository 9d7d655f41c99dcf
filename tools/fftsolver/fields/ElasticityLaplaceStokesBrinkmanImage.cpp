/*
 * Maps quadrature point, component and voxel to one flat array of doubles and builds on that
 * mapping element access, weighted sums over a voxel's points, and edits of the mean in Fourier
 * space. Bulk updates pass through pointView(), which hands the kernels the same layout together
 * with the weights of m_primaryRule. The per-point count and that rule must therefore change
 * together, as adoptPointLayout() does. The static log functions stand apart from the field data:
 * they format progress lines and send them to one sink shared by the whole process, or to standard
 * output.
 */
#include "tools/fftsolver/fields/ElasticityLaplaceStokesBrinkmanImage.h"

#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/PointTensorKernels.h"

#include <iostream>
#include <sstream>
#include <utility>

namespace tessaro::fft {

namespace {

// The local static is built on first use, so logging works even during the start-up of other
// translation units. The reference lets setProgressSink() replace the sink in place.
std::function<void(const std::string&)>& progressSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

void writeLine(const std::string& line)
{
    // An empty std::function tests false here; calling it would throw std::bad_function_call.
    // Callers supply the line break themselves.
    if (progressSink()) {
        progressSink()(line);
        return;
    }
    std::cout << line << std::flush;
}

// Each number through a fresh stream: settings made elsewhere never leak in.
std::string number(double v)
{
    std::ostringstream s;
    // Default stream formatting keeps six significant digits: 0.123456789 becomes 0.123457 and
    // 1234567 becomes 1.23457e+06.
    s << v;
    return s.str();
}

const char* const kProgress = "###PROGRESS### ";
const char* const kSubProgress = "###SUBPROGRESS### ";

}  // namespace

ElasticityLaplaceStokesBrinkmanImage::ElasticityLaplaceStokesBrinkmanImage(const std::string& name)
    : FFTImage(name)
    , m_primaryRule(std::make_shared<QuadratureRule>())
    , m_secondaryRule(std::make_shared<QuadratureRule>())
{
}

// A null rule is replaced by a default-constructed one, so the methods below can dereference
// m_primaryRule without a test.
ElasticityLaplaceStokesBrinkmanImage::ElasticityLaplaceStokesBrinkmanImage(
    std::uint64_t componentsPerPoint, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
    std::shared_ptr<const QuadratureRule> primaryRule, std::shared_ptr<const QuadratureRule> secondaryRule,
    const std::string& name)
    : FFTImage(name)
    , m_primaryRule(primaryRule ? std::move(primaryRule) : std::make_shared<QuadratureRule>())
    , m_secondaryRule(secondaryRule ? std::move(secondaryRule) : std::make_shared<QuadratureRule>())
    , m_componentsPerPoint(componentsPerPoint)
{
    // Reads the count from the member, since the parameter has been moved from by now. With 6
    // components and 8 points each voxel holds 48 doubles; the secondary rule has no part in the
    // size.
    setupLayout(componentsPerPoint * m_primaryRule->pointCount, nx, ny, nz);
}

ElasticityLaplaceStokesBrinkmanImage::ElasticityLaplaceStokesBrinkmanImage(
    std::uint64_t componentsPerPoint, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
    std::shared_ptr<const QuadratureRule> primaryRule, std::shared_ptr<const QuadratureRule> secondaryRule,
    double value, const std::string& name)
    : ElasticityLaplaceStokesBrinkmanImage(componentsPerPoint, nx, ny, nz, std::move(primaryRule),
                                           std::move(secondaryRule), name)
{
    // The delegated constructor has already set up the layout when the fill runs.
    fill(value);
}

ElasticityLaplaceStokesBrinkmanImage::~ElasticityLaplaceStokesBrinkmanImage()
{
    m_secondaryRule.reset();
    m_primaryRule.reset();
}

ElasticityLaplaceStokesBrinkmanImage& ElasticityLaplaceStokesBrinkmanImage::operator=(
    const ElasticityLaplaceStokesBrinkmanImage& other)
{
    if (this == &other)
        return *this;
    FFTImage::operator=(other);
    adoptPointLayout(other);
    // The field's own copy takes both rules; the Laplace fields' assignment
    // (assignLayout) shares the integration rule only.
    m_secondaryRule = other.m_secondaryRule;
    return *this;
}

void ElasticityLaplaceStokesBrinkmanImage::assignLayout(const ElasticityLaplaceStokesBrinkmanImage& other)
{
    FFTImage::assignLayout(other);
    adoptPointLayout(other);
}

void ElasticityLaplaceStokesBrinkmanImage::adoptPointLayout(const ElasticityLaplaceStokesBrinkmanImage& other)
{
    // The source's layout comes with its per-point count: the own count
    // beside the source's rule would reach past each voxel's values.
    m_componentsPerPoint = other.m_componentsPerPoint;
    // Shares the rule object rather than copying it, so it lives until the last field using it
    // lets go.
    m_primaryRule = other.m_primaryRule;
}

FieldView ElasticityLaplaceStokesBrinkmanImage::pointView()
{
    FieldView v = fieldView();
    v.componentsPerPoint = m_componentsPerPoint;
    v.pointCount = pointCount();
    // A raw pointer into the shared rule: the view must not be used after this field has taken
    // another rule, which may free the old one.
    v.weights = m_primaryRule->weights.data();
    return v;
}

// Here x is the global index and offsetX() makes it local to the slab, while y and z are used as
// given. The strides count doubles. With 6 components, 2 points and so 12 values per voxel, z = 3,
// q = 1, c = 2 lies 3 * 12 + 6 + 2 = 44 doubles into its row. No range is checked here.
std::uint64_t ElasticityLaplaceStokesBrinkmanImage::offsetOf(std::uint64_t q, std::uint64_t c, std::uint64_t x,
                                                             std::uint64_t y, std::uint64_t z) const
{
    const std::uint64_t perVoxel = Image<double>::getComponents();
    return (x - offsetX()) * strideX() + y * strideY() + z * perVoxel + q * m_componentsPerPoint + c;
}

double ElasticityLaplaceStokesBrinkmanImage::valueAt(std::uint64_t q, std::uint64_t c, std::uint64_t x,
                                                     std::uint64_t y, std::uint64_t z) const
{
    return (*this)[offsetOf(q, c, x, y, z)];
}

double& ElasticityLaplaceStokesBrinkmanImage::valueAt(std::uint64_t q, std::uint64_t c, std::uint64_t x,
                                                      std::uint64_t y, std::uint64_t z)
{
    return (*this)[offsetOf(q, c, x, y, z)];
}

double ElasticityLaplaceStokesBrinkmanImage::realPartAt(std::uint64_t q, std::uint64_t c, std::uint64_t x,
                                                        std::uint64_t y, std::uint64_t kz) const
{
    const std::uint64_t perVoxel = Image<double>::getComponents();
    // Complex values are stored as neighbouring real and imaginary doubles, so only the position
    // within the row doubles; the strides already count doubles. The place that is 44 in real
    // space becomes 88 here, with its imaginary part at 89.
    return (*this)[(x - offsetX()) * strideX() + y * strideY() + 2 * (kz * perVoxel + q * m_componentsPerPoint + c)];
}

double ElasticityLaplaceStokesBrinkmanImage::imaginaryPartAt(std::uint64_t q, std::uint64_t c, std::uint64_t x,
                                                             std::uint64_t y, std::uint64_t kz) const
{
    const std::uint64_t perVoxel = Image<double>::getComponents();
    return (*this)[(x - offsetX()) * strideX() + y * strideY() + 2 * (kz * perVoxel + q * m_componentsPerPoint + c) + 1];
}

void ElasticityLaplaceStokesBrinkmanImage::assignComponents(const double* v)
{
    kernels::ElasticityLaplaceStokesBrinkmanImage::assignPointTensorKernel(pointView(), v);
}

void ElasticityLaplaceStokesBrinkmanImage::subtractComponents(const double* v)
{
    kernels::ElasticityLaplaceStokesBrinkmanImage::subtractPointTensorKernel(pointView(), v);
}

void ElasticityLaplaceStokesBrinkmanImage::scaleComponents(const double* v)
{
    kernels::ElasticityLaplaceStokesBrinkmanImage::scalePointTensorKernel(pointView(), v);
}

void ElasticityLaplaceStokesBrinkmanImage::relax(ElasticityLaplaceStokesBrinkmanImage& previous, const double* w)
{
    // The argument previous is not const because pointView() is a non-const method; each view
    // carries its own field's count and weights.
    kernels::ElasticityLaplaceStokesBrinkmanImage::extrapolateKernel(pointView(), previous.pointView(), w);
}

ElasticityLaplaceStokesBrinkmanImage& ElasticityLaplaceStokesBrinkmanImage::assignScalar(double value)
{
    double* d = data();
    // Runs over the flat array without regard to points or components. A block writes just its
    // half-open range [begin, end) and accumulates nothing, so how the range is split does not
    // affect the result.
    runKernel(0, size(), [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            d[i] = value;
    });
    return *this;
}

// Not divided by the sum of the weights, so it is a mean only when they add up to one. Weights
// 0.25 and 0.75 with values 4 and 8 give 1 + 6 = 7.
double ElasticityLaplaceStokesBrinkmanImage::weightedComponentSum(std::uint64_t c, std::uint64_t x, std::uint64_t y,
                                                                  std::uint64_t z) const
{
    double s = 0.0;
    for (std::uint64_t q = 0; q < pointCount(); ++q)
        s += m_primaryRule->weights[q] * valueAt(q, c, x, y, z);
    return s;
}

double ElasticityLaplaceStokesBrinkmanImage::weightedSquareSum(std::uint64_t c, std::uint64_t x, std::uint64_t y,
                                                               std::uint64_t z) const
{
    double s = 0.0;
    for (std::uint64_t q = 0; q < pointCount(); ++q) {
        const double v = valueAt(q, c, x, y, z);
        // The square first, then the weight: w (v^2), as the field norms form it.
        s += m_primaryRule->weights[q] * (v * v);
    }
    return s;
}

double ElasticityLaplaceStokesBrinkmanImage::weightedProduct(std::uint64_t c, std::uint64_t x, std::uint64_t y,
                                                             std::uint64_t z,
                                                             const ElasticityLaplaceStokesBrinkmanImage& other) const
{
    return weightedProductAt(c, x, y, z, other, c, x, y, z);
}

// This field's weights and point count serve both factors, so the other field needs at least as
// many points; its values are found through its own strides and slab offset. The product is formed
// as (w * a) * b, so a field multiplied by itself can differ from weightedSquareSum() in the last
// bits.
double ElasticityLaplaceStokesBrinkmanImage::weightedProductAt(std::uint64_t c, std::uint64_t x, std::uint64_t y,
                                                               std::uint64_t z,
                                                               const ElasticityLaplaceStokesBrinkmanImage& other,
                                                               std::uint64_t c2, std::uint64_t x2, std::uint64_t y2,
                                                               std::uint64_t z2) const
{
    double s = 0.0;
    for (std::uint64_t q = 0; q < pointCount(); ++q)
        s += m_primaryRule->weights[q] * valueAt(q, c, x, y, z) * other.valueAt(q, c2, x2, y2, z2);
    return s;
}

// The caller supplies the mean. For weights 0.25 and 0.75, values 4 and 8 and mean 7 the result is
// 0.25 * 9 + 0.75 * 1 = 3. Squaring the deviations avoids subtracting two large, nearly equal
// sums.
double ElasticityLaplaceStokesBrinkmanImage::weightedSquaredDeviation(std::uint64_t c, std::uint64_t x,
                                                                      std::uint64_t y, std::uint64_t z,
                                                                      double mean) const
{
    double s = 0.0;
    for (std::uint64_t q = 0; q < pointCount(); ++q) {
        const double d = valueAt(q, c, x, y, z) - mean;
        s += m_primaryRule->weights[q] * (d * d);
    }
    return s;
}

// Works on the field in Fourier space, where the zero frequency of an unnormalised transform holds
// the voxel sum, that is the mean times the voxel count. It changes point q alone and reads
// m_componentsPerPoint entries of v.
void ElasticityLaplaceStokesBrinkmanImage::setMeanValue(std::uint64_t q, const double* v)
{
    // The zero frequency lies at the start of the slab that begins at x = 0. An empty slab may
    // also report start 0 but has no element to write, hence the second test.
    if (getSlabStartX() != 0 || getSlabEndX() == getSlabStartX())
        return;
    const double n = static_cast<double>(voxelCount());
    for (std::uint64_t c = 0; c < m_componentsPerPoint; ++c) {
        // With 6 components, q = 1 and c = 2 give index 16 for the real part and 17 for the
        // imaginary part, which is zero for a real mean. For 1000 voxels a mean of 0.5 is stored
        // as 500.
        const std::uint64_t i = 2 * (q * m_componentsPerPoint + c);
        (*this)[i] = n * v[c];
        (*this)[i + 1] = 0.0;
    }
}

void ElasticityLaplaceStokesBrinkmanImage::addMeanValue(std::uint64_t q, const double* v)
{
    if (getSlabStartX() != 0 || getSlabEndX() == getSlabStartX())
        return;
    const double n = static_cast<double>(voxelCount());
    // Shifting by a real mean touches the real part only; the imaginary part keeps its value.
    for (std::uint64_t c = 0; c < m_componentsPerPoint; ++c)
        (*this)[2 * (q * m_componentsPerPoint + c)] += n * v[c];
}

void ElasticityLaplaceStokesBrinkmanImage::subtractMeanValue(std::uint64_t q, const double* v)
{
    if (getSlabStartX() != 0 || getSlabEndX() == getSlabStartX())
        return;
    const double n = static_cast<double>(voxelCount());
    // Uses the same scaling as addMeanValue(), so subtracting the same v undoes an addition up to
    // rounding.
    for (std::uint64_t c = 0; c < m_componentsPerPoint; ++c)
        (*this)[2 * (q * m_componentsPerPoint + c)] -= n * v[c];
}

void ElasticityLaplaceStokesBrinkmanImage::setProgressSink(std::function<void(const std::string&)> sink)
{
    // Passing an empty function brings back output to std::cout.
    progressSink() = std::move(sink);
}

void ElasticityLaplaceStokesBrinkmanImage::logProgressPercent(int percent)
{
    writeLine(kProgress + std::to_string(percent) + "\n");
}

void ElasticityLaplaceStokesBrinkmanImage::logSubProgressPercent(int percent)
{
    writeLine(kSubProgress + std::to_string(percent) + "\n");
}

void ElasticityLaplaceStokesBrinkmanImage::logProgressPoint(int percent, double abscissa, double ordinate)
{
    // For example, 40, 0.5 and 0.001 give "###PROGRESS### 40 0.5 0.001".
    writeLine(kProgress + std::to_string(percent) + " " + number(abscissa) + " " + number(ordinate) + "\n");
}

void ElasticityLaplaceStokesBrinkmanImage::logSubProgressPoint(int percent, double abscissa, double ordinate)
{
    writeLine(kSubProgress + std::to_string(percent) + " " + number(abscissa) + " " + number(ordinate) + "\n");
}

void ElasticityLaplaceStokesBrinkmanImage::logProgressResetGraph()
{
    // The explicit std::string is needed because two character pointers cannot be added.
    writeLine(std::string(kProgress) + "ResetGraph\n");
}

void ElasticityLaplaceStokesBrinkmanImage::logSubProgressResetGraph()
{
    writeLine(std::string(kSubProgress) + "ResetGraph\n");
}

void ElasticityLaplaceStokesBrinkmanImage::logProgressCaptions(const std::string& xCaption, const std::string& yCaption)
{
    // Two separate writes, so a sink is called once for each caption, x before y.
    writeLine(std::string(kProgress) + "xCaption " + xCaption + "\n");
    writeLine(std::string(kProgress) + "yCaption " + yCaption + "\n");
}

void ElasticityLaplaceStokesBrinkmanImage::logSubProgressCaptions(const std::string& xCaption,
                                                                  const std::string& yCaption)
{
    writeLine(std::string(kSubProgress) + "xCaption " + xCaption + "\n");
    writeLine(std::string(kSubProgress) + "yCaption " + yCaption + "\n");
}

}  // namespace tessaro::fft
