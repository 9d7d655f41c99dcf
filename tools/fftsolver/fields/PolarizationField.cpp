/*
 * Runs the steps of a polarization or eigenstrain fixed-point iteration on a field of six
 * components per point, and turns the iterated unknown x into strain, stress and effective
 * tensors. The template flag picks the formulation: the laws answer x with the solution quantity
 * y, and with R, the matrix of the negated reference medium, x + R y is the dual quantity and x +
 * 2 R y the reflected value. A step overwrites the field, transforms it, applies the Green
 * operator, sets the zero frequencies and transforms back. The passes call handOverReference
 * before they ask the laws. Conversions replace the unknown in place, so the effective-tensor
 * methods read a stored case again before converting it a second time.
 */
#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/fields/VoxelWeightedLawMean.h"

#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/HomogenizationWindow.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/kernels/FilesystemImage.h"
#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/kernels/PolarizationKernels.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace tessaro::fft {

namespace {

using Six = std::array<double, 6>;

VoigtVector voigtOf(const double* v)
{
    VoigtVector out;
    for (int m = 0; m < 6; ++m)
        out(m) = v[m];
    return out;
}

void store(const VoigtVector& v, double* out)
{
    for (int m = 0; m < 6; ++m)
        out[m] = v(m);
}

// The twin's law forms and reference matrix. At the temperature change t
// the thermal strain is added to the strain of a polarization and taken
// from an eigenstrain.
template <bool Polarization> struct Twin
{
    // The law's whole answer to the unknown, without a history: strain from a polarization, stress
    // from an eigenstrain. The passes give it the negated medium as reference, so the polarization
    // in play is stress + C0 strain, with a plus sign, and the eigenstrain is strain + S0 stress.
    static void response(DiscretizedElasticMaterial& law, const IsotropicLinearElasticMaterial& reference,
                         std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z, double t,
                         const VoigtVector& in, VoigtVector& out)
    {
        if constexpr (Polarization)
            law.EPolarization(reference, q, x, y, z, t, in, out);
        else
            law.SEigenstrain(reference, q, x, y, z, t, in, out);
    }
    // The same with a history value from the previous field. The eigenstrain overload has two
    // temperature arguments, and both get the same t.
    static void fromPrevious(DiscretizedElasticMaterial& law, const IsotropicLinearElasticMaterial& context,
                             const IsotropicLinearElasticMaterial& reference, std::uint64_t q, std::uint64_t x,
                             std::uint64_t y, std::uint64_t z, double t, const VoigtVector& previous,
                             const VoigtVector& value, VoigtVector& out)
    {
        if constexpr (Polarization)
            law.EPolarization(context, reference, q, x, y, z, t, previous, value, out);
        else
            law.SEigenstrain(context, reference, q, x, y, z, t, t, previous, value, out);
    }
    // The law linearised about current and answered for the value current + d. The result is the
    // whole answer there, not the change caused by d, which is why pointReflectedValueToIncrement
    // combines it with c + d.
    static void increment(DiscretizedElasticMaterial& law, const IsotropicLinearElasticMaterial& context,
                          const IsotropicLinearElasticMaterial& reference, std::uint64_t q, std::uint64_t x,
                          std::uint64_t y, std::uint64_t z, double t, const VoigtVector& previous,
                          const VoigtVector& current, const VoigtVector& d, VoigtVector& out)
    {
        if constexpr (Polarization)
            law.EPolarization(context, reference, q, x, y, z, t, previous, current, d, out);
        else
            law.SEigenstrain(context, reference, q, x, y, z, t, t, previous, current, d, out);
    }
    // With the negated constants this is -C0 for a polarization and -S0 for an eigenstrain. For
    // lambda0 = mu0 = 1 the stiffness has 3 on its normal diagonal and 1 beside it, so the
    // polarization's matrix has -3 and -1. The minus sign sits in the matrix, so the formulas
    // below add R y and do not subtract it.
    static Voigt6x6 matrix(const IsotropicLinearElasticMaterial& reference)
    {
        if constexpr (Polarization)
            return reference.getCVoigt().entries();
        else
            return reference.getCVoigtInverse().entries();
    }
};

// out = factor R y + base (out may be base).
void referenceCombination(const Voigt6x6& r, double factor, const double* y, const double* base, double* out)
{
    // Row a of base is read just before out[a] is written, so these two may share storage. y must
    // not share storage with out, because its six values are read again for the next row.
    for (int a = 0; a < 6; ++a) {
        double v = 0.0;
        for (int b = 0; b < 6; ++b)
            v += r(a, b) * y[b];
        out[a] = factor * v + base[a];
    }
}

PolarizationEigenstrainImage::PointSite siteOf(const SchemeContext& c, std::uint64_t i, std::uint64_t j,
                                               std::uint64_t k, std::uint64_t l)
{
    PolarizationEigenstrainImage::PointSite site;
    site.colour = c.colours.at(i, j, k);
    const SmallStrainLaw* entry = c.laws[site.colour];
    site.material = entry != nullptr ? entry->law : nullptr;
    site.l = l;
    site.i = i;
    site.j = j;
    site.k = k;
    return site;
}

// Every point value x of the field replaced by op(site, x).
template <typename Op>
void pointPass(PolarizationEigenstrainImage& field, const SchemeContext& c, Op&& op)
{
    const FieldView view = field.pointView();
    kernels::forEachPoint(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        double* p = view.point(i, j, k, l);
        double x[6], out[6];
        // The value goes to x and the result to out before the field is touched, so op can fill
        // out in whatever order it likes without losing its input.
        std::copy(p, p + 6, x);
        op(siteOf(c, i, j, k, l), x, out);
        std::copy(out, out + 6, p);
    });
}

// The same with the previous field's value at the point (zeros without
// one) as the laws' history.
template <typename Op>
void previousPass(PolarizationEigenstrainImage& field, ElasticityHyperelasticityImage* previous,
                  const SchemeContext& c, Op&& op)
{
    const FieldView view = field.pointView();
    // A view needs something to refer to, so without a previous field this one stands in. It is
    // then not read, and old keeps its zeros.
    const FieldView before = previous != nullptr ? previous->pointView() : view;
    kernels::forEachPoint(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        double* p = view.point(i, j, k, l);
        double x[6], old[6] = {0, 0, 0, 0, 0, 0}, out[6];
        std::copy(p, p + 6, x);
        if (previous != nullptr)
            std::copy(before.point(i, j, k, l), before.point(i, j, k, l) + 6, old);
        op(siteOf(c, i, j, k, l), old, x, out);
        std::copy(out, out + 6, p);
    });
}

// This field holding increments d at the current field's values c: every
// d replaced by op(site, p, c, d), p the previous field's value (zeros
// without one).
template <typename Op>
void incrementPass(PolarizationEigenstrainImage& field, ElasticityHyperelasticityImage* previous,
                   ElasticityHyperelasticityImage& current, const SchemeContext& c, Op&& op)
{
    // The loop addresses the three fields with the same (i, j, k, l), so a smaller field would be
    // read past its end.
    if (current.size() != field.size() || (previous != nullptr && previous->size() != field.size()))
        fatalInputError("The increment " + field.name() + " and the field " + current.name() + " need one layout");
    const FieldView view = field.pointView(), at = current.pointView();
    const FieldView before = previous != nullptr ? previous->pointView() : view;
    kernels::forEachPoint(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        double* p = view.point(i, j, k, l);
        double d[6], old[6] = {0, 0, 0, 0, 0, 0}, out[6];
        std::copy(p, p + 6, d);
        if (previous != nullptr)
            std::copy(before.point(i, j, k, l), before.point(i, j, k, l) + 6, old);
        op(siteOf(c, i, j, k, l), old, at.point(i, j, k, l), d, out);
        std::copy(out, out + 6, p);
    });
}

// Every point with a law: visit(law entry, site, o, v), v this field's
// value and o the other field's (zeros without one).
template <typename Visit>
void lawSweep(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* other, const SchemeContext& c,
              Visit&& visit)
{
    if (other != nullptr && other->size() != field.size())
        fatalInputError("The field " + field.name() + " and the field " + other->name() + " need one layout");
    const FieldView view = field.pointView();
    const FieldView second = other != nullptr ? other->pointView() : view;
    kernels::forEachPoint(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        // Points whose colour has no law are passed over, while the passes above still write a
        // value for them. visit can therefore use entry->law without a test of its own.
        const SmallStrainLaw* entry = c.laws[c.colours.at(i, j, k)];
        if (entry == nullptr || entry->law == nullptr)
            return;
        // The zero expression is wrapped in a VoigtVector so that both branches of the conditional
        // have the same type.
        const VoigtVector o = other != nullptr ? voigtOf(second.point(i, j, k, l)) : VoigtVector(VoigtVector::Zero());
        visit(*entry, siteOf(c, i, j, k, l), o, voigtOf(view.point(i, j, k, l)));
    });
}

void copyStorage(const ElasticityHyperelasticityImage& from, ElasticityHyperelasticityImage& to)
{
    const double* a = from.data();
    double* b = to.data();
    // Copies the raw storage, real values and coefficients alike. The length is that of the
    // source, so the target has to be at least as large.
    runKernel(0, from.size(), [&](const Block& block) { std::copy(a + block.begin, a + block.end, b + block.begin); });
}

void addScaled(ElasticityHyperelasticityImage& target, const ElasticityHyperelasticityImage& source, double factor)
{
    double* t = target.data();
    const double* s = source.data();
    // Adds double by double. The factor is real, so the sum is right both for real values and for
    // coefficients, whose real and imaginary parts scale alike. The length is the target's, and
    // the source has to reach as far.
    runKernel(0, target.size(), [&](const Block& block) {
        for (std::uint64_t n = block.begin; n < block.end; ++n)
            t[n] += factor * s[n];
    });
}

// The basic operator gives the unpaired Nyquist coefficients no
// fluctuation of the scheme's own quantity (G = 0 there); its companion is
// then the whole reference medium (G' = M0), so that the general scheme has
// the default one's fixed point there: the road's -G' y becomes R y. In
// place on the coefficient's points y.
void companionAtUnpairedNyquist(const kernels::Matrix6x6& r, std::uint64_t points, std::complex<double>* y)
{
    for (std::uint64_t l = 0; l < points; ++l) {
        // Six complex numbers are handled as twelve doubles, real and imaginary parts in turn, a
        // layout the standard guarantees for std::complex. The input is copied first because the
        // product goes back into the same storage.
        double in[12], *out = reinterpret_cast<double*>(y + 6 * l);
        std::copy(out, out + 12, in);
        std::fill(out, out + 12, 0.0);
        kernels::PolarizationEigenstrainImage::addProduct(r, 1.0, in, out);
    }
}

