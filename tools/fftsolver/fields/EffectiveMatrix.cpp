#include "tools/fftsolver/fields/EffectiveMatrix.h"
#include "tools/fftsolver/fields/HomogenizationWindow.h"
#include "tools/fftsolver/fields/FiniteStrainStoredFields.h"
#include "tools/fftsolver/fields/LoadCaseSums.h"
#include "tools/fftsolver/fields/PolarizationField.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/StrainStressAverages.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/FilesystemImage.h"
#include "tools/fftsolver/kernels/FiniteStrainPostKernels.h"
#include "tools/fftsolver/kernels/HomogenizationKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <Eigen/LU>

#include <array>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <optional>

namespace tessaro::fft {

namespace homogenization {

namespace {

// A relative size outside (0, 1] leaves no box (or an inverted one): the
// box refuses it, naming the deck's key.
kernels::HomogenizationBox boxOf(const ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords)
{
    const std::uint64_t n[3] = {field.getSize1(), field.getSize2(), field.getSize3()};
    const double f[3] = {keywords.getSubvolumeForHomogenizationSizeX(), keywords.getSubvolumeForHomogenizationSizeY(),
                         keywords.getSubvolumeForHomogenizationSizeZ()};
    return kernels::homogenizationBox(n, keywords.getUseSubvolumeForHomogenization(), f, field.getSlabStartX(),
                                      field.getSlabEndX(), keywords.getSubvolumeForHomogenizationSizeKeys());
}

}  // namespace

Window windowOf(const ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords)
{
    const kernels::HomogenizationBox b = boxOf(field, keywords);
    return Window{b.x0, b.x1, b.y0, b.y1, b.z0, b.z1};
}

double fullWindowVoxels(const ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords)
{
    // The window's count over the whole grid, not only the local slab.
    return boxOf(field, keywords).voxels;
}

// Σ over the window of term(x, y, z, q) weighted by the rule, one partial
// per slice added in slice order.
template <typename Term>
std::array<double, 6> windowSums(ElasticityHyperelasticityImage& field, const Window& w, Term&& term)
{
    const std::vector<double>& weights = field.primaryRule()->weights;
    IndexPartials<std::array<double, 6>> partials(w.x0, w.x1, std::array<double, 6>{});
    runKernel(w.x0, w.x1, [&](const Block& b) {
        for (std::uint64_t x = b.begin; x < b.end; ++x) {
            std::array<double, 6> s{};
            for (std::uint64_t y = w.y0; y < w.y1; ++y)
                for (std::uint64_t z = w.z0; z < w.z1; ++z)
                    for (std::uint64_t q = 0; q < field.pointCount(); ++q)
                        term(x, y, z, q, weights[q], s);
            partials[x] = s;
        }
    });
    std::array<double, 6> total{};
    // IndexPartials' sum needs +=; add by hand in slice order.
    for (std::uint64_t x = w.x0; x < w.x1; ++x)
        for (int m = 0; m < 6; ++m)
            total[m] += partials[x][m];
    return total;
}

std::array<double, 6> componentSums(ElasticityHyperelasticityImage& field, const Window& w)
{
    return windowSums(field, w, [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t q, double wq,
                                    std::array<double, 6>& s) {
        for (int m = 0; m < 6; ++m)
            s[m] += wq * field.valueAt(q, std::uint64_t(m), x, y, z);
    });
}

FilesystemImage::Layout layoutOf(const ElasticityHyperelasticityImage& field)
{
    FilesystemImage::Layout l;
    l.pointCount = field.pointCount();
    l.componentsPerPoint = field.getComponents();
    l.localSlices = field.getSlabEndX() - field.getSlabStartX();
    l.rows = field.getSize2();
    l.storedColumns = field.getExtentZ();
    l.firstSlice = field.getSlabStartX();
    return l;
}

LawLinearity lawLinearityOf(const SchemeContext& context)
{
    LawLinearity l;
    for (const SmallStrainLaw& entry : context.lawStorage) {
        l.linG = l.linG && entry.law->isLinearElastic();
        l.linK = l.linK && entry.linear;
    }
    return l;
}

std::array<double, 6> regularizedReferenceSums(StrainStressImage& field, const SchemeContext& context,
                                               const Window& w, double alpha)
{
    const std::bitset<256> colours = regularizedColours(context);
    const std::vector<double>& weights = field.primaryRule()->weights;
    std::array<double, 6> sums{};
    // Serial, in index order.
    for (std::uint64_t x = w.x0; x < w.x1; ++x)
        for (std::uint64_t y = w.y0; y < w.y1; ++y)
            for (std::uint64_t z = w.z0; z < w.z1; ++z) {
                if (!colours.test(context.colours.at(x, y, z)))
                    continue;
                for (std::uint64_t q = 0; q < field.pointCount(); ++q) {
                    double in[6], out[6];
                    for (std::uint64_t m = 0; m < 6; ++m)
                        in[m] = field.valueAt(q, m, x, y, z);
                    field.referenceMaterialResponseAtVoxel(context.reference, in, out);
                    for (std::size_t m = 0; m < 6; ++m)
                        sums[m] += alpha * weights[q] * out[m];
                }
            }
    return sums;
}

}  // namespace homogenization

StoredFieldFile storedFilesOf(const LoadCaseFiles& files, const StoredFieldFile& stored)
{
    if (stored)
        return stored;
    return [files](int loadCase, int kind) {
        return files(loadCase) + (kind == 1 ? ".stress" : kind == 2 ? ".strain" : "");
    };
}

namespace {

using namespace homogenization;

// Σ over the window of the field's values times those stored for load case
// j (less the base solution when given).
// With `only`, the voxels of the colours it sets alone.
double energySum(ElasticityHyperelasticityImage& field, const Window& w, const std::string& file,
                 const std::string& base, const SchemeContext* only = nullptr,
                 const std::bitset<256>* colours = nullptr)
{
    const FilesystemImage stored(file, layoutOf(field), base);
    const std::vector<double>& weights = field.primaryRule()->weights;
    IndexPartials<double> partials(w.x0, w.x1, 0.0);
    runKernel(w.x0, w.x1, [&](const Block& b) {
        FilesystemImage own(stored);
        for (std::uint64_t x = b.begin; x < b.end; ++x) {
            double s = 0.0;
            for (std::uint64_t y = w.y0; y < w.y1; ++y)
                for (std::uint64_t z = w.z0; z < w.z1; ++z)
                    for (std::uint64_t q = 0; q < field.pointCount(); ++q) {
                        if (only != nullptr && !colours->test(only->colours.at(x, y, z)))
                            continue;
                        double p = 0.0;
                        for (std::uint64_t m = 0; m < 6; ++m)
                            p += field.valueAt(q, m, x, y, z) * own.read(x, y, z, q, m);
                        s += weights[q] * p;
                    }
            partials[x] = s;
        }
    });
    return partials.sum();
}

// linG: every law linear elastic, so the duals are formed from the stored
// solutions; otherwise they are read from what the solves stored beside
// them. linK: every law linear for the formulation; a base with a law that
// is not has the step's stored dual subtracted.
struct Setting
{
    std::string formulation;
    std::string load;
    bool base = false;
    bool linG = true;
    bool linK = true;
};

Setting settingOf(const SchemeContext& context, const KeyWordsTessaro& keywords, bool baseFlag)
{
    Setting s;
    s.formulation = keywords.getProblemFormulation();
    s.load = keywords.getTypeOfMacroscopicLoadStrainStress();
    s.base = !keywords.isMacroscopicLoadZero() || baseFlag;
    const LawLinearity l = lawLinearityOf(context);
    s.linG = l.linG;
    s.linK = l.linK;
    return s;
}

// The stored field of kind `kind` of load case k, less the step's of that
// kind under a base with a law not linear for the formulation.
void loadStoredKind(ElasticityHyperelasticityImage& field, const StoredFieldFile& stored, const Setting& s, int k,
                    int kind)
{
    field.readFromFile(stored(k, kind));
    if (s.base && !s.linK)
        field.subtractStoredField(stored(-1, kind));
}

// The load cases are unit loads of the load coordinate system while the
// window sums are grid-frame means: each present row is expressed in the
// load frame (strain-type rows carry engineering shears).
void rowsToLoadSystem(const KeyWordsTessaro& keywords, Voigt6x6& m, bool strainType)
{
    for (int k = 0; k < 6; ++k) {
        if (!keywords.computeLoadCase(k))
            continue;
        Voigt6 row;
        for (int c = 0; c < 6; ++c)
            row[std::size_t(c)] = m(k, c);
        toLoadSystem(keywords, row, strainType);
        for (int c = 0; c < 6; ++c)
            m(k, c) = row[std::size_t(c)];
    }
}

// The primary field of load case k, less the step's solution with a base.
void loadPrimary(ElasticityHyperelasticityImage& field, const LoadCaseFiles& files, int k, bool base)
{
    field.readFromFile(files(k));
    if (base)
        field.subtractStoredField(files(-1));
}

// The dual of load case k, less the step's with a base. With every law
// linear elastic it is formed from the solution: of the difference when the
// laws are linear for the formulation; with an offset (thermal expansion)
// the case's own is formed, at the temperature change the case and the step
// share, and the step's stored dual subtracted, since the dual of the
// difference would carry the offset once. `primaryLoaded`: the field holds
// loadPrimary's answer already. Otherwise the dual the case's solve stored.
void loadDual(ElasticityHyperelasticityImage& field, const SchemeContext& context, const LoadCaseFiles& files,
              const StoredFieldFile& kinds, const Setting& s, int k, bool primaryLoaded)
{
    if (!s.linG) {
        loadStoredKind(field, kinds, s, k, 1);
        return;
    }
    const bool offset = s.base && !s.linK;
    if (!primaryLoaded || offset) {
        field.readFromFile(files(k));
        if (s.base && s.linK)
            field.subtractStoredField(files(-1));
    }
    field.applyMaterialLaw(context);
    if (offset)
        field.subtractStoredField(kinds(-1, 1));
}

// ---- the deformation-gradient field -------------------------------------

struct FiniteStrainVoigtOps
{
    double end = 0.0;
    void greenLagrangeStrain(SmallStrainLaw* law, unsigned char colour, std::uint64_t l, std::uint64_t i,
                             std::uint64_t j, std::uint64_t k, const kernels::Vector9& F, kernels::Vector9& out) const
    {
        Tensor3x3 e;
        law->law->greenLagrangeStrain(colour, l, i, j, k, Tensor3x3(F), e);
        out = e;
    }
    void secondPiolaKirchhoffStressAtTime(SmallStrainLaw* law, unsigned char, std::uint64_t l, std::uint64_t i,
                                          std::uint64_t j, std::uint64_t k, const kernels::Vector9& F,
                                          kernels::Vector9& out) const
    {
        Tensor3x3 s;
        law->law->SecondPKOfDeformation(l, i, j, k, end, Tensor3x3(F), s);
        out = s;
    }
};

FiniteStrainVoigtOps voigtOpsOf(const ElasticityHyperelasticityImage& field)
{
    FiniteStrainVoigtOps ops;
    double start = 0.0;
    field.getStepTimes(start, ops.end);
    return ops;
}

// The field's F replaced by its Green-Lagrange strain in Voigt form
// (engineering shears) or by its one-state second Piola-Kirchhoff stress in
// Voigt form, three zeros after the six values.
void toVoigtStrain(ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    const FieldView view = field.pointView();
    kernels::DeformationGradientImage::greenLagrangeStrainKernel(
        view, kernels::MaterialDispatch<SmallStrainLaw>{context.colours, context.laws.data()}, voigtOpsOf(field));
    kernels::DeformationGradientImage::strainToVoigtKernel(view);
    field.setBufferState(SolutionBufferState::Derived);
}

void toVoigtStress(ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    const FieldView view = field.pointView();
    kernels::DeformationGradientImage::stepEndSecondPiolaKirchhoffKernel(
        view, kernels::MaterialDispatch<SmallStrainLaw>{context.colours, context.laws.data()}, voigtOpsOf(field));
    kernels::DeformationGradientImage::stressToVoigtKernel(view);
    field.setBufferState(SolutionBufferState::Derived);
}

// The columns of the present load cases expressed in the load frame, as
// the rows of the small-strain forms are.
void columnsToLoadSystem(const KeyWordsTessaro& keywords, Voigt6x6& m, bool strainType)
{
    Voigt6x6 t = m.transpose();
    rowsToLoadSystem(keywords, t, strainType);
    m = t.transpose();
}

// What the finite-strain tensors read: linG, every law linear elastic in its
// constants (the kinds are formed from the solutions); linK, every law linear
// in F; base, a load or the caller's flag (the step's own fields are
// subtracted).
struct FiniteStrainSetting
{
    bool linG = true;
    bool linK = true;
    bool base = false;
};

FiniteStrainSetting finiteStrainSettingOf(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                          bool baseFlag)
{
    FiniteStrainSetting s;
    for (const SmallStrainLaw& entry : context.lawStorage) {
        s.linG = s.linG && entry.law->isLinearElastic();
        s.linK = s.linK && entry.law->isLinearDeformationGradient();
    }
    s.base = !keywords.isMacroscopicLoadZero() || baseFlag;
    return s;
}

// Load case j's strain (kind 2) or stress (kind 1) relative to the step's:
// formed from its solution when every law is linear elastic (less the base
// solution at the temperature change of the increment alone when the laws
// are linear in F), else the kind its solve stored; less the step's stored
// kind under a base when the laws are not linear in F.
void loadRelativeKind(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                      const FiniteStrainSetting& s, const StoredFieldFile& stored, int j, int kind)
{
    if (s.linG) {
        field.readFromFile(stored(j, 0));
        double start = 0.0, end = 0.0;
        field.getStepTimes(start, end);
        const bool relative = s.base && s.linK;
        if (relative) {
            field.subtractStoredField(stored(-1, 0));
            field.updateElasticity(0.0, end - start);
        }
        if (kind == 2)
            toVoigtStrain(field, context);
        else
            toVoigtStress(field, context);
        if (relative)
            field.updateElasticity(start, end);
    } else {
        field.readFromFile(stored(j, kind));
        field.setBufferState(SolutionBufferState::Derived);
    }
    if (s.base && !s.linK)
        field.subtractStoredField(stored(-1, kind));
}

std::vector<int> presentLoadCases(const KeyWordsTessaro& keywords)
{
    std::vector<int> present;
    for (int k = 0; k < 6; ++k)
        if (keywords.computeLoadCase(k))
            present.push_back(k);
    return present;
}

// The inverse of the block of the present cases of a matrix whose columns
// are the load cases; a singular block ends the run.
Eigen::MatrixXd presentInverse(const Voigt6x6& columns, const std::vector<int>& present)
{
    const Eigen::Index n = Eigen::Index(present.size());
    Eigen::MatrixXd block(n, n);
    for (Eigen::Index r = 0; r < n; ++r)
        for (Eigen::Index c = 0; c < n; ++c)
            block(r, c) = columns(present[r], present[c]);
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(block);
    if (!block.allFinite() || !lu.isInvertible())
        fatalInputError("Effective matrix can not be computed: the load-case matrix is singular.");
    return block.partialPivLu().solve(Eigen::MatrixXd::Identity(n, n));
}

// The reference medium's stress (Voigt order) of a Voigt strain with
// engineering shears.
std::array<double, 6> referenceStressOfVoigtStrain(const ReferenceMaterial& reference, const double* e)
{
    const double trace = e[0] + e[1] + e[2];
    std::array<double, 6> out{};
    for (int m = 0; m < 3; ++m) {
        out[std::size_t(m)] = reference.lambda0 * trace + 2.0 * reference.mu0 * e[m];
        out[std::size_t(m + 3)] = reference.mu0 * e[m + 3];
    }
    return out;
}

// The regulariser's stress alpha C0 : E of the field's Voigt strains summed
// with the points' weights over the window's voxels of `colours`; serial,
// in index order.
std::array<double, 6> finiteStrainRegularizedSums(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                                  const Window& w, double alpha, const std::bitset<256>& colours)
{
    const std::vector<double>& weights = field.primaryRule()->weights;
    std::array<double, 6> sums{};
    for (std::uint64_t x = w.x0; x < w.x1; ++x)
        for (std::uint64_t y = w.y0; y < w.y1; ++y)
            for (std::uint64_t z = w.z0; z < w.z1; ++z) {
                if (!colours.test(context.colours.at(x, y, z)))
                    continue;
                for (std::uint64_t q = 0; q < field.pointCount(); ++q) {
                    const std::array<double, 6> s =
                        referenceStressOfVoigtStrain(context.reference, &field.valueAt(q, 0, x, y, z));
                    for (std::size_t m = 0; m < 6; ++m)
                        sums[m] += alpha * weights[q] * s[m];
                }
            }
    return sums;
}

// The field's Voigt strains replaced by the reference medium's stresses of
// them inside the window.
void finiteStrainReferenceStressInWindow(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                         const Window& w)
{
    for (std::uint64_t x = w.x0; x < w.x1; ++x)
        for (std::uint64_t y = w.y0; y < w.y1; ++y)
            for (std::uint64_t z = w.z0; z < w.z1; ++z)
                for (std::uint64_t q = 0; q < field.pointCount(); ++q) {
                    double* v = &field.valueAt(q, 0, x, y, z);
                    const std::array<double, 6> s = referenceStressOfVoigtStrain(context.reference, v);
                    std::copy(s.begin(), s.end(), v);
                }
}

// S E^-1 of the window sums of the load cases' strains and stresses.
Voigt6x6 finiteStrainByStrain(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                              const KeyWordsTessaro& keywords, const StoredFieldFile& stored, bool baseFlag)
{
    const FiniteStrainSetting setting = finiteStrainSettingOf(context, keywords, baseFlag);
    const Window w = windowOf(field, keywords);
    const std::vector<int> present = presentLoadCases(keywords);
    Voigt6x6 e = Voigt6x6::Zero(), s = Voigt6x6::Zero(), out = Voigt6x6::Zero();
    for (auto j = present.rbegin(); j != present.rend(); ++j) {
        loadRelativeKind(field, context, setting, stored, *j, 2);
        const std::array<double, 6> strain = componentSums(field, w);
        loadRelativeKind(field, context, setting, stored, *j, 1);
        const std::array<double, 6> stress = componentSums(field, w);
        for (int m = 0; m < 6; ++m) {
            e(m, *j) = strain[m];
            s(m, *j) = stress[m];
        }
    }
    mpiAllReduce(nullptr, e.data(), 36, 0, 0, 0);
    mpiAllReduce(nullptr, s.data(), 36, 0, 0, 0);
    // The regularised colours carry alpha C0 : E besides their laws' stress.
    // E is the case's strain relative to the step's, as in the strain sums:
    // the step's own strain would add its regulariser's stress to every
    // column. Summed over the processes apart from S, which holds every
    // process's share already: unsummed, each process would keep its own.
    const std::bitset<256> regularized = regularizedColours(context);
    if (keywords.getTikhonovRegularization() && regularized.any()) {
        Voigt6x6 t = Voigt6x6::Zero();
        for (auto j = present.rbegin(); j != present.rend(); ++j) {
            loadRelativeKind(field, context, setting, stored, *j, 2);
            const std::array<double, 6> r = finiteStrainRegularizedSums(
                field, context, w, keywords.getTikhonovRegularizationAlpha(), regularized);
            for (int m = 0; m < 6; ++m)
                t(m, *j) += r[std::size_t(m)];
        }
        mpiAllReduce(nullptr, t.data(), 36, 0, 0, 0);
        s += t;
    }
    field.setBufferState(SolutionBufferState::Derived);
    if (present.empty())
        return out;
    columnsToLoadSystem(keywords, s, false);
    columnsToLoadSystem(keywords, e, true);
    const Eigen::MatrixXd inverse = presentInverse(e, present);
    for (int r = 0; r < 6; ++r)
        for (std::size_t c = 0; c < present.size(); ++c) {
            double v = 0.0;
            for (std::size_t m = 0; m < present.size(); ++m)
                v += s(r, present[m]) * inverse(Eigen::Index(m), Eigen::Index(c));
            out(r, present[c]) = v;
        }
    return out;
}

// N_w Ebar^-T M Ebar^-1, M the window energies of the strain of one case
// against the stress of another. With every law linear elastic the kinds are
// formed from the solutions here and removed afterwards; otherwise they are
// those the solves stored. Under a base the laws not linear in F have the
// step's kinds subtracted.
Voigt6x6 finiteStrainByEnergy(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                              const KeyWordsTessaro& keywords, const StoredFieldFile& stored, bool baseFlag)
{
    const FiniteStrainSetting setting = finiteStrainSettingOf(context, keywords, baseFlag);
    const Window w = windowOf(field, keywords);
    const double nw = fullWindowVoxels(field, keywords);
    const std::vector<int> present = presentLoadCases(keywords);
    if (setting.linG)
        for (int j : present) {
            field.readFromFile(stored(j, 0));
            toVoigtStrain(field, context);
            field.writeToFile(stored(j, 2));
            field.readFromFile(stored(j, 0));
            toVoigtStress(field, context);
            field.writeToFile(stored(j, 1));
        }
    const bool subtractBase = setting.base && !setting.linK;
    Voigt6x6 ebar = Voigt6x6::Zero(), m = Voigt6x6::Zero(), out = Voigt6x6::Zero();
    for (auto j = present.rbegin(); j != present.rend(); ++j) {
        field.readFromFile(stored(*j, 2));
        if (subtractBase)
            field.subtractStoredField(stored(-1, 2));
        const std::array<double, 6> strain = componentSums(field, w);
        for (int c = 0; c < 6; ++c)
            ebar(c, *j) = strain[c];
        for (int k : present)
            if (k >= *j)
                m(*j, k) += energySum(field, w, stored(k, 1), subtractBase ? stored(-1, 1) : std::string());
    }
    mpiAllReduce(nullptr, ebar.data(), 36, 0, 0, 0);
    mpiAllReduce(nullptr, m.data(), 36, 0, 0, 0);
    // The regularised colours' energy in the reference medium, alpha E : C0
    // : E', of the cases' strains against each other. It is summed over the
    // processes apart from M, which holds every process's share already.
    const std::bitset<256> regularized = regularizedColours(context);
    if (keywords.getTikhonovRegularization() && regularized.any()) {
        const double alpha = keywords.getTikhonovRegularizationAlpha();
        Voigt6x6 t = Voigt6x6::Zero();
        for (auto j = present.rbegin(); j != present.rend(); ++j) {
            field.readFromFile(stored(*j, 2));
            if (subtractBase)
                field.subtractStoredField(stored(-1, 2));
            finiteStrainReferenceStressInWindow(field, context, w);
            for (int k : present)
                if (k >= *j)
                    t(*j, k) += alpha * energySum(field, w, stored(k, 2),
                                                  subtractBase ? stored(-1, 2) : std::string(), &context,
                                                  &regularized);
        }
        mpiAllReduce(nullptr, t.data(), 36, 0, 0, 0);
        m += t;
    }
    if (setting.linG)
        for (int j : present) {
            std::remove(stored(j, 2).c_str());
            std::remove(stored(j, 1).c_str());
        }
    field.setBufferState(SolutionBufferState::Derived);
    if (present.empty())
        return out;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < i; ++j)
            m(i, j) = m(j, i);
    columnsToLoadSystem(keywords, ebar, true);
    // Ebar holds the strains of the present cases in their columns: the
    // block of those rows and columns is the one to invert.
    const Eigen::MatrixXd inverse = presentInverse(ebar, present);
    const Eigen::Index n = Eigen::Index(present.size());
    Eigen::MatrixXd energies(n, n);
    for (Eigen::Index r = 0; r < n; ++r)
        for (Eigen::Index c = 0; c < n; ++c)
            energies(r, c) = m(present[r], present[c]);
    const Eigen::MatrixXd r = nw * inverse.transpose() * energies * inverse;
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j)
            out(present[i], present[j]) = r(i, j);
    return out;
}

