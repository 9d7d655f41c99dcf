/*
 * Supplies default behaviour for elastic laws, so that a material need write only its basic
 * response. Operations that cannot be derived end the run with a message; the rest are composed:
 * strain from F, second Piola-Kirchhoff stress from strain, then first Piola-Kirchhoff and Cauchy
 * stress, with tangents and increments built on top. Overloads with a temperature take off the
 * thermal strain, call the overload without temperature, and put the thermal strain back where a
 * total strain is the result. The phase overloads drop the phase byte and forward, or copy the
 * strain.
 */
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"


namespace tessaro::fft {

namespace {

// out_i += sum_j M_ij d_j for a 6x6 or 9x9 matrix and a vector of its size.
template <typename Matrix, typename Vector>
void addProduct(const Matrix& m, const Vector& d, Vector& out)
{
    // n is 6 for a VoigtVector and 9 for a Tensor3x3, whose entry (i, j) stands at 3 i + j. The
    // loops add to out, so it must already hold a value, and d must not be the same object as out:
    // out[i] is written before the later rows read d.
    constexpr int n = Vector::RowsAtCompileTime;
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j)
            s += m(i, j) * d[j];
        out[i] += s;
    }
}

void addVoigtProduct(const VoigtMatrix& m, const VoigtVector& d, VoigtVector& out)
{
    addProduct(m.entries(), d, out);
}

// P_iJ = sum_K F_iK S_KJ, both row by row.
Tensor3x3 product(const Tensor3x3& a, const Tensor3x3& b)
{
    // The result is built in p and returned by value, so out = product(F, s) stays correct even if
    // out and F are the same object.
    Tensor3x3 p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                s += a(i, k) * b(k, j);
            p(i, j) = s;
        }
    return p;
}

// dP/dF_(iJ),(kL) = delta_ik S_JL + sum_MN F_iM C_(MJ),(NL) F_kN.
void firstPiolaTangent(const Tensor3x3& F, const Tensor3x3& S, const Matrix9x9& C, Matrix9x9& out)
{
    out.setZero();
    for (int i = 0; i < 3; ++i)
        for (int J = 0; J < 3; ++J)
            for (int k = 0; k < 3; ++k)
                for (int L = 0; L < 3; ++L) {
                    double a = i == k ? S(J, L) : 0.0;
                    for (int M = 0; M < 3; ++M)
                        for (int N = 0; N < 3; ++N)
                            a += F(i, M) * C(3 * M + J, 3 * N + L) * F(k, N);
                    // Pairs are packed row by row: (i, J) = (1, 2) goes to row 5, the same place
                    // Tensor3x3 gives that entry, which lets addProduct multiply this matrix by
                    // dF.
                    out(3 * i + J, 3 * k + L) = a;
                }
}

}  // namespace

DiscretizedElasticMaterial::DiscretizedElasticMaterial() = default;

DiscretizedElasticMaterial::DiscretizedElasticMaterial(std::string name, int colour, Geometry* geometry,
                                                       const KeywordsElasticity* keywords, RulePtr firstRule,
                                                       RulePtr secondRule)
    : DiscretizedMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
{
}

// Methods with a return type end in this call and have no return statement after it, so it must
// never come back to them.
void DiscretizedElasticMaterial::stop(const std::string& message, bool leadingLineBreak)
{
    fatalInputError(leadingLineBreak ? "\n" + message : message);
}

// withArguments only picks the brackets in the text: "S(...)" for true, "S()" for false. It does
// not follow the signature strictly, since the methods that take a phase byte or the colours pass
// false as well.
void DiscretizedElasticMaterial::missing(const char* operation, bool withArguments)
{
    stop(std::string("The function ") + operation + (withArguments ? "(...)" : "()") +
         " has not be implemented for all used materials!");
}

// ---- life cycle ---------------------------------------------------------

void DiscretizedElasticMaterial::getOutputVariables(std::vector<InternalVariables*>& sets,
                                                    std::vector<std::string>& names, std::vector<std::string>& units)
{
    // The lists are cleared, not merely left alone, so a caller that reuses its vectors gets three
    // empty lists of equal length from a material with nothing to write.
    sets.clear();
    names.clear();
    units.clear();
}

void DiscretizedElasticMaterial::getRestartVariables(std::vector<InternalVariables*>& sets,
                                                     std::vector<std::string>& names)
{
    sets.clear();
    names.clear();
}

// ---- internal variables ---------------------------------------------------

// The stop defaults of the five-member families, named after the operation.
#define TESSARO_MISSING(op, args) missing(#op, args)

// Even the plain question ends the run here: a default of false would let a material that gives no
// answer pass as one without internal variables. The macro turns its first argument into text, so
// that argument has to be the method's own name for the message to be right.
bool DiscretizedElasticMaterial::hasInternalVariablesStrain() const { TESSARO_MISSING(hasInternalVariablesStrain, false); }
bool DiscretizedElasticMaterial::hasInternalVariablesStress() const { TESSARO_MISSING(hasInternalVariablesStress, false); }
bool DiscretizedElasticMaterial::hasInternalVariablesPolarization() const
{
    TESSARO_MISSING(hasInternalVariablesPolarization, false);
}
bool DiscretizedElasticMaterial::hasInternalVariablesEigenstrain() const
{
    TESSARO_MISSING(hasInternalVariablesEigenstrain, false);
}
bool DiscretizedElasticMaterial::hasInternalVariablesDeformationGradient() const
{
    TESSARO_MISSING(hasInternalVariablesDeformationGradient, false);
}

