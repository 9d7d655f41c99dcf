/*
 * Checks that the two settings pages and the binding model exchange complete records, so that
 * changing one field leaves the others as they were. Setting a record on the model updates the
 * page, and an edit on the page stores all of its fields.
 */
#include "generators/weaves/layered/widgets/GlobalSettingsWidget.h"
#include "generators/weaves/layered/widgets/SolverWidget.h"

#include "generators/weaves/layered/BindingModel.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/IntInput.h"
#include "gui/inputs/UintInput.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro::Textavo::NewWeave {
namespace {

TEST(SettingsWidgetsTest, GlobalSettingsTravelAsWholeRecords)
{
    BindingModel model;
    GlobalSettingsWidget widget(&model);
    EXPECT_EQ(widget.cellsInWeftDir->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(widget.voxelLength->getValue(), 1e-5);

    GlobalSettings g;
    g.cellsInWarpDir = 3;
    g.overlap = 2e-5;
    model.setGlobalSettings(g);
    EXPECT_EQ(widget.cellsInWarpDir->text(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(widget.overlap->getValue(), 2e-5);

    // Two fields change but only inlet signals the end of editing, and both are stored. Text that
    // is not a number is stored as 0, while the warp cells and the overlap keep the values set
    // through the model.
    widget.inlet->setValue(1e-4);
    widget.cellsInWeftDir->setText(QStringLiteral("two"));
    emit widget.inlet->editingFinished();
    const GlobalSettings stored = model.getGlobalSettings();
    EXPECT_DOUBLE_EQ(stored.inlet, 1e-4);
    EXPECT_EQ(stored.cellsInWeftDir, 0u);
    EXPECT_EQ(stored.cellsInWarpDir, 3u);
    EXPECT_DOUBLE_EQ(stored.overlap, 2e-5);
}

TEST(SettingsWidgetsTest, SolverSettingsTravelAsWholeRecords)
{
    BindingModel model;
    SolverWidget widget(&model);
    EXPECT_EQ(widget.numIterations->value(), 100);
    EXPECT_TRUE(widget.fixLateralWarpShift->isChecked());
    EXPECT_FALSE(widget.writeDebugOutput->isChecked());

    widget.maxStepSizeRel->setValue(0.3);
    widget.writeDebugOutput->setChecked(true);
    SolverSettings s = model.getSolverSettings();
    // The check box's state is stored as a number, 1.0 for checked.
    EXPECT_EQ(s.writeDebugOutput, 1.0);
    EXPECT_DOUBLE_EQ(s.maxStepSizeRel, 0.3);
    EXPECT_TRUE(s.fixLateralWarpShift);

    // Showing a record hands nothing back to the model.
    QSignalSpy spy(&widget, &SolverWidget::settingsChanged);
    SolverSettings other;
    other.numIterations = 7;
    other.fixLateralWarpShift = false;
    model.setSolverSettings(other);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(widget.numIterations->value(), 7);
    EXPECT_FALSE(widget.fixLateralWarpShift->isChecked());
    // The new record leaves this field at its default, which clears the box ticked earlier.
    EXPECT_FALSE(widget.writeDebugOutput->isChecked());
    EXPECT_EQ(model.getSolverSettings().numIterations, 7u);
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
