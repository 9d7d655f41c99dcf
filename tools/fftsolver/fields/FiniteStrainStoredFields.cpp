/*
 * Stores the fields of a deformation-gradient solve for a restart or for later homogenisation.
 * Both save methods first have the field store its solution F, then, unless all laws are linear,
 * derive stress and strain from it. The derivation works in the field's one buffer: F is
 * overwritten, the result is written out, and F is read back from the solution file. That file
 * must therefore be complete before the first conversion starts.
 */
#include "tools/fftsolver/fields/FiniteStrainStoredFields.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/DeformationGradientKernels.h"
#include "tools/fftsolver/kernels/PointLoops.h"

namespace tessaro::fft {

namespace {

using kernels::Vector9;

// The Voigt order of the stored fields and the nine-entry index of each.
constexpr int kVoigtOfNine[6] = {0, 4, 8, 5, 2, 1};

// Every point's F replaced by its stress (kind 1) or strain (kind 2).
void convertToStoredKind(ElasticityHyperelasticityImage& field, const SchemeContext& context, int kind)
{
    double start = 0.0, end = 0.0;
    // Only the end time is passed on, so the stress is the one the law gives at the end of the
    // step.
    field.getStepTimes(start, end);
    const FieldView view = field.pointView();
    const kernels::MaterialDispatch<SmallStrainLaw> dispatch{context.colours, context.laws.data()};
    kernels::forEachPoint(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        double* p = view.point(i, j, k, l);
        const Tensor3x3 F(kernels::DeformationGradientImage::read9(view, i, j, k, l));
        Tensor3x3 t;
        if (kind == 1) {
            unsigned char colour;
            SmallStrainLaw* law = dispatch.lawOf(i, j, k, colour);
            law->law->SecondPKOfDeformation(l, i, j, k, end, F, t);
        } else {
            t = DiscretizedElasticMaterial::greenLagrangeStrain(F);
        }
        // Both tensors are symmetric, so the upper triangle is enough. Only the strain's shear
        // entries are doubled: E12 = 0.01 is stored as p[5] = 0.02, while a stress S12 = 5 stays
        // 5.
        for (int m = 0; m < 6; ++m)
            p[m] = (kind == 2 && m >= 3 ? 2.0 : 1.0) * t[kVoigtOfNine[m]];
        // These slots still hold entries of F, which would otherwise end up in the file.
        p[6] = p[7] = p[8] = 0.0;
    });
    field.setBufferState(SolutionBufferState::Derived);
}

// Kinds 1 and 2 from the solution in the buffer, F read back after each.
void storeDerivedFields(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                        const StoredFieldFile& file, int loadCase, const std::string& solutionFile,
                        SolutionBufferState solutionState)
{
    // The read-back has to stay inside the loop: kind 2 starts from F again, and after the last
    // pass the caller finds its solution in the buffer.
    for (int kind = 1; kind <= 2; ++kind) {
        convertToStoredKind(field, context, kind);
        field.writeToFile(file(loadCase, kind));
        field.readFromFile(solutionFile);
        field.setBufferState(solutionState);
    }
}

}  // namespace

void DeformationGradientImage::saveStepRestartData(const SchemeContext& context, const StoredFieldFile& file,
                                                   bool writeEffectiveMatrix, bool allLinear)
{
    ElasticityHyperelasticityImage& field = *this;
    field.setStepFile(file(-1, 0), writeEffectiveMatrix);
    // A step's derived fields are written only together with the effective matrix, under load case
    // -1.
    if (writeEffectiveMatrix && !allLinear)
        storeDerivedFields(field, context, file, -1, field.stepFile(), SolutionBufferState::Solution);
}

void DeformationGradientImage::saveLoadCaseRestartData(const SchemeContext& context, const StoredFieldFile& file,
                                                       bool allLinear, int loadCase)
{
    ElasticityHyperelasticityImage& field = *this;
    // This has to come before the save, which dereferences the keywords.
    if (context.keywords == nullptr)
        fatalInputError("The stored fields of " + field.name() + " need the run's keywords");
    field.saveLoadCaseSolution(*context.keywords, loadCase);
    if (!allLinear)
        storeDerivedFields(field, context, file, loadCase, field.loadCaseFile(), SolutionBufferState::LoadCaseSolution);
}

}  // namespace tessaro::fft
