/*
 * Tests the binder dialog on two fixtures. BinderDialogTest uses materials without a data-base
 * density and covers visibility, range checks, the binder ID, the built-in defaults and the parent
 * window. BinderDataBaseTest adds a small data base written to disk and covers densities that are
 * constant, interpolated or unavailable. Both work through process-wide state (settings, TS, the
 * materials host, the data-base path), which has to be in place before a dialog is constructed,
 * because the dialog loads its values then. The tests change widgets directly and expect the
 * dialog to update itself.
 */
#include "generators/processing/dialogs/BinderDialog.h"

#include "core/startup/SettingsStore.h"
#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/testsupport/TestDir.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <filesystem>
#include <string>

namespace tessaro {
namespace {

// Fills 6 x 4 x 4 voxels with IDs 0 to ids - 1 in slices along x. With ids = 3 each ID gets two of
// the six slices, 32 of 96 voxels; the shares are equal only if ids divides 6, and ids must not be
// 0.
void putStructure(int ids)
{
    auto vg = std::make_unique<VG>();
    vg->resize(6, 4, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(x % ids));
    // Has to come before setVG(), as the move leaves vg empty.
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
        // Only Morvane gets stored values. Tests that open the dialog for another module must set
        // the numbers they check themselves.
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
    // The structure and the installed host belong to the process, not to the fixture, so they are
    // removed here to keep them from the next test.
    void TearDown() override
    {
        TS::instance().deleteVG();
        ConstituentMaterialsHost::install(nullptr);
    }
};

// How a density row shows: out of sight, editable, or fixed (the read-only
// mirror in the field's place).
enum class Shown
{
    Hidden,
    Editable,
    Fixed
};

// The mirror is asked first because a fixed row shows it instead of the field, whose own state
// then says nothing. The dialogs are never shown, so isVisible() would be false for every widget,
// while isHidden() still tells whether a row was hidden explicitly.
Shown shown(const DoubleInput* input)
{
    if (!input->mirror->isHidden())
        return Shown::Fixed;
    return input->isHidden() ? Shown::Hidden : Shown::Editable;
}

TEST_F(BinderDialogTest, ShowsTheTargetAndDensitiesOfEachCriterion)
{
    BinderDialog dialog(QStringLiteral("Morvane"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Binder"));
    EXPECT_EQ(dialog.commandName(), QStringLiteral("Morvane:AddBinder"));
    // One row per criterion index: the volume percentage needs no density, the weight percentage
    // needs both and the grammage only the binder's.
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
        if (c.binderDensity) {
            EXPECT_EQ(shown(dialog.binderDensity), Shown::Editable);
        }
        if (c.materialDensity) {
            EXPECT_EQ(shown(dialog.materialDensity), Shown::Editable);
        }
    }
    // Without a structure the stored material density stays, editable.
    dialog.criterion->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(dialog.materialDensity->getValue(), 1.25);
    // computed starts as true, so the check after the call can pass only if the call writes it.
    bool computed = true, dependent = true;
    EXPECT_DOUBLE_EQ(dialog.meanStructureDensity(computed, dependent), 1.25);
    EXPECT_FALSE(computed);
}

TEST_F(BinderDialogTest, TheFourModulesStartFromOneBuiltInBlock)
{
    ASSERT_TRUE(SettingsStore::instance().loadBuiltinDefaults());
    SettingsMap& builtin = SettingsStore::instance().builtinDefaults;
    // Renders one module's block without the module prefix, which makes the texts of two modules
    // comparable. The pop must match the push, since builtin is the shared map and the next call
    // starts from its old prefix.
    const auto block = [&builtin](const QString& module) {
        const QString prefix = module + QStringLiteral(":AddBinder");
        builtin.push(prefix);
        auto sub = builtin.makeSubMap();
        builtin.pop(prefix);
        return sub->toText(true, true);
    };
    const QString morvane = block(QStringLiteral("Morvane"));
    // The temperature carries its unit, as the dialog writes it.
    EXPECT_TRUE(morvane.contains(QStringLiteral("293.15 [K]"))) << morvane.toStdString();
    for (const char* module : {"Chartane", "Nemavo", "Psammel"}) {
        SCOPED_TRACE(module);
        EXPECT_EQ(block(QString::fromLatin1(module)).toStdString(), morvane.toStdString());
    }
}

TEST_F(BinderDialogTest, OpensOnTheMainWindow)
{
    // The panels make the dialog without a parent.
    QWidget window;
    // The inner block destroys the dialog while its parent still exists, and the global pointer is
    // cleared before window goes out of scope.
    setProgramMainWindow(&window);
    {
        BinderDialog dialog(QStringLiteral("Nemavo"));
        EXPECT_EQ(dialog.parentWidget(), &window);
    }
    setProgramMainWindow(nullptr);
}

TEST_F(BinderDialogTest, LabelsTheBinderWithTheIdTheCommandWillTake)
{
    // IDs 0, 1 and 2 have voxels, so the first free one is 3, printed with two digits as 03.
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
    // Each row sets all fields, but only those of its criterion may matter: with index 2 and both
    // densities 0 the message names the binder density, and with only the material density 0 the
    // check passes. A percentage of 100 is allowed, 100.5 is not.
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
    // The widgets still hold the last row, index 2 with a grammage of 5, and that is what the map
    // must show.
    SettingsMap out;
    dialog.writeToMap(out);
    EXPECT_EQ(out.getString(QStringLiteral("MaterialMode")), QStringLiteral("Material"));
    EXPECT_EQ(out.getString(QStringLiteral("StoppingCriterion")), QStringLiteral("Grammage"));
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("Grammage")), 5.0);
}

// A data base of its own: a constant density, a table around room
// temperature, a table far above it and a solid without density.
class BinderDataBaseTest : public BinderDialogTest
{
protected:
    // The base runs first because it clears the current settings and names the binder Manual; the
    // end of this method then replaces that name with Glass.
    void SetUp() override
    {
        BinderDialogTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path folder = testing::testDir() / (std::string("binderdb_") + info->name());
        std::filesystem::create_directories(folder);
        const auto add = [&](const std::string& name, const std::string& block) {
            testing::writeFile(folder / (name + ".txt"),
                               "<Header>\nRelease 2017\n</Header>\n<Description>\n</Description>\n"
                               "<Material>\nType Solid\n" +
                                   block + "</Material>\n");
        };
        add("Glass", "Solid:Parameter None\nSolid:Density 2500 [kg/m^3]\n");
        // The density rises by 2 kg/m3 per degree, so 20 C gives 1040, 50 C gives 1100 and 100 C,
        // the end of the table, 1200.
        add("Resin", "Solid:Parameter Temperature\nSolid:Temperature 0,100 [Celsius]\n"
                     "Solid:Density 1000,1200 [kg/m^3]\n");
        // The tests stay at or below 100 C, so this table is out of range throughout.
        add("Wax", "Solid:Parameter Temperature\nSolid:Temperature 200,300 [Celsius]\n"
                   "Solid:Density 900,800 [kg/m^3]\n");
        add("Chalk", "");
        SettingsMap& startup = SettingsStore::instance().startupSettings;
        // Keys are relative to the map's prefix, so it is reset before the path is put. The loaded
        // flag is dropped only afterwards, so that the data base is read from this folder.
        startup.resetPrefix();
        startup.put(QStringLiteral("MaterialDataBase:Path"), QString::fromStdString(folder.string()));
        setMaterialDataBaseLoaded(false);
        // 20 degrees Celsius, shown in Celsius.
        SettingsMap& s = SettingsStore::instance().current;
        // Stored in kelvin although Celsius is shown: 293.15 - 273.15 = 20, the value the
        // temperature box is expected to hold.
        s.put(QStringLiteral("Morvane:AddBinder:Temperature"), 293.15);
        s.put(QStringLiteral("Morvane:AddBinder:TemperatureUnit"), 1);
        s.put(QStringLiteral("Morvane:AddBinder:BinderMaterial:Name"), QStringLiteral("Glass"));
    }
    // Removes the path and drops the loaded flag again, so that the materials of this folder do
    // not carry over to later tests; the base cleans up last.
    void TearDown() override
    {
        SettingsMap& startup = SettingsStore::instance().startupSettings;
        startup.resetPrefix();
        startup.remove(QStringLiteral("MaterialDataBase:Path"));
        setMaterialDataBaseLoaded(false);
        BinderDialogTest::TearDown();
    }
    static ConstituentMaterial solid(const char* name)
    {
        ConstituentMaterial m;
        m.makeSolid(QString::fromLatin1(name));
        return m;
    }
};

TEST_F(BinderDataBaseTest, DensitiesComeFromTheDataBaseAtTheShownTemperature)
{
    // IDs 0, 1 and 2 a third each: pore, Glass (2.5) and Resin (1.04 at 20 C).
    putStructure(3);
    TS::instance().setConstituentMaterial(1, solid("Glass"));
    TS::instance().setConstituentMaterial(2, solid("Resin"));
    BinderDialog dialog(QStringLiteral("Morvane"));
    ASSERT_EQ(dialog.binderMaterial->getMaterial().solidName, QStringLiteral("Glass"));
    ASSERT_DOUBLE_EQ(dialog.temperature->value, 20.0);

    dialog.criterion->setCurrentIndex(1);
    // The pore is left out of the mean, so the two equal shares of solid give (2.5 + 1.04) / 2 =
    // 1.77 g/cm3, with the kg/m3 of the data base divided by 1000.
    EXPECT_NEAR(dialog.materialDensity->getValue(), (2.5 + 1.04) / 2, 1e-12);
    EXPECT_EQ(shown(dialog.materialDensity), Shown::Fixed);
    EXPECT_NEAR(dialog.binderDensity->getValue(), 2.5, 1e-12);
    EXPECT_EQ(shown(dialog.binderDensity), Shown::Fixed);
    EXPECT_FALSE(dialog.temperature->isHidden()) << "Resin's density depends on the temperature";
    // The temperature box appears without its unit choice.
    ASSERT_NE(dialog.temperature->unitBox, nullptr);
    EXPECT_TRUE(dialog.temperature->unitBox->isHidden());

    // 50 C: Resin 1.1 (linear in its table).
    dialog.temperature->setText(QStringLiteral("50"));
    ASSERT_DOUBLE_EQ(dialog.temperature->value, 50.0);
    // The new text alone must refresh the density: 1000 + 200 * 50 / 100 = 1100 kg/m3 for Resin,
    // so the mean becomes 1.8.
    EXPECT_NEAR(dialog.materialDensity->getValue(), (2.5 + 1.1) / 2, 1e-12);

    // The order of the rows matters: the Wax row expects the 1.1 left by the Resin row before it.
    // Resin at 100 C shows that the end of a table still counts as in range.
    const struct
    {
        const char* binder;
        double celsius;
        bool fixed;
        double density;  // when fixed
    } binders[] = {
        {"Resin", 50, true, 1.1},
        // Out of its table's range: editable, the shown value kept.
        {"Wax", 50, false, 1.1},
        {"Resin", 100, true, 1.2},
        {"Glass", 80, true, 2.5},
    };
    for (const auto& b : binders) {
        SCOPED_TRACE(std::string(b.binder) + " at " + std::to_string(b.celsius));
        dialog.temperature->setText(QString::number(b.celsius));
        dialog.binderMaterial->setMaterial(solid(b.binder));
        EXPECT_EQ(shown(dialog.binderDensity), b.fixed ? Shown::Fixed : Shown::Editable);
        EXPECT_NEAR(dialog.binderDensity->getValue(), b.density, 1e-12);
    }

    // Grammage: the structure's density is not asked for; Glass is constant,
    // so the temperature goes out of sight.
    dialog.temperature->setText(QStringLiteral("20"));
    // Resin is still in the structure and depends on the temperature, but this criterion uses only
    // the binder, which the loop left as Glass.
    dialog.criterion->setCurrentIndex(2);
    EXPECT_EQ(shown(dialog.materialDensity), Shown::Hidden);
    EXPECT_EQ(shown(dialog.binderDensity), Shown::Fixed);
    EXPECT_TRUE(dialog.temperature->isHidden());
    dialog.criterion->setCurrentIndex(0);
    EXPECT_EQ(shown(dialog.binderDensity), Shown::Hidden);
}

TEST_F(BinderDataBaseTest, ASolidWithoutDensityLeavesTheMaterialDensityEditable)
{
    putStructure(3);
    TS::instance().setConstituentMaterial(1, solid("Glass"));
    TS::instance().setConstituentMaterial(2, solid("Chalk"));
    BinderDialog dialog(QStringLiteral("Morvane"));
    dialog.criterion->setCurrentIndex(1);
    // One solid without a density is enough to give up the whole mean, so the stored 1.25 stays
    // instead of Glass's 2.5.
    EXPECT_DOUBLE_EQ(dialog.materialDensity->getValue(), 1.25);
    EXPECT_EQ(shown(dialog.materialDensity), Shown::Editable);
    bool computed = true, dependent = true;
    dialog.meanStructureDensity(computed, dependent);
    EXPECT_FALSE(computed);
    EXPECT_FALSE(dependent);
    EXPECT_TRUE(dialog.temperature->isHidden());
    // Glass as binder still has its data-base density.
    EXPECT_NEAR(dialog.binderDensity->getValue(), 2.5, 1e-12);
    EXPECT_EQ(shown(dialog.binderDensity), Shown::Fixed);
}

}  // namespace
}  // namespace tessaro