// The energy form's matrix from the cases' means A and the lower triangle of
// their energies U (row j, column k ≤ j).
Voigt6x6 energyMatrixOf(const KeyWordsTessaro& keywords, const Setting& s, Voigt6x6 a, Voigt6x6 u, double nw)
{
    Voigt6x6 out = Voigt6x6::Zero();
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j)
            u(i, j) = u(j, i);
    if (s.load == "Mixed") {
        // U is an energy, the same in every frame; A's means are turned.
        rowsToLoadSystem(keywords, a, s.formulation == "Strain");
        // Only the present cases span the load space; the others stay zero.
        std::vector<int> present;
        for (int k = 0; k < 6; ++k)
            if (keywords.computeLoadCase(k))
                present.push_back(k);
        const Eigen::Index n = Eigen::Index(present.size());
        Eigen::MatrixXd as(n, n), us(n, n);
        for (Eigen::Index r = 0; r < n; ++r)
            for (Eigen::Index c = 0; c < n; ++c) {
                as(r, c) = a(present[r], present[c]);
                us(r, c) = u(present[r], present[c]);
            }
        const Eigen::FullPivLU<Eigen::MatrixXd> lu(as);
        if (n > 0 && !lu.isInvertible())
            fatalInputError("Effective matrix can not be computed: the load-case matrix is singular.");
        if (n > 0) {
            const Eigen::MatrixXd inv = as.partialPivLu().solve(Eigen::MatrixXd::Identity(n, n));
            const Eigen::MatrixXd r = nw * inv * us * inv.transpose();
            for (Eigen::Index i = 0; i < n; ++i)
                for (Eigen::Index j = 0; j < n; ++j)
                    out(present[i], present[j]) = r(i, j);
        }
        return out;
    }
    const double delta = keywords.getMacroscopicLoadIncrement();
    // A load of the other kind is met at its own shear convention (a stress
    // shear as a stress, a strain shear as an engineering strain), so the
    // energies already form the compliance or stiffness: no shear scaling.
    u /= nw * delta * delta;
    if (s.formulation == s.load)
        out = u;
    else if (s.formulation == "Strain" || s.formulation == "Stress")
        out = invertLoadCaseMatrix(u, loadCaseMask(keywords));
    return out;
}