std::uint64_t DiscretizedElasticMaterial::totalNumberOfInternalVariablesPerVoxelStrain(unsigned char) const
{
    TESSARO_MISSING(totalNumberOfInternalVariablesPerVoxelStrain, false);
}
std::uint64_t DiscretizedElasticMaterial::totalNumberOfInternalVariablesPerVoxelStress(unsigned char) const
{
    TESSARO_MISSING(totalNumberOfInternalVariablesPerVoxelStress, false);
}
std::uint64_t DiscretizedElasticMaterial::totalNumberOfInternalVariablesPerVoxelPolarization(unsigned char) const
{
    TESSARO_MISSING(totalNumberOfInternalVariablesPerVoxelPolarization, false);
}
std::uint64_t DiscretizedElasticMaterial::totalNumberOfInternalVariablesPerVoxelEigenstrain(unsigned char) const
{
    TESSARO_MISSING(totalNumberOfInternalVariablesPerVoxelEigenstrain, false);
}
std::uint64_t DiscretizedElasticMaterial::totalNumberOfInternalVariablesPerVoxelDeformationGradient(unsigned char) const
{
    TESSARO_MISSING(totalNumberOfInternalVariablesPerVoxelDeformationGradient, false);
}

void DiscretizedElasticMaterial::initInternalVariablesStrain(const Colours&) { TESSARO_MISSING(initInternalVariablesStrain, false); }
void DiscretizedElasticMaterial::initInternalVariablesStress(const Colours&) { TESSARO_MISSING(initInternalVariablesStress, false); }
void DiscretizedElasticMaterial::initInternalVariablesPolarization(const Colours&)
{
    TESSARO_MISSING(initInternalVariablesPolarization, false);
}
void DiscretizedElasticMaterial::initInternalVariablesEigenstrain(const Colours&)
{
    TESSARO_MISSING(initInternalVariablesEigenstrain, false);
}
void DiscretizedElasticMaterial::initInternalVariablesDeformationGradient(const Colours&)
{
    TESSARO_MISSING(initInternalVariablesDeformationGradient, false);
}

// Loading is the exception among these families: the default ignores the text passed and changes
// nothing, so a material without stored variables can be asked to load without ending the run.
void DiscretizedElasticMaterial::loadInternalVariablesStrain(const std::string&) {}
void DiscretizedElasticMaterial::loadInternalVariablesStress(const std::string&) {}
void DiscretizedElasticMaterial::loadInternalVariablesPolarization(const std::string&) {}
void DiscretizedElasticMaterial::loadInternalVariablesEigenstrain(const std::string&) {}
void DiscretizedElasticMaterial::loadInternalVariablesDeformationGradient(const std::string&) {}

void DiscretizedElasticMaterial::initializeInternalVariablesStrain(Index, Index, Index, Index)
{
    TESSARO_MISSING(initializeInternalVariablesStrain, true);
}
void DiscretizedElasticMaterial::initializeInternalVariablesStress(Index, Index, Index, Index)
{
    TESSARO_MISSING(initializeInternalVariablesStress, true);
}
void DiscretizedElasticMaterial::initializeInternalVariablesPolarization(Index, Index, Index, Index)
{
    TESSARO_MISSING(initializeInternalVariablesPolarization, true);
}
void DiscretizedElasticMaterial::initializeInternalVariablesEigenstrain(Index, Index, Index, Index)
{
    TESSARO_MISSING(initializeInternalVariablesEigenstrain, true);
}
void DiscretizedElasticMaterial::initializeInternalVariablesDeformationGradient(Index, Index, Index, Index)
{
    TESSARO_MISSING(initializeInternalVariablesDeformationGradient, true);
}

void DiscretizedElasticMaterial::updateInternalSolutionStrain(Index, Index, Index, Index, const VoigtVector&,
                                                              const VoigtVector&)
{
    TESSARO_MISSING(updateInternalSolutionStrain, true);
}
void DiscretizedElasticMaterial::updateInternalSolutionStress(Index, Index, Index, Index, const VoigtVector&,
                                                              const VoigtVector&)
{
    TESSARO_MISSING(updateInternalSolutionStress, true);
}
// The polarization and eigenstrain forms also receive two Reference objects, because their unknown
// mixes stress and strain through a reference stiffness or compliance.
void DiscretizedElasticMaterial::updateInternalSolutionPolarization(const Reference&, const Reference&, Index, Index,
                                                                    Index, Index, const VoigtVector&,
                                                                    const VoigtVector&)
{
    TESSARO_MISSING(updateInternalSolutionPolarization, true);
}
void DiscretizedElasticMaterial::updateInternalSolutionEigenstrain(const Reference&, const Reference&, Index, Index,
                                                                   Index, Index, const VoigtVector&,
                                                                   const VoigtVector&)
{
    TESSARO_MISSING(updateInternalSolutionEigenstrain, true);
}
void DiscretizedElasticMaterial::updateInternalSolutionDeformationGradient(Index, Index, Index, Index,
                                                                           const Tensor3x3&, const Tensor3x3&)
{
    TESSARO_MISSING(updateInternalSolutionDeformationGradient, true);
}

