/*
 * Adds thermal strains to existing material laws: a constructor reads the expansion coefficients
 * after the base law has read its own parameters, and thermalStrain scales them by T. Isotropic
 * laws put the same value on the diagonal. Oriented laws build the strain in the material axes and
 * turn it into the global ones with the angles of the voxel. The strain is proportional to T and
 * no reference temperature is subtracted, so T acts as a temperature difference.
 */
#include "tools/fftsolver/materials/ThermalExpansionLaws.h"

#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <Eigen/Geometry>

#include <type_traits>

namespace tessaro::fft {

namespace {

// Shared by the constructors, so the expansion coefficients are read and converted in one way.
double coefficient(const XmlNode& parameters, const std::string& key)
{
    return toDouble(readParameter(parameters, key, true, "", "value", "values"), 0.0);
}

void isotropicStrain(double e, VoigtVector& out)
{
    out << e, e, e, 0.0, 0.0, 0.0;
}

void isotropicTensor(double e, Tensor3x3& out)
{
    for (int i = 0; i < 9; ++i)
        out[i] = 0.0;
    // In the flat index 3i + j the diagonal entries are 0, 4 and 8.
    out[0] = out[4] = out[8] = e;
}

}  // namespace

IsotropicLinearElasticMaterialWithThermalExpansion::IsotropicLinearElasticMaterialWithThermalExpansion(
    std::string name, const XmlNode& parameters, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
    RulePtr firstRule, RulePtr secondRule)
    : IsotropicLinearElasticMaterial(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule),
                                     std::move(secondRule))
{
    // Has to precede the read, because the key is taken from m_alphaName.
    setParameterNames();
    m_alpha = coefficient(parameters, m_alphaName);
}

void IsotropicLinearElasticMaterialWithThermalExpansion::thermalStrain(Index, Index, Index, Index, double T,
                                                                       VoigtVector& out)
{
    // For example, T = 2 and m_alpha = 3 give 6 in each normal component and no shear.
    isotropicStrain(T * m_alpha, out);
}

void IsotropicLinearElasticMaterialWithThermalExpansion::thermalStrain(Index, Index, Index, Index, double T,
                                                                       Tensor3x3& out)
{
    isotropicTensor(T * m_alpha, out);
}

MooneyRivlinMaterialWithThermalExpansion::MooneyRivlinMaterialWithThermalExpansion(
    std::string name, const XmlNode& parameters, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
    RulePtr firstRule, RulePtr secondRule)
    : MooneyRivlinMaterial(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule),
                           std::move(secondRule))
{
    // The key in m_alphaName is set here, before it is used in the next statement.
    setParameterNames();
    m_alpha = coefficient(parameters, m_alphaName);
}

void MooneyRivlinMaterialWithThermalExpansion::thermalStrain(Index, Index, Index, Index, double T, Tensor3x3& out)
{
    // The same in each direction, so neither the voxel nor an orientation matters.
    isotropicTensor(T * m_alpha, out);
}

template <class Law>
OrientedThermalExpansion<Law>::OrientedThermalExpansion(std::string name, const XmlNode& parameters, int colour,
                                                        Geometry* geometry, const KeywordsElasticity* keywords,
                                                        DiscretizedMaterial::RulePtr firstRule,
                                                        DiscretizedMaterial::RulePtr secondRule)
    : Law(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
{
    // The three key names have to be set before the coefficients are read through them.
    setParameterNames();
    m_alpha[0] = coefficient(parameters, m_alpha1Name);
    m_alpha[1] = coefficient(parameters, m_alpha2Name);
    constexpr bool transversal = std::is_same_v<Law, TransversalIsotropicLinearElasticMaterial>;
    // A transversally isotropic law expands equally in both directions across the fibre, so the
    // second coefficient is reused and a third one in the parameters is not read. The comparison
    // is for exactly that law type.
    m_alpha[2] = transversal ? m_alpha[1] : coefficient(parameters, m_alpha3Name);
}

template <class Law>
void OrientedThermalExpansion<Law>::thermalStrain(Index q, Index x, Index y, Index z, double T, Tensor3x3& out)
{
    // The material axes are the columns of the law's own rotation
    // Q = Rx(a0) Rz(a1) Rx(a2) (a2 = 0 for two-angle laws), so a fibre
    // expands along the axis it is stiff along: turning by Rx(-a0) Rz(-a1)
    // instead would expand a fibre at (a0, a1) = (0, pi/4), stiff along
    // (1, 1, 0), along (1, -1, 0) (shear -2 for alpha1 3, alpha2 1).
    (void)q;
    // A law without orientations gets three zero angles, so the rotation is the identity and the
    // strain stays diagonal in the global axes.
    const auto a = this->usesOrientations() ? this->orientationKey(x, y, z) : typename Law::Key{0.0, 0.0, 0.0};
    const Eigen::Matrix3d rotation = (Eigen::AngleAxisd(a[0], Eigen::Vector3d::UnitX()) *
                                      Eigen::AngleAxisd(a[1], Eigen::Vector3d::UnitZ()) *
                                      Eigen::AngleAxisd(a[2], Eigen::Vector3d::UnitX()))
                                         .toRotationMatrix();
    const Eigen::Vector3d d(T * m_alpha[0], T * m_alpha[1], T * m_alpha[2]);
    // For angles (0, pi/4, 0), T = 1 and coefficients (3, 1, 1) this gives e11 = e22 = 2, e33 = 1
    // and e12 = 0.5 * (3 - 1) = 1. Equal coefficients give the same strain for each orientation.
    const Eigen::Matrix3d e = rotation * d.asDiagonal() * rotation.transpose();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = e(i, j);
}

template <class Law>
void OrientedThermalExpansion<Law>::thermalStrain(Index q, Index x, Index y, Index z, double T, VoigtVector& out)
{
    // Goes through the tensor overload, so both forms use the same rotation and the change to
    // Voigt components is left to strainFrom.
    Tensor3x3 t;
    thermalStrain(q, x, y, z, T, t);
    out = VoigtVector::strainFrom(t);
}

// The member templates are defined in this source file, so a further law needs its own
// instantiation here or its users fail to link.
template class OrientedThermalExpansion<TransversalIsotropicLinearElasticMaterial>;
template class OrientedThermalExpansion<OrthotropicLinearElasticMaterial>;
template class OrientedThermalExpansion<AnisotropicLinearElasticMaterial>;

}  // namespace tessaro::fft
