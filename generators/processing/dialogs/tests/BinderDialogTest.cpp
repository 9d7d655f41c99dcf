#include "generators/processing/dialogs/BinderDialog.h"

#include "core/startup/SettingsStore.h"
#include "app/core/TS.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace tessaro {
namespace {

void putStructure(int ids)
{
    auto vg = std::make_unique<VG>();
    vg->resize(6, 4, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(x % ids));
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

class BinderDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConstituentMaterialsHost::install(&TS::instance());
        SettingsMap& s = SettingsStore::instance().current;
        s.clear();
        s.readString(QStringLiteral("Morvane:AddBinder:StoppingCriterion SolidVolumePercentage\n"
                                    "Morvane:AddBinder:SolidVolumePercentage 10\n"
                                    "Morvane:AddBinder:WeightPercentage 20\n"
                                    "Morvane:AddBinder:Grammage 10\n"
                                    "Morvane:AddBinder:MaterialDensity 1.25\n"
                                    "Morvane:AddBinder:BinderDensity 2.7\n"
                                    "Morvane:AddBinder:BinderMaterial:Name Manual\n"
                                    "Morvane:AddBinder:BinderMaterial:Type Solid\n"
                                    "Morvane:AddBinder:BinderMaterial:Information Binder\n"));
        ConstituentMaterial pore;
        pore.setPore();
        ConstituentMaterial solid;
        solid.setManualSolid();
        TS::instance().setConstituentMaterial(0, pore);
        for (int id = 1; id < 16; ++id)
            TS::instance().setConstituentMaterial(id, solid);
    }
    void TearDown() override
    {
        TS::instance().deleteVG();
        ConstituentMaterialsHost::install(nullptr);
    }
};

TEST_F(BinderDialogTest, ShowsTheTargetAndDensitiesOfEachCriterion)
{
    BinderDialog dialog(QStringLiteral("Morvane"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Binder"));
    EXPECT_EQ(dialog.commandName(), QStringLiteral("Morvane:AddBinder"));
    const struct
    {
        int index;
        bool svp, wp, grammage, materialDensity, binderDensity;
    } cases[] = {{0, true, false, false, false, false},
                 {1, false, true, false, true, true},
                 {2, false, false, true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        dialog.criterion->setCurrentIndex(c.index);
        EXPECT_EQ(!dialog.solidVolumePercentage->isHidden(), c.svp);
        EXPECT_EQ(!dialog.weightPercentage->isHidden(), c.wp);
        EXPECT_EQ(!dialog.grammage->isHidden(), c.grammage);
        EXPECT_EQ(!dialog.materialDensity->isHidden(), c.materialDensity);
        EXPECT_EQ(!dialog.binderDensity->isHidden(), c.binderDensity);
        // Manual materials have no data-base density: both stay editable.
        if (c.binderDensity)
            EXPECT_FALSE(dialog.binderDensity->isReadOnly());
    }
    // Without a structure the stored material density stays, editable.
    dialog.criterion->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(dialog.materialDensity->getValue(), 1.25);
    bool computed = true, dependent = true;
    EXPECT_DOUBLE_EQ(dialog.meanStructureDensity(computed, dependent), 1.25);
    EXPECT_FALSE(computed);
}

TEST_F(BinderDialogTest, LabelsTheBinderWithTheIdTheCommandWillTake)
{
    putStructure(3);
    BinderDialog dialog(QStringLiteral("Psammel"));
    EXPECT_EQ(dialog.binderMaterial->label->text(), QStringLiteral("Binder Material (ID 03)"));
    EXPECT_EQ(dialog.binderMaterial->materialID(), 3);
    TS::instance().deleteVG();
    EXPECT_EQ(BinderDialog::binderMaterialId(dialog.binderMaterial->getMaterial()), 0);
}

TEST_F(BinderDialogTest, ChecksRangesAndWritesTheMaterialMode)
{
    BinderDialog dialog(QStringLiteral("Chartane"));
    const struct
    {
        int index;
        double svp, wp, grammage, rhoM, rhoB;
        const char* message;
    } cases[] = {
        {0, 100.5, 20, 10, 1, 1, "The desired solid volume percentage must be in the range from 0 to 100."},
        {1, 10, 100, 10, 1, 1, ""},
        {1, 10, 100.5, 10, 1, 1, "The desired weight percentage must be in the range from 0 to 100."},
        {1, 10, 20, 10, 0, 1, "The material density must be positive."},
        {1, 10, 20, 10, 1, 0, "The binder density must be positive."},
        {2, 10, 20, -1, 1, 1, "A negative grammage is not allowed."},
        {2, 10, 20, 5, 0, 0, "The binder density must be positive."},
        {2, 10, 20, 5, 0, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        dialog.criterion->setCurrentIndex(c.index);
        dialog.solidVolumePercentage->setValue(c.svp);
        dialog.weightPercentage->setValue(c.wp);
        dialog.grammage->setValue(c.grammage);
        dialog.materialDensity->setValue(c.rhoM);
        dialog.binderDensity->setValue(c.rhoB);
        dialog.message.clear();
        EXPECT_EQ(dialog.extraCheck(), std::string(c.message).empty());
        EXPECT_EQ(dialog.message.toStdString(), c.message);
    }
    SettingsMap out;
    dialog.writeToMap(out);
    EXPECT_EQ(out.getString(QStringLiteral("MaterialMode")), QStringLiteral("Material"));
    EXPECT_EQ(out.getString(QStringLiteral("StoppingCriterion")), QStringLiteral("Grammage"));
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("Grammage")), 5.0);
}

}  // namespace
}  // namespace tessaro
