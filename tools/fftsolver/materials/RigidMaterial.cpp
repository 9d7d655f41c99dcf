/*
 * Evaluates the material law in the limit of infinite stiffness, where the strain and the
 * compliance are zero. Requests with a finite limit give zero or a term built from the reference
 * stiffness C0. Requests for a stress from a strain, or for a stiffness, go to notAllowed, which
 * does not return. The voxel indices are ignored throughout, so the response is uniform over the
 * phase.
 */
#include "tools/fftsolver/materials/RigidMaterial.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

namespace tessaro::fft {

namespace {

// Being noreturn, it lets the matrix-valued functions below end without a return statement.
[[noreturn]] void notAllowed(const char* operation)
{
    fatalInputError(std::string("It is not allowed to call the function RigidMaterial::") + operation);
}

}  // namespace

RigidMaterial::RigidMaterial(std::string name, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
                             RulePtr firstRule, RulePtr secondRule)
    : LinearElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
{
}

// A zero strain is compatible with infinitely many stresses, so there is no value to write and the
// output stays unnamed.
void RigidMaterial::S(Index, Index, Index, Index, const VoigtVector&, VoigtVector&)
{
    notAllowed("S(x,y,z,EVoigt,SVoigt)");
}

void RigidMaterial::E(Index, Index, Index, Index, const VoigtVector&, VoigtVector& out)
{
    out.setZero();
}

void RigidMaterial::S(Index, Index, Index, Index, const VoigtVector&, const VoigtVector&, const VoigtVector&,
                      VoigtVector&)
{
    notAllowed("S(x,y,z,EoldVoigt,EVoigt,deltaEVoigt,SVoigt)");
}

void RigidMaterial::E(Index, Index, Index, Index, const VoigtVector&, const VoigtVector&, const VoigtVector&,
                      VoigtVector& out)
{
    out.setZero();
}

void RigidMaterial::EPolarization(const Reference&, Index, Index, Index, Index, const VoigtVector&, VoigtVector& out)
{
    out.setZero();
}

void RigidMaterial::SEigenstrain(const Reference& reference, Index, Index, Index, Index, const VoigtVector& eta,
                                 VoigtVector& out)
{
    // With eta = E - D0 S and E = 0, the stress follows as S = -C0 eta. In one dimension, C0 = 2
    // and eta = 3 give S = -6.
    out = -(reference.getCVoigt().entries() * eta);
}

VoigtMatrix RigidMaterial::getCVoigtAverageStrain(const FieldView&, const FieldView&)
{
    notAllowed("getCVoigtAverageStrain()");
}
VoigtMatrix RigidMaterial::getCVoigtAverageStress(const FieldView&, const FieldView&)
{
    notAllowed("getCVoigtAverageStress()");
}
VoigtMatrix RigidMaterial::getCVoigtAveragePolarization(const FieldView&, const FieldView&)
{
    notAllowed("getCVoigtAveragePolarization()");
}
VoigtMatrix RigidMaterial::getCVoigtAverageEigenstrain(const FieldView&, const FieldView&)
{
    notAllowed("getCVoigtAverageEigenstrain()");
}

// The compliance is zero at each voxel, so its average is zero whatever the two fields hold, and
// they are not read.
VoigtMatrix RigidMaterial::getCVoigtInverseAverageStrain(const FieldView&, const FieldView&) { return VoigtMatrix(); }
VoigtMatrix RigidMaterial::getCVoigtInverseAverageStress(const FieldView&, const FieldView&) { return VoigtMatrix(); }
VoigtMatrix RigidMaterial::getCVoigtInverseAveragePolarization(const FieldView&, const FieldView&)
{
    return VoigtMatrix();
}
VoigtMatrix RigidMaterial::getCVoigtInverseAverageEigenstrain(const FieldView&, const FieldView&)
{
    return VoigtMatrix();
}

void RigidMaterial::computeCompliance()
{
    // The stiffness setter can fill a compliance here because stiffness and compliance differ in
    // their shear factors, which have no effect on zeros.
    m_compliance.setIsotropicStiffness(0.0, 0.0);
}

VoigtMatrix RigidMaterial::getCVoigtOfVoxel(Index, Index, Index, Index) const
{
    notAllowed("getCVoigtOfVoxel()");
}

VoigtMatrix RigidMaterial::getCVoigtMinusC0Inverse(const Reference&, Index, Index, Index, Index) const
{
    return VoigtMatrix();
}

VoigtMatrix RigidMaterial::getDVoigtMinusD0Inverse(const Reference& reference, Index, Index, Index, Index) const
{
    // With D = 0, (D - D0)^-1 reduces to -(D0)^-1 = -C0.
    return VoigtMatrix(VoigtMatrix::Entries(-reference.getCVoigt().entries()));
}

}  // namespace tessaro::fft
