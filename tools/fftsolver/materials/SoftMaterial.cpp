/*
 * Evaluates the law of a phase whose stress does not depend on strain. Stress requests return the
 * pressure term, stiffness requests return zero, and requests for a strain from a stress or for a
 * compliance end the run through notAllowed. Between these lie the operators relative to the
 * reference material, which stay finite because they use the reference compliance D0. The pressure
 * is read once in the constructor and shared by the stress functions.
 */
#include "tools/fftsolver/materials/SoftMaterial.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

namespace tessaro::fft {

namespace {

// It never returns, which is why the compliance functions below need no return statement.
[[noreturn]] void notAllowed(const char* operation)
{
    fatalInputError(std::string("It is not allowed to call the function SoftMaterial::") + operation);
}

}  // namespace

SoftMaterial::SoftMaterial(std::string name, const XmlNode& parameters, int colour, Geometry* geometry,
                           const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule)
    : LinearElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
    , m_pressureName("p")
{
    m_pressure = toDouble(readParameter(parameters, "p", true, "0.0", "value", "values"), 0.0);
}

VoigtVector SoftMaterial::pressureStress() const
{
    VoigtVector s;
    s[0] = s[1] = s[2] = m_pressure;
    return s;
}

void SoftMaterial::S(Index, Index, Index, Index, const VoigtVector&, VoigtVector& out)
{
    out = pressureStress();
}

// With zero stiffness no strain can be inferred from a stress, so the output is left unnamed and
// unwritten.
void SoftMaterial::E(Index, Index, Index, Index, const VoigtVector&, VoigtVector&)
{
    notAllowed("E(x,y,z,SVoigt,EVoigt)");
}

void SoftMaterial::S(Index, Index, Index, Index, const VoigtVector&, const VoigtVector&, const VoigtVector&,
                     VoigtVector& out)
{
    // The stress has no history, so the reference strain and the increment are ignored and the
    // result equals that of the shorter overload.
    out = pressureStress();
}

void SoftMaterial::E(Index, Index, Index, Index, const VoigtVector&, const VoigtVector&, const VoigtVector&,
                     VoigtVector&)
{
    notAllowed("E(x,y,z,SoldVoigt,SVoigt,deltaSVoigt,EVoigt)");
}

void SoftMaterial::EPolarization(const Reference& reference, Index, Index, Index, Index, const VoigtVector& tau,
                                 VoigtVector& out)
{
    // Solving tau = S - C0 E for E, with S the pressure stress, gives this line. In one dimension,
    // C0 = 2, D0 = 0.5, p = 1 and tau = 5 give E = -2, and back again 1 - 2 * (-2) = 5.
    out = -(reference.getCVoigtInverse().entries() * (tau - pressureStress()));
}

void SoftMaterial::SEigenstrain(const Reference&, Index, Index, Index, Index, const VoigtVector&, VoigtVector& out)
{
    out = pressureStress();
}

void SoftMaterial::SecondPK(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3&, Tensor3x3& out)
{
    out.setZero();
    // The pressure enters with its own sign: p = 2 gives diag(2, 2, 2), not -2. The clearing
    // before it supplies the off-diagonal zeros.
    out(0, 0) = out(1, 1) = out(2, 2) = m_pressure;
}

// The pressure is a constant offset of the stress and adds nothing to the stiffness, so these
// averages are zero for a loaded pore too.
VoigtMatrix SoftMaterial::getCVoigtAverageStrain(const FieldView&, const FieldView&) { return VoigtMatrix(); }
VoigtMatrix SoftMaterial::getCVoigtAverageStress(const FieldView&, const FieldView&) { return VoigtMatrix(); }
VoigtMatrix SoftMaterial::getCVoigtAveragePolarization(const FieldView&, const FieldView&) { return VoigtMatrix(); }
VoigtMatrix SoftMaterial::getCVoigtAverageEigenstrain(const FieldView&, const FieldView&) { return VoigtMatrix(); }

VoigtMatrix SoftMaterial::getCVoigtInverseAverageStrain(const FieldView&, const FieldView&)
{
    notAllowed("getCVoigtInverseAverageStrain()");
}
VoigtMatrix SoftMaterial::getCVoigtInverseAverageStress(const FieldView&, const FieldView&)
{
    notAllowed("getCVoigtInverseAverageStress()");
}
VoigtMatrix SoftMaterial::getCVoigtInverseAveragePolarization(const FieldView&, const FieldView&)
{
    notAllowed("getCVoigtInverseAveragePolarization()");
}
VoigtMatrix SoftMaterial::getCVoigtInverseAverageEigenstrain(const FieldView&, const FieldView&)
{
    notAllowed("getCVoigtInverseAverageEigenstrain()");
}

void SoftMaterial::computeStiffness()
{
    // This has to come first, since both 9x9 forms below are derived from m_stiffness and would
    // otherwise be built from its earlier content.
    m_stiffness.setIsotropicStiffness(0.0, 0.0);
    m_stiffness.toTensor9x9(m_stiffnessTensor);
    m_stiffness.toTensor9x9Shear(m_stiffnessTensorForDeformationGradient);
}

VoigtMatrix SoftMaterial::getCVoigtInverseOfVoxel(Index, Index, Index, Index) const
{
    notAllowed("getCVoigtInverseOfVoxel()");
}

VoigtMatrix SoftMaterial::getCVoigtMinusC0Inverse(const Reference& reference, Index, Index, Index, Index) const
{
    // With C = 0, (C - C0)^-1 reduces to -(C0)^-1 = -D0.
    return VoigtMatrix(VoigtMatrix::Entries(-reference.getCVoigtInverse().entries()));
}

VoigtMatrix SoftMaterial::getDVoigtMinusD0Inverse(const Reference&, Index, Index, Index, Index) const
{
    // The compliance D grows without bound, so (D - D0)^-1 tends to zero.
    return VoigtMatrix();
}

}  // namespace tessaro::fft