void DiscretizedElasticMaterial::updateInternalVariablesStrain(Index, Index, Index, Index, const VoigtVector&,
                                                               const VoigtVector&)
{
    TESSARO_MISSING(updateInternalVariablesStrain, true);
}
void DiscretizedElasticMaterial::updateInternalVariablesStress(Index, Index, Index, Index, const VoigtVector&,
                                                               const VoigtVector&)
{
    TESSARO_MISSING(updateInternalVariablesStress, true);
}
void DiscretizedElasticMaterial::updateInternalVariablesPolarization(const Reference&, const Reference&, Index, Index,
                                                                     Index, Index, const VoigtVector&,
                                                                     const VoigtVector&)
{
    TESSARO_MISSING(updateInternalVariablesPolarization, true);
}
void DiscretizedElasticMaterial::updateInternalVariablesEigenstrain(const Reference&, const Reference&, Index, Index,
                                                                    Index, Index, const VoigtVector&,
                                                                    const VoigtVector&)
{
    TESSARO_MISSING(updateInternalVariablesEigenstrain, true);
}
void DiscretizedElasticMaterial::updateInternalVariablesDeformationGradient(Index, Index, Index, Index,
                                                                            const Tensor3x3&, const Tensor3x3&)
{
    TESSARO_MISSING(updateInternalVariablesDeformationGradient, true);
}

void DiscretizedElasticMaterial::initLinearizationStrain() { TESSARO_MISSING(initLinearizationStrain, false); }
void DiscretizedElasticMaterial::initLinearizationStress() { TESSARO_MISSING(initLinearizationStress, false); }
void DiscretizedElasticMaterial::initLinearizationPolarization() { TESSARO_MISSING(initLinearizationPolarization, false); }
void DiscretizedElasticMaterial::initLinearizationEigenstrain() { TESSARO_MISSING(initLinearizationEigenstrain, false); }
void DiscretizedElasticMaterial::initLinearizationDeformationGradient()
{
    TESSARO_MISSING(initLinearizationDeformationGradient, false);
}

// The increment overloads further down do not call these hooks; they ask the tangent getters for
// the current matrix directly.
void DiscretizedElasticMaterial::updateLinearizationStrain(Index, Index, Index, Index, const VoigtVector&,
                                                           const VoigtVector&)
{
    TESSARO_MISSING(updateLinearizationStrain, true);
}
void DiscretizedElasticMaterial::updateLinearizationStress(Index, Index, Index, Index, const VoigtVector&,
                                                           const VoigtVector&)
{
    TESSARO_MISSING(updateLinearizationStress, true);
}
void DiscretizedElasticMaterial::updateLinearizationPolarization(const Reference&, const Reference&, Index, Index,
                                                                 Index, Index, const VoigtVector&, const VoigtVector&)
{
    TESSARO_MISSING(updateLinearizationPolarization, true);
}
void DiscretizedElasticMaterial::updateLinearizationEigenstrain(const Reference&, const Reference&, Index, Index,
                                                                Index, Index, const VoigtVector&, const VoigtVector&)
{
    TESSARO_MISSING(updateLinearizationEigenstrain, true);
}
void DiscretizedElasticMaterial::updateLinearizationDeformationGradient(Index, Index, Index, Index, const Tensor3x3&,
                                                                        const Tensor3x3&)
{
    TESSARO_MISSING(updateLinearizationDeformationGradient, true);
}

// The default takes no notice of a new reference: EPolarization and SEigenstrain receive theirs as
// an argument with each call.
void DiscretizedElasticMaterial::setReferenceMaterial(const Reference&) {}

// ---- small strain -----------------------------------------------------------

VoigtMatrix DiscretizedElasticMaterial::getCVoigtInverseOfVoxel(Index, Index, Index, Index, const VoigtVector&,
                                                                const VoigtVector&)
{
    // The inverse is not formed from getCVoigtOfVoxel here, so a material that supplies only a
    // stiffness ends the run when the stress-driven increment E asks for this matrix.
    TESSARO_MISSING(getCVoigtInverseOfVoxel, true);
}

VoigtMatrix DiscretizedElasticMaterial::getCVoigtMinusC0Inverse(const Reference&, const Reference&, Index, Index,
                                                                Index, Index, const VoigtVector&, const VoigtVector&)
{
    // This is the tangent of strain with respect to polarization, (C - C0)^-1, that the
    // EPolarization increment multiplies by dTau; it exists only where C - C0 is invertible.
    TESSARO_MISSING(getCVoigtMinusC0Inverse, true);
}

VoigtMatrix DiscretizedElasticMaterial::getDVoigtMinusD0Inverse(const Reference&, const Reference&, Index, Index,
                                                                Index, Index, const VoigtVector&, const VoigtVector&)
{
    // The counterpart for compliances, (D - D0)^-1, which turns dEta into a stress change in the
    // SEigenstrain increment.
    TESSARO_MISSING(getDVoigtMinusD0Inverse, true);
}

#undef TESSARO_MISSING

void DiscretizedElasticMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
                                   const VoigtVector& dE, VoigtVector& out)
{
    // First-order step from E: out = S(E) + C dE, with C taken at Eref and E rather than at E +
    // dE. The stress has to be written first, because the product is added to what out holds. In
    // one dimension, S(E) = 5, C = 100 and dE = 0.01 give 6.
    S(q, x, y, z, Eref, E, out);
    addVoigtProduct(getCVoigtOfVoxel(q, x, y, z, Eref, E), dE, out);
}