// The strain form's matrix from the cases' primary means A and the rows M
// it divides (dual or primary means by the load's kind).
Voigt6x6 strainMatrixOf(const KeyWordsTessaro& keywords, const Setting& s, Voigt6x6 a, Voigt6x6 m, double nw)
{
    const bool match = s.formulation == s.load;
    Voigt6x6 out = Voigt6x6::Zero();
    if (s.load == "Mixed") {
        rowsToLoadSystem(keywords, a, s.formulation == "Strain");
        rowsToLoadSystem(keywords, m, s.formulation != "Strain");
        std::vector<int> present;
        for (int k = 0; k < 6; ++k)
            if (keywords.computeLoadCase(k))
                present.push_back(k);
        const Eigen::Index n = Eigen::Index(present.size());
        if (n == 0)
            return out;
        Eigen::MatrixXd as(n, n), ss(n, 6);
        for (Eigen::Index r = 0; r < n; ++r) {
            for (Eigen::Index c = 0; c < n; ++c)
                as(r, c) = a(present[r], present[c]);
            for (Eigen::Index c = 0; c < 6; ++c)
                ss(r, c) = m(present[r], c);
        }
        const Eigen::FullPivLU<Eigen::MatrixXd> lu(as);
        if (!lu.isInvertible())
            fatalInputError("Effective matrix can not be computed: the load-case matrix is singular.");
        const Eigen::MatrixXd r = as.partialPivLu().solve(ss);
        for (Eigen::Index i = 0; i < n; ++i)
            for (Eigen::Index c = 0; c < 6; ++c)
                out(present[i], c) = r(i, c);
        return out;
    }
    m /= nw * keywords.getMacroscopicLoadIncrement();
    // Stress means under a strain load, strain means under a stress load.
    rowsToLoadSystem(keywords, m, s.load != "Strain");
    if (match)
        out = m;
    else if (s.formulation == "Strain" || s.formulation == "Stress")
        out = invertLoadCaseMatrix(m, loadCaseMask(keywords));
    return out;
}

}  // namespace

