/*
 * Exercises the clip editors against a ClipVars while the structure, the slice direction and the
 * variables change around them. The fixture supplies a widget with a grid, in which the tests
 * place their editor. They check that an edit reaches clip.clipping or clip.spacing and that a
 * change made there reaches the fields. The structure and the slice direction live in the TS and
 * Renderer2D singletons, so TearDown resets both to keep one test from reaching into the next.
 */
#include "gui/widgets/ClipVarsBox.h"
#include "gui/widgets/ClipVarsRangeBox.h"
#include "gui/widgets/ClipVarsRangeBox3.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LinkedEditSliderBox.h"
#include "gui/widgets/RangeSlider.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"
#include "view/overlays/ClipVars.h"
#include "view/view2d/Renderer2D.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using Pair = std::pair<int, int>;

// The editors follow a structure of 100 x 80 x 60 voxels.
class ClipEditorsTest : public ::testing::Test
{
protected:
    ClipEditorsTest()
        : grid(new QGridLayout(&widget)), clip("Clip", true)
    {
    }
    void TearDown() override
    {
        TS::instance().deleteVG();
        Renderer2D::instance().state().direction.set(2);
    }
    static void loadStructure()
    {
        auto vg = std::make_unique<VG>();
        // Three different sizes tell the axes apart: a limit taken from the wrong axis shows up as
        // a wrong number.
        vg->resize(100, 80, 60);
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    Pair range(int axis) const { return {clip.clipping[axis].lo(), clip.clipping[axis].hi()}; }

    // Declared before grid, because the constructor hands its address to the layout. The editors
    // are locals of the tests, so they are gone before clip and the widget are destroyed.
    QWidget widget;
    QGridLayout* grid;
    ClipVars clip;
};

Pair shown(const EditRangeSlider& slider)
{
    return {slider.lowValue(), slider.highValue()};
}

TEST_F(ClipEditorsTest, AxisRangeBoxEditsTheChosenAxisAndItsSpacing)
{
    ClipVarsRangeBox box(&clip, grid, 0, 0, 3, true, &widget);
    EXPECT_EQ(qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget())->text(), "Clip Direction");
    EXPECT_EQ(grid->itemAtPosition(0, 2)->widget(), box.rangeSlider()->checkBox());
    EXPECT_EQ(grid->itemAtPosition(0, 4)->widget(), box.rangeSlider()->slider());
    EXPECT_EQ(grid->itemAtPosition(1, 3)->widget(), box.spacingBox()->spinBox());
    EXPECT_EQ(box.spacingBox()->getValue(), 3);

    loadStructure();
    EXPECT_EQ(range(0), Pair(0, 100));
    EXPECT_EQ(range(1), Pair(0, 80));
    EXPECT_EQ(range(2), Pair(0, 60));
    // The expected spacings are a tenth of the voxel counts: 100, 80 and 60 give 10, 8 and 6.
    EXPECT_EQ(clip.spacing.value(), (std::vector<int>{10, 8, 6}));
    EXPECT_EQ(shown(*box.rangeSlider()), Pair(0, 100));

    box.directionBox()->setCurrentIndex(1);
    EXPECT_EQ(box.rangeSlider()->lowBox()->maximum(), 80);
    EXPECT_EQ(shown(*box.rangeSlider()), Pair(0, 80));
    box.rangeSlider()->slider()->setValueHigh(70);
    // Setting the high handle to 70 pushes nothing, so the slider stays silent until EmitSignals
    // reports the pair as a drag would.
    box.rangeSlider()->slider()->EmitSignals();
    EXPECT_EQ(range(1), Pair(0, 70));
    EXPECT_EQ(range(0), Pair(0, 100));

    clip.clipping[1].set(5, 50);  // the variable leads
    EXPECT_EQ(shown(*box.rangeSlider()), Pair(5, 50));
    clip.clipping[0].set(10, 20);  // another axis: the slider keeps showing Y
    EXPECT_EQ(shown(*box.rangeSlider()), Pair(5, 50));

    // The spacing has a direction box of its own, so the range slider can stay on Y while the
    // spacing is edited for Z.
    box.spacingDirectionBox()->setCurrentIndex(2);
    EXPECT_EQ(box.spacingBox()->getValue(), 6);
    EXPECT_EQ(box.spacingBox()->spinBox()->maximum(), 60);
    box.spacingBox()->setValue(4);
    EXPECT_EQ(clip.spacing.value(), (std::vector<int>{10, 8, 4}));
}

TEST_F(ClipEditorsTest, SwitchedOffAxisShowsItsFullExtentDisabled)
{
    ClipVarsRangeBox box(&clip, grid, 0, 0, 3, false, &widget);
    loadStructure();
    EXPECT_EQ(box.spacingBox(), nullptr);
    // Set before the switch-off, so that the stored range differs from the full extent of 0 to 60
    // which the slider must show meanwhile.
    clip.clipping[2].set(10, 30);
    clip.clipping[2].set(false);
    box.directionBox()->setCurrentIndex(2);
    EXPECT_FALSE(box.rangeSlider()->checkBox()->isChecked());
    EXPECT_FALSE(box.rangeSlider()->lowBox()->isEnabled());
    EXPECT_EQ(shown(*box.rangeSlider()), Pair(0, 60));

    // From one switched-off axis to another: the new axis' extent, not the old one's.
    clip.clipping[1].set(false);
    box.directionBox()->setCurrentIndex(1);
    EXPECT_FALSE(box.rangeSlider()->lowBox()->isEnabled());
    EXPECT_EQ(shown(*box.rangeSlider()), Pair(0, 80));
    box.directionBox()->setCurrentIndex(2);
    EXPECT_EQ(shown(*box.rangeSlider()), Pair(0, 60));
    {
        auto deeper = std::make_unique<VG>();  // a deeper structure widens the switched-off axis too
        deeper->resize(100, 80, 90);
        TS::instance().setVG(std::move(deeper), 1e-6);
    }
    EXPECT_EQ(shown(*box.rangeSlider()), Pair(0, 90));

    // Neither the switch-off nor the deeper structure touched the stored range, so ticking the box
    // brings back 10 to 30 and not 0 to 90.
    box.rangeSlider()->checkBox()->setChecked(true);
    EXPECT_TRUE(clip.clipping[2].isUsed());
    EXPECT_EQ(shown(*box.rangeSlider()), Pair(10, 30));
}