void DiscretizedElasticMaterial::E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S,
                                   const VoigtVector& dS, VoigtVector& out)
{
    // The same step for a given stress: out = E(S) + D dS, with the compliance tangent at S. It
    // needs getCVoigtInverseOfVoxel from the material besides E.
    E(q, x, y, z, Sref, S, out);
    addVoigtProduct(getCVoigtInverseOfVoxel(q, x, y, z, Sref, S), dS, out);
}

void DiscretizedElasticMaterial::EPolarization(const Reference& context, const Reference& reference, Index q, Index x,
                                               Index y, Index z, const VoigtVector& tauRef, const VoigtVector& tau,
                                               const VoigtVector& dTau, VoigtVector& out)
{
    // The value and its tangent get the same context, reference, tauRef and tau; mixed arguments
    // would add a slope that belongs to another point.
    EPolarization(context, reference, q, x, y, z, tauRef, tau, out);
    addVoigtProduct(getCVoigtMinusC0Inverse(context, reference, q, x, y, z, tauRef, tau), dTau, out);
}

void DiscretizedElasticMaterial::SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                              Index y, Index z, const VoigtVector& etaRef, const VoigtVector& eta,
                                              const VoigtVector& dEta, VoigtVector& out)
{
    SEigenstrain(context, reference, q, x, y, z, etaRef, eta, out);
    addVoigtProduct(getDVoigtMinusD0Inverse(context, reference, q, x, y, z, etaRef, eta), dEta, out);
}

// ---- large deformation ------------------------------------------------------

Tensor3x3 DiscretizedElasticMaterial::greenLagrangeStrain(const Tensor3x3& F)
{
    // Computes (F^T F - I) / 2, which is symmetric and zero for a pure rotation. The sum runs over
    // the first index of both factors, so it is F^T F and not F F^T. For a shear with F_12 = 0.1
    // it gives E_12 = 0.05 and E_22 = 0.005.
    Tensor3x3 e;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                s += F(k, i) * F(k, j);
            e(i, j) = 0.5 * (s - (i == j ? 1.0 : 0.0));
        }
    return e;
}

// Expansion along the first row. The Cauchy stress divides by this value, so it must not be zero
// there; it is 1 for a rotation and negative for a mirrored F.
double DiscretizedElasticMaterial::determinant(const Tensor3x3& F)
{
    return F(0, 0) * (F(1, 1) * F(2, 2) - F(1, 2) * F(2, 1)) - F(0, 1) * (F(1, 0) * F(2, 2) - F(1, 2) * F(2, 0)) +
           F(0, 2) * (F(1, 0) * F(2, 1) - F(1, 1) * F(2, 0));
}

void DiscretizedElasticMaterial::greenLagrangeStrain(unsigned char, Index, Index, Index, Index, const Tensor3x3& F,
                                                     Tensor3x3& out)
{
    out = greenLagrangeStrain(F);
}

// Materials state their law in the strain E, so the forms that take F convert it first and leave
// the rest to SecondPK.
void DiscretizedElasticMaterial::SecondPKOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& F,
                                                       Tensor3x3& out)
{
    SecondPK(q, x, y, z, greenLagrangeStrain(F), out);
}

void DiscretizedElasticMaterial::SecondPKOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                       const Tensor3x3& F, Tensor3x3& out)
{
    SecondPK(q, x, y, z, greenLagrangeStrain(Fref), greenLagrangeStrain(F), out);
}

// The derivative is with respect to the strain, not F; dPdF adds the dependence of E on F.
Matrix9x9 DiscretizedElasticMaterial::dSdEOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                        const Tensor3x3& F)
{
    return dSdE(q, x, y, z, greenLagrangeStrain(Fref), greenLagrangeStrain(F));
}

// Passing a default Tensor3x3 as Eref lets a material implement only the overload with a reference
// strain and still answer this one.
void DiscretizedElasticMaterial::SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& E, Tensor3x3& out)
{
    SecondPK(q, x, y, z, Tensor3x3(), E, out);
}

// End of the forwarding chain: the overloads from F, from E alone and with an increment all arrive
// here unless a material supplies its own law.
void DiscretizedElasticMaterial::SecondPK(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3&, Tensor3x3&)
{
    stop("The second Piola-Kirchhoff tensor has not be implemented for all used materials!");
}

// dPdF and the increments of both Piola-Kirchhoff stresses need this tangent, so a material with
// only SecondPK can give stresses but no linearized step.
Matrix9x9 DiscretizedElasticMaterial::dSdE(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3&)
{
    stop("The derivative dS/dE of the second Piola-Kirchhoff tensor S has not be implemented for all used materials!");
}

void DiscretizedElasticMaterial::SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref,
                                          const Tensor3x3& E, const Tensor3x3& dE, Tensor3x3& out)
{
    SecondPK(q, x, y, z, Eref, E, out);
    addProduct(dSdE(q, x, y, z, Eref, E), dE, out);
}

void DiscretizedElasticMaterial::FirstPK(Index q, Index x, Index y, Index z, const Tensor3x3& F, Tensor3x3& out)
{
    Tensor3x3 s;
    SecondPKOfDeformation(q, x, y, z, F, s);
    out = product(F, s);
}