// The mean of point q's values: its zero-frequency coefficient over N.
Six meanOf(const ElasticityHyperelasticityImage& field, std::uint64_t q)
{
    // The field has to be in its transformed state here. The forward transform is not normalised,
    // so the zero-frequency coefficient is the plain sum: four voxels with 1, 2, 3 and 6 give 12,
    // and 12 / 4 = 3. For real data that coefficient has no imaginary part, so the real part is
    // enough.
    Six m {};
    const double n = double(field.voxelCount());
    for (std::uint64_t c = 0; c < 6; ++c)
        m[c] = field.realPartAt(q, c, 0, 0, 0) / n;
    return m;
}

std::vector<int> presentLoadCases(const KeyWordsTessaro& keywords)
{
    // Cases 0 to 5 in rising order. Case 6, the temperature case, has no row in a 6 x 6 matrix.
    // The list maps a block index to its component: with the cases 0 and 3 present, present[1] is
    // 3.
    std::vector<int> present;
    for (int k = 0; k < 6; ++k)
        if (keywords.computeLoadCase(k))
            present.push_back(k);
    return present;
}

// The present block of A, inverted; a singular block ends the run.
Eigen::MatrixXd invertedBlock(const Voigt6x6& a, const std::vector<int>& present)
{
    // For the present cases 0 and 3 the block consists of a(0,0), a(0,3), a(3,0) and a(3,3). Both
    // callers return before this point when no case is present, so n is at least 1.
    const Eigen::Index n = Eigen::Index(present.size());
    Eigen::MatrixXd block(n, n);
    for (Eigen::Index r = 0; r < n; ++r)
        for (Eigen::Index c = 0; c < n; ++c)
            block(r, c) = a(present[std::size_t(r)], present[std::size_t(c)]);
    // Full pivoting reveals the rank, which partial pivoting does not, so it decides whether the
    // run goes on. The inverse then comes from the cheaper factorisation. Values that are not
    // finite are caught first, since a rank found from them would mean nothing.
    if (!block.allFinite() || !Eigen::FullPivLU<Eigen::MatrixXd>(block).isInvertible())
        fatalInputError("Effective matrix can not be computed: the load-case matrix is singular.");
    return block.partialPivLu().solve(Eigen::MatrixXd::Identity(n, n));
}

// Σ over the window of the field's values times the solution quantity of
// the values stored in the file (less those of the base file): the stored
// unknown is turned into its solution quantity point by point, at the
// field's temperature change; a file that holds the quantity already is
// read as it stands (convert false).
double convertedEnergySum(PolarizationEigenstrainImage& field, const SchemeContext& c,
                          const IsotropicLinearElasticMaterial& ref, const homogenization::Window& w,
                          const std::string& file, const std::string& base, bool convert = true)
{
    const FilesystemImage stored(file, homogenization::layoutOf(field), base);
    const std::vector<double>& weights = field.primaryRule()->weights;
    // One partial sum per slice x. Blocks write to separate slots, and how the slices are shared
    // out among the blocks does not change which terms are added together within a slot.
    IndexPartials<double> partials(w.x0, w.x1, 0.0);
    runKernel(w.x0, w.x1, [&](const Block& b) {
        // Each block reads through a FilesystemImage of its own, so blocks do not share a reader.
        FilesystemImage own(stored);
        for (std::uint64_t x = b.begin; x < b.end; ++x) {
            double s = 0.0;
            for (std::uint64_t y = w.y0; y < w.y1; ++y)
                for (std::uint64_t z = w.z0; z < w.z1; ++z)
                    for (std::uint64_t q = 0; q < field.pointCount(); ++q) {
                        double value[6], quantity[6];
                        for (std::uint64_t m = 0; m < 6; ++m)
                            value[m] = own.read(x, y, z, q, m);
                        // The law is evaluated at the field's present m_temperature. The caller
                        // has to set the temperature of the case stored in the file first, which
                        // computeEffectiveTensorByEnergy does with a TemperatureScope.
                        if (convert)
                            field.pointResponse(ref, siteOf(c, x, y, z, q), value, quantity);
                        else
                            std::copy(value, value + 6, quantity);
                        double p = 0.0;
                        for (std::uint64_t m = 0; m < 6; ++m)
                            p += field.valueAt(q, m, x, y, z) * quantity[m];
                        // One factor comes from the field and the other from the file, one a
                        // strain and the other a stress, so p is an energy term. The weight of
                        // point q makes the points of a voxel add up to the voxel's share.
                        s += weights[q] * p;
                    }
            partials[x] = s;
        }
    });
    return partials.sum();
}

// The laws evaluated at another temperature change while a stored load
// case is converted; the step's value comes back afterwards.
class TemperatureScope
{
public:
    TemperatureScope(double& slot, double t)
        : m_slot(slot)
        , m_kept(slot)
    {
        // m_kept took the old value in the initialiser list, which runs before this assignment.
        slot = t;
    }
    // The value comes back on every way out of the block, also when a pass inside it throws.
    ~TemperatureScope() { m_slot = m_kept; }
    // A copy would write the kept value back a second time, at the end of its own lifetime, when
    // the slot may already hold another temperature.
    TemperatureScope(const TemperatureScope&) = delete;
    TemperatureScope& operator=(const TemperatureScope&) = delete;

private:
    double& m_slot;
    double m_kept;
};

}  // namespace

template <bool P>
const IsotropicLinearElasticMaterial& PolarizationEigenstrainTwin<P>::handOverReference(const SchemeContext& c)
{
    // The medium and its matrix are rebuilt when one of the two constants has changed. The flag
    // covers the first call, before any constants were remembered. The medium, the constants and
    // m_referenceMatrix change together, which referenceMatrixOf relies on.
    if (!m_referenceSet || m_lambda0 != c.reference.lambda0 || m_mu0 != c.reference.mu0) {
        // The constants go in negated: lambda0 = 1 and mu0 = 2 are set as -1 and -2. The sign of
        // the whole scheme hangs on this, since R and the laws' answers both come from this
        // medium.
        m_lawReference.setLameParameters(-c.reference.lambda0, -c.reference.mu0);
        m_lambda0 = c.reference.lambda0;
        m_mu0 = c.reference.mu0;
        m_referenceSet = true;
        m_referenceMatrix = Twin<P>::matrix(m_lawReference);
    }
    // This runs on every call, also with unchanged constants, because the context's list of laws
    // can have been filled anew since the last one. It writes to the laws and to members, so the
    // passes call the method once before their loop and not from inside it.
    for (const SmallStrainLaw& entry : c.lawStorage)
        if (entry.law != nullptr)
            entry.law->setReferenceMaterial(m_lawReference);
    // The result is the member itself, not a copy. Its address tells referenceMatrixOf that the
    // cached matrix applies, and a later call with other constants changes the medium for everyone
    // who still holds the reference.
    return m_lawReference;
}

template <bool P>
const Voigt6x6& PolarizationEigenstrainTwin<P>::referenceMatrixOf(const Reference& reference, Voigt6x6& scratch) const
{
    // Compares addresses, not constants. An equal medium stored elsewhere takes the longer way
    // below and gives the same matrix. In that case the result refers to scratch, which therefore
    // has to live as long as the result is used.
    if (m_referenceSet && &reference == &m_lawReference)
        return m_referenceMatrix;
    scratch = Twin<P>::matrix(reference);
    return scratch;
}

template <bool P>
double PolarizationEigenstrainTwin<P>::conversionTemperature(const KeyWordsTessaro& keywords, int loadCase,
                                                             bool base) const
{
    // A stored case minus its base no longer contains the step's temperature change, so with a
    // base just the case's own increment counts. With a step temperature of 20 and an increment of
    // 1, case 6 gives 1 with a base and 21 without, and case 0 gives 0 and 20.
    return (loadCase == 6 ? keywords.getMacroscopicTemperatureChangeIncrement() : 0.0) +
        (base ? 0.0 : m_stepTemperature);
}

template <bool P>
ElasticityHyperelasticityImage& PolarizationEigenstrainTwin<P>::workField()
{
    // Created on first use and again when the size of this field has changed. Its contents are
    // scratch: addExternalForce writes every point before it reads one.
    if (!m_work || m_work->size() != this->size())
        m_work = std::make_unique<StrainImage>(this->getSize1(), this->getSize2(), this->getSize3(), this->primaryRule(),
                                               this->secondaryRule(), this->name() + "_work");
    return *m_work;
}

template <bool P>
ElasticityHyperelasticityImage& PolarizationEigenstrainTwin<P>::auxiliaryField()
{
    // Holds the transformed unknown of the general scheme from one step to the next, unlike the
    // work field. A change of size makes a fresh field and the old coefficients are lost, so it
    // then has to be filled again before a step.
    if (!m_auxiliary || m_auxiliary->size() != this->size())
        m_auxiliary = std::make_shared<StrainImage>(this->getSize1(), this->getSize2(), this->getSize3(),
                                                    this->primaryRule(), this->secondaryRule(), "deltaEHat");
    return *m_auxiliary;
}

// a(k, m) is component m of case k summed over the window, and u(j, k) is the energy sum of the
// cases j and k. Neither has been divided by the window's voxel count nw when it arrives. u is
// taken by value because its upper half is overwritten.
Voigt6x6 familyTensorByEnergy(const KeyWordsTessaro& keywords, const Voigt6x6& a, Voigt6x6 u, double nw)
{
    // The caller fills u(j, k) for j >= k, which leaves the upper half to be mirrored from the
    // lower one.
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            u(i, j) = u(j, i);
    if (keywords.hasStrainOrStressLoad()) {
        // Both factors of the energy are proportional to the load increment, hence the square.
        // With nw = 4, an increment of 0.01 and an energy sum of 0.0012 the entry is 0.0012 / (4 *
        // 0.0001) = 3.
        const double delta = keywords.getMacroscopicLoadIncrement();
        return u / (nw * delta * delta);
    }
    const std::vector<int> present = presentLoadCases(keywords);
    // Rows and columns of cases that were not computed stay zero in the result.
    Voigt6x6 out = Voigt6x6::Zero();
    if (present.empty())
        return out;
    const Eigen::MatrixXd inverse = invertedBlock(a, present);
    const Eigen::Index n = inverse.rows();
    Eigen::MatrixXd us(n, n);
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j)
            us(i, j) = u(present[std::size_t(i)], present[std::size_t(j)]);
    // Both a and u carry a factor nw. The two inverses bring 1 / nw twice and u brings nw once, so
    // one nw has to be multiplied back. One case with nw = 4, mean 0.5 and tensor entry 3 has a =
    // 2 and u = 4 * 0.5 * 3 * 0.5 = 3, and 4 * (1/2) * 3 * (1/2) = 3.
    const Eigen::MatrixXd result = nw * inverse * us * inverse.transpose();
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j)
            out(present[std::size_t(i)], present[std::size_t(j)]) = result(i, j);
    return out;
}

