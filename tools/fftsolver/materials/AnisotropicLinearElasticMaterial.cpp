/*
 * Builds a linear elastic law from a 6x6 stiffness written as text and serves its 9x9 tensors. The
 * constructor does the parsing, the inversion and the conversion once; the two getters then choose
 * by the flag between those stored tensors and the base class, which deals with the voxel's
 * orientation. The flag is read at construction, so the choice does not depend on the voxel.
 */
#include "tools/fftsolver/materials/AnisotropicLinearElasticMaterial.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <Eigen/LU>

namespace tessaro::fft {

AnisotropicLinearElasticMaterial::AnisotropicLinearElasticMaterial(std::string name, const XmlNode& parameters,
                                                                   int colour, Geometry* geometry,
                                                                   const KeywordsElasticity* keywords,
                                                                   RulePtr firstRule, RulePtr secondRule)
    : OrientedLinearElasticMaterial(3, std::move(name), colour, geometry, keywords, std::move(firstRule),
                                    std::move(secondRule))
{
    // Rows at ";" and numbers at ",", empty pieces dropped; a row piece that
    // holds only commas still counts as a row (of no numbers), so the rows
    // after it keep their places.
    std::vector<std::vector<std::string>> rows;
    for (const std::string& row :
         splitString(readParameter(parameters, m_stiffnessName, false, "", "value", "values"), ";"))
        rows.push_back(splitString(row, ","));
    // The size check runs before any write, so j and k stay within 0 to 5 below. The text "1,2;3"
    // makes two rows and sets (0,0) = 1, (0,1) = 2 and (1,0) = 3; places without a number keep the
    // value m_stiffness already had.
    bool tooLarge = rows.size() > 6;
    for (const auto& row : rows)
        tooLarge = tooLarge || row.size() > 6;
    // Entries beyond the 6x6 matrix would be lost silently.
    if (tooLarge)
        fatalInputError("The stiffness matrix \"C\" of the material " + m_name +
                        " has more than six rows or more than six numbers in a row");
    for (std::size_t j = 0; j < rows.size(); ++j)
        for (std::size_t k = 0; k < rows[j].size(); ++k)
            m_stiffness(static_cast<int>(j), static_cast<int>(k)) = toDouble(rows[j][k], 0.0);
    // Both tensors and the inverse are taken from the filled 6x6 matrix, so they must follow the
    // loop; a later change of m_stiffness would not reach them by itself.
    m_stiffness.toTensor9x9(m_stiffnessTensor);
    m_stiffness.toTensor9x9Shear(m_stiffnessTensorForDeformationGradient);
    m_compliance.entries() = m_stiffness.entries().partialPivLu().inverse();
    m_isotropicMaterialLaw = toBool(readParameter(parameters, m_flagName, true, "1", "value", "values"));
}

Matrix9x9 AnisotropicLinearElasticMaterial::getCTensorOfVoxel(Index q, Index x, Index y, Index z) const
{
    if (m_isotropicMaterialLaw)
        return m_stiffnessTensor;
    return LinearElasticMaterial::getCTensorOfVoxel(q, x, y, z);
}

Matrix9x9 AnisotropicLinearElasticMaterial::getCTensorOfVoxelForDeformationGradient(Index q, Index x, Index y,
                                                                                    Index z) const
{
    if (m_isotropicMaterialLaw)
        return m_stiffnessTensorForDeformationGradient;
    return LinearElasticMaterial::getCTensorOfVoxelForDeformationGradient(q, x, y, z);
}

}  // namespace tessaro::fft
