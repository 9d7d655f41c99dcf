#include "tools/fftsolver/driver/FiniteStrainRun.h"

#include "tools/fftsolver/driver/NotAvailable.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"

#include <algorithm>
#include <iterator>

namespace tessaro::fft {

namespace {

using detail::notAvailable;

// The averages hold P row by row, the result writer takes it by columns (F
// comes by columns already), so that each matrix line of the file is a row.
AverageMatrix3 byColumns(const Tensor9& rows)
{
    AverageMatrix3 columns{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            columns[r + 3 * c] = rows[3 * r + c];
    return columns;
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
}

void writeFiniteStrainAverages(std::ostream& out, const FiniteStrainAverages& a,
                               const std::vector<unsigned char>& colours, const std::vector<double>& volumeFractions)
{
    StepAverages step;
    step.first = a.strain;
    step.second = a.stress;
    step.averageF = a.F;
    step.averageP = byColumns(a.P);
    step.materials = colours;
    step.volumeFractions = volumeFractions;
    step.volumeFractions.resize(colours.size(), 0.0);
    for (std::size_t k = 0; k < colours.size(); ++k) {
        step.firstPerMaterial.push_back(a.strainByColour.at(k));
        step.secondPerMaterial.push_back(a.stressByColour.at(k));
        step.materialF.push_back(a.FByColour.at(k));
        step.materialP.push_back(byColumns(a.PByColour.at(k)));
    }
    // The words of the formulation: "GreenLagrangeStrain" and "SecondPKStress".
    VoigtMatrix::writeAverages(out, "DeformationGradient", step);
}

}  // namespace tessaro::fft