Voigt6x6 familyTensorByStrain(const KeyWordsTessaro& keywords, const Voigt6x6& a, const Voigt6x6& s, double nw)
{
    // The dual sum is proportional to the load once, so the increment is not squared as it is for
    // the energy. With nw = 4, an increment of 0.01 and a sum of 0.12 the entry is 0.12 / 0.04 =
    // 3.
    if (keywords.hasStrainOrStressLoad())
        return s / (nw * keywords.getMacroscopicLoadIncrement());
    const std::vector<int> present = presentLoadCases(keywords);
    Voigt6x6 out = Voigt6x6::Zero();
    if (present.empty())
        return out;
    const Eigen::MatrixXd inverse = invertedBlock(a, present);
    for (std::size_t i = 0; i < present.size(); ++i)
        for (int col = 0; col < 6; ++col) {
            // Solves a T = s for the present cases. nw is contained in both sums and cancels. The
            // six columns are the measured dual components and need no case of their own, so a
            // present row is filled completely, whereas the energy form leaves the columns of
            // absent cases at zero.
            double v = 0.0;
            for (std::size_t j = 0; j < present.size(); ++j)
                v += inverse(Eigen::Index(i), Eigen::Index(j)) * s(present[j], col);
            out(present[i], col) = v;
        }
    return out;
}

void PolarizationEigenstrainImage::pointCaseValues(const Reference& reference, const SchemeContext& c,
                                                   std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                                   const double* value, double* response, double* dual) const
{
    const PointSite site = siteOf(c, x, y, z, q);
    // Both values are formed at the field's present temperature. The reference is used as given
    // and not handed to the laws here, so the caller does that first. The law is asked twice,
    // because pointDualValue forms the response for itself.
    pointResponse(reference, site, value, response);
    pointDualValue(reference, site, value, dual);
}

// ---- the passes ---------------------------------------------------------------

void PolarizationEigenstrainImage::responsePass(const SchemeContext& c)
{
    // The field holds y afterwards and x is gone. The buffer state is left alone on purpose:
    // within a step the field still counts as the iterate, and a caller that converts the field
    // for good sets the state itself.
    const Reference& reference = handOverReference(c);
    pointPass(*this, c, [&](const PointSite& site, const double* x, double* out) {
        pointResponse(reference, site, x, out);
    });
}

void PolarizationEigenstrainImage::dualValuePass(const SchemeContext& c)
{
    const Reference& reference = handOverReference(c);
    pointPass(*this, c, [&](const PointSite& site, const double* x, double* out) {
        pointDualValue(reference, site, x, out);
    });
}

void PolarizationEigenstrainImage::reflectPass(const SchemeContext& c)
{
    // First half of the default step. applyGreenOperator continues from these values once they are
    // transformed.
    const Reference& reference = handOverReference(c);
    pointPass(*this, c, [&](const PointSite& site, const double* x, double* out) {
        pointReflectedValue(reference, site, x, out);
    });
}

void PolarizationEigenstrainImage::reflectFromPreviousPass(const SchemeContext& c,
                                                          ElasticityHyperelasticityImage* previous, bool linearise)
{
    // With linearise the laws are expanded about the previous value instead of being evaluated at
    // the new one. The same medium is passed as context and as reference.
    const Reference& reference = handOverReference(c);
    previousPass(*this, previous, c, [&](const PointSite& site, const double* p, const double* n, double* out) {
        pointReflectedValueFromPrevious(reference, reference, site, p, n, out, linearise);
    });
}

void PolarizationEigenstrainImage::responseToIncrementPass(const SchemeContext& c,
                                                          ElasticityHyperelasticityImage* previous,
                                                          ElasticityHyperelasticityImage& current)
{
    const Reference& reference = handOverReference(c);
    incrementPass(*this, previous, current, c,
                  [&](const PointSite& site, const double* p, const double* at, const double* d, double* out) {
                      pointResponseToIncrement(reference, reference, site, p, at, d, out);
                  });
}

void PolarizationEigenstrainImage::dualValueToIncrementPass(const SchemeContext& c,
                                                           ElasticityHyperelasticityImage* previous,
                                                           ElasticityHyperelasticityImage& current)
{
    const Reference& reference = handOverReference(c);
    incrementPass(*this, previous, current, c,
                  [&](const PointSite& site, const double* p, const double* at, const double* d, double* out) {
                      pointDualValueToIncrement(reference, reference, site, p, at, d, out);
                  });
}

void PolarizationEigenstrainImage::reflectToIncrementPass(const SchemeContext& c,
                                                         ElasticityHyperelasticityImage* previous,
                                                         ElasticityHyperelasticityImage& current)
{
    // The field goes in as the increment d and comes out as the reflected value of current + d, so
    // it is no increment until incrementStep has taken current away again.
    const Reference& reference = handOverReference(c);
    incrementPass(*this, previous, current, c,
                  [&](const PointSite& site, const double* p, const double* at, const double* d, double* out) {
                      pointReflectedValueToIncrement(reference, reference, site, p, at, d, out);
                  });
}

// ---- the point operations -------------------------------------------------

