#include "tools/fftsolver/driver/FiniteStrainRun.h"

#include "tools/fftsolver/driver/EffectiveMatrices.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"

#include <Eigen/LU>

#include <algorithm>
#include <iterator>

namespace tessaro::fft {

namespace {

using Matrix3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;

[[noreturn]] void notAvailable(const std::string& what)
{
    fatalInputError(what + " is not available yet");
}

void writeRows(std::ostream& out, const std::string& name, const Tensor9& t)
{
    for (int r = 0; r < 3; ++r)
        out << name << ":" << r + 1 << "  " << t[3 * r] << "," << t[3 * r + 1] << "," << t[3 * r + 2] << "\n";
}

void writeVector(std::ostream& out, const std::string& word, const std::string& suffix, const Voigt6& v)
{
    out << "Vector:Average" << word << suffix << " ";
    for (int m = 0; m < 6; ++m)
        out << (m ? "," : "") << v[m];
    out << "\n";
}

void writeMeasures(std::ostream& out, const char* kind, const std::string& word, const std::string& suffix,
                   double value)
{
    out << "Scalar:" << kind << "StrainStress:Average" << kind << word << suffix << " " << value << "\n";
}

// sigma = F S F^T / det F, S the symmetric tensor of the Voigt-ordered stress.
Voigt6 cauchyOf(const Tensor9& f, const Voigt6& s)
{
    const Matrix3 F = Eigen::Map<const Matrix3>(f.data());
    Matrix3 S;
    S << s[0], s[5], s[4], s[5], s[1], s[3], s[4], s[3], s[2];
    const double det = F(0, 0) * (F(1, 1) * F(2, 2) - F(1, 2) * F(2, 1)) -
                       F(0, 1) * (F(1, 0) * F(2, 2) - F(1, 2) * F(2, 0)) +
                       F(0, 2) * (F(1, 0) * F(2, 1) - F(1, 1) * F(2, 0));
    if (det == 0.0)
        return {};
    const Matrix3 sigma = F * S * F.transpose() / det;
    return {sigma(0, 0), sigma(1, 1), sigma(2, 2), sigma(1, 2), sigma(0, 2), sigma(0, 1)};
}

void writeGroup(std::ostream& out, const std::string& suffix, const Tensor9& F, const Tensor9& P,
                const Voigt6& strain, const Voigt6& stress, const std::string& matrixSuffix)
{
    writeRows(out, "Matrix:AverageDeformationGradient" + matrixSuffix, F);
    writeRows(out, "Matrix:AverageFirstPK" + matrixSuffix, P);
    writeVector(out, "Strain", suffix, strain);
    writeMeasures(out, "Hydrostatic", "Strain", suffix, hydrostaticOf(strain));
    writeMeasures(out, "VonMises", "Strain", suffix, vonMisesOf(strain));
    const Voigt6 cauchy = cauchyOf(F, stress);
    writeVector(out, "Stress", suffix, stress);
    writeVector(out, "CauchyStress", suffix, cauchy);
    writeMeasures(out, "Hydrostatic", "Stress", suffix, hydrostaticOf(stress));
    writeMeasures(out, "Hydrostatic", "CauchyStress", suffix, hydrostaticOf(cauchy));
    writeMeasures(out, "VonMises", "Stress", suffix, vonMisesOf(stress));
    writeMeasures(out, "VonMises", "CauchyStress", suffix, vonMisesOf(cauchy));
}

}  // namespace

// The thermal load needs nothing of its own: the laws take the step's
// temperature changes with the deformation gradient.
void refuseUnbuiltFiniteStrainSchemes(const KeyWordsTessaro& keywords, bool)
{
    const std::string method = keywords.getIterativeMethod();
    static const char* const known[] = {"NeumannSeries", "CG", "slowCG", "BiCGSTAB", "MINRES", "LSQR"};
    if (std::find(std::begin(known), std::end(known), method) == std::end(known))
        fatalInputError("Unknown iterative method " + method);
    // CG, BiCGSTAB and slowCG run Newton steps with their corrections,
    // NeumannSeries the fixed point or, with input/Solution/linearizeWithNR,
    // Newton steps with fixed-point corrections (accelerated with
    // input/Solution/accelerateWithEyreMilton; the Krylov corrections have no
    // accelerated form and ignore the switch). MINRES and LSQR solve only
    // the linear load cases, which the large deformations do not have.
    if (method == "MINRES" || method == "LSQR")
        notAvailable("The finite-strain solution with " + method + " (input/IterativeMethod)");
    const int kind = static_cast<int>(keywords.getGreenOperator());
    // Kinds 8 and 9 belong to other equations.
    if (kind < 0 || kind > 7)
        notAvailable("The Green operator " + keywords.getGreenOperatorName() + " with the filter " +
                     keywords.getFilterName() + " in the DeformationGradient formulation (input/Scheme)");
    // Under a stress-controlled load the fixed point has the regularisation's
    // mean correction; the Newton steps' increment does not yet.
    if (keywords.getTikhonovRegularization() && (method != "NeumannSeries" || keywords.getLinearizeWithNR())) {
        const std::vector<bool> prescribed = keywords.getDeformationGradientControlledComponents();
        if (std::find(prescribed.begin(), prescribed.end(), false) != prescribed.end())
            notAvailable("The Tikhonov regularization under a stress-controlled load with Newton-Raphson steps in "
                         "the DeformationGradient formulation (input/TikhonovRegularization)");
    }
}

void writeFiniteStrainAverages(std::ostream& out, const FiniteStrainAverages& a,
                               const std::vector<unsigned char>& colours, const std::vector<double>& volumeFractions)
{
    writeGroup(out, "", a.F, a.P, a.strain, a.stress, "");
    for (std::size_t k = 0; k < colours.size(); ++k) {
        const std::string index = std::to_string(unsigned(colours[k]));
        out << "Scalar:VolumeFractions:Material_" << index << " "
            << (k < volumeFractions.size() ? volumeFractions[k] : 0.0) << "\n";
        writeGroup(out, "OfMaterial_" + index, a.FByColour.at(k), a.PByColour.at(k), a.strainByColour.at(k),
                   a.stressByColour.at(k), "OfMaterial_" + index);
    }
}

}  // namespace tessaro::fft
