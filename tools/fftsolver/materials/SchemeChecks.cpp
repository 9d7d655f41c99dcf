/*
 * Checks before a solve whether the chosen formulation, load, iteration method and materials fit
 * together. Hard conflicts end the run through the refuse helpers, so a check may rely on those
 * before it having passed. Milder ones print a message and continue, in two places after changing
 * a keyword: the bounds request is switched off or the filter is replaced. The checks for the
 * general scheme call checkIterativeMethod midway, once the materials are known to suit the
 * deformation regime.
 */
#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"

#include <iostream>

namespace tessaro::fft {

namespace {

// The three refusal layouts: an empty line before the message; two message
// lines with an empty line after them; one line with an empty line after it.
[[noreturn]] void refuseAfterEmptyLine(const std::string& message)
{
    fatalInputError("\n" + message);
}

[[noreturn]] void refuseInTwoLines(const std::string& first, const std::string& second)
{
    fatalInputError("\n" + first + "\n" + second + "\n");
}

[[noreturn]] void refuseBetweenEmptyLines(const std::string& message)
{
    fatalInputError("\n" + message + "\n");
}

// NonConsistent counts as unfiltered here, just like None; another Green operator or another
// filter makes the result false.
bool isBasicWithoutFilter(const Keywords& keywords)
{
    const FilterType filter = keywords.getFilter();
    return keywords.getGreenOperator() == GreenOperatorType::Basic &&
           (filter == FilterType::None || filter == FilterType::NonConsistent);
}

}  // namespace

void MaterialVector::checkSolutionScheme(KeywordsElasticity& keywords, const Geometry& geometry) const
{
    const auto is = [&](const char* formulation) { return keywords.getProblemFormulation() == formulation; };
    // The effective matrix needs six independent load cases, so 5 or fewer are a partial set: with
    // 5 the two checks below can refuse, with 6 neither does.
    const bool effectiveMatrixOfSomeCases = keywords.getWriteEffectiveMatrix() && keywords.getNumberOfLoadCases() <= 5;
    const std::string polarizationLoad = keywords.getTypeOfMacroscopicLoadPolarizationEigenstrain();
    const std::string strainStressLoad = keywords.getTypeOfMacroscopicLoadStrainStress();

    // Refuses a partial set when the load is prescribed in the polarization or eigenstrain that is
    // also the unknown, and for DeformationGradient whatever the load type is.
    if (((is("Polarization") && polarizationLoad == "Polarization") ||
         (is("Eigenstrain") && polarizationLoad == "Eigenstrain") || is("DeformationGradient")) &&
        effectiveMatrixOfSomeCases)
        refuseInTwoLines("It is not possible to calculate the effective Matrix (or parts of it) for prescribed "
                         "polarization, eigenstrain or deformationGradient ",
                         "if not all six mechanical loadcases are computed.");
    // Refuses a partial set when the load is not purely of the kind of the primary unknown. Strain
    // with a Strain load passes, while Strain with a Stress or Mixed load does not.
    if (((is("Strain") && (strainStressLoad == "Stress" || strainStressLoad == "Mixed")) ||
         (is("Stress") && (strainStressLoad == "Strain" || strainStressLoad == "Mixed"))) &&
        effectiveMatrixOfSomeCases)
        refuseInTwoLines("It is not possible to calculate the effective Matrix (or parts of it) for prescribed "
                         "stress/strain if the primary unknown is strain/stress ",
                         "unless all six mechanical loadcases are computed.");
    // Comes before the other material checks, so a colour without a material is reported as that
    // and not as an unsuitable material.
    if (!allColoursDefined(geometry))
        refuseAfterEmptyLine("Not for all colors are the material parameters defined!");
    // DeformationGradient is the one formulation tested for large deformations; the others are
    // tested for small ones.
    if (is("DeformationGradient")) {
        if (!allLargeDeformations(geometry))
            refuseAfterEmptyLine("Not all materials can be used in the regime of large deformations!");
    } else if (!allSmallDeformations(geometry)) {
        refuseAfterEmptyLine("Not all materials can be used in the regime of small deformations!");
    }

    checkIterativeMethod(keywords, geometry);

    // Polarization and Eigenstrain are left out because the soft and rigid limits of their
    // operators are finite, so those formulations may mix both kinds of phase.
    const bool primary = is("Strain") || is("Stress") || is("DeformationGradient");
    const bool soft = anyZeroStiffness(geometry), rigid = anyRigid(geometry);
    if (primary && soft && rigid)
        refuseBetweenEmptyLines("It is not possible to solve a problem with both soft (E=0) and rigid (E=infinity) "
                                "materials, when applying macroscopic strain, stress, or deformationGradient.");
    // This is a notice and changes no keyword, in contrast to checkStressScheme, which replaces
    // the filter.
    if (isBasicWithoutFilter(keywords) && primary && (soft || rigid))
        std::cout << "\nInfinite contrast of materials. Using variational scheme in case of convergence problems.\n"
                  << std::endl;

    // Strain-driven formulations evaluate the stiffness C, so materials without a finite C are
    // refused, while soft ones with C = 0 may stay. The Stress formulation evaluates the
    // compliance, so there the soft materials are refused and the rigid ones may stay.
    if (is("Strain") || is("DeformationGradient")) {
        if (anyIncompressible(geometry))
            refuseInTwoLines("Incompressible material (nu = 0.5) used.",
                             "This is not possible for the strain or deformationGradient formulation, because the "
                             "stiffness Matrix C is not defined for incompressible materials.");
        if (rigid)
            refuseInTwoLines("Rigid material (E=infinity) used.",
                             "This is not possible for the strain of deformationGradient formulation, because the "
                             "stiffness matrix C is not defined for rigid materials.");
    } else if (is("Stress") && soft) {
        refuseInTwoLines("Soft material (E=0) used.", "This is not possible for the stress formulation, because the "
                                                      "compliance matrix is not defined for soft materials.");
    }

    // Unsuitable bounds do not stop the solve: the request is withdrawn and the run goes on. This
    // write is why the keywords are taken by non-const reference.
    if (keywords.getVoigtReussBounds() && !allAffineLinear(keywords, geometry)) {
        std::cerr << "\nVoigt/Reuss bounds can only be calculated for linear elastic materials.\n" << std::endl;
        keywords.setVoigtReussBounds(false);
    }
}

void MaterialVector::checkIterativeMethod(const KeywordsElasticity& keywords, const Geometry& geometry) const
{
    const auto is = [&](const char* formulation) { return keywords.getProblemFormulation() == formulation; };
    const std::string method = keywords.getIterativeMethod();
    // A warning only; the run continues. Linearization with NR silences it, because the inner
    // problem is then linear.
    if (!allAffineLinear(keywords, geometry) && method != "NeumannSeries" && !keywords.getLinearizeWithNR())
        std::cerr << "\nFor a non-affin-linear problem, the convergence of the CG or BiCGSTAB iteration is not clear\n"
                  << "Use the Neummann Series iteration or the NR-linearization" << std::endl;
    if (method != "NeumannSeries" && (is("Polarization") || is("Eigenstrain")))
        refuseBetweenEmptyLines("For the polarization scheme only the Neumann Series does make sense.");
    // Polarization and Eigenstrain with slowCG were already refused above, so of the formulations
    // named in these checks this one catches Stress.
    if (method == "slowCG" && !is("Strain") && !is("DeformationGradient"))
        refuseBetweenEmptyLines(
            "The Nesterov method (slowCG) can only be used for the strain or deformation gradient formulation.");
}

// Does not ask for the problem formulation, so the caller decides when the stress scheme applies.
// Soft materials end the run; rigid ones are accepted, if need be with another filter.
void MaterialVector::checkStressScheme(Keywords& keywords, const Geometry& geometry) const
{
    if (!allColoursDefined(geometry))
        refuseAfterEmptyLine("Not for all colors are the material parameters defined!");
    if (anyZeroStiffness(geometry))
        refuseInTwoLines("Soft material (E=0) used.", "This is not possible for the stress formulation, because the "
                                                      "flexibility matrix is not defined for soft materials.");
    // The filter needs replacing only when an unfiltered basic operator meets a rigid phase;
    // otherwise the keywords stay as they are.
    if (!isBasicWithoutFilter(keywords) || !anyRigid(geometry))
        return;
    std::cout << "\nInfinite contrast of materials too high for basic scheme. Using variational scheme.\n" << std::endl;
    // Changes the caller's keywords, so code that depends on the filter has to read it after this
    // check. The Green operator type is kept.
    keywords.setFilter(FilterType::Periodize);
}

// Judges the materials by their volume fractions and needs no geometry. An unsuitable material
// ends the run here, whereas checkSolutionScheme merely drops its request for bounds.
void MaterialVector::checkAnalyticBounds(bool boundsRequested, const std::vector<double>& fractions) const
{
    if (!boundsRequested)
        return;
    if (allLinearStrainInFractions(fractions) && allTransversalIsotropicInFractions(fractions))
        return;
    fatalInputError("All materials need to be linear and transversal isotropic to calculate analytically the "
                    "Voigt/Reuss bounds...");
}

}  // namespace tessaro::fft