template <bool P>
void PolarizationEigenstrainTwin<P>::referenceTensorProduct(const Reference& reference, const double* v,
                                                            double* out) const
{
    // The reference is isotropic: its normal block and its shear diagonal.
    Voigt6x6 scratch;
    const Voigt6x6& m = referenceMatrixOf(reference, scratch);
    // The result is collected here first, so out may be the same array as v. For a polarization
    // with lambda0 = mu0 = 1, v = (1, 0, 0, 0, 0, 0) gives (-3, -1, -1, 0, 0, 0).
    double result[6];
    for (int a = 0; a < 3; ++a)
        result[a] = m(a, 0) * v[0] + m(a, 1) * v[1] + m(a, 2) * v[2];
    for (int a = 3; a < 6; ++a)
        result[a] = m(a, a) * v[a];
    std::copy(result, result + 6, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::referenceTensorProductAt(const PointSite&, const Reference& reference,
                                                              const double* v, double* out) const
{
    // One reference medium serves the whole cell, so the site makes no difference here.
    referenceTensorProduct(reference, v, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::pointResponse(const Reference& reference, const PointSite& site,
                                                   const double* x, double* out) const
{
    // A point without a law answers with zero. Its dual value x + R y and its reflected value x +
    // 2 R y are then x itself.
    if (site.material == nullptr) {
        std::fill(out, out + 6, 0.0);
        return;
    }
    VoigtVector y;
    Twin<P>::response(*site.material, reference, site.l, site.i, site.j, site.k, m_temperature, voigtOf(x), y);
    store(y, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::pointDualValue(const Reference& reference, const PointSite& site,
                                                    const double* x, double* out) const
{
    double y[6];
    Voigt6x6 scratch;
    pointResponse(reference, site, x, y);
    // x is stress + C0 strain for a polarization, and adding R y = -C0 strain leaves the stress.
    // In one component with R = -1: strain 2 and stress 6 give x = 8, and 8 - 2 = 6. For an
    // eigenstrain the same sum leaves the strain.
    referenceCombination(referenceMatrixOf(reference, scratch), 1.0, y, x, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::pointReflectedValue(const Reference& reference, const PointSite& site,
                                                         const double* x, double* out) const
{
    double y[6];
    Voigt6x6 scratch;
    pointResponse(reference, site, x, y);
    // Twice R y turns the sign of the reference part: stress + C0 strain becomes stress - C0
    // strain. With the numbers x = 8, y = 2 and R = -1 the result is 8 - 4 = 4, which is 6 - 2.
    referenceCombination(referenceMatrixOf(reference, scratch), 2.0, y, x, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::pointResponseFromPrevious(const Reference& context, const Reference& reference,
                                                               const PointSite& site, const double* p,
                                                               const double* n, double* out, bool linearise) const
{
    if (site.material == nullptr) {
        std::fill(out, out + 6, 0.0);
        return;
    }
    const VoigtVector previous = voigtOf(p), value = voigtOf(n);
    VoigtVector y;
    // The linearised form expands about the previous value, which is passed both as history and as
    // the point of expansion. For the previous value 2 and the new value 5 the law gets 2, 2 and
    // the increment 3, and its answer stands for the value 5.
    if (linearise)
        Twin<P>::increment(*site.material, context, reference, site.l, site.i, site.j, site.k, m_temperature,
                           previous, previous, VoigtVector(value - previous), y);
    else
        Twin<P>::fromPrevious(*site.material, context, reference, site.l, site.i, site.j, site.k, m_temperature,
                              previous, value, y);
    store(y, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::pointDualValueFromPrevious(const Reference& context,
                                                                const Reference& reference, const PointSite& site,
                                                                const double* p, const double* n, double* out,
                                                                bool linearise) const
{
    double y[6];
    Voigt6x6 scratch;
    pointResponseFromPrevious(context, reference, site, p, n, y, linearise);
    // The base of the sum is the new value n. The previous value enters through y alone.
    referenceCombination(referenceMatrixOf(reference, scratch), 1.0, y, n, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::pointReflectedValueFromPrevious(const Reference& context,
                                                                     const Reference& reference,
                                                                     const PointSite& site, const double* p,
                                                                     const double* n, double* out,
                                                                     bool linearise) const
{
    double y[6];
    Voigt6x6 scratch;
    pointResponseFromPrevious(context, reference, site, p, n, y, linearise);
    // n is reflected, as in the form without a history, so with a law that ignores its history
    // both give the same value.
    referenceCombination(referenceMatrixOf(reference, scratch), 2.0, y, n, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::pointResponseToIncrement(const Reference& context, const Reference& reference,
                                                              const PointSite& site, const double* p,
                                                              const double* c, const double* d, double* out) const
{
    if (site.material == nullptr) {
        std::fill(out, out + 6, 0.0);
        return;
    }
    VoigtVector y;
    // p is the history, c the point of expansion and d the increment. The history and the point of
    // expansion are separate arguments here, since the iterate has moved on from the previous
    // step.
    Twin<P>::increment(*site.material, context, reference, site.l, site.i, site.j, site.k, m_temperature,
                       voigtOf(p), voigtOf(c), voigtOf(d), y);
    store(y, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::pointDualValueToIncrement(const Reference& context, const Reference& reference,
                                                               const PointSite& site, const double* p,
                                                               const double* c, const double* d, double* out) const
{
    double y[6];
    Voigt6x6 scratch;
    pointResponseToIncrement(context, reference, site, p, c, d, y);
    referenceCombination(referenceMatrixOf(reference, scratch), 1.0, y, c, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::pointReflectedValueToIncrement(const Reference& context,
                                                                    const Reference& reference,
                                                                    const PointSite& site, const double* p,
                                                                    const double* c, const double* d,
                                                                    double* out) const
{
    double y[6], cd[6];
    Voigt6x6 scratch;
    pointResponseToIncrement(context, reference, site, p, c, d, y);
    // y belongs to the value c + d, so the same sum has to be its base. With c = 7, d = 1, y = 2
    // and R = -1 the result is 8 - 4 = 4, the reflected value of 8. With c alone as the base it
    // would be 3.
    for (int m = 0; m < 6; ++m)
        cd[m] = c[m] + d[m];
    referenceCombination(referenceMatrixOf(reference, scratch), 2.0, y, cd, out);
}

// ---- the scheme step ------------------------------------------------------

template <bool P>
void PolarizationEigenstrainTwin<P>::linearSchemeStep(const SchemeContext& c, const double* load)
{
    // The polarization's unknown is no strain: the force enters through its
    // own term.
    if (c.bodyForceActive()) {
        // The pointer is dereferenced without a test, so a context with an active body force has
        // to carry the strain field.
        linearSchemeStep(c, load, *c.bodyForceStrain);
        return;
    }
    schemeStep(c, load, nullptr);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::linearSchemeStep(const SchemeContext& c, const double* load, FFTImage& strain)
{
    schemeStep(c, load, &strain);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::schemeStep(const SchemeContext& c, const double* load, FFTImage* strain)
{
    checkSchemeSupported(*this, c);
    const bool general = !c.keywords->hasDefaultAlphaBeta();
    if (general) {
        // x is overwritten by y here and lives on as coefficients in the auxiliary field. That
        // field has to match the values of this one when the step begins, since nothing in the
        // step transforms x again.
        this->responsePass(c);
        // The force's strain has zero mean and no Nyquist part: added before
        // the transform it is the term added to the coefficients.
        if (strain != nullptr)
            addExternalForceGeneral(c, *strain);
        // The strain is not passed on, because the force is already part of y. Passing it would
        // change nothing in the general branch, which reads no strain.
        transformedStep(c, load);
        return;
    }
    // In the default scheme the force cannot be added to y beforehand, as y is used up in the
    // reflected value. It goes along to transformedStep as a term of its own.
    this->reflectPass(c);
    transformedStep(c, load, nullptr, strain);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::nonlinearSchemeStep(const SchemeContext& c,
                                                         ElasticityHyperelasticityImage* previous, const double* load)
{
    nonlinearSchemeStep(c, previous, load, false);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::nonlinearSchemeStep(const SchemeContext& c,
                                                         ElasticityHyperelasticityImage* previous, const double* load,
                                                         bool useLinearizedLaw)
{
    // The checks come before the pass because the pass overwrites the iterate, and an error found
    // later would leave the field half way through a step.
    checkSchemeSupported(*this, c);
    if (previous != nullptr && previous->size() != this->size())
        fatalInputError("The field " + this->name() + " and its previous field " + previous->name() +
                        " need one layout");
    // The force enters as in the plain step (off for the homogeneous steps).
    FFTImage* strain = c.bodyForceActive() ? c.bodyForceStrain : nullptr;
    if (!c.keywords->hasDefaultAlphaBeta()) {
        // The responses replace the values as in a conversion, but the field
        // still holds its iterate: the buffer state stays.
        const Reference& reference = handOverReference(c);
        previousPass(*this, previous, c, [&](const PointSite& site, const double* p, const double* n, double* out) {
            pointResponseFromPrevious(reference, reference, site, p, n, out, useLinearizedLaw);
        });
        if (strain != nullptr)
            addExternalForceGeneral(c, *strain);
        transformedStep(c, load);
        return;
    }
    this->reflectFromPreviousPass(c, previous, useLinearizedLaw);
    transformedStep(c, load, nullptr, strain);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::linearizedSchemeStep(const SchemeContext& c,
                                                          ElasticityHyperelasticityImage* previous,
                                                          ElasticityHyperelasticityImage& current, const double* load)
{
    incrementStep(c, previous, current, load, c.bodyForceActive() ? c.bodyForceStrain : nullptr);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::linearizedSchemeStep(const SchemeContext& c,
                                                          ElasticityHyperelasticityImage* previous,
                                                          ElasticityHyperelasticityImage& current, const double* load,
                                                          FFTImage& strain)
{
    incrementStep(c, previous, current, load, &strain);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::incrementStep(const SchemeContext& c, ElasticityHyperelasticityImage* previous,
                                                   ElasticityHyperelasticityImage& current, const double* load,
                                                   FFTImage* strain)
{
    checkSchemeSupported(*this, c);
    if (current.size() != this->size() || (previous != nullptr && previous->size() != this->size()))
        fatalInputError("The increment " + this->name() + " and the field " + current.name() + " need one layout");
    if (c.keywords->hasDefaultAlphaBeta()) {
        // The step works on the whole value current + d, and the subtraction at the end makes an
        // increment of it again. If current is 5 and d is 1, the step starts from 6. If it ends at
        // 6.2, the field is left with 1.2.
        this->reflectToIncrementPass(c, previous, current);
        transformedStep(c, load, nullptr, strain);
        *this -= current;
        return;
    }
    // This has to hold the transform of the current field's unknown. transformedStep adds it to
    // the auxiliary field of the increment and takes it away again.
    ElasticityHyperelasticityImage* currentAuxiliary = current.partnerField(c);
    // Both auxiliary fields are read while one of them is written.
    if (currentAuxiliary == nullptr || currentAuxiliary->size() != this->size() ||
        currentAuxiliary == &auxiliaryField())
        fatalInputError("The increment " + this->name() + " needs the field " + current.name() +
                        " with an auxiliary field of its own");
    this->responseToIncrementPass(c, previous, current);
    if (strain != nullptr)
        addExternalForceGeneral(c, *strain);
    // Nothing is subtracted afterwards, unlike in the default branch: transformedStep has already
    // taken the current field away, in frequency space.
    transformedStep(c, load, currentAuxiliary);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::transformedStep(const SchemeContext& c, const double* load,
                                                     ElasticityHyperelasticityImage* currentAuxiliary,
                                                     FFTImage* strain)
{
    const bool general = !c.keywords->hasDefaultAlphaBeta();
    // From here to backwardFFT the field holds coefficients. The mean rule, the Green operators
    // and setMeanValue work on that state, so none of them can move out of this stretch.
    this->forwardFFT();
    // A filtered operator is no projection (Gamma0 C0 e_f = w e_f, w the
    // filter weight): its step would turn the term before it into 2 w - 1
    // times the 2 C0 e_f the solution needs, so there that is added after it.
    const bool forceBefore = !general && strain != nullptr && c.filterType == 0;
    const bool forceAfter = !general && strain != nullptr && c.filterType != 0;
    // This changes no zero frequency, so the means read below are still those of the reflected
    // values.
    if (forceBefore)
        addExternalForce(c, *strain);
    const std::uint64_t points = this->pointCount();
    // Every point's zero frequency takes its mean: with the first point's
    // alone the others keep the mean of their reflected values, and the
    // fixed point of a 4 x 2 x 2 laminate (contrast 10, Q1FE, two points,
    // strain load 0.01) reached 1e46 after 300 steps instead of holding 0.01.
    if (!general) {
        // The order matters. prescribedMean reads the zero frequency of the reflected values, so
        // the means are worked out before the operator's pass over the coefficients. They are set
        // after it, so that they are what the zero frequency ends up with.
        const std::vector<double> means = readMacroscopicLoad(c, load);
        applyGreenOperator(c);
        for (std::uint64_t q = 0; q < points; ++q)
            this->setMeanValue(q, means.data() + 6 * q);
    } else {
        ElasticityHyperelasticityImage& w = auxiliaryField();
        // For an increment the auxiliary field holds just the increment's coefficients. The mean
        // rule and the operator are written for the whole unknown, so the current field is added
        // first. The transform is linear, so adding coefficients is the same as adding values.
        if (currentAuxiliary != nullptr)
            w += *currentAuxiliary;
        const std::vector<double> means = readMacroscopicLoad(c, load);
        applyGreenOperatorGeneral(c, w);
        for (std::uint64_t q = 0; q < points; ++q)
            w.setMeanValue(q, means.data() + 6 * q);
        if (currentAuxiliary != nullptr)
            w -= *currentAuxiliary;
        // A copy and not a swap: the auxiliary field stays transformed and is the x of the next
        // step, while the copy in this field goes back to real space.
        copyStorage(w, *this);
    }
    this->backwardFFT();
    if (forceAfter) {
        // The values are real again here, so the force is added point by point and needs no
        // transform. Its factor is the opposite of the one in addExternalForce for a polarization,
        // because no Green operator follows to turn the sign.
        const Voigt6x6 r = Twin<P>::matrix(handOverReference(c));
        // -2 R F(f): 2 C0 e_f for the polarization, 2 S0 s_f for the eigenstrain.
        forceResponse(c, *strain, *this,
                      [&](const double* response, double* x) { referenceCombination(r, -2.0, response, x, x); });
    }
}

template <bool P>
void PolarizationEigenstrainTwin<P>::applyGreenOperator(const SchemeContext& c)
{
    const Voigt6x6 r = Twin<P>::matrix(handOverReference(c));
    // G is Gamma0 for the polarization and Delta0 for the eigenstrain; the
    // Green road gives -G and -G' of its input.
    if (c.greenOperatorType == 0 && c.filterType == 0 && this->pointCount() == 1) {
        // The closed form of the continuous operator, in place.
        const FieldView view = this->pointView();
        kernels::PolarizationEigenstrainImage::greenReflectionSpecializedKernel(
            view, c.reference.record(), r, c.lengths, 0, false,
            [&](const GreenConstants& record, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const CoefficientFactors&, std::complex<double>* v) {
                // With -G x = 0 the reflection x + 2 R G x leaves the coefficient as it came.
                if (unpairedNyquist(view, i, j, kc)) {
                    std::fill(v, v + 6, std::complex<double>());
                    return;
                }
                if constexpr (P) {
                    // The strain fluctuation is -Gamma0 tau.
                    specializedGreenOperator(record, xi, v);
                    for (int m = 0; m < 6; ++m)
                        v[m] = -v[m];
                } else {
                    specializedStressGreenOperator(record, xi, v);
                }
            });
        return;
    }
    // The other operators one coefficient at a time, in one pass:
    // x + 2 R G x = x + 2 (-R) (-G x).
    const FieldView view = this->pointView();
    // The operator g delivers -G x, so the matrix is negated as well and the two signs cancel. In
    // one component with R = -1, x = 8 and G x = 3: 8 + 2 * 1 * (-3) = 2, the same as 8 + 2 * (-1)
    // * 3.
    const kernels::Matrix6x6 minusR = -r;
    withCoefficientGreenOperator(*this, view, c, P, [&](const CoefficientGreenOperator& g) {
        kernels::PolarizationEigenstrainImage::greenReflectionPointsKernel(view, c.lengths, minusR, 2.0, g);
    });
}

template <bool P>
void PolarizationEigenstrainTwin<P>::applyGreenOperatorGeneral(const SchemeContext& c,
                                                               ElasticityHyperelasticityImage& w)
{
    const Voigt6x6 r = Twin<P>::matrix(handOverReference(c));
    const double alpha = c.keywords->getAlpha(), beta = c.keywords->getBeta();
    if (c.greenOperatorType == 0 && c.filterType == 0 && this->pointCount() == 1) {
        // The closed forms, one pass over the coefficients: the kernel adds
        // alpha R g(w + R y) + beta g'(y), g = -G and g' = -G' (G is Gamma0
        // for the polarization, Delta0 for the eigenstrain; the reference
        // holds the negated pair).
        const FieldView view = w.pointView();
        const auto closedForm = [](bool strain, const GreenConstants& record, const double* xi,
                                   std::complex<double>* v) {
            if (strain) {
                specializedGreenOperator(record, xi, v);
                for (int m = 0; m < 6; ++m)
                    v[m] = -v[m];
            } else {
                specializedStressGreenOperator(record, xi, v);
            }
        };
        kernels::PolarizationEigenstrainImage::coupledGreenSpecializedKernel(
            view, this->pointView(), c.reference.record(), r, alpha, beta, c.lengths, 0, false,
            [&](const GreenConstants& record, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const CoefficientFactors&, std::complex<double>* u) {
                if (unpairedNyquist(view, i, j, kc)) {
                    std::fill(u, u + 6, std::complex<double>());
                    return;
                }
                closedForm(P, record, xi, u);
            },
            [&](const GreenConstants& record, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const CoefficientFactors&, std::complex<double>* y) {
                // The companion's whole reference medium, as below.
                if (unpairedNyquist(view, i, j, kc)) {
                    std::complex<double> ry[6];
                    for (int a = 0; a < 6; ++a) {
                        double re = 0.0, im = 0.0;
                        for (int b = 0; b < 6; ++b) {
                            re += r(a, b) * y[b].real();
                            im += r(a, b) * y[b].imag();
                        }
                        ry[a] = {-re, -im};
                    }
                    std::copy(ry, ry + 6, y);
                    return;
                }
                closedForm(!P, record, xi, y);
            });
        return;
    }
    // The other operators one coefficient at a time, in one pass:
    // w + alpha R G(w + R y) + beta G'(y), y this field, as
    // w + alpha (-R) (-G(w + R y)) - beta (-G'(y)).
    // G' is filtered as G is: the weight cancels, so a filter leaves this fixed point the unfiltered one.
    if (w.size() != this->size())
        fatalInputError("The field " + w.name() + " and the field " + this->name() + " need one layout");
    // For alpha = 2, beta = -2 and G' = -R - R G R this is the default step. In one component with
    // R = -1, G = 0.25, w = 8 and y = 2, G' is 0.75 and the sum is 8 - 2 * 0.25 * 6 - 2 * 0.75 * 2
    // = 2. The default scheme reflects 8 to 4 and gets 4 - 2 * 0.25 * 4 = 2.
    const FieldView view = w.pointView(), y = this->pointView();
    const kernels::Matrix6x6 m = r;
    const bool basic = c.greenOperatorType == 0;
    withCoefficientGreenOperator(*this, y, c, P, [&](const CoefficientGreenOperator& g) {
        // The negated flag selects the companion: the stress operator for a polarization, the
        // strain operator for an eigenstrain. Both operators are set up once around the kernel and
        // not for each coefficient.
        withCoefficientGreenOperator(*this, y, c, !P, [&](const CoefficientGreenOperator& companion) {
            kernels::PolarizationEigenstrainImage::coupledGreenPointsKernel(
                view, y, c.lengths, m, alpha, beta, g,
                [&](std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi, ComplexValue* v) {
                    if (basic && unpairedNyquist(view, i, j, kc)) {
                        // The companion's whole reference medium there, as above.
                        companionAtUnpairedNyquist(m, view.pointCount, v);
                        return;
                    }
                    companion(i, j, kc, xi, v);
                });
        });
    });
}

template <bool P>
void PolarizationEigenstrainTwin<P>::prescribedMean(const SchemeContext& c, const double* load, std::uint64_t q,
                                                    double* out)
{
    // The zero frequency lies with rank 0; elsewhere out is not read.
    if (mpiRank() != 0)
        return;
    // A load of the unknown itself is its mean, so nothing has to be measured.
    if (!c.keywords->hasStrainOrStressLoad()) {
        std::copy(load, load + 6, out);
        return;
    }
    // The field holds the transformed reflected values, so this is the mean of x + 2 R y.
    // Subtracting 2 R load leaves x + 2 R (y - load): with R = -1, x = 8, y = 2 and the load 2 it
    // is 4 + 4 = 8, the mean the step began with. A load of 2.1 gives 8.2.
    const Six own = meanOf(*this, q);
    double re[6];
    referenceTensorProduct(handOverReference(c), load, re);
    for (int m = 0; m < 6; ++m)
        out[m] = own[std::size_t(m)] - 2.0 * re[m];
}

template <bool P>
void PolarizationEigenstrainTwin<P>::prescribedMeanGeneral(const SchemeContext& c, ElasticityHyperelasticityImage& w,
                                                           const double* load, std::uint64_t q, double* out)
{
    if (mpiRank() != 0)
        return;
    if (!c.keywords->hasStrainOrStressLoad()) {
        std::copy(load, load + 6, out);
        return;
    }
    // Here this field holds the responses and w the unknown, so the two means are y and x.
    const Six own = meanOf(*this, q), auxiliary = meanOf(w, q);
    double difference[6], product[6];
    for (int m = 0; m < 6; ++m)
        difference[m] = load[m] - own[std::size_t(m)];
    referenceTensorProduct(handOverReference(c), difference, product);
    const double beta = c.keywords->getBeta();
    // The mean of x moves until the mean response equals the load. With x = 8, y = 2, a load of
    // 2.1, R = -1 and beta = -2 it becomes 8 + (-2) * (-0.1) = 8.2, as in the default scheme. When
    // y has reached the load the correction vanishes.
    for (int m = 0; m < 6; ++m)
        out[m] = auxiliary[std::size_t(m)] + beta * product[m];
}

// Hands the force's part of the solution quantity to add at each point, together with the point's
// six values. add decides whether these are overwritten, as in the work field, or added to.
template <bool P>
template <class Add>
void PolarizationEigenstrainTwin<P>::forceResponse(const SchemeContext& c, FFTImage& strain,
                                                   ElasticityHyperelasticityImage& field, Add&& add)
{
    const FieldView target = field.pointView();
    const FieldView source = strain.fieldView();
    // The strain field may have six components that serve all points of a voxel, or six for each
    // point. Another count, or another grid, would make the pointer arithmetic below read foreign
    // values.
    if (source.slices != target.slices || source.rows != target.rows || source.columns != target.columns ||
        (source.components != 6 && source.components != 6 * target.pointCount))
        fatalInputError("The strain of the body force does not fit the field " + field.name());
    // The reference medium's stiffness C0: the law reference is the negated pair.
    const Voigt6x6 c0 = -Twin<true>::matrix(handOverReference(c));
    const double none[6] = {};
    kernels::forEachPoint(target, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        // One strain for all points, or one per point.
        const double* e = source.point(i, j, k, 0) + (source.components >= 6 * target.pointCount ? 6 * l : 0);
        // The solution quantity of a polarization is a strain, so e is used as it is. That of an
        // eigenstrain is a stress, so e is multiplied by C0 first.
        double response[6];
        if constexpr (P)
            std::copy(e, e + 6, response);
        else
            referenceCombination(c0, 1.0, e, none, response);
        add(response, target.point(i, j, k, l));
    });
}

template <bool P>
void PolarizationEigenstrainTwin<P>::addExternalForce(const SchemeContext& c, FFTImage& strain)
{
    if (!c.keywords->hasDefaultAlphaBeta())
        fatalInputError("The external force with input/Alpha and input/Beta other than 2 and -2 is not available yet");
    const Voigt6x6 r = Twin<P>::matrix(handOverReference(c));
    // R times twice the general scheme's components (e_f, resp. -s_f): with
    // them once the fixed point misses the solution by half the force.
    const double factor = P ? 2.0 : -2.0;
    // The term is formed in a field of its own because this one is already transformed and the
    // force's strain is given in real space.
    ElasticityHyperelasticityImage& work = workField();
    const double none[6] = {};
    // The zero base makes this an assignment, so nothing from an earlier step survives in the work
    // field.
    forceResponse(c, strain, work,
                  [&](const double* response, double* w) { referenceCombination(r, factor, response, none, w); });
    // The force already stands in the field when the plans are made. The flag therefore has to be
    // one whose planning leaves the arrays alone, which an estimate does and a measuring planner
    // does not.
    if (!work.plansCreated())
        work.createPlans("Estimate");
    work.forwardFFT();
    // The zero frequency is the mean rule's alone.
    for (std::uint64_t q = 0; q < this->pointCount(); ++q)
        work.setMeanValue(q, none);
    fft::addScaled(*this, work, 1.0);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::addExternalForceGeneral(const SchemeContext& c, FFTImage& strain)
{
    // The eigenstrain field takes -s_f (see the declaration).
    const double scale = P ? 1.0 : -1.0;
    // The field holds the responses y in real space at this moment, so the force's part is simply
    // added to them. It has to happen after the response pass and before the forward transform.
    forceResponse(c, strain, *this, [scale](const double* response, double* y) {
        for (int m = 0; m < 6; ++m)
            y[m] += scale * response[m];
    });
}

template <bool P>
std::vector<double> PolarizationEigenstrainTwin<P>::readMacroscopicLoad(const SchemeContext& c, const double* load)
{
    const bool general = !c.keywords->hasDefaultAlphaBeta();
    const std::uint64_t points = this->pointCount();
    // Six values per point, zero at first. On ranks other than 0 the mean rules return at once and
    // the zeros stay.
    std::vector<double> means(6 * points);
    // The points are treated one by one since their reflected values or responses have different
    // means, although the load is the same for all of them.
    for (std::uint64_t q = 0; q < points; ++q) {
        if (general)
            prescribedMeanGeneral(c, auxiliaryField(), load, q, means.data() + 6 * q);
        else
            prescribedMean(c, load, q, means.data() + 6 * q);
    }
    return means;
}

template <bool P>
void PolarizationEigenstrainTwin<P>::macroscopicMeanValue(const SchemeContext& c, const double* load, double* out)
{
    if (!c.keywords->hasStrainOrStressLoad()) {
        std::copy(load, load + 6, out);
        return;
    }
    // The part of the prescribed mean that depends on the load alone: the default rule contains -2
    // R load and the general one beta R load. With R = -1 and a load of 0.01 the default scheme
    // gives 0.02. The field's own mean does not enter, so no transform is needed.
    const double factor = c.keywords->hasDefaultAlphaBeta() ? -2.0 : c.keywords->getBeta();
    double re[6];
    referenceTensorProduct(handOverReference(c), load, re);
    for (int m = 0; m < 6; ++m)
        out[m] = factor * re[m];
}

template <bool P>
ElasticityHyperelasticityImage* PolarizationEigenstrainTwin<P>::partnerField(const SchemeContext& c)
{
    // The default scheme carries nothing from step to step besides the field itself. In the
    // general scheme the first call creates the auxiliary field, and later calls return the same
    // one as long as the size stays.
    return c.keywords->hasDefaultAlphaBeta() ? nullptr : &auxiliaryField();
}

template <bool P>
double PolarizationEigenstrainTwin<P>::squaredDistanceFromZeroLoad()
{
    return summedOverProcesses(kernels::ElasticityImage::squaredNormKernel(this->pointView(), 6));
}

template <bool P>
double PolarizationEigenstrainTwin<P>::linearizedStressConvergenceMeasure(const SchemeContext& c,
                                                                         ElasticityHyperelasticityImage* previous,
                                                                         ElasticityHyperelasticityImage& current)
{
    if (current.size() != this->size() || (previous != nullptr && previous->size() != this->size()))
        fatalInputError("The correction " + this->name() + " and the field " + current.name() + " need one layout");
    const IsotropicLinearElasticMaterial& reference = handOverReference(c);
    const FieldView view = this->pointView(), at = current.pointView();
    const FieldView before = previous != nullptr ? previous->pointView() : view;
    const double zeros[6] = {0, 0, 0, 0, 0, 0};
    return summedOverProcesses(kernels::sumOverPoints(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k,
                                                                std::uint64_t l) {
        const PointSite site = siteOf(c, i, j, k, l);
        const double* p = previous != nullptr ? before.point(i, j, k, l) : zeros;
        const double* value = at.point(i, j, k, l);
        const double* d = view.point(i, j, k, l);
        double a[6], b[6];
        if constexpr (P) {
            pointDualValueFromPrevious(reference, reference, site, p, value, a, false);
            pointDualValueToIncrement(reference, reference, site, p, value, d, b);
        } else {
            pointResponseFromPrevious(reference, reference, site, p, value, a, false);
            pointResponseToIncrement(reference, reference, site, p, value, d, b);
        }
        double s = 0.0;
        for (int m = 0; m < 6; ++m)
            s += (b[m] - a[m]) * (b[m] - a[m]);
        return view.weights[l] * s;
    }));
}

template <bool P>
double PolarizationEigenstrainTwin<P>::stressConvergenceMeasure(const SchemeContext& c)
{
    const IsotropicLinearElasticMaterial& reference = handOverReference(c);
    const FieldView view = this->pointView();
    // A weighted sum of squares over the points of all processes, with no root and no division by
    // the voxel count. The six stress components count once each, shears included: (3, 4, 0, 0, 0,
    // 0) with weight 1 adds 25. The field itself is not changed.
    return summedOverProcesses(kernels::sumOverPoints(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k,
                                                                std::uint64_t l) {
        // The stress: the dual value of a polarization, the response to an
        // eigenstrain.
        double stress[6];
        if constexpr (P)
            pointDualValue(reference, siteOf(c, i, j, k, l), view.point(i, j, k, l), stress);
        else
            pointResponse(reference, siteOf(c, i, j, k, l), view.point(i, j, k, l), stress);
        double s = 0.0;
        for (int m = 0; m < 6; ++m)
            s += stress[m] * stress[m];
        return view.weights[l] * s;
    }));
}

template <bool P>
double PolarizationEigenstrainTwin<P>::stressConvergenceMeasureFrom(const SchemeContext& c,
                                                                   ElasticityHyperelasticityImage* previous,
                                                                   bool useLinearizedLaw)
{
    // Without a previous field its zeros stand for it; the linearised laws
    // then still expand about them.
    if (previous != nullptr && previous->size() != this->size())
        fatalInputError("The stress of " + this->name() + " from " + previous->name() + " needs one layout");
    const IsotropicLinearElasticMaterial& reference = handOverReference(c);
    const FieldView view = this->pointView();
    const FieldView before = previous != nullptr ? previous->pointView() : view;
    const double zeros[6] = {0, 0, 0, 0, 0, 0};
    return summedOverProcesses(kernels::sumOverPoints(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k,
                                                                std::uint64_t l) {
        const PointSite site = siteOf(c, i, j, k, l);
        // The zeros are passed as the history and not left out, so the same law form is called
        // with and without a previous field.
        const double* p = previous != nullptr ? before.point(i, j, k, l) : zeros;
        double stress[6];
        if constexpr (P)
            pointDualValueFromPrevious(reference, reference, site, p, view.point(i, j, k, l), stress,
                                       useLinearizedLaw);
        else
            pointResponseFromPrevious(reference, reference, site, p, view.point(i, j, k, l), stress,
                                      useLinearizedLaw);
        double s = 0.0;
        for (int m = 0; m < 6; ++m)
            s += stress[m] * stress[m];
        return view.weights[l] * s;
    }));
}

template <bool P>
void PolarizationEigenstrainTwin<P>::applyMaterialLaw(const SchemeContext& c)
{
    // Comes before the pass because the pass overwrites the field's values in place.
    this->flushPendingStepSave();
    const Reference& reference = handOverReference(c);
    previousPass(*this, nullptr, c, [&](const PointSite& site, const double* p, const double* n, double* out) {
        pointDualValueFromPrevious(reference, reference, site, p, n, out, false);
    });
    // The field holds the dual quantity from here on. A scheme step would take it for the unknown,
    // so the state has to say otherwise.
    this->setBufferState(SolutionBufferState::Derived);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::updateMaterialStates(ElasticityHyperelasticityImage* previous,
                                                          const SchemeContext& c)
{
    const Reference& reference = handOverReference(c);
    // Reads both fields and changes neither; what changes is the laws' stored state at each point.
    // A missing previous field counts as zeros. The same negated medium is passed twice, as in the
    // passes, so the laws update for the values they answered in the solve.
    lawSweep(*this, previous, c,
             [&](const SmallStrainLaw& entry, const PointSite& s, const VoigtVector& p, const VoigtVector& v) {
                 DiscretizedElasticMaterial& law = *entry.law;
                 if constexpr (P) {
                     if (law.hasInternalVariablesPolarization())
                         law.updateInternalSolutionPolarization(reference, reference, s.l, s.i, s.j, s.k, p, v);
                 } else {
                     if (law.hasInternalVariablesEigenstrain())
                         law.updateInternalSolutionEigenstrain(reference, reference, s.l, s.i, s.j, s.k, p, v);
                 }
             });
}

template <bool P>
void PolarizationEigenstrainTwin<P>::updateInternalVariables(ElasticityHyperelasticityImage& other, bool zeroOther,
                                                             const SchemeContext& c)
{
    const Reference& reference = handOverReference(c);
    // With zeroOther the other field is not read, and the laws get a zero vector in its place.
    lawSweep(*this, zeroOther ? nullptr : &other, c,
             [&](const SmallStrainLaw& entry, const PointSite& s, const VoigtVector& o, const VoigtVector& v) {
                 DiscretizedElasticMaterial& law = *entry.law;
                 if constexpr (P) {
                     if (law.hasInternalVariablesPolarization())
                         law.updateInternalVariablesPolarization(reference, reference, s.l, s.i, s.j, s.k, o, v);
                 } else {
                     if (law.hasInternalVariablesEigenstrain())
                         law.updateInternalVariablesEigenstrain(reference, reference, s.l, s.i, s.j, s.k, o, v);
                 }
             });
}

template <bool P>
Voigt6x6 PolarizationEigenstrainTwin<P>::getCVoigtAverage(ElasticityHyperelasticityImage& reference,
                                                          const SchemeContext& c)
{
    return voxelWeightedLawMean(*this, reference, c, false,
                                [](DiscretizedElasticMaterial& law, const FieldView& a, const FieldView& b) {
                                    return P ? law.getCVoigtAveragePolarization(a, b)
                                             : law.getCVoigtAverageEigenstrain(a, b);
                                });
}

template <bool P>
Voigt6x6 PolarizationEigenstrainTwin<P>::getCVoigtInverseAverage(ElasticityHyperelasticityImage& reference,
                                                                 const SchemeContext& c)
{
    // The flag and the averages have to match: true goes with the inverse averages, as false goes
    // with the stiffness averages in getCVoigtAverage.
    return voxelWeightedLawMean(*this, reference, c, true,
                                [](DiscretizedElasticMaterial& law, const FieldView& a, const FieldView& b) {
                                    return P ? law.getCVoigtInverseAveragePolarization(a, b)
                                             : law.getCVoigtInverseAverageEigenstrain(a, b);
                                });
}

namespace {
// Only laws that are not linear in the formulation are linearised. Not
// "not affine": a law with memory for its linearisation (a user routine
// declared affine, say) answers its linearised form from the stores these
// two sweeps fill, whatever its affinity.
template <bool P>
bool linearInFormulation(const DiscretizedElasticMaterial& law)
{
    return P ? law.isLinearPolarization() : law.isLinearEigenstrain();
}
}  // namespace

template <bool P>
void PolarizationEigenstrainTwin<P>::initMaterialStates(const SchemeContext& c)
{
    // One call for each law of the context, not one for each voxel. It has to come before
    // updateLinearizations, which fills the laws' stores point by point and leaves out the same
    // laws.
    for (const SmallStrainLaw& entry : c.lawStorage) {
        if (entry.law == nullptr || linearInFormulation<P>(*entry.law))
            continue;
        if constexpr (P)
            entry.law->initLinearizationPolarization();
        else
            entry.law->initLinearizationEigenstrain();
    }
}

template <bool P>
void PolarizationEigenstrainTwin<P>::updateLinearizations(ElasticityHyperelasticityImage& other,
                                                          const SchemeContext& c)
{
    const Reference& reference = handOverReference(c);
    lawSweep(*this, &other, c,
             [&](const SmallStrainLaw& entry, const PointSite& s, const VoigtVector& o, const VoigtVector& v) {
                 // This has to be the same test as in initMaterialStates, or a law would be
                 // updated whose store was not set up.
                 if (linearInFormulation<P>(*entry.law))
                     return;
                 if constexpr (P)
                     entry.law->updateLinearizationPolarization(reference, reference, s.l, s.i, s.j, s.k, o, v);
                 else
                     entry.law->updateLinearizationEigenstrain(reference, reference, s.l, s.i, s.j, s.k, o, v);
             });
}

template <bool P>
void PolarizationEigenstrainTwin<P>::convertToSolutionField(const SchemeContext& c)
{
    this->flushPendingStepSave();
    const Reference& reference = handOverReference(c);
    // Replaces the unknown by the response with a zero history. Nothing here can bring the unknown
    // back, so a caller that needs it again has to keep or reload it.
    previousPass(*this, nullptr, c, [&](const PointSite& site, const double* p, const double* n, double* out) {
        pointResponseFromPrevious(reference, reference, site, p, n, out, false);
    });
    this->setBufferState(SolutionBufferState::Derived);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::voxelPrimaryValue(const SchemeContext& c, std::uint64_t q,
                                                       std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                                       const double* value, double* out)
{
    // The medium is taken as the last hand-over left it, so a pass or another call of
    // handOverReference must have run with this context's constants. The call for a single voxel
    // does not hand it over again.
    pointResponse(m_lawReference, siteOf(c, x, y, z, q), value, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::voxelDualValue(const SchemeContext& c, std::uint64_t q, std::uint64_t x,
                                                    std::uint64_t y, std::uint64_t z, const double* value,
                                                    double* out)
{
    pointDualValue(m_lawReference, siteOf(c, x, y, z, q), value, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::evaluateMaterial(const SchemeContext& c, std::uint64_t q, std::uint64_t x,
                                                      std::uint64_t y, std::uint64_t z, const double* previous,
                                                      const double* value, double* out)
{
    const double zeros[6] = {0, 0, 0, 0, 0, 0};
    // A null previous stands for a zero history, as in the passes over the whole field.
    pointResponseFromPrevious(m_lawReference, m_lawReference, siteOf(c, x, y, z, q),
                              previous != nullptr ? previous : zeros, value, out, false);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::evaluateLinearizedMaterial(const SchemeContext& c, std::uint64_t q,
                                                                std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                                                const double* previous, const double* base,
                                                                const double* increment, double* out)
{
    const double zeros[6] = {0, 0, 0, 0, 0, 0};
    // base is the point of expansion, and the answer is the whole linearised response at base +
    // increment.
    pointResponseToIncrement(m_lawReference, m_lawReference, siteOf(c, x, y, z, q),
                             previous != nullptr ? previous : zeros, base, increment, out);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::applySecondaryMaterialLaw(const SchemeContext& c,
                                                               ElasticityHyperelasticityImage* previous)
{
    applySecondaryMaterialLaw(c, previous, false);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::applySecondaryMaterialLaw(const SchemeContext& c,
                                                               ElasticityHyperelasticityImage* previous,
                                                               bool useLinearized)
{
    this->flushPendingStepSave();
    const Reference& reference = handOverReference(c);
    // Leaves the solution quantity itself, strain for a polarization and stress for an
    // eigenstrain. applyMaterialLaw leaves the dual quantity instead.
    previousPass(*this, previous, c, [&](const PointSite& site, const double* p, const double* n, double* out) {
        pointResponseFromPrevious(reference, reference, site, p, n, out, useLinearized);
    });
    this->setBufferState(SolutionBufferState::Derived);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::applyMaterialLaw(const SchemeContext& c, ElasticityHyperelasticityImage* previous,
                                                      bool singleStep, bool useLinearized)
{
    this->flushPendingStepSave();
    const Reference& reference = handOverReference(c);
    // A single step has no history even if the caller has a previous field at hand, so the laws
    // get zeros.
    ElasticityHyperelasticityImage* history = singleStep ? nullptr : previous;
    previousPass(*this, history, c, [&](const PointSite& site, const double* p, const double* n, double* out) {
        pointDualValueFromPrevious(reference, reference, site, p, n, out, useLinearized);
    });
    this->setBufferState(SolutionBufferState::Derived);
}

template <bool P>
void PolarizationEigenstrainTwin<P>::applyIncrementalMaterialLaw(const SchemeContext& c,
                                                                 ElasticityHyperelasticityImage* previous,
                                                                 ElasticityHyperelasticityImage& base)
{
    // The passes check the layouts and hand the reference to the laws.
    this->flushPendingStepSave();
    if constexpr (P)
        this->dualValueToIncrementPass(c, previous, base);
    else
        this->responseToIncrementPass(c, previous, base);
    this->setBufferState(SolutionBufferState::Derived);
}

template <bool P>
Voigt6x6 PolarizationEigenstrainTwin<P>::computeEffectiveTensorByEnergy(const SchemeContext& c,
                                                                        const KeyWordsTessaro& keywords,
                                                                        const LoadCaseFiles& files, bool baseFlag,
                                                                        const StoredFieldFile& stored)
{
    using namespace homogenization;
    // A macroscopic load that is not zero is part of the stored cases too. The state under that
    // load alone, file -1, then has to be subtracted to leave the answer to the load case.
    const bool base = !keywords.isMacroscopicLoadZero() || baseFlag;
    const Window w = windowOf(*this, keywords);
    const double nw = fullWindowVoxels(*this, keywords);
    const std::string baseFile = base ? files(-1) : std::string();
    const IsotropicLinearElasticMaterial& reference = handOverReference(c);
    const LawLinearity lin = lawLinearityOf(c);
    const StoredFieldFile kinds = storedFilesOf(files, stored);
    const bool solutionLoad = keywords.hasStrainOrStressLoad();
    Voigt6x6 a = Voigt6x6::Zero(), u = Voigt6x6::Zero();
    const auto load = [&](int k) {
        this->readFromFile(files(k));
        if (base)
            this->subtractStoredField(baseFile);
    };
    // A stored kind of case k, less the step's under a base (subtract).
    const auto loadKind = [&](int k, int kind, bool subtract) {
        this->readFromFile(kinds(k, kind));
        if (subtract)
            this->subtractStoredField(kinds(-1, kind));
    };
    // Case k is paired with the cases j >= k, which gives the lower half of u. With six cases
    // present that is 21 energy sums instead of 36.
    for (int k = 5; k >= 0; --k) {
        if (!keywords.computeLoadCase(k))
            continue;
        if (!lin.linG) {
            // The laws' answers as the solves left them: the dual of case k
            // against the solution quantity of case j (loads of the solution
            // quantity), or the solution quantity of case k against the dual
            // of case j (loads of the unknown, whose means A are measured).
            if (solutionLoad) {
                // a stays zero on this path. familyTensorByEnergy does not read it when the load
                // is one of the solution quantity.
                loadKind(k, 1, base && !lin.linK);
            } else {
                loadKind(k, 2, base);
                const Six row = componentSums(*this, w);
                for (int m = 0; m < 6; ++m)
                    a(k, m) = row[std::size_t(m)];
            }
            const int against = solutionLoad ? 2 : 1;
            for (int j = k; j <= 5; ++j)
                if (keywords.computeLoadCase(j))
                    u(j, k) += convertedEnergySum(*this, c, reference, w, kinds(j, against),
                                                  base ? kinds(-1, against) : std::string(), false);
            continue;
        }
        load(k);
        {
            const TemperatureScope scope(m_temperature, conversionTemperature(keywords, k, base));
            // Turns the loaded unknown into the solution quantity, whose sums become row k of a.
            // This destroys the unknown, so the case is loaded a second time for the dual values.
            this->responsePass(c);
        }
        const Six row = componentSums(*this, w);
        for (int m = 0; m < 6; ++m)
            a(k, m) = row[std::size_t(m)];
        load(k);
        {
            const TemperatureScope scope(m_temperature, conversionTemperature(keywords, k, base));
            this->dualValuePass(c);
        }
        for (int j = k; j <= 5; ++j)
            if (keywords.computeLoadCase(j)) {
                const TemperatureScope scope(m_temperature, conversionTemperature(keywords, j, base));
                // This field keeps the dual values of case k, while the unknown of case j comes
                // from its file and is converted at the temperature of case j. That is why the
                // scope sits inside the loop over j and does not reuse the one of case k.
                u(j, k) += convertedEnergySum(*this, c, reference, w, files(j), baseFile);
            }
    }
    // The other processes' slabs hold the rest of every sum.
    mpiAllReduce(nullptr, a.data(), 36, 0, 0, 0);
    mpiAllReduce(nullptr, u.data(), 36, 0, 0, 0);
    this->setBufferState(SolutionBufferState::Derived);
    return familyTensorByEnergy(keywords, a, u, nw);
}

template <bool P>
Voigt6x6 PolarizationEigenstrainTwin<P>::computeEffectiveTensorByStrain(const SchemeContext& c,
                                                                        const KeyWordsTessaro& keywords,
                                                                        const LoadCaseFiles& files, bool baseFlag,
                                                                        const StoredFieldFile& stored)
{
    using namespace homogenization;
    const bool base = !keywords.isMacroscopicLoadZero() || baseFlag;
    const Window w = windowOf(*this, keywords);
    const double nw = fullWindowVoxels(*this, keywords);
    const LawLinearity lin = lawLinearityOf(c);
    const StoredFieldFile kinds = storedFilesOf(files, stored);
    const bool solutionLoad = keywords.hasStrainOrStressLoad();
    Voigt6x6 a = Voigt6x6::Zero(), s = Voigt6x6::Zero();
    for (int k = 5; k >= 0; --k) {
        if (!keywords.computeLoadCase(k))
            continue;
        // Each of the two quantities needs a fresh read, because converting the unknown to one of
        // them overwrites it.
        for (const bool response : {true, false}) {
            // Loads of the solution quantity need only the duals.
            if (response && solutionLoad && !lin.linG)
                continue;
            if (lin.linG) {
                this->readFromFile(files(k));
                if (base)
                    this->subtractStoredField(files(-1));
                // The pass below evaluates the laws at this temperature. The scope ends with the
                // branch, so the step's value is back before the next file is read.
                const TemperatureScope scope(m_temperature, conversionTemperature(keywords, k, base));
                if (response)
                    this->responsePass(c);
                else
                    this->dualValuePass(c);
            } else {
                // What the solve stored: its solution quantity (2) or dual (1).
                const int kind = response ? 2 : 1;
                this->readFromFile(kinds(k, kind));
                if (base && !lin.linK)
                    this->subtractStoredField(kinds(-1, kind));
            }
            const Six row = componentSums(*this, w);
            Voigt6x6& target = response ? a : s;
            for (int m = 0; m < 6; ++m)
                target(k, m) = row[std::size_t(m)];
        }
    }
    mpiAllReduce(nullptr, a.data(), 36, 0, 0, 0);
    mpiAllReduce(nullptr, s.data(), 36, 0, 0, 0);
    this->setBufferState(SolutionBufferState::Derived);
    return familyTensorByStrain(keywords, a, s, nw);
}

template <bool P>
std::array<double, 6> PolarizationEigenstrainTwin<P>::computeEffectiveThermalExpansion(const SchemeContext& c,
                                                                              const KeyWordsTessaro& keywords,
                                                                              const LoadCaseFiles& files, bool baseFlag,
                                                                              const Voigt6x6& m,
                                                                              const StoredFieldFile& stored)
{
    using namespace homogenization;
    std::array<double, 6> out {};
    // Derived on every path: callers reload the solution before they read it.
    if (!keywords.computeLoadCase(6)) {
        this->setBufferState(SolutionBufferState::Derived);
        return out;
    }
    const bool base = !keywords.isMacroscopicLoadZero() || baseFlag;
    const Window w = windowOf(*this, keywords);
    // Contains both divisors, the voxel count and the temperature increment: the sums below are
    // window sums and belong to that increment. With 4 voxels and an increment of 0.5 it is 2.
    const double d = fullWindowVoxels(*this, keywords) * keywords.getMacroscopicTemperatureChangeIncrement();
    const LawLinearity lin = lawLinearityOf(c);
    const StoredFieldFile kinds = storedFilesOf(files, stored);
    // The window sums of the solution quantity or the dual, summed over the
    // processes.
    const auto sums = [&](bool response) {
        if (!lin.linG) {
            const int kind = response ? 2 : 1;
            this->readFromFile(kinds(6, kind));
            if (base && !lin.linK)
                this->subtractStoredField(kinds(-1, kind));
        } else {
            this->readFromFile(files(6));
            if (base)
                this->subtractStoredField(files(-1));
            const TemperatureScope scope(m_temperature, conversionTemperature(keywords, 6, base));
            if (response)
                this->responsePass(c);
            else
                this->dualValuePass(c);
        }
        Six total = componentSums(*this, w);
        // Reduced before use, as dual and solution sums are combined below and have to cover the
        // same voxels.
        mpiAllReduce(nullptr, total.data(), 6, 0, 0, 0);
        return total;
    };
    const Six dual = sums(false);
    // With a load of the solution quantity the dual sum is taken alone, which saves the second
    // read and conversion.
    if (keywords.hasStrainOrStressLoad()) {
        for (int i = 0; i < 6; ++i)
            out[std::size_t(i)] = dual[std::size_t(i)] / d;
    } else {
        const Six solution = sums(true);
        for (int i = 0; i < 6; ++i) {
            // Takes the part that the tensor m assigns to the mean solution quantity out of the
            // dual sum. Rows of m are load cases and columns dual components, as in
            // familyTensorByStrain, hence m(j, i). A dual sum of 10, a solution sum of 2, m = 3
            // and d = 2 give (10 - 6) / 2 = 2.
            double v = dual[std::size_t(i)];
            for (int j = 0; j < 6; ++j)
                v -= m(j, i) * solution[std::size_t(j)];
            out[std::size_t(i)] = v / d;
        }
    }
    this->setBufferState(SolutionBufferState::Derived);
    return out;
}

template class PolarizationEigenstrainTwin<true>;
template class PolarizationEigenstrainTwin<false>;

void fillPolarizationSchemeLaws(SchemeContext& context, const MaterialVector& materials, const MaterialColours& colours)
{
    const bool polarization = context.strainBased;
    // The table is indexed by colour. Clearing it first makes sure that colours of an earlier
    // setup do not point into the storage emptied in the next line.
    context.laws.fill(nullptr);
    context.lawStorage.clear();
    context.lawStorage.reserve(colours.present.size());
    context.presentColours = colours.present;
    context.voxelCounts = colours.voxelCounts;
    fillEntryOrder(context, materials);
    for (unsigned char c : colours.present) {
        DiscretizedElasticMaterial* law = materials.elasticLaw(c);
        if (law == nullptr)
            refuseColourWithoutMaterial(c);
        const bool affine = polarization ? law->isAffineLinearPolarization() : law->isAffineLinearEigenstrain();
        // Hybrid laws are refused outright. Other laws pass if they are affine in the chosen
        // formulation or, failing that, allow small deformations.
        if (law->isHybrid() || (!affine && !law->allowsSmallDeformations()))
            fatalInputError("The law of material " + law->name() + " in the solve is not available yet");
        // A rigid phase under polarization and a soft one under eigenstrain
        // answer through their own response (zero strain, the pressure
        // stress); they store no finite matrix for that formulation.
        SmallStrainLaw entry;
        entry.law = law;
        entry.linear = affine;
        if (!law->isRigid() && affine)
            entry.stiffness = law->getCVoigt().entries();
        if (!law->isSoft() && affine)
            entry.compliance = law->getCVoigtInverse().entries();
        context.lawStorage.push_back(entry);
    }
    // The pointers are taken after the last push_back, since a growing vector may move its
    // entries. Entry i belongs to colour present[i], so the storage must not be reordered or
    // extended afterwards.
    for (std::size_t i = 0; i < colours.present.size(); ++i)
        context.laws[colours.present[i]] = &context.lawStorage[i];
}

void setupPolarizationReferenceMaterial(SchemeContext& context, const KeyWordsTessaro& keywords, std::ostream& out)
{
    const bool polarization = context.strainBased;
    const int g = static_cast<int>(keywords.getGreenOperator());
    const int f = static_cast<int>(keywords.getFilter());
    if (g == 0 && f != 0 && f != 1 && f != 2)
        fatalInputError("Reference material not implemented for Green operator" + keywords.getGreenOperatorName());
    // Rigid and soft phases have no finite eigenvalues and take no part.
    const std::array<double, 4> e = eigenvalueBounds(context);
    bool allIsotropic = true, allIncompressible = true, allLinear = true;
    for (const SmallStrainLaw& entry : context.lawStorage) {
        allLinear = allLinear && entry.linear;
        // Rigid and soft phases still decide whether the cell can be
        // incompressible (a soft phase makes it compressible).
        allIncompressible = allIncompressible && entry.law->isIncompressible();
        if (!isElasticPhase(entry.law))
            continue;
        allIsotropic = allIsotropic && entry.law->isIsotropic();
    }
    // Nonlinear laws take part with their start tangents; their tangents
    // change during the solve, so they get the medium of the extremes.
    double mu0 = 0.0, k0 = 0.0;
    // The four bounds are used in pairs. For a polarization they are stiffnesses, the first pair
    // for the shear modulus and the second for the bulk modulus. For an eigenstrain they are
    // compliances: the pairs change places and reciprocals are taken. This branch uses the
    // stiffest bounds for a polarization and the most compliant ones for an eigenstrain.
    if (g == 0 && f == 1) {
        mu0 = polarization ? e[1] / 2 : 1 / (2 * e[3]);
        k0 = polarization ? e[3] / 3 : 1 / (3 * e[1]);
    } else if (allLinear && allIsotropic) {
        // Geometric means of each pair. The stiffness bounds 2, 8, 3 and 12 give mu0 = 4 / 2 = 2
        // and k0 = 6 / 3 = 2. The matching compliances 1/12, 1/3, 1/8 and 1/2 give 1 / (2 * 1/4) =
        // 2 and 1 / (3 * 1/6) = 2 as well.
        mu0 = polarization ? std::sqrt(e[0] * e[1]) / 2 : 1 / (2 * std::sqrt(e[2] * e[3]));
        k0 = polarization ? std::sqrt(e[2] * e[3]) / 3 : 1 / (3 * std::sqrt(e[0] * e[1]));
    } else {
        // One geometric mean of the outermost bounds serves both moduli. The bounds 2 and 8 give
        // mu0 = 4 / 2 = 2 and k0 = 4 / 3, and lambda0 below then comes out as zero up to rounding.
        mu0 = polarization ? std::sqrt(e[0] * e[3]) / 2 : 1 / (2 * std::sqrt(e[0] * e[3]));
        k0 = 2 * mu0 / 3;
    }
    double lambda0 = k0 - 2 * mu0 / 3;
    if (allIncompressible) {
        out << "\nWarning: Only incompressible materials used. Reference material can not be incompressible."
            << "Setting lambda0 = 0\n\n";
        lambda0 = 0.0;
    }
    // lambda0 is kept for the method NeumannSeries and for operator 0 with filter 1, the one
    // filter besides 0 and 2 that got past the check at the top. In the other cases the reference
    // stiffness has no coupling between the normal components.
    if (!(keywords.getIterativeMethod() == "NeumannSeries" || (g == 0 && f != 0 && f != 2)))
        lambda0 = 0.0;
    context.reference.lambda0 = lambda0;
    context.reference.mu0 = mu0;
    context.reference.bulk0 = k0;
    if (keywords.getNoisy())
        out << "\nReference Material:\nLambda = " << lambda0 << "\n    Mu = " << mu0 << "\n     K = " << k0 << "\n\n";
}

}  // namespace tessaro::fft