void DiscretizedElasticMaterial::FirstPK(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                         const Tensor3x3& F, Tensor3x3& out)
{
    Tensor3x3 s;
    SecondPKOfDeformation(q, x, y, z, Fref, F, s);
    out = product(F, s);
}

void DiscretizedElasticMaterial::dPdF(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F,
                                      Matrix9x9& out)
{
    // Stress and tangent are both needed, since the derivative of F S has a part from F and one
    // from S; taking them at the same Fref and F keeps the two parts consistent.
    Tensor3x3 s;
    SecondPKOfDeformation(q, x, y, z, Fref, F, s);
    const Matrix9x9 c = dSdEOfDeformation(q, x, y, z, Fref, F);
    firstPiolaTangent(F, s, c, out);
}

// ---- thermal ----------------------------------------------------------------

void DiscretizedElasticMaterial::thermalStrain(Index, Index, Index, Index, double, VoigtVector&)
{
    // The callers that test hasThermalExpansion get here only if it returns true, so a material
    // that returns true must supply this form for small strains and the tensor form for
    // Green-Lagrange strains.
    stop("The thermal expansion has not be implemented for all used thermoelastic materials!");
}

void DiscretizedElasticMaterial::thermalStrain(Index, Index, Index, Index, double, Tensor3x3&)
{
    stop("The thermal expansion has not be implemented for all used thermoelastic materials!");
}

// The phase byte is dropped: by default a voxel responds as one material, and phaseStrain
// accordingly returns the whole strain.
void DiscretizedElasticMaterial::phaseS(unsigned char, Index q, Index x, Index y, Index z, double T,
                                        const VoigtVector& E, VoigtVector& out)
{
    S(q, x, y, z, T, E, out);
}

void DiscretizedElasticMaterial::S(Index q, Index x, Index y, Index z, double T, const VoigtVector& E,
                                   VoigtVector& out)
{
    // The test comes before thermalStrain because its default ends the run; a material without
    // expansion must still be able to use the temperature overloads.
    if (!hasThermalExpansion()) {
        S(q, x, y, z, E, out);
        return;
    }
    VoigtVector th;
    thermalStrain(q, x, y, z, T, th);
    // Stress answers only the mechanical part of the strain: with a total of 0.0010 and a thermal
    // strain of 0.0002, the law is evaluated at 0.0008.
    S(q, x, y, z, VoigtVector(E - th), out);
}

void DiscretizedElasticMaterial::phaseS(unsigned char, Index q, Index x, Index y, Index z, double Tref, double T,
                                        const VoigtVector& Eref, const VoigtVector& E, VoigtVector& out)
{
    S(q, x, y, z, Tref, T, Eref, E, out);
}

// The first temperature is unused, and Eref is passed on as it came; the thermal strain at T is
// taken from E alone.
void DiscretizedElasticMaterial::S(Index q, Index x, Index y, Index z, double, double T, const VoigtVector& Eref,
                                   const VoigtVector& E, VoigtVector& out)
{
    if (!hasThermalExpansion()) {
        S(q, x, y, z, Eref, E, out);
        return;
    }
    VoigtVector th;
    thermalStrain(q, x, y, z, T, th);
    S(q, x, y, z, Eref, VoigtVector(E - th), out);
}

void DiscretizedElasticMaterial::phaseS(unsigned char, Index q, Index x, Index y, Index z, double Tref, double T,
                                        const VoigtVector& Eref, const VoigtVector& E, const VoigtVector& dE,
                                        VoigtVector& out)
{
    S(q, x, y, z, Tref, T, Eref, E, dE, out);
}

void DiscretizedElasticMaterial::phaseStrain(unsigned char, Index, Index, Index, Index, double, double,
                                             const VoigtVector&, const VoigtVector& E, VoigtVector& out)
{
    // The strain of the phase is the total strain, thermal part included, because nothing is split
    // up here.
    out = E;
}

void DiscretizedElasticMaterial::phaseE(unsigned char, Index q, Index x, Index y, Index z, double T,
                                        const VoigtVector& S, VoigtVector& out)
{
    E(q, x, y, z, T, S, out);
}

void DiscretizedElasticMaterial::phaseE(unsigned char, Index q, Index x, Index y, Index z, double T,
                                        const VoigtVector& Sref, const VoigtVector& S, VoigtVector& out)
{
    E(q, x, y, z, T, Sref, S, out);
}

void DiscretizedElasticMaterial::phaseE(unsigned char, Index q, Index x, Index y, Index z, double T,
                                        const VoigtVector& Sref, const VoigtVector& S, const VoigtVector& dS,
                                        VoigtVector& out)
{
    E(q, x, y, z, T, Sref, S, dS, out);
}

// Uses the current state as its own reference, T for both temperatures and F for both gradients,
// so only the two-state overload has to treat expansion.
void DiscretizedElasticMaterial::SecondPKOfDeformation(Index q, Index x, Index y, Index z, double T,
                                                       const Tensor3x3& F, Tensor3x3& out)
{
    SecondPKOfDeformation(q, x, y, z, T, T, F, F, out);
}

void DiscretizedElasticMaterial::SecondPKOfDeformation(Index q, Index x, Index y, Index z, double, double T,
                                                       const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& out)
{
    Tensor3x3 e = greenLagrangeStrain(F);
    if (hasThermalExpansion()) {
        Tensor3x3 th;
        thermalStrain(q, x, y, z, T, th);
        e -= th;
    }
    SecondPK(q, x, y, z, greenLagrangeStrain(Fref), e, out);
}