Voigt6x6 invertLoadCaseMatrix(const Voigt6x6& m, unsigned mask)
{
    std::vector<int> present;
    for (int k = 0; k < 6; ++k)
        if (mask & (1u << k))
            present.push_back(k);
    const Eigen::Index n = Eigen::Index(present.size());
    Voigt6x6 out = Voigt6x6::Zero();
    if (n == 0)
        return out;
    Eigen::MatrixXd block(n, n);
    for (Eigen::Index r = 0; r < n; ++r)
        for (Eigen::Index c = 0; c < n; ++c)
            block(r, c) = m(present[r], present[c]);
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(block);
    if (!block.allFinite() || !lu.isInvertible())
        fatalInputError("Effective matrix can not be computed: the load-case matrix is singular.");
    const Eigen::MatrixXd inv = block.partialPivLu().solve(Eigen::MatrixXd::Identity(n, n));
    for (Eigen::Index r = 0; r < n; ++r)
        for (Eigen::Index c = 0; c < n; ++c)
            out(present[r], present[c]) = inv(r, c);
    return out;
}

unsigned loadCaseMask(const KeyWordsTessaro& keywords)
{
    unsigned mask = 0;
    for (int k = 0; k < 6; ++k)
        if (keywords.computeLoadCase(k))
            mask |= 1u << k;
    return mask;
}

