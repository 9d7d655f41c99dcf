/*
 * Evaluates heat-conduction laws in the form the deformation-gradient solver expects. The
 * constructors of the two concrete laws read their conductivities and fill the diagonal of
 * m_local, on which every evaluation rests. The stress and tangent routines use that diagonal
 * directly for an isotropic law and otherwise turn it per voxel first. The overloads with a
 * reference gradient or temperatures forward to these two routines, so a change there reaches them
 * all.
 */
#include "tools/fftsolver/materials/ElasticHeatLaws.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

namespace tessaro::fft {

ElasticHeatMaterial::ElasticHeatMaterial(std::string name, int colour, Geometry* geometry,
                                         const KeywordsElasticity* keywords, RulePtr firstRule, RulePtr secondRule)
    : LinearElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
{
}

// A conductivity that reads as 0 also makes isSoft() true for the law.
double ElasticHeatMaterial::kappaOf(const XmlNode& parameters, const std::string& key)
{
    // Not optional: a missing key is reported and reads as 0.
    return toDouble(readParameter(parameters, key, false, "", "value", "values"), 0.0);
}

Matrix3x3 ElasticHeatMaterial::conductivityOfVoxel(Index x, Index y, Index z) const
{
    Matrix3x3 k = m_local;
    if (!m_geometry)
        return k;
    const double a = m_geometry->eulerAngle0(x, y, z);
    const double b = m_geometry->eulerAngle1(x, y, z);
    // When the second and third conductivities agree, a turn about the first material axis changes
    // nothing, so two angles suffice and the third is not read.
    if (isTransversalIsotropic())
        k.rotateZX(a, b);
    else
        k.rotateXZX(a, b, m_geometry->eulerAngle2(x, y, z));
    return k;
}

void ElasticHeatMaterial::FirstPK(Index, Index x, Index y, Index z, const Tensor3x3& F, Tensor3x3& out)
{
    Tensor3x3 h = F;
    h[0] -= 1.0;
    h[4] -= 1.0;
    h[8] -= 1.0;
    // Equal conductivities make K a multiple of the identity, which no rotation changes, so the
    // geometry is not consulted.
    if (isIsotropic()) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out(i, j) = h(i, j) * m_local(j, j);
        return;
    }
    // K multiplies from the right: a row (2, 0, 0) of h and a first row (1.5, 0.5, 0) of K give
    // the row (3, 1, 0) of out.
    const Matrix3x3 k = conductivityOfVoxel(x, y, z);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out(i, j) = h(i, 0) * k(0, j) + h(i, 1) * k(1, j) + h(i, 2) * k(2, j);
}

void ElasticHeatMaterial::FirstPK(Index q, Index x, Index y, Index z, const Tensor3x3&, const Tensor3x3& F,
                                  Tensor3x3& out)
{
    // The result is the full P of F, not an increment from the reference gradient.
    FirstPK(q, x, y, z, F, out);
}

void ElasticHeatMaterial::dPdF(Index, Index x, Index y, Index z, const Tensor3x3&, const Tensor3x3&, Matrix9x9& out)
{
    // Only entries within one row block are written below, so the others must be cleared here.
    out.setZero();
    if (isIsotropic()) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out(3 * i + j, 3 * i + j) = m_local(j, j);
        return;
    }
    // Component (i, j) sits at 3 * i + j, so (1, 2) is 5. The derivative of P(i, j) by F(i, l) is
    // k(l, j), which equals the k(j, l) written here because a turned diagonal matrix is
    // symmetric.
    const Matrix3x3 k = conductivityOfVoxel(x, y, z);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int l = 0; l < 3; ++l)
                out(3 * i + j, 3 * i + l) = k(j, l);
}

void ElasticHeatMaterial::FirstPK(Index q, Index x, Index y, Index z, double, const Tensor3x3& F, Tensor3x3& out)
{
    FirstPK(q, x, y, z, F, out);
}

void ElasticHeatMaterial::FirstPK(Index q, Index x, Index y, Index z, double, double, const Tensor3x3& Fref,
                                  const Tensor3x3& F, Tensor3x3& out)
{
    FirstPK(q, x, y, z, Fref, F, out);
}

void ElasticHeatMaterial::dPdF(Index q, Index x, Index y, Index z, double, double, const Tensor3x3& Fref,
                               const Tensor3x3& F, Matrix9x9& out)
{
    dPdF(q, x, y, z, Fref, F, out);
}

OrthotropicElasticHeatMaterial::OrthotropicElasticHeatMaterial(std::string name, const XmlNode& parameters,
                                                               int colour, Geometry* geometry,
                                                               const KeywordsElasticity* keywords, RulePtr firstRule,
                                                               RulePtr secondRule)
    : ElasticHeatMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
{
    // The names must be set before kappaOf uses them as keys.
    setParameterNames();
    m_kappa1 = kappaOf(parameters, m_kappa1Name);
    m_kappa2 = kappaOf(parameters, m_kappa2Name);
    m_kappa3 = kappaOf(parameters, m_kappa3Name);
    m_local.diagonal() << m_kappa1, m_kappa2, m_kappa3;
}

void OrthotropicElasticHeatMaterial::setParameterNames()
{
    m_kappa1Name = "kappa1";
    m_kappa2Name = "kappa2";
    m_kappa3Name = "kappa3";
}

TransversalIsotropicElasticHeatMaterial::TransversalIsotropicElasticHeatMaterial(
    std::string name, const XmlNode& parameters, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
    RulePtr firstRule, RulePtr secondRule)
    : ElasticHeatMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
{
    setParameterNames();
    m_kappa1 = kappaOf(parameters, m_kappa1Name);
    m_kappa2 = kappaOf(parameters, m_kappa2Name);
    // The repeated kappa2 makes the first material axis the symmetry axis.
    m_local.diagonal() << m_kappa1, m_kappa2, m_kappa2;
}

void TransversalIsotropicElasticHeatMaterial::setParameterNames()
{
    m_kappa1Name = "kappa1";
    m_kappa2Name = "kappa2";
}

}  // namespace tessaro::fft
