/*
 * Checks how a row turns a material law into its four value labels: Young's moduli, Poisson
 * ratios, shear moduli and thermal expansions. One row is reused for every law type, so text left
 * over from the previous law would make the next case fail.
 */
#include "modules/materialdb/widgets/ElasticPropertiesInput.h"

#include "gui/inputs/InputGroup.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Each law type fills the four value labels from its own constants; several
// values are joined with "; " and the expansion shows only when allowed.
TEST(ElasticPropertiesInputTest, LabelsShowTheConstantsOfTheLawType)
{
    struct Case
    {
        MaterialLawType type;
        bool expansion;
        // The texts follow the label order 0 to 3; a dash stands for a quantity the law type does
        // not show.
        const char* texts[4];
    };
    const Case cases[] = {
        {MaterialLawType::Isotropic, true, {"12", "0.4", "-", "3e-06"}},
        {MaterialLawType::MooneyRivlinIsotropic, false, {"12", "0.4", "-", "-"}},
        {MaterialLawType::TransverseIsotropic, true, {"12; 0.9", "0.4; 0.45", "0.7", "3e-06; 3e-05"}},
        {MaterialLawType::Orthotropic, true, {"12; 0.9; 0.5", "0.4; 0.45; 0.5", "0.7; 0.6; 0.05",
                                              "3e-06; 3e-05; 4e-05"}},
        {MaterialLawType::UMAT, true, {"-", "-", "-", "3e-06"}},
        {MaterialLawType::CompressibleFluid, false, {"-", "-", "-", "-"}},
        {MaterialLawType::AnisotropicTensor, true, {"def. by tensor", "def. by tensor", "def. by tensor",
                                                    "3e-06; 3e-05; 4e-05"}},
    };
    InputGroup group(nullptr);
    ElasticPropertiesInput row(&group, QStringLiteral("MaterialLaw1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(MaterialLaw::typeName(c.type).toStdString());
        MaterialLaw law;
        law.setState(PropertyState::FixedTemp);
        law.setType(c.type);
        // Each law gets three constants of every kind, whatever its type, so the row has to pick
        // how many to print: isotropic shows "12", transverse isotropic "12; 0.9" and orthotropic
        // "12; 0.9; 0.5".
        law.setYoungsModuli({12.0, 0.9, 0.5});
        law.setPoissonRatios({0.4, 0.45, 0.5});
        law.setShearModuli({0.7, 0.6, 0.05});
        law.setThermalExpansions({3e-6, 3e-5, 4e-5});
        law.setAllowThermalExpansion(c.expansion);
        row.setLaw(law);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(row.valueLabel(i)->text().toStdString(), c.texts[i]) << i;
    }
}

}  // namespace
}  // namespace tessaro