void DiscretizedElasticMaterial::phaseSecondPK(unsigned char, Index q, Index x, Index y, Index z, double T,
                                               const Tensor3x3& F, Tensor3x3& out)
{
    SecondPKOfDeformation(q, x, y, z, T, F, out);
}

void DiscretizedElasticMaterial::phaseSecondPK(unsigned char, Index q, Index x, Index y, Index z, double Tref,
                                               double T, const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& out)
{
    SecondPKOfDeformation(q, x, y, z, Tref, T, Fref, F, out);
}

Matrix9x9 DiscretizedElasticMaterial::dSdEOfDeformation(Index q, Index x, Index y, Index z, double, double T,
                                                        const Tensor3x3& Fref, const Tensor3x3& F)
{
    // This repeats the strain steps of SecondPKOfDeformation; both must reach the same mechanical
    // strain, or dPdF would join a stress and a tangent from different points.
    Tensor3x3 e = greenLagrangeStrain(F);
    if (hasThermalExpansion()) {
        Tensor3x3 th;
        thermalStrain(q, x, y, z, T, th);
        e -= th;
    }
    return dSdE(q, x, y, z, greenLagrangeStrain(Fref), e);
}

void DiscretizedElasticMaterial::SecondPKOfDeformation(Index q, Index x, Index y, Index z, double, double T,
                                                       const Tensor3x3& Fref, const Tensor3x3& F, const Tensor3x3& dF,
                                                       Tensor3x3& out)
{
    const Tensor3x3 eRef = greenLagrangeStrain(Fref);
    const Tensor3x3 e = greenLagrangeStrain(F);
    const Tensor3x3 dE = greenLagrangeStrain(Tensor3x3(F + dF)) - e;
    // The thermal strain at fixed T would cancel in dE, so it is taken off only in the strain at
    // which stress and tangent are evaluated.
    Tensor3x3 mechanical = e;
    if (hasThermalExpansion()) {
        Tensor3x3 th;
        thermalStrain(q, x, y, z, T, th);
        mechanical -= th;
    }
    SecondPK(q, x, y, z, eRef, mechanical, out);
    addProduct(dSdE(q, x, y, z, eRef, mechanical), dE, out);
}

void DiscretizedElasticMaterial::phaseSecondPK(unsigned char, Index q, Index x, Index y, Index z, double Tref,
                                               double T, const Tensor3x3& Fref, const Tensor3x3& F,
                                               const Tensor3x3& dF, Tensor3x3& out)
{
    SecondPKOfDeformation(q, x, y, z, Tref, T, Fref, F, dF, out);
}

void DiscretizedElasticMaterial::FirstPK(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F,
                                         Tensor3x3& out)
{
    Tensor3x3 s;
    SecondPKOfDeformation(q, x, y, z, T, F, s);
    out = product(F, s);
}

void DiscretizedElasticMaterial::FirstPK(Index q, Index x, Index y, Index z, double Tref, double T,
                                         const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& out)
{
    Tensor3x3 s;
    SecondPKOfDeformation(q, x, y, z, Tref, T, Fref, F, s);
    out = product(F, s);
}

void DiscretizedElasticMaterial::dPdF(Index q, Index x, Index y, Index z, double Tref, double T,
                                      const Tensor3x3& Fref, const Tensor3x3& F, Matrix9x9& out)
{
    // For fixed T the thermal strain is a constant, so the derivative with respect to F has the
    // same form as without temperature and firstPiolaTangent serves both.
    Tensor3x3 s;
    SecondPKOfDeformation(q, x, y, z, Tref, T, Fref, F, s);
    const Matrix9x9 c = dSdEOfDeformation(q, x, y, z, Tref, T, Fref, F);
    firstPiolaTangent(F, s, c, out);
}

// ---- constant matrices ------------------------------------------------------

VoigtMatrix DiscretizedElasticMaterial::getCVoigt() const
{
    stop("getCVoigt() not implemented for this material", false);
}

VoigtMatrix DiscretizedElasticMaterial::getCVoigtInverse() const
{
    stop("getCVoigtInverse() not implemented for this material", false);
}

// ---- non-virtual forms --------------------------------------------------------

void DiscretizedElasticMaterial::thermalExpansionCoefficients(Index q, Index x, Index y, Index z, VoigtVector& out)
{
    // Takes the thermal strain at T = 1 as the coefficients, which fits a strain proportional to
    // T. out is cleared first so that components the material leaves unwritten are zero.
    // hasThermalExpansion is not tested, so the caller needs a material that supplies
    // thermalStrain.
    out.setZero();
    thermalStrain(q, x, y, z, 1.0, out);
}

void DiscretizedElasticMaterial::cauchyStress(Index q, Index x, Index y, Index z, const Tensor3x3& F, Tensor3x3& out)
{
    // sigma = F S F^T / det F. For F = diag(2, 1, 1) and S_11 = 3 the product gives 12, and the
    // division by det F = 2 gives 6. F must have a non-zero determinant.
    Tensor3x3 s;
    SecondPKOfDeformation(q, x, y, z, F, s);
    Tensor3x3 ft;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ft(i, j) = F(j, i);
    out = product(product(F, s), ft) / determinant(F);
}

