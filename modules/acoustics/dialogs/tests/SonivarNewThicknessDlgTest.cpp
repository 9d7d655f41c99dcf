/*
 * Checks the dialog that fills one entry by typed absorptions, flow velocity or flow resistivity,
 * chosen by the keys 0, 1 and 2. The entry is shared with the dialog: its kind selects the opening
 * page, and an accepted OK writes kind, name and curve into it. Input that is refused raises a box
 * and leaves the dialog open.
 */
#include "modules/acoustics/dialogs/SonivarNewThicknessDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace tessaro::Sonivar {
namespace {

using tessaro::testing::BoxLog;
using SonivarNewThicknessDlgTest = tessaro::testing::DefaultsProjectTest;

// The predicted curves get their points at these frequencies; typed curves keep their own.
const std::vector<int> frequencies{125, 500, 2000};

TEST_F(SonivarNewThicknessDlgTest, RefusesThicknessesAndVelocitiesThatAreNotPositive)
{
    auto entry = std::make_shared<VliessData>();
    SonivarNewThicknessDlg dialog(entry, frequencies);
    BoxLog log;
    for (const char* text : {"", "abc", "0"}) {
        SCOPED_TRACE(text);
        log.clear();
        dialog.thicknessEdit->setText(text);
        dialog.clickedOk();
        EXPECT_EQ(log.text(), BoxLog::box("Critical", "Error", "Please enter a numerical thickness larger than zero."));
        // 0 is the result of a dialog that has not been accepted; an accepted one gives 1.
        EXPECT_EQ(dialog.result(), 0);
    }
    log.clear();
    // A valid thickness is needed here, or its message would come before the check of the
    // velocity.
    dialog.thicknessEdit->setText("10");
    dialog.methodChooser->selectKey(1);
    dialog.velocityEdit->setText("0");
    dialog.clickedOk();
    EXPECT_EQ(log.text(),
              BoxLog::box("Critical", "Error", "Please enter a numerical flow velocity larger than zero."));
    // The refused OK has not switched the entry to the velocity kind.
    EXPECT_EQ(entry->kind, VliessData::Measured);

    log.clear();
    // The velocity field still holds 0, but on the manual page it is not checked.
    dialog.methodChooser->selectKey(0);
    dialog.thicknessEdit->setText("12.5");
    dialog.clickedOk();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(entry->thickness, 12.5);
    EXPECT_EQ(entry->name, "12.5mm");
}

TEST_F(SonivarNewThicknessDlgTest, SwitchingTheMethodFitsTheDialogToThePageShown)
{
    auto entry = std::make_shared<VliessData>();
    SonivarNewThicknessDlg dialog(entry, frequencies);
    // A new entry opens on page 0, so starting with 2 makes each step a real change of page.
    for (int key : {2, 0, 1}) {
        SCOPED_TRACE(key);
        // Shrunk first, so that a fitting size can only result from the switch.
        dialog.resize(5, 5);
        dialog.methodChooser->selectKey(key);
        // Lets pending layout and resize events run before the sizes are compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.size(), dialog.sizeHint());
    }
}

TEST_F(SonivarNewThicknessDlgTest, EachMethodWritesItsKindNameAndCurve)
{
    // Manual input: the typed rows are the entry's.
    auto manual = std::make_shared<VliessData>();
    // The entry brings its own row at 250, which is not among the default frequencies and must
    // survive.
    manual->curve = {{250, 10}};
    {
        SonivarNewThicknessDlg dialog(manual, frequencies);
        EXPECT_EQ(dialog.windowTitle(), "Enter Absorption Values");
        EXPECT_EQ(dialog.methodChooser->getCurrentKey(), 0);
        dialog.tableModel->item(0, 1)->setText("33");
        dialog.thicknessEdit->setText("12");
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), 1);
    }
    EXPECT_EQ(manual->name, "12mm");
    EXPECT_EQ(manual->curve, (AbsorptionCurve{{250, 33}}));

    // Flow velocity: 100 Pa at 120 mm/s through 10 mm.
    auto flow = std::make_shared<VliessData>();
    {
        SonivarNewThicknessDlg dialog(flow, frequencies);
        // Pressure and velocity keep the values the page opens with, 100 Pa and 120 mm/s.
        dialog.methodChooser->selectKey(1);
        dialog.thicknessEdit->setText("10");
        dialog.clickedOk();
    }
    EXPECT_EQ(flow->kind, VliessData::FlowVelocity);
    EXPECT_EQ(flow->name, "10mm (predicted)");
    // 100 / (0.12 * 0.01) = 83333.33, with velocity and thickness in metres.
    EXPECT_NEAR(flow->flowResistivity(), 83333.333, 1e-3);
    AbsorptionCurve expected{{125, 0}, {500, 0}, {2000, 0}};
    // The thickness of 10 mm is passed as 100 tenths of a millimetre.
    layerAbsorptionFromPermeability(100.0, 1.84e-5 / flow->flowResistivity(), expected);
    EXPECT_EQ(flow->curve, expected);

    // An entry of the resistivity kind opens on its own page and value.
    auto resistivity = std::make_shared<VliessData>();
    resistivity->kind = VliessData::FlowResistivity;
    resistivity->storedFlowResistivity = 25000;
    {
        SonivarNewThicknessDlg dialog(resistivity, frequencies);
        // The page follows from the entry's kind, without a selectKey call.
        EXPECT_EQ(dialog.methodChooser->getCurrentKey(), 2);
        EXPECT_EQ(dialog.resistivityEdit->text(), "25000");
        dialog.thicknessEdit->setText("12");
        dialog.clickedOk();
    }
    EXPECT_EQ(resistivity->name, "12mm (predicted)");
    EXPECT_EQ(resistivity->curve.size(), 3u);
}

}  // namespace
}  // namespace tessaro::Sonivar