TEST_F(ClipEditorsTest, SliceEditorMapsHorizontalAndVerticalToStructureAxes)
{
    loadStructure();
    Renderer2D::instance().state().direction.set(1);  // slices normal to Y
    ClipVarsRangeBox box(&clip, grid, 0, 0, 2, false, &widget);
    ASSERT_EQ(box.directionBox()->count(), 2);
    EXPECT_EQ(box.directionBox()->itemText(1), "vertical");
    // Slices normal to Y hold X and Z: index 0, horizontal, stands for axis 0, and index 1,
    // vertical, for axis 2.
    EXPECT_EQ(box.currentAxis(), 0);
    box.directionBox()->setCurrentIndex(1);
    EXPECT_EQ(box.currentAxis(), 2);
    box.rangeSlider()->slider()->setValueLow(20);
    box.rangeSlider()->slider()->EmitSignals();
    EXPECT_EQ(range(2), Pair(20, 60));
    EXPECT_EQ(range(0), Pair(0, 100));

    Renderer2D::instance().state().direction.set(0);  // normal to X: vertical is Z still, horizontal Y
    EXPECT_EQ(box.currentAxis(), 2);
    // Index 0 meant X before and means Y now, so the slider must take Y's limits of 0 to 80 and
    // not keep X's 0 to 100.
    box.directionBox()->setCurrentIndex(0);
    EXPECT_EQ(box.currentAxis(), 1);
    EXPECT_EQ(shown(*box.rangeSlider()), Pair(0, 80));
}

TEST_F(ClipEditorsTest, ThreeAxisBoxBindsOneSliderPerRange)
{
    ClipVarsRangeBox3 box(&clip, grid, 0, 0);
    EXPECT_EQ(grid->itemAtPosition(1, 2)->widget(), box.rangeSlider(1)->checkBox());
    EXPECT_EQ(box.rangeSlider(2)->checkBox()->text(), "ClipZ");
    // With the check box in column 2 the slider falls in column 4, and the stretch gives spare
    // width to that column.
    EXPECT_EQ(grid->columnStretch(4), 1);
    loadStructure();
    // Compared with the variables and not with literals: whatever range loading gives an axis, its
    // own slider must show it.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(shown(*box.rangeSlider(axis)), range(axis));
    EXPECT_EQ(box.rangeSlider(1)->lowBox()->maximum(), 80);

    clip.clipping[1].set(15, 45);
    EXPECT_EQ(shown(*box.rangeSlider(1)), Pair(15, 45));
    box.rangeSlider(2)->slider()->setValueHigh(40);
    box.rangeSlider(2)->slider()->EmitSignals();
    EXPECT_EQ(range(2), Pair(0, 40));
    clip.clipping[0].set(false);
    EXPECT_FALSE(box.rangeSlider(0)->checkBox()->isChecked());
    box.rangeSlider(0)->checkBox()->setChecked(true);
    EXPECT_TRUE(clip.clipping[0].isUsed());
}

TEST_F(ClipEditorsTest, PlaneBoxesKeepFrontBeforeBack)
{
    Renderer2D::instance().state().direction.set(2);  // slices normal to Z: X across, Y up
    ClipVarsBox box(&clip, grid, 0, 0, 2, true, &widget);
    loadStructure();
    LinkedEditSliderBox* planes = box.planes();
    EXPECT_EQ(grid->itemAtPosition(1, 0)->widget(), planes->second()->label());
    // The front plane ends at 99 and the back one begins at 1, which leaves room for a gap of one
    // within 0 to 100.
    EXPECT_EQ(planes->first()->spinBox()->maximum(), 99);
    EXPECT_EQ(planes->second()->spinBox()->minimum(), 1);
    EXPECT_EQ(planes->second()->getValue(), 100);

    box.directionBox()->setCurrentIndex(1);
    EXPECT_EQ(planes->first()->label()->text(), "Up");
    EXPECT_EQ(planes->second()->label()->text(), "Bottom");
    EXPECT_EQ(planes->second()->spinBox()->maximum(), 80);
    EXPECT_EQ(box.spacingBox()->getValue(), 8);

    planes->first()->setValue(80);  // the front plane stops one before the back one
    // The front value is cut to 80 - 1 = 79, and the back plane stays at 80 instead of being
    // pushed.
    EXPECT_EQ(range(1), Pair(79, 80));
    box.spacingBox()->setValue(2);
    // Only the entry of the chosen axis changes: index 1 goes from 8 to 2, while 10 and 6 stay.
    EXPECT_EQ(clip.spacing.value(), (std::vector<int>{10, 2, 6}));
}

}  // namespace
}  // namespace tessaro