Voigt6x6 DeformationGradientImage::computeEffectiveTensorByEnergy(const SchemeContext& context,
                                                                  const KeyWordsTessaro& keywords,
                                                                  const LoadCaseFiles& files, bool baseFlag,
                                                                  const StoredFieldFile& stored)
{
    return finiteStrainByEnergy(*this, context, keywords, storedFilesOf(files, stored), baseFlag);
}

Voigt6x6 DeformationGradientImage::computeEffectiveTensorByStrain(const SchemeContext& context,
                                                                  const KeyWordsTessaro& keywords,
                                                                  const LoadCaseFiles& files, bool baseFlag,
                                                                  const StoredFieldFile& stored)
{
    return finiteStrainByStrain(*this, context, keywords, storedFilesOf(files, stored), baseFlag);
}

std::array<double, 6> DeformationGradientImage::computeEffectiveThermalExpansion(const SchemeContext& context,
                                                                                 const KeyWordsTessaro& keywords,
                                                                                 const LoadCaseFiles& files,
                                                                                 bool baseFlag, const Voigt6x6& m,
                                                                                 const StoredFieldFile& stored)
{
    ElasticityHyperelasticityImage& field = *this;
    std::array<double, 6> out{};
    if (keywords.computeLoadCase(6)) {
        const StoredFieldFile kinds = storedFilesOf(files, stored);
        const FiniteStrainSetting setting = finiteStrainSettingOf(context, keywords, baseFlag);
        const Window w = windowOf(field, keywords);
        loadRelativeKind(field, context, setting, kinds, 6, 2);
        std::array<double, 6> strain = componentSums(field, w);
        // The regularised colours' term on the case's strain, as in the
        // strain principle's columns, taken while the strain is loaded.
        std::array<double, 6> r{};
        const std::bitset<256> regularized = regularizedColours(context);
        if (keywords.getTikhonovRegularization() && regularized.any())
            r = finiteStrainRegularizedSums(field, context, w, keywords.getTikhonovRegularizationAlpha(), regularized);
        loadRelativeKind(field, context, setting, kinds, 6, 1);
        std::array<double, 6> stress = componentSums(field, w);
        // The regularised colours' term summed apart, as in the strain
        // principle.
        mpiAllReduce(nullptr, strain.data(), 6, 0, 0, 0);
        mpiAllReduce(nullptr, stress.data(), 6, 0, 0, 0);
        mpiAllReduce(nullptr, r.data(), 6, 0, 0, 0);
        for (std::size_t i = 0; i < 6; ++i)
            stress[i] += r[i];
        Voigt6x6 e = Voigt6x6::Zero(), s = Voigt6x6::Zero();
        for (int i = 0; i < 6; ++i) {
            e(i, 0) = strain[std::size_t(i)];
            s(i, 0) = stress[std::size_t(i)];
        }
        columnsToLoadSystem(keywords, s, false);
        columnsToLoadSystem(keywords, e, true);
        const double d = fullWindowVoxels(field, keywords) * keywords.getMacroscopicTemperatureChangeIncrement();
        for (int i = 0; i < 6; ++i) {
            double v = s(i, 0);
            for (int j = 0; j < 6; ++j)
                v -= m(i, j) * e(j, 0);
            out[std::size_t(i)] = v / d;
        }
    }
    field.setBufferState(SolutionBufferState::Derived);
    return out;
}

