#pragma once

// Small grids, isotropic laws and keyword tables for the scheme tests.

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/tests/DeckBuilder.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::fft::test {

// Standard error of a Newton solve with fixed-point corrections, less the
// inner iteration-limit lines. Those corrections compare their measure with
// its own previous value: under a tolerance below the rounding of the
// residual, the last Newton step, whose correction is rounding, runs its
// inner solve to the limit.
inline std::string withoutInnerLimits(std::string err)
{
    const std::string line = "Maximal number of iterations exceeded\n";
    for (std::size_t at; (at = err.find(line)) != std::string::npos;)
        err.erase(at, line.size());
    return err;
}

// Keyword table of a ".pde" deck: the given lines ("input:Key value"), then
// the program's required keys (the first of repeated keys wins).
inline std::unique_ptr<KeyWordsTessaro> keywordsOf(const std::string& lines)
{
    const std::string base =
        "input:GeometryDescriptionFile structure.tst\n"
        "input:BoxelLengthX 1\ninput:BoxelLengthY 1\ninput:BoxelLengthZ 1\n"
        "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\n"
        "output:Verbose 0\ninput:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
        "input:MaxIterationNumber 500\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-10\n"
        "input:EstimateMemory 0\noutput:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
        "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\n"
        "output:ComputeLoadCaseList none\noutput:StressComponents X\noutput:StrainComponents X\n"
        "output:DisplacementComponents L\noutput:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\n"
        "output:WriteZurFile 0\ninput:MethodList VOX\ninput:PrimaryUnknown Strain\n"
        "input:ProblemFormulation Strain\ninput:MacroscopicLoadType Constant\n"
        "input:MacroscopicLoad 0.01,0,0,0,0,0\n";
    testing::QuietStdout quiet;
    return std::make_unique<KeyWordsTessaro>(parseKeyValueDeck(lines + base));
}

inline std::unique_ptr<IsotropicLinearElasticMaterial> isotropic(double e, double nu)
{
    auto law = std::make_unique<IsotropicLinearElasticMaterial>();
    law->setLameParameters(e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu)));
    return law;
}

// A grid of colours with its laws and the scheme context of the formulation.
struct SchemeGrid
{
    std::uint64_t nx, ny, nz;
    std::vector<unsigned char> colours;
    std::vector<std::unique_ptr<IsotropicLinearElasticMaterial>> laws;
    SchemeContext context;

    SchemeGrid(std::uint64_t x, std::uint64_t y, std::uint64_t z)
        : nx(x)
        , ny(y)
        , nz(z)
        , colours(x * y * z, 0)
    {
    }
    unsigned char& at(std::uint64_t i, std::uint64_t j, std::uint64_t k) { return colours[(i * ny + j) * nz + k]; }

    // Laws by colour 0, 1, ...; then the context for the keywords' formulation.
    void finish(const KeyWordsTessaro& keywords)
    {
        context.strainBased = keywords.getProblemFormulation() == "Strain";
        context.colours.data = colours.data();
        context.colours.sliceStride = ny * nz;
        context.colours.rowStride = nz;
        context.colours.sliceBegin = 0;
        context.colours.sliceEnd = nx;
        context.colours.rows = ny;
        context.colours.columns = nz;
        context.lawStorage.clear();
        for (std::size_t c = 0; c < laws.size(); ++c) {
            SmallStrainLaw entry;
            entry.law = laws[c].get();
            entry.stiffness = laws[c]->getCVoigt().entries();
            entry.compliance = laws[c]->getCVoigtInverse().entries();
            context.lawStorage.push_back(entry);
            context.presentColours.push_back(static_cast<unsigned char>(c));
        }
        for (std::size_t c = 0; c < laws.size(); ++c)
            context.laws[c] = &context.lawStorage[c];
        setSchemeControl(context, keywords);
        std::ostringstream quiet;
        setupReferenceMaterial(context, keywords, quiet);
    }

    std::unique_ptr<ElasticityHyperelasticityImage> field(const KeyWordsTessaro& keywords) const
    {
        std::unique_ptr<ElasticityHyperelasticityImage> f;
        auto rule = std::make_shared<QuadratureRule>();
        if (keywords.getProblemFormulation() == "Strain")
            f = std::make_unique<StrainImage>(nx, ny, nz, rule, rule, "E");
        else
            f = std::make_unique<StressImage>(nx, ny, nz, rule, rule, "E");
        f->createPlans("Estimate");
        return f;
    }
};

// x-layers: the lower `lower` slices colour 0, the rest colour 1.
inline void layerAlongX(SchemeGrid& g, std::uint64_t lower)
{
    for (std::uint64_t i = 0; i < g.nx; ++i)
        for (std::uint64_t j = 0; j < g.ny; ++j)
            for (std::uint64_t k = 0; k < g.nz; ++k)
                g.at(i, j, k) = i < lower ? 0 : 1;
}

// A force field of three components in Fourier space, from its values at
// the voxel centres.
inline std::unique_ptr<FFTImage> forceSpectrum(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                                               const std::function<double(int c, const double* x)>& value,
                                               const double* h)
{
    auto force = std::make_unique<FFTImage>(3, nx, ny, nz, "force");
    force->createPlans("Estimate");
    const FieldView v = force->fieldView();
    for (std::uint64_t i = 0; i < nx; ++i)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                const double x[3] = {(double(i) + 0.5) * h[0], (double(j) + 0.5) * h[1], (double(k) + 0.5) * h[2]};
                for (int c = 0; c < 3; ++c)
                    v.point(i, j, k)[c] = value(c, x);
            }
    force->forwardFFT();
    return force;
}

inline std::array<double, 6> meanOf(ElasticityHyperelasticityImage& f)
{
    std::array<double, 6> m{};
    for (std::uint64_t i = 0; i < f.getSize1(); ++i)
        for (std::uint64_t j = 0; j < f.getSize2(); ++j)
            for (std::uint64_t k = 0; k < f.getSize3(); ++k)
                for (int c = 0; c < 6; ++c)
                    m[c] += f.valueAt(0, std::uint64_t(c), i, j, k);
    for (double& v : m)
        v /= double(f.voxelCount());
    return m;
}

}  // namespace tessaro::fft::test