void DiscretizedElasticMaterial::cauchyStress(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                              const Tensor3x3& F, Tensor3x3& out)
{
    Tensor3x3 s;
    SecondPKOfDeformation(q, x, y, z, Fref, F, s);
    Tensor3x3 ft;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ft(i, j) = F(j, i);
    out = product(product(F, s), ft) / determinant(F);
}

void DiscretizedElasticMaterial::cauchyStress(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F,
                                              Tensor3x3& out)
{
    Tensor3x3 s;
    // Only the stress depends on T here; the push-forward keeps the total F, thermal deformation
    // included.
    SecondPKOfDeformation(q, x, y, z, T, F, s);
    Tensor3x3 ft;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ft(i, j) = F(j, i);
    out = product(product(F, s), ft) / determinant(F);
}

void DiscretizedElasticMaterial::cauchyStress(Index q, Index x, Index y, Index z, double Tref, double T,
                                              const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& out)
{
    Tensor3x3 s;
    // The four Cauchy overloads differ in this one call; the transformation after it has to stay
    // the same in all of them.
    SecondPKOfDeformation(q, x, y, z, Tref, T, Fref, F, s);
    Tensor3x3 ft;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ft(i, j) = F(j, i);
    out = product(product(F, s), ft) / determinant(F);
}

void DiscretizedElasticMaterial::E(Index q, Index x, Index y, Index z, double T, const VoigtVector& S,
                                   VoigtVector& out)
{
    // The mechanical strain is written first and the thermal strain added to it, the inverse of S
    // at temperature T, which subtracts it before the law. With a mechanical strain of 0.0008 and
    // a thermal strain of 0.0002 the total is 0.0010.
    E(q, x, y, z, S, out);
    if (hasThermalExpansion()) {
        VoigtVector th;
        thermalStrain(q, x, y, z, T, th);
        out += th;
    }
}

void DiscretizedElasticMaterial::E(Index q, Index x, Index y, Index z, double T, const VoigtVector& Sref,
                                   const VoigtVector& S, VoigtVector& out)
{
    E(q, x, y, z, Sref, S, out);
    if (hasThermalExpansion()) {
        VoigtVector th;
        thermalStrain(q, x, y, z, T, th);
        out += th;
    }
}

void DiscretizedElasticMaterial::E(Index q, Index x, Index y, Index z, double T, const VoigtVector& Sref,
                                   const VoigtVector& S, const VoigtVector& dS, VoigtVector& out)
{
    E(q, x, y, z, Sref, S, dS, out);
    if (hasThermalExpansion()) {
        VoigtVector th;
        thermalStrain(q, x, y, z, T, th);
        out += th;
    }
}

void DiscretizedElasticMaterial::S(Index q, Index x, Index y, Index z, double, double T, const VoigtVector& Eref,
                                   const VoigtVector& E, const VoigtVector& dE, VoigtVector& out)
{
    if (!hasThermalExpansion()) {
        S(q, x, y, z, Eref, E, dE, out);
        return;
    }
    VoigtVector th;
    thermalStrain(q, x, y, z, T, th);
    // dE is passed unchanged because T is fixed over the increment, so the whole strain change is
    // mechanical.
    S(q, x, y, z, Eref, VoigtVector(E - th), dE, out);
}

void DiscretizedElasticMaterial::SecondPK(Index q, Index x, Index y, Index z, double T, const Tensor3x3& E,
                                          Tensor3x3& out)
{
    if (!hasThermalExpansion()) {
        SecondPK(q, x, y, z, E, out);
        return;
    }
    Tensor3x3 th;
    thermalStrain(q, x, y, z, T, th);
    SecondPK(q, x, y, z, Tensor3x3(E - th), out);
}

void DiscretizedElasticMaterial::SecondPK(Index q, Index x, Index y, Index z, double, double T, const Tensor3x3& Eref,
                                          const Tensor3x3& E, Tensor3x3& out)
{
    if (!hasThermalExpansion()) {
        SecondPK(q, x, y, z, Eref, E, out);
        return;
    }
    Tensor3x3 th;
    thermalStrain(q, x, y, z, T, th);
    SecondPK(q, x, y, z, Eref, Tensor3x3(E - th), out);
}

Matrix9x9 DiscretizedElasticMaterial::dSdE(Index q, Index x, Index y, Index z, double, double T, const Tensor3x3& Eref,
                                           const Tensor3x3& E)
{
    if (!hasThermalExpansion())
        return dSdE(q, x, y, z, Eref, E);
    Tensor3x3 th;
    thermalStrain(q, x, y, z, T, th);
    // A shift by a constant leaves the derivative's form as it is, but it moves the point where a
    // nonlinear law is evaluated, so the shift is needed here too.
    return dSdE(q, x, y, z, Eref, Tensor3x3(E - th));
}

void DiscretizedElasticMaterial::SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z, double T,
                                              const VoigtVector& eta, VoigtVector& out)
{
    if (!hasThermalExpansion()) {
        SEigenstrain(reference, q, x, y, z, eta, out);
        return;
    }
    VoigtVector th;
    thermalStrain(q, x, y, z, T, th);
    // With eta = E - D0 S and E = D S + th, eta - th = (D - D0) S, so shifting eta is enough and
    // the resulting stress needs no correction. With D = 0.5, D0 = 0.25, th = 0.1 and S = 2: E =
    // 1.1, eta = 0.6, and 0.5 / 0.25 gives 2 again.
    SEigenstrain(reference, q, x, y, z, VoigtVector(eta - th), out);
}