Voigt6x6 StrainStressImage::computeEffectiveTensorByEnergy(const SchemeContext& context,
                                                           const KeyWordsTessaro& keywords,
                                                           const LoadCaseFiles& files, bool baseFlag,
                                                           const StoredFieldFile& stored)
{
    ElasticityHyperelasticityImage& field = *this;
    const Setting s = settingOf(context, keywords, baseFlag);
    const StoredFieldFile kinds = storedFilesOf(files, stored);
    const Window w = windowOf(field, keywords);
    const double nw = fullWindowVoxels(field, keywords);
    const std::string base = s.base ? files(-1) : std::string();
    Voigt6x6 u = Voigt6x6::Zero();
    Voigt6x6 a = Voigt6x6::Zero();
    for (int k = 5; k >= 0; --k) {
        if (!keywords.computeLoadCase(k))
            continue;
        // The mean primary field of the case (the mixed form's A) from its
        // solution on both paths.
        const bool primaryLoaded = s.linG || s.load == "Mixed";
        if (primaryLoaded) {
            loadPrimary(field, files, k, s.base);
            const std::array<double, 6> row = componentSums(field, w);
            for (int m = 0; m < 6; ++m)
                a(k, m) = row[m];
        }
        loadDual(field, context, files, kinds, s, k, primaryLoaded);
        for (int j = k; j <= 5; ++j)
            if (keywords.computeLoadCase(j))
                u(j, k) += energySum(field, w, files(j), base);
    }
    mpiAllReduce(nullptr, a.data(), 36, 0, 0, 0);
    mpiAllReduce(nullptr, u.data(), 36, 0, 0, 0);
    // The regularised colours' energy in the reference medium, alpha C0:
    // the cases' solutions (less the step's) against each other there.
    // Summed over the processes apart from U, which holds every process's
    // share already.
    const std::bitset<256> regularized = regularizedColours(context);
    if (keywords.getTikhonovRegularization() && !(s.load == "Mixed" && regularized.none())) {
        auto& own = dynamic_cast<StrainStressImage&>(field);
        const double alpha = keywords.getTikhonovRegularizationAlpha();
        Voigt6x6 t = Voigt6x6::Zero();
        for (int k = 5; k >= 0; --k) {
            if (!keywords.computeLoadCase(k))
                continue;
            loadPrimary(field, files, k, s.base);
            own.referenceResponseInBox(context.reference,
                                       kernels::HomogenizationBox{w.x0, w.x1, w.y0, w.y1, w.z0, w.z1, 0.0});
            for (int j = k; j <= 5; ++j)
                if (keywords.computeLoadCase(j))
                    t(j, k) += alpha * energySum(field, w, files(j), base, &context, &regularized);
        }
        mpiAllReduce(nullptr, t.data(), 36, 0, 0, 0);
        u += t;
    }
    field.setBufferState(SolutionBufferState::Derived);
    return energyMatrixOf(keywords, s, a, u, nw);
}

