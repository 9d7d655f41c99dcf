/*
 * Writes the parameter lines of one load step by querying the keywords and choosing a label for
 * each value. The formulation decides between nine load components for large deformations and six
 * otherwise. The small-deformation labels come from string rules shared by the component lines and
 * the increment line, which differ only in how they name a mixed load. The time of the step is
 * fetched before the load and temperature, as both are evaluated at it.
 */
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include "tools/fftsolver/input/KeywordsElasticity.h"

#include <array>
#include <bitset>
#include <string>
#include <vector>

namespace tessaro::fft {

namespace {

// The names follow the order of the load array they label: Voigt order here, row by row for the
// nine components below.
constexpr std::array<const char*, 6> kSmallComponents{"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
constexpr std::array<const char*, 9> kLargeComponents{"XX", "XY", "XZ", "YX", "YY", "YZ", "ZX", "ZY", "ZZ"};

bool strainOrStress(const std::string& primary)
{
    return primary == "Strain" || primary == "Stress";
}

// Rules 1 and 2 (a plain strain or stress load) and 4 and 5 (polarization,
// eigenstrain); the mixed rule lies between them and is the caller's.
std::string pureKind(const std::string& primary, const std::string& ss, const std::string& pe)
{
    // For a polarization-eigenstrain primary unknown the second load type decides, so its value
    // "Stress" yields "Stress" whatever the first type says.
    for (const char* word : {"Strain", "Stress"})
        if ((strainOrStress(primary) && ss == word) || (primary == "PolarizationEigenstrain" && pe == word))
            return word;
    return {};
}

std::string polarizationKind(const std::string& primary, const std::string& pe)
{
    if (primary == "PolarizationEigenstrain" && (pe == "Polarization" || pe == "Eigenstrain"))
        return pe;
    return {};
}

}  // namespace

std::string loadComponentKind(const std::string& primary, const std::string& ss, const std::string& pe,
                              bool strainControlled)
{
    if (std::string kind = pureKind(primary, ss, pe); !kind.empty())
        return kind;
    // With primary "Strain" and type "Mixed", pureKind finds nothing, so the control flag decides:
    // a controlled component is labelled "Strain", the others "Stress".
    if (strainOrStress(primary) && ss == "Mixed")
        return strainControlled ? "Strain" : "Stress";
    // An unmatched combination ends as an empty word, and the component line then reads
    // "Parameter:Scalar:XX" with no kind.
    return polarizationKind(primary, pe);
}

void VoigtMatrix::writeLoadStepParameters(std::ostream& out, const KeywordsElasticity& keywords, int step)
{
    const std::string formulation = keywords.getProblemFormulation();
    const std::string primary = keywords.getPrimaryUnknown();
    const std::string ss = keywords.getTypeOfMacroscopicLoadStrainStress();
    const std::string pe = keywords.getTypeOfMacroscopicLoadPolarizationEigenstrain();
    const bool large = formulation == "DeformationGradient";

    if (formulation == "Strain" || formulation == "Stress" || large) {
        const std::vector<double> c = keywords.getCoordinateSystem();
        const std::array<double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
        bool rotated = false;
        // A NaN compares unequal, so it counts as a rotation.
        for (std::size_t i = 0; i < c.size() && i < 9; ++i)
            rotated = rotated || !(c[i] == identity[i]);
        // The axes are rows of three values, so fewer than nine cannot give three full axes and
        // nothing is written.
        if (rotated && c.size() >= 9) {
            const char* axes[3] = {"X", "Y", "Z"};
            for (std::size_t a = 0; a < 3; ++a)
                out << "Parameter:Vector:CoordinateAxis" << axes[a] << " " << c[3 * a] << "," << c[3 * a + 1] << ","
                    << c[3 * a + 2] << "\n";
        }
    }

    // Fetched even when the time line is left out, because the temperature change and the load
    // below depend on it.
    const double time = keywords.getTime(step);
    if (!keywords.isTimeStepTypeNone())
        out << "Parameter:Scalar:Time " << time << "\n";
    if (!keywords.isMacroscopicTemperatureChangeZero())
        out << "Parameter:Scalar:TemperatureChange " << keywords.getTemperatureChange(time) << "\n";
    if (keywords.getWriteEffectiveMatrix() && keywords.getComputeThermalExpansion())
        out << "Parameter:Scalar:TemperatureChangeIncrementForHomogenization "
            << keywords.getMacroscopicTemperatureChangeIncrement() << "\n";

    if (large) {
        // Starts as the identity, the deformation gradient of an undeformed body, where the
        // small-deformation branch starts from zero.
        double load[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        keywords.getMacroscopicLoad(time, load, false);
        const std::vector<bool> mask = keywords.getDeformationGradientControlledComponents();
        // The size check guards the read of a short mask; components beyond its end count as not
        // controlled and are labelled "FirstPK".
        for (std::size_t i = 0; i < 9; ++i)
            out << "Parameter:Scalar:" << (i < mask.size() && mask[i] ? "DeformationGradient" : "FirstPK")
                << kLargeComponents[i] << " " << load[i] << "\n";
    } else {
        double load[6] = {0, 0, 0, 0, 0, 0};
        keywords.getMacroscopicLoad(time, load, false);
        const std::vector<bool> mask = keywords.getStrainControlledComponents();
        // The mask matters only for a mixed load; the other load types give all six components the
        // same word.
        for (std::size_t i = 0; i < 6; ++i)
            out << "Parameter:Scalar:" << loadComponentKind(primary, ss, pe, i < mask.size() && mask[i])
                << kSmallComponents[i] << " " << load[i] << "\n";
    }

    if (keywords.getNumberOfLoadCases() > 0) {
        // Large deformations name their load type in its own key.
        std::string kind;
        if (large) {
            const std::string dg = keywords.getTypeOfMacroscopicLoadDeformationGradient();
            if (dg == "DeformationGradient" || dg == "FirstPK")
                kind = dg;
            else if (dg == "Mixed")
                kind = "DeformationGradientFirstPK";
        } else {
            kind = pureKind(primary, ss, pe);
            // One increment line serves all components, so a mixed load gets the joint word
            // "StrainStress" instead of a choice per component.
            if (kind.empty() && strainOrStress(primary) && ss == "Mixed")
                kind = "StrainStress";
            if (kind.empty())
                kind = polarizationKind(primary, pe);
        }
        out << "Parameter:Scalar:" << kind << "IncrementForHomogenization " << keywords.getMacroscopicLoadIncrement()
            << "\n";
        out << "Loadcases ";
        // Bit n stands for load case n + 1: bits 0 and 3 set give "Loadcases 1,4". With no bit set
        // the line holds only its label.
        const std::bitset<6> cases = keywords.getLoadCaseSelection();
        bool first = true;
        for (std::size_t n = 0; n < 6; ++n) {
            if (!cases[n])
                continue;
            out << (first ? "" : ",") << n + 1;
            first = false;
        }
        out << "\n";
    }
}

}  // namespace tessaro::fft
