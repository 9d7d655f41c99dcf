/*
 * Turns a solved deformation-gradient field into result files. A result source bundles callbacks
 * that read F at one point, put it through the material law of that voxel and return strain or
 * stress as six components. The step writers hold two such sources, one giving second
 * Piola-Kirchhoff stresses for the undeformed grid and one giving Cauchy stresses for the deformed
 * one. Both sources share a single mean gradient, which stays zero until a displacement has been
 * prepared and which then fixes the size and origin of the deformed box.
 */
#include "tools/fftsolver/driver/FiniteStrainOutputs.h"

#include "tools/fftsolver/driver/DeformedOutputs.h"
#include "tools/fftsolver/driver/FieldResults.h"
#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/images/ExternalDataImage.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace tessaro::fft {

namespace {

// The nine-entry index of the Voigt positions 11, 22, 33, 23, 13, 12.
constexpr int kVoigtOfNine[6] = {0, 4, 8, 5, 2, 1};

// Collects F at point q of voxel (x, y, z) from the nine components the field stores separately.
// It reads the buffer as it stands, so the values are F only while the field holds the deformation
// gradient; after the residuum, components 0 to 2 hold the divergence.
Tensor3x3 pointValue(const ElasticityHyperelasticityImage& field, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                     std::uint64_t z)
{
    Tensor3x3 F;
    for (int m = 0; m < 9; ++m)
        F[m] = field.valueAt(q, std::uint64_t(m), x, y, z);
    return F;
}

// Copies six of the nine entries and drops 21, 31 and 32, so the tensor must be symmetric. The
// shears go out as they are: an entry 12 of 0.1 is written as 0.1, not 0.2.
void toVoigt(const Tensor3x3& t, double* six)
{
    for (int m = 0; m < 6; ++m)
        six[m] = t[kVoigtOfNine[m]];
}

// sigma = F S F^T / det F; zero for a degenerate F.
Tensor3x3 cauchyOf(const Tensor3x3& F, const Tensor3x3& S)
{
    const double J = DiscretizedElasticMaterial::determinant(F);
    Tensor3x3 sigma;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double s = 0.0;
            for (int c = 0; c < 3; ++c)
                for (int d = 0; d < 3; ++d)
                    s += F(a, c) * S(c, d) * F(b, d);
            // Only a determinant of exactly zero is caught; a tiny one still divides. For F =
            // diag(2, 1, 1) and S with 11 = 3 alone, the sum is 2 * 3 * 2 = 12 and J = 2, which
            // gives sigma 11 = 6.
            sigma(a, b) = J == 0.0 ? 0.0 : s / J;
        }
    return sigma;
}

}  // namespace

// The callbacks keep plain pointers to the field and the context, so both must outlive the source.
// The calibration and the reference voxel are copied, and the mean gradient is held jointly with
// the caller.
ResultSource finiteStrainResultSource(DeformationGradientImage& field, const SchemeContext& context,
                                      const std::string& calibration, const std::vector<std::int64_t>& referenceVoxel,
                                      const std::shared_ptr<Tensor9>& meanGradient, bool cauchy,
                                      const ColorImage<unsigned char>* structure)
{
    ResultSource s = fieldResultSourceBase(field, context, structure);
    s.primaryName = field.getFieldName();
    s.dualName = field.getDualFieldName();
    s.primaryIsStrain = field.isStrainBased();
    DeformationGradientImage* f = &field;
    const SchemeContext* c = &context;
    // The law is the solver voxel's, whatever colour the output shows.
    s.primaryValue = [f, c](std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour,
                            double* six) {
        const SmallStrainLaw* law = c->laws[c->colours.at(x, y, z)];
        // A soft phase reports zero strain whatever F the solver left there, so this test comes
        // before the field is read.
        if (law != nullptr && law->law != nullptr && law->law->isSoft()) {
            std::fill(six, six + 6, 0.0);
            return;
        }
        const Tensor3x3 F = pointValue(*f, q, x, y, z);
        Tensor3x3 E;
        // The output colour goes to the law only as an argument. A voxel without a law still has a
        // strain, taken from F alone.
        if (law != nullptr && law->law != nullptr)
            law->law->greenLagrangeStrain(colour, q, x, y, z, F, E);
        else
            E = DiscretizedElasticMaterial::greenLagrangeStrain(F);
        toVoigt(E, six);
    };
    s.dualValue = [f, c, cauchy](std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char,
                                 double* six) {
        const SmallStrainLaw* law = c->laws[c->colours.at(x, y, z)];
        // Without a law there is no stress to evaluate, so the six values are zero, unlike the
        // strain above.
        if (law == nullptr || law->law == nullptr) {
            std::fill(six, six + 6, 0.0);
            return;
        }
        // The pair is fetched at every call and not captured, so one source can serve successive
        // steps.
        double start = 0.0, end = 0.0;
        f->getStepTimes(start, end);
        const Tensor3x3 F = pointValue(*f, q, x, y, z);
        Tensor3x3 S;
        // From the identity, as the steps evaluate the laws.
        law->law->SecondPKOfDeformation(q, x, y, z, start, end, Tensor3x3::identity(), F, S);
        toVoigt(cauchy ? cauchyOf(F, S) : S, six);
    };
    s.prepareResiduum = [f, c] {
        // In state Divergence the buffer already holds the result, and computing again would treat
        // that divergence as input.
        if (f->getStateCode() != SolutionBufferState::Divergence)
            finiteStrainRelativeResiduum(*f, *c);
    };
    // The result goes into the shared tensor, not into the source, so that every holder of the
    // pointer sees the new mean gradient.
    s.prepareDisplacement = [f, c, calibration, referenceVoxel, meanGradient] {
        *meanGradient = f->computeDisplacement(calibration, referenceVoxel, *c);
    };
    s.buffer = field.pointView();
    return s;
}