Voigt6x6 StrainStressImage::computeEffectiveTensorByStrain(const SchemeContext& context,
                                                           const KeyWordsTessaro& keywords,
                                                           const LoadCaseFiles& files, bool baseFlag,
                                                           const StoredFieldFile& stored)
{
    ElasticityHyperelasticityImage& field = *this;
    const Setting s = settingOf(context, keywords, baseFlag);
    const StoredFieldFile kinds = storedFilesOf(files, stored);
    const Window w = windowOf(field, keywords);
    const double nw = fullWindowVoxels(field, keywords);
    const bool match = s.formulation == s.load;
    Voigt6x6 a = Voigt6x6::Zero(), m = Voigt6x6::Zero();
    for (int k = 5; k >= 0; --k) {
        if (!keywords.computeLoadCase(k))
            continue;
        std::array<double, 6> primary{}, dual{};
        if (s.linG) {
            loadPrimary(field, files, k, s.base);
            primary = componentSums(field, w);
            loadDual(field, context, files, kinds, s, k, true);
            dual = componentSums(field, w);
        } else {
            // The duals the solves stored; the case's solution itself only
            // where a primary mean is read.
            if (!match || s.load == "Mixed") {
                loadStoredKind(field, kinds, s, k, 0);
                primary = componentSums(field, w);
            }
            if (match || s.load == "Mixed") {
                loadStoredKind(field, kinds, s, k, 1);
                dual = componentSums(field, w);
            }
        }
        for (int c = 0; c < 6; ++c) {
            a(k, c) = primary[c];
            m(k, c) = match ? dual[c] : primary[c];
        }
        if (s.load == "Mixed")
            for (int c = 0; c < 6; ++c)
                m(k, c) = dual[c];
    }
    mpiAllReduce(nullptr, a.data(), 36, 0, 0, 0);
    mpiAllReduce(nullptr, m.data(), 36, 0, 0, 0);
    // The regularised colours' reference-medium answer belongs to the
    // duals; where the rows are primary means (the load of the other kind)
    // it has no place. Summed over the processes apart from the rows, as in
    // the energy form.
    if (keywords.getTikhonovRegularization() && (match || s.load == "Mixed")) {
        auto& own = dynamic_cast<StrainStressImage&>(field);
        Voigt6x6 t = Voigt6x6::Zero();
        for (int k = 5; k >= 0; --k) {
            if (!keywords.computeLoadCase(k))
                continue;
            loadPrimary(field, files, k, s.base);
            const std::array<double, 6> r =
                regularizedReferenceSums(own, context, w, keywords.getTikhonovRegularizationAlpha());
            for (int c = 0; c < 6; ++c)
                t(k, c) += r[c];
        }
        mpiAllReduce(nullptr, t.data(), 36, 0, 0, 0);
        m += t;
    }
    field.setBufferState(SolutionBufferState::Derived);
    return strainMatrixOf(keywords, s, a, m, nw);
}

