#include "tools/fftsolver/driver/EffectiveMatrices.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/LoadCaseSums.h"
#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"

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

void writeEffectiveMatrices(std::ostream& out, ElasticityHyperelasticityImage& field, const SchemeContext& context,
                            const KeyWordsTessaro& keywords, int step, const LoadCaseFiles& files, bool baseFlag,
                            const StoredFieldFile& stored, const LoadCaseSums* sums)
{
    const double stepStart = keywords.getTemperatureChange(keywords.getTime(step));
    const double stepEnd = keywords.getTemperatureChange(keywords.getTime(step + 1));
    auto* family = dynamic_cast<PolarizationEigenstrainImage*>(&field);
    // The polarization family's laws read one change, the pair's end; its
    // step value stays the step's end, as the step loop sets it.
    const auto setTemperatureChanges = [&](double start, double end) {
        field.updateElasticity(start, end);
        if (family)
            family->setTemperatureChanges(stepEnd, end);
    };
    // The cases are converted at the step's end change: their differences
    // to the step's solution carry no temperature change of their own.
    setTemperatureChanges(stepEnd, stepEnd);
    const std::string principle = keywords.getEquivalencePrinciple();
    const unsigned mask = loadCaseMask(keywords);
    const bool all = keywords.getNumberOfLoadCases() == 6;
    const std::string first = field.getMaterialTensorName(), second = field.getDualMaterialTensorName();
    Voigt6x6 a = Voigt6x6::Zero(), b = Voigt6x6::Zero();
    if (principle == "Energy" || principle == "EnergyAndStrain") {
        a = sums ? field.computeEffectiveTensorByEnergy(*sums, context, keywords)
                 : field.computeEffectiveTensorByEnergy(context, keywords, files, baseFlag, stored);
        voigtOf(a).writeMatrixRowsMasked(out, mask, mask, "Matrix:" + first + ":Energy");
        if (all) {
            b = invertLoadCaseMatrix(a, mask);
            voigtOf(b).writeMatrixRowsMasked(out, mask, mask, "Matrix:" + second + ":Energy");
        }
    }
    if (principle == "Strain" || principle == "EnergyAndStrain") {
        a = sums ? field.computeEffectiveTensorByStrain(*sums, context, keywords)
                 : field.computeEffectiveTensorByStrain(context, keywords, files, baseFlag, stored);
        voigtOf(a).writeMatrixRowsSelected(out, mask, "Matrix:" + first + ":Strain");
        if (all) {
            b = invertLoadCaseMatrix(a, mask);
            voigtOf(b).writeMatrixRowsMasked(out, mask, mask, "Matrix:" + second + ":Strain");
        }
    }
    // The thermal case was solved at the step's end change raised by the increment.
    setTemperatureChanges(stepEnd, stepEnd + keywords.getMacroscopicTemperatureChangeIncrement());
    const bool strainStress = dynamic_cast<StrainImage*>(&field) || dynamic_cast<StressImage*>(&field);
    if (keywords.getComputeThermalExpansion() && (family || strainStress)) {
        std::array<double, 6> v{};
        if (family)
            v = family->computeEffectiveThermalExpansion(context, keywords, files, baseFlag, a, stored);
        else
            v = sums ? dynamic_cast<StrainStressImage&>(field).computeEffectiveThermalExpansion(*sums, keywords, a)
                     : field.computeEffectiveThermalExpansion(context, keywords, files, baseFlag, a, stored);
        // The vector is the formulation's own quantity whatever the load
        // type (a thermal stress for strain unknowns, also under a stress
        // load), so it keeps the field's name: swapping the names for a
        // load of the other kind would label a thermal stress an expansion.
        VoigtMatrix::writeSymmetricTensor(out, v, "Matrix:" + std::string(field.getThermalFieldName()));
        if (all) {
            std::array<double, 6> w{};
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j)
                    w[std::size_t(i)] -= b(i, j) * v[std::size_t(j)];
            VoigtMatrix::writeSymmetricTensor(out, w, "Matrix:" + std::string(field.getDualThermalFieldName()));
        }
    }
    setTemperatureChanges(stepStart, stepEnd);
}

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