void DiscretizedElasticMaterial::SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                              Index y, Index z, double, double T, const VoigtVector& etaRef,
                                              const VoigtVector& eta, VoigtVector& out)
{
    if (!hasThermalExpansion()) {
        SEigenstrain(context, reference, q, x, y, z, etaRef, eta, out);
        return;
    }
    VoigtVector th;
    thermalStrain(q, x, y, z, T, th);
    SEigenstrain(context, reference, q, x, y, z, etaRef, VoigtVector(eta - th), out);
}

void DiscretizedElasticMaterial::SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                              Index y, Index z, double, double T, const VoigtVector& etaRef,
                                              const VoigtVector& eta, const VoigtVector& dEta, VoigtVector& out)
{
    if (!hasThermalExpansion()) {
        SEigenstrain(context, reference, q, x, y, z, etaRef, eta, dEta, out);
        return;
    }
    VoigtVector th;
    thermalStrain(q, x, y, z, T, th);
    SEigenstrain(context, reference, q, x, y, z, etaRef, VoigtVector(eta - th), dEta, out);
}

void DiscretizedElasticMaterial::EPolarization(const Reference& reference, Index q, Index x, Index y, Index z,
                                               double T, const VoigtVector& tau, VoigtVector& out)
{
    if (!hasThermalExpansion()) {
        EPolarization(reference, q, x, y, z, tau, out);
        return;
    }
    VoigtVector th;
    thermalStrain(q, x, y, z, T, th);
    // With tau = S - C0 E and S = C (E - th), tau + C0 th = (C - C0) (E - th). The polarization is
    // therefore raised by C0 th before the call, and th is added to the result. With C = 3, C0 =
    // 1, th = 0.1 and E = 0.6: tau = 0.9, the call gives 1.0 / 2 = 0.5, and adding 0.1 returns
    // 0.6.
    VoigtVector c0th;
    reference.stressFromStrain(th, c0th);
    EPolarization(reference, q, x, y, z, VoigtVector(tau + c0th), out);
    out += th;
}

void DiscretizedElasticMaterial::EPolarization(const Reference& context, const Reference& reference, Index q, Index x,
                                               Index y, Index z, double T, const VoigtVector& tauRef,
                                               const VoigtVector& tau, VoigtVector& out)
{
    if (!hasThermalExpansion()) {
        EPolarization(context, reference, q, x, y, z, tauRef, tau, out);
        return;
    }
    VoigtVector th;
    thermalStrain(q, x, y, z, T, th);
    VoigtVector c0th;
    // C0 comes from the same reference that the inner call receives; another stiffness here would
    // leave a thermal error in the strain.
    reference.stressFromStrain(th, c0th);
    EPolarization(context, reference, q, x, y, z, tauRef, VoigtVector(tau + c0th), out);
    out += th;
}

void DiscretizedElasticMaterial::EPolarization(const Reference& context, const Reference& reference, Index q, Index x,
                                               Index y, Index z, double T, const VoigtVector& tauRef,
                                               const VoigtVector& tau, const VoigtVector& dTau, VoigtVector& out)
{
    if (!hasThermalExpansion()) {
        EPolarization(context, reference, q, x, y, z, tauRef, tau, dTau, out);
        return;
    }
    VoigtVector th;
    thermalStrain(q, x, y, z, T, th);
    VoigtVector c0th;
    reference.stressFromStrain(th, c0th);
    EPolarization(context, reference, q, x, y, z, tauRef, VoigtVector(tau + c0th), dTau, out);
    // The thermal strain is added once, after the linear step, so dTau changes only the mechanical
    // part.
    out += th;
}

void DiscretizedElasticMaterial::SecondPKOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                       const Tensor3x3& F, const Tensor3x3& dF, Tensor3x3& out)
{
    const Tensor3x3 eRef = greenLagrangeStrain(Fref);
    const Tensor3x3 e = greenLagrangeStrain(F);
    const Tensor3x3 dE = greenLagrangeStrain(Tensor3x3(F + dF)) - e;
    SecondPK(q, x, y, z, eRef, e, out);
    addProduct(dSdE(q, x, y, z, eRef, e), dE, out);
}

void DiscretizedElasticMaterial::FirstPK(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F,
                                         const Tensor3x3& dF, Tensor3x3& out)
{
    // This step is linear in dF throughout, since dPdF already contains the change of F and of E;
    // it therefore differs at second order from F + dF times the second Piola-Kirchhoff step.
    FirstPK(q, x, y, z, Fref, F, out);
    Matrix9x9 a;
    dPdF(q, x, y, z, Fref, F, a);
    addProduct(a, dF, out);
}

void DiscretizedElasticMaterial::FirstPK(Index q, Index x, Index y, Index z, double Tref, double T,
                                         const Tensor3x3& Fref, const Tensor3x3& F, const Tensor3x3& dF,
                                         Tensor3x3& out)
{
    FirstPK(q, x, y, z, Tref, T, Fref, F, out);
    Matrix9x9 a;
    dPdF(q, x, y, z, Tref, T, Fref, F, a);
    addProduct(a, dF, out);
}

}  // namespace tessaro::fft