double finiteStrainRelativeResiduum(DeformationGradientImage& field, const SchemeContext& context)
{
    return field.relativeDivergence(context);
}

StepOutputWriters finiteStrainStepWriters(DeformationGradientImage& field, const SchemeContext& context,
                                          const KeyWordsTessaro& keywords, const Geometry& geometry,
                                          ExternalDataImage* externalForce, bool heatAnalogy)
{
    const std::array<std::uint64_t, 3> solver{field.getSize1(), field.getSize2(), field.getSize3()};
    const auto& original = geometry.originalVoxelImage();
    const std::array<std::uint64_t, 3> structure = stepStructureExtents(geometry, solver);
    const double voxelLength = geometry.realVoxelImage().getVoxelLength();
    const bool reconstruct = keywords.getReconstructSolution();
    // One tensor for both contexts: preparing the displacement through either of them updates the
    // value that deformGeometry reads.
    const auto meanGradient = std::make_shared<Tensor9>();
    field.readOutputFlags(keywords);

    // One context for the solver geometry, one for the deformed one (Cauchy
    // stresses); they share the displacement and its mean gradient.
    const auto contextFor = [&](bool deformed) {
        auto out = std::make_shared<ResultFileContext>();
        out->source = finiteStrainResultSource(field, context, keywords.getDisplacementCalibration(),
                                               keywords.getDisplacementCalibrationVoxel(), meanGradient, deformed,
                                               reconstruct ? &original : nullptr);
        completeResultFileContext(*out, field, context, keywords, geometry, reconstruct, externalForce, heatAnalogy);
        return out;
    };
    const std::shared_ptr<ResultFileContext> undeformed = contextFor(false), deformed = contextFor(true);
    const ResultGrid grid = stepResultGrid(keywords, structure, voxelLength);
    // The writers below capture by value, and capturing a reference that way would copy the whole
    // object. These pointers keep them on the caller's objects, while the two contexts stay alive
    // through their shared pointers.
    const KeyWordsTessaro* kw = &keywords;
    DeformationGradientImage* f = &field;
    const SchemeContext* c = &context;
    const Geometry* g = &geometry;

    StepOutputWriters w;
    w.writeZur = [=](const std::string& name) {
        f->writeZurFields(name, grid, *undeformed, kw->getBoxelUnits(), kw->getEModulUnit());
    };
    w.writeVtk = [=](const std::string& name, bool vti) {
        if (vti)
            f->writeVtiFields(name, grid, *undeformed, kw->getCompressFiles());
        else
            f->writeVtkFields(name, grid, *undeformed);
    };
    w.deformGeometry = [=](const std::string& name) {
        // Must run first: the grid size and origin passed below are computed from the mean
        // gradient that this call fills in.
        undeformed->source.prepareDisplacement();
        const ColorImage<unsigned char>& computational = g->realVoxelImage();
        const std::array<double, 3> h{computational.getResolutionX(), computational.getResolutionY(),
                                      computational.getResolutionZ()};
        const std::array<double, 3> origin{computational.getOriginX(), computational.getOriginY(),
                                           computational.getOriginZ()};
        f->writeDeformedGeometry(*c, *kw, computational, structure, name, g,
                                 DeformationGradientImage::deformedGridSize(*meanGradient, solver, h),
                                 DeformationGradientImage::deformedGridOrigin(*meanGradient, solver, h, origin));
    };
    // Takes the deformed context, so the stress in this file is Cauchy, while writeZur gives the
    // second Piola-Kirchhoff stress under the same field name.
    w.writeDeformedZur = [=](const std::string& name, const std::string& geometryName) {
        writeDeformedResultFileOf(*f, ResultFileKind::Zur, name, geometryName, *kw, structure, solver, voxelLength,
                                  *deformed);
    };
    w.writeDeformedVtk = [=](const std::string& name, bool vti, const std::string& geometryName) {
        writeDeformedResultFileOf(*f, vti ? ResultFileKind::Vti : ResultFileKind::Vtk, name, geometryName, *kw,
                                  structure, solver, voxelLength, *deformed);
    };
    return w;
}

}  // namespace tessaro::fft
