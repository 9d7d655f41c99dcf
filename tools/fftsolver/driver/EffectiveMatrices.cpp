#include "tools/fftsolver/driver/EffectiveMatrices.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"

#include <Eigen/LU>

#include <cmath>
#include <vector>

namespace tessaro::fft {

namespace {

VoigtMatrix voigtOf(const Voigt6x6& m)
{
    return VoigtMatrix(VoigtMatrix::Entries(m));
}

}  // namespace

void writeVoigtReussBounds(std::ostream& out, const MaterialVector& table, const MaterialColours& colours,
                           bool voigt, bool reuss)
{
    if (voigt) {
        if (table.hasRigidMaterial(colours)) {
            VoigtMatrix().writeMatrixRows(out, "Matrix:Compliance:Voigt");
        } else {
            const Voigt6x6 stiffness = table.voigtStiffness(colours);
            voigtOf(stiffness).writeMatrixRows(out, "Matrix:Stiffness:Voigt");
            voigtOf(stiffness.inverse()).writeMatrixRows(out, "Matrix:Compliance:Voigt");
        }
    }
    if (reuss) {
        if (table.hasSoftMaterial(colours)) {
            VoigtMatrix().writeMatrixRows(out, "Matrix:Stiffness:Reuss");
        } else {
            const Voigt6x6 compliance = table.reussCompliance(colours);
            voigtOf(compliance).writeMatrixRows(out, "Matrix:Compliance:Reuss");
            voigtOf(compliance.inverse()).writeMatrixRows(out, "Matrix:Stiffness:Reuss");
        }
    }
}

std::array<std::array<double, 3>, 6> surfaceForcesOf(ElasticityHyperelasticityImage& field,
                                                     const SchemeContext& context)
{
    if (field.loadCaseMode())
        field.ensureSolutionInBuffer();
    else
        field.applyPendingUpdate();
    if (field.isStrainBased())
        field.applyMaterialLaw(context);
    // The small-strain forces take the traction of each voxel's first rule
    // point, unweighted (the finite-strain field weights all its points).
    FieldView view = field.pointView();
    static constexpr double unitWeight = 1.0;
    view.pointCount = 1;
    view.weights = &unitWeight;
    using Kernels = kernels::ElasticityImage;
    std::array<std::array<double, 3>, 6> forces{Kernels::surfaceForceLowerXKernel(view),
                                                Kernels::surfaceForceUpperXKernel(view),
                                                Kernels::surfaceForceLowerYKernel(view),
                                                Kernels::surfaceForceUpperYKernel(view),
                                                Kernels::surfaceForceLowerZKernel(view),
                                                Kernels::surfaceForceUpperZKernel(view)};
    const double* h = context.lengths.h;
    const double areas[3] = {h[1] * h[2], h[0] * h[2], h[0] * h[1]};
    for (int face = 0; face < 6; ++face)
        for (double& f : forces[std::size_t(face)])
            f *= areas[face / 2];
    // A stress unknown's buffer still holds the solution.
    if (field.isStrainBased())
        field.setBufferState(SolutionBufferState::Derived);
    return forces;
}

void writeStrainStressAverages(std::ostream& out, const std::string& formulation, const StrainStressAverages& averages,
                               const std::vector<unsigned char>& colours, const std::vector<double>& volumeFractions)
{
    StepAverages lines;
    lines.first = averages.primary;
    lines.second = averages.dual;
    lines.materials = colours;
    lines.volumeFractions = volumeFractions;
    lines.firstPerMaterial = averages.primaryByColour;
    lines.secondPerMaterial = averages.dualByColour;
    VoigtMatrix::writeAverages(out, formulation, lines);
}

}  // namespace tessaro::fft