Voigt6x6 ElasticityHyperelasticityImage::computeEffectiveTensorByEnergy(const LoadCaseSums& sums,
                                                                        const SchemeContext& context,
                                                                        const KeyWordsTessaro& keywords) const
{
    const ElasticityHyperelasticityImage& field = *this;
    const Setting s = settingOf(context, keywords, false);
    Voigt6x6 a = Voigt6x6::Zero(), u = Voigt6x6::Zero();
    for (int k = 0; k < 6; ++k) {
        if (!keywords.computeLoadCase(k))
            continue;
        const LoadCaseSums::Record& r = sums.record(k);
        for (int m = 0; m < 6; ++m)
            a(k, m) = r.primary[std::size_t(m)];
        // Row k holds the pairs with the cases up to k: the lower triangle.
        for (int j = 0; j <= k; ++j)
            if (keywords.computeLoadCase(j))
                u(k, j) = r.energy[std::size_t(j)];
    }
    if (dynamic_cast<const PolarizationEigenstrainImage*>(&field))
        return familyTensorByEnergy(keywords, a, u, fullWindowVoxels(field, keywords));
    return energyMatrixOf(keywords, s, a, u, fullWindowVoxels(field, keywords));
}

Voigt6x6 ElasticityHyperelasticityImage::computeEffectiveTensorByStrain(const LoadCaseSums& sums,
                                                                        const SchemeContext& context,
                                                                        const KeyWordsTessaro& keywords) const
{
    const ElasticityHyperelasticityImage& field = *this;
    const Setting s = settingOf(context, keywords, false);
    const bool match = s.formulation == s.load;
    Voigt6x6 a = Voigt6x6::Zero(), m = Voigt6x6::Zero();
    if (dynamic_cast<const PolarizationEigenstrainImage*>(&field)) {
        for (int k = 0; k < 6; ++k)
            if (keywords.computeLoadCase(k))
                for (int c = 0; c < 6; ++c) {
                    a(k, c) = sums.record(k).primary[std::size_t(c)];
                    m(k, c) = sums.record(k).dual[std::size_t(c)];
                }
        return familyTensorByStrain(keywords, a, m, fullWindowVoxels(field, keywords));
    }
    for (int k = 0; k < 6; ++k) {
        if (!keywords.computeLoadCase(k))
            continue;
        const LoadCaseSums::Record& r = sums.record(k);
        for (int c = 0; c < 6; ++c) {
            a(k, c) = r.primary[std::size_t(c)];
            // The regulariser's answer belongs to the duals, as on the
            // stored path.
            m(k, c) = match || s.load == "Mixed" ? r.dual[std::size_t(c)] + r.regularized[std::size_t(c)]
                                                 : r.primary[std::size_t(c)];
        }
    }
    return strainMatrixOf(keywords, s, a, m, fullWindowVoxels(field, keywords));
}

}  // namespace tessaro::fft
