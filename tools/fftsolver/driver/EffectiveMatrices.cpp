#include "tools/fftsolver/driver/EffectiveMatrices.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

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
            // From the table, not the field's colour means: those count a
            // composite voxel as one law and miss its members' fractions.
            const Voigt6x6 compliance = table.reussCompliance(colours);
            voigtOf(compliance).writeMatrixRows(out, "Matrix:Compliance:Reuss");
            voigtOf(compliance.inverse()).writeMatrixRows(out, "Matrix:Stiffness:Reuss");
        }
    }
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
