#include "gui/generatorwidgets/panels/SolidraGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/StandInCmd.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "generators/objectediting/commands/ScaleTadCmd.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/widgets/HelpButton.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "generators/objectediting/EditableGeometry.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <iterator>

namespace tessaro {
namespace {

using testing::StandInCmd;

// A string literal cannot be a template argument, so the names are arrays with static storage that
// StandInCmd<...> can take.
constexpr char tadAdd[] = "Solidra:TadAdd";
constexpr char editDomain[] = "Solidra:EditDomain";

// Quick operations other than scaling have no entry here, and the last test depends on that gap.
const CmdTableEntry solidraTestCommands[] = {
    {"Solidra:ScaleTad", [] { return static_cast<Cmd*>(new ScaleTadCmd); }, false},
    {tadAdd, [] { return static_cast<Cmd*>(new StandInCmd<tadAdd>); }, false},
    {editDomain, [] { return static_cast<Cmd*>(new StandInCmd<editDomain>); }, false},
};

class SolidraGUITest : public testing::DefaultsProjectTest
{
protected:
    // The stored index has to go before a test builds its panel, because the constructor selects
    // from it; without an entry the panel starts at 0.
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        addCommandTable(solidraTestCommands, std::size(solidraTestCommands));
        SettingsStore::instance().startupSettings.remove("Solidra:GUI:TadMode");
    }
    // The scaling test leaves a sphere in the current objects, which outlive the fixture and would
    // reach the next test.
    void TearDown() override { setCurrentTad({}, {}, nullptr, 2); }
};

TEST_F(SolidraGUITest, OpensOnCreateAndStoresTheOperation)
{
    SolidraGUI panel;
    EXPECT_EQ(panel.title(), "Solidra");
    EXPECT_EQ(panel.operations->currentIndex(), 0);
    EXPECT_EQ(panel.operations->currentText(), "Create / Add Tad-Objects");
    // Construction writes the stored index back.
    EXPECT_EQ(SettingsStore::instance().startupSettings.getInt("Solidra:GUI:TadMode", -1), 0);
    // The panel is not shown, so isVisible() would be false for each child; isHidden() tells
    // whether the panel itself hid the widget.
    EXPECT_TRUE(panel.quickButtons[0]->isHidden());

    panel.operations->setCurrentIndex(1);
    // Modifying existing objects swaps the run box for the modify button and the quick buttons.
    EXPECT_TRUE(panel.runBox->isHidden());
    EXPECT_FALSE(panel.modifyButton->isHidden());
    EXPECT_FALSE(panel.quickButtons[3]->isHidden());
    EXPECT_FALSE(panel.helpButton->isHidden());
    panel.operations->setCurrentIndex(2);
    EXPECT_EQ(panel.optionsLabel->text(), "Domain Options");
    panel.operations->setCurrentIndex(5);
    EXPECT_FALSE(panel.editButton->isEnabled());
    EXPECT_FALSE(panel.optionsLabel->isEnabled());
    EXPECT_EQ(SettingsStore::instance().startupSettings.getInt("Solidra:GUI:TadMode"), 5);
    // The second panel has only the settings to learn the 5 from, as the first one is not passed
    // to it.
    SolidraGUI again;
    EXPECT_EQ(again.operations->currentIndex(), 5);

    // An index without entry selects none, is written back as it was
    // stored, and "Edit ..." then opens nothing.
    SettingsStore::instance().startupSettings.put("Solidra:GUI:TadMode", 12);
    SolidraGUI unknown;
    // The combo box reports -1 while the settings keep 12, so the panel must not write the combo
    // box's index back here.
    EXPECT_EQ(unknown.operations->currentIndex(), -1);
    EXPECT_EQ(SettingsStore::instance().startupSettings.getInt("Solidra:GUI:TadMode"), 12);
    EXPECT_FALSE(unknown.runBox->isHidden());
    unknown.edit();
}

TEST_F(SolidraGUITest, ScaleRunsWithTheStoredFactorAndMarksTheTitle)
{
    testing::BoxLog boxes;
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // Radius 2 at the middle of a box of 20 voxels of length 1, so the doubled sphere still fits.
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{10, 10, 10}, 2.0));
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 20, 20, 20, 1.0, {false, false, false});
    TadGeometry geometry(domain, {1}, objects);
    QString error;
    // This makes the sphere the current object that the scaling command works on; without it the
    // click would have nothing to scale.
    ASSERT_TRUE(geometry.voxelizeAsCurrent(false, error)) << error.toStdString();
    SettingsStore::instance().current.put("Solidra:ScaleTad:ScalingFactor", 2.0);
    SolidraGUI panel;
    panel.operations->setCurrentIndex(1);
    // The click runs the command at once, so the factor 2.0 must already be in the current
    // settings: 2.0 x 2.0 gives the radius 4.0.
    panel.quickButtons[0]->click();
    // An assertion, since the next line indexes the first object.
    ASSERT_EQ(getTadObjects().size(), 1u) << boxes.text().toStdString();
    EXPECT_DOUBLE_EQ(getTadObjects()[0]->radius(), 4.0) << boxes.text().toStdString();
    EXPECT_TRUE(TS::instance().getTitle().endsWith(" (modified)")) << TS::instance().getTitle().toStdString();
}

// A run of "Create / Add" names the structure, one of "Edit Domain" marks
// the title modified; a recording does neither.
TEST_F(SolidraGUITest, RunsNameTheStructureOrMarkTheTitle)
{
    testing::BoxLog boxes;
    SolidraGUI panel;
    // A known title shows whether the recording below left it alone.
    TS::instance().setTitle("Before");
    panel.compute(false);
    EXPECT_EQ(TS::instance().getTitle(), "Before");
    panel.compute(true);
    EXPECT_EQ(TS::instance().getTitle(), "Solidra Add") << boxes.text().toStdString();
    EXPECT_EQ(TS::instance().getStructureFileName(), "Solidra Add");

    // Edit Domain keeps the name of the earlier run and appends the mark to it, so this part
    // depends on the title set above.
    panel.operations->setCurrentIndex(2);
    panel.compute(false);
    EXPECT_EQ(TS::instance().getTitle(), "Solidra Add");
    panel.compute(true);
    EXPECT_EQ(TS::instance().getTitle(), "Solidra Add (modified)") << boxes.text().toStdString();
}

TEST_F(SolidraGUITest, QuickOperationWithoutCommandOnlyReports)
{
    testing::BoxLog boxes;
    SolidraGUI panel;
    panel.operations->setCurrentIndex(1);
    // Only the scale command is in this test's factory.
    panel.quickButtons[2]->click();
    EXPECT_TRUE(boxes.text().contains("The command 'Solidra:RotateTad' is not available."))
        << boxes.text().toStdString();
}

}  // namespace
}  // namespace tessaro
