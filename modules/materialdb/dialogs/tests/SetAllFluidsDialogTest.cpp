/*
 * Exercises the dialog that picks one fluid for several materials, and the host that runs it
 * modally. The fixture drives a dialog directly: a test selects a fluid by its position in the
 * combo, types or reads densities and viscosities, then ends with OK or Cancel and inspects the
 * choice. The host test cannot do this, because chooseFluid returns only after the dialog has
 * closed, so a timer answers the dialog from inside the modal loop. The widgets need a running
 * QApplication.
 */
#include "modules/materialdb/dialogs/SetAllFluidsDialog.h"

#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FixedEdit.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class SetAllFluidsDialogTest : public ::testing::Test
{
protected:
    // The records follow the fluid items after "Manual": water belongs to combo index 1 and oil to
    // index 2. Water has a range of two temperatures and oil a single point, so both kinds of
    // table are covered.
    static std::vector<FluidProperties> records()
    {
        FluidProperties water;
        water.setState(PropertyState::TempRange);
        water.setTable({{0.0, {999.8, 1.79e-3}}, {100.0, {958.4, 0.282e-3}}});
        FluidProperties oil;
        oil.setState(PropertyState::FixedTemp);
        oil.setTable({{20.0, {870.0, 0.087}}});
        return {water, oil};
    }

    SetAllFluidsDialog dialog{QStringLiteral("Manual;Water;Engine Oil"),
                              {{QStringLiteral("Material1"), QStringLiteral("Water")},
                               {QStringLiteral("Material2"), QStringLiteral("Engine Oil")}},
                              records()};
};

TEST_F(SetAllFluidsDialogTest, AManualFluidDerivesTheKinematicViscosity)
{
    dialog.fluidInput()->setCurrentIndex(0);
    EXPECT_FALSE(dialog.densityInput()->isHidden());
    EXPECT_TRUE(dialog.densityInput()->isEnabled());
    dialog.densityInput()->setValue(1000.0);
    dialog.dynamicViscosityInput()->setValue(0.001);
    // 0.001 / 1000 = 1e-6, derived from the density and the dynamic viscosity.
    EXPECT_EQ(dialog.kinematicViscosityInput()->text(), QStringLiteral("1e-06"));
    // Editing the other viscosity reverses the derivation: 2e-6 * 1000 = 0.002, which is the value
    // OK must hand out below.
    dialog.kinematicViscosityInput()->setValue(2e-6);
    EXPECT_EQ(dialog.dynamicViscosityInput()->text(), QStringLiteral("0.002"));

    dialog.clickedOk();
    EXPECT_TRUE(dialog.accepted());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenFluidName(), QStringLiteral("Manual"));
    FluidProperties chosen = dialog.chosenFluidProperties();
    EXPECT_EQ(chosen.state(), PropertyState::Manual);
    EXPECT_DOUBLE_EQ(chosen.density(), 1000.0);
    EXPECT_DOUBLE_EQ(chosen.viscosity(), 0.002);
}

TEST_F(SetAllFluidsDialogTest, ADataBaseFluidIsShownFixedAndChosenWithItsTable)
{
    dialog.fluidInput()->setCurrentIndex(2);
    EXPECT_TRUE(dialog.densityInput()->isHidden());
    // The editable field is hidden for a data-base fluid, so the shown number is checked on its
    // mirror: 870 from the oil's only table row.
    EXPECT_EQ(dialog.densityInput()->mirror->text(), QStringLiteral("870"));
    EXPECT_EQ(dialog.kinematicViscosityInput()->text(), QString::number(0.087 / 870.0, 'g', 6));

    dialog.fluidInput()->setCurrentIndex(1);
    // Water at the record's 20 degrees C.
    EXPECT_EQ(dialog.densityInput()->text(), QString::number(999.8 - 0.2 * 41.4, 'g', 6));
    dialog.clickedOk();
    EXPECT_EQ(dialog.chosenFluidName(), QStringLiteral("Water"));
    EXPECT_EQ(dialog.chosenFluidProperties().state(), PropertyState::TempRange);
    EXPECT_EQ(dialog.chosenFluidProperties().table().size(), 2u);
}

TEST_F(SetAllFluidsDialogTest, CancelChoosesNothing)
{
    dialog.fluidInput()->setCurrentIndex(1);
    dialog.clickedCancel();
    EXPECT_FALSE(dialog.accepted());
    EXPECT_TRUE(dialog.chosenFluidName().isEmpty());
}

// Runs the host while a poll answers the dialog once it is shown modally.
bool runHost(const std::function<void(SetAllFluidsDialog&)>& answer, QString& name, FluidProperties& fluid)
{
    // The timer events are delivered by the modal loop inside chooseFluid. The callback may
    // capture locals by reference because the timer is stopped and destroyed before they go out of
    // scope.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<SetAllFluidsDialog*>(QApplication::activeModalWidget());
            dialog && dialog->isVisible())
            answer(*dialog);
    });
    poll.start(10);
    SetAllFluidsDialogHost host;
    const bool accepted = host.chooseFluid(nullptr, QStringLiteral("Manual;Water"),
                                           {{QStringLiteral("Fluid"), QStringLiteral("Water")}},
                                           {FluidProperties()}, name, fluid);
    poll.stop();
    return accepted;
}

TEST(SetAllFluidsDialogHostTest, GivesTheAcceptedChoiceAndNothingOnCancel)
{
    QString name = QStringLiteral("untouched");
    FluidProperties fluid;
    // Marker values: after the cancelled run both the name and the density must still be the ones
    // set here.
    fluid.setValues(1.0, 2.0);
    EXPECT_FALSE(runHost([](SetAllFluidsDialog& dialog) { dialog.reject(); }, name, fluid));
    EXPECT_EQ(name, QStringLiteral("untouched"));
    EXPECT_EQ(fluid.density(), 1.0);

    double kinematic = 0.0;
    EXPECT_TRUE(runHost(
        [&](SetAllFluidsDialog& dialog) {
            dialog.fluidInput()->setCurrentIndex(0);
            dialog.densityInput()->setValue(1000.0);
            dialog.dynamicViscosityInput()->setValue(0.001);
            // The slot is called directly, so the kinematic value read next is derived from both
            // inputs just set.
            dialog.dynamicViscosityChanged();
            // Copied out while the dialog is still open; it is compared only after the host has
            // returned.
            kinematic = dialog.kinematicViscosityInput()->getValue();
            dialog.clickedOk();
        },
        name, fluid));
    EXPECT_DOUBLE_EQ(kinematic, 1e-6);
    EXPECT_EQ(name, QStringLiteral("Manual"));
    EXPECT_DOUBLE_EQ(fluid.density(), 1000.0);
    EXPECT_DOUBLE_EQ(fluid.viscosity(), 0.001);
}

}  // namespace
}  // namespace tessaro
