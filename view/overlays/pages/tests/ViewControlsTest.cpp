/*
 * Drives the arrow, contour and tensor pages against live state objects and checks both
 * directions: a widget edit lands in the state variable, and a state or structure change shows in
 * the widget. The tests reach most widgets through the page's accessors. The structure in TS and
 * the contour page's dialog factory outlive a single test, so the fixture clears both afterwards.
 */
#include "view/overlays/pages/ArrowViewControl.h"
#include "view/overlays/pages/ContourViewControl.h"
#include "view/overlays/pages/TensorViewControl.h"

#include "app/core/TS.h"
#include "gui/inputs/MultiMaterialIDInput.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "gui/widgets/LineRangeSlider.h"
#include "structure/grid/VG.h"
#include "view/overlays/ArrowRendererState.h"
#include "view/view2d/ContourViewState.h"
#include "view/viewers/tensors/TensorRendererState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItem>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

class ViewControlsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The factory set by the contour test captures a local variable by reference, so it must
        // not outlast that test.
        ContourViewControl::setColorDialogFactory({});
        TS::instance().deleteVG();
    }
};

TEST_F(ViewControlsTest, ArrowPageBindsTheDistanceFilterAndFollowsTheStructure)
{
    QTabWidget tabs;
    ArrowRendererState state(QStringLiteral("ArrowRenderer"), 2, 3);
    // The page lives on the stack and is declared after the tab widget, so it is destroyed first
    // and leaves its parent. In the opposite order the tab widget would delete a stack object.
    ArrowViewControl page(state, QStringLiteral("Arrows"), &tabs);
    EditRangeSlider* distance = page.distanceSlider();
    EXPECT_EQ(distance->lowBox()->maximum(), 9999);
    EXPECT_EQ(distance->lowValue(), 1);
    EXPECT_EQ(distance->highValue(), 5);
    EXPECT_FALSE(distance->checkBox()->isChecked());

    distance->checkBox()->setChecked(true);
    EXPECT_TRUE(state.useDistance.value());
    distance->setValue(2, 7);
    EXPECT_EQ(state.minDist.value(), 2);
    EXPECT_EQ(state.maxDist.value(), 7);

    // floor(sqrt(3^2 + 4^2 + 12^2)) + 1 = 14
    auto vg = std::make_unique<VG>();
    vg->resize(3, 4, 12);
    // No call to the page is needed: installing the structure alone moves the limit from 9999 to
    // 14, as 9 + 16 + 144 = 169 has the root 13.
    TS::instance().setVG(std::move(vg), 1e-6);
    EXPECT_EQ(distance->highBox()->maximum(), 14);
}

TEST_F(ViewControlsTest, ArrowPageCollectsTheCheckedMaterials)
{
    QTabWidget tabs;
    ArrowRendererState state(QStringLiteral("ArrowRenderer"), 3, 3);
    ArrowViewControl page(state, QStringLiteral("Arrows"), &tabs);
    MultiMaterialIDInput* input = page.materialInput();
    ASSERT_EQ(input->items.size(), 16u);
    input->items[3]->setCheckState(Qt::Checked);
    // The list held ID 0 before the click, so checking item 3 gives 0 and 3 rather than 3 alone.
    EXPECT_EQ(state.materialIDs.value(), (std::vector<int>{0, 3}));
    QSignalSpy changes(&state.materialIDs, qOverload<>(&VarBase::changed));
    input->items[3]->setCheckState(Qt::Unchecked);
    // Back to ID 0 alone: still reported, so the arrows rebuild.
    EXPECT_EQ(state.materialIDs.value(), std::vector<int>{0});
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(ViewControlsTest, ContourPageBindsClipNumbersAndColourMapHook)
{
    QTabWidget tabs;
    ContourViewState state;
    {
        ContourViewControl page(state, QStringLiteral("Result"), &tabs);
        // isEnabledTo ignores whether the page itself is enabled, so the button's own state is
        // tested.
        EXPECT_FALSE(page.colorMapButton()->isEnabledTo(&page)) << "no dialog factory installed";
        QCheckBox* use = page.clipSlider()->checkBox();
        ASSERT_NE(use, nullptr);
        EXPECT_TRUE(use->isChecked());
        use->setChecked(false);
        EXPECT_FALSE(state.useClipping.value());
        state.useClipping.set(true);
        EXPECT_TRUE(use->isChecked());
        // The range is announced first so that the values 3 and 4 set next lie within 2 to 8.
        emit state.signalIsovalueRangeChanged(2.0, 8.0);
        page.clipSlider()->setValues(3.0, 4.0);
        EXPECT_DOUBLE_EQ(state.lowerIsovalue.value(), 3.0);
        EXPECT_DOUBLE_EQ(state.upperIsovalue.value(), 4.0);

        bool found = false;
        for (QCheckBox* box : page.findChildren<QCheckBox*>())
            if (box->text() == QStringLiteral("Numbers")) {
                found = true;
                box->setChecked(true);
            }
        // Without this the loop could match no box and the test would not say so clearly.
        EXPECT_TRUE(found);
        EXPECT_TRUE(state.showNumbers.value());
    }

    TVFColorSettings* asked = nullptr;
    ContourViewControl::setColorDialogFactory([&](TVFColorSettings& settings, QWidget* parent) {
        asked = &settings;
        return new QDialog(parent);
    });
    ContourViewControl page(state, QStringLiteral("Result"), &tabs);
    page.slotSetEnabled(true);
    // isEnabled also needs enabled ancestors, hence the slot call on the page before it.
    ASSERT_TRUE(page.colorMapButton()->isEnabled());
    page.colorMapButton()->click();
    EXPECT_EQ(asked, &state.colorSettings());
}

TEST_F(ViewControlsTest, TensorPageBindsLengthAndGlyphShape)
{
    QTabWidget tabs;
    TensorRendererState state(2);
    TensorViewControl page(state, QStringLiteral("Tensors"), &tabs);
    EXPECT_EQ(tabs.tabText(page.tabIndex()), QStringLiteral("Tensors"));
    EXPECT_EQ(page.lengthBox()->label()->text(), QStringLiteral("Length [s]"));
    EXPECT_EQ(page.lengthBox()->slider(), nullptr);
    EXPECT_DOUBLE_EQ(page.lengthBox()->value(), state.maxLength.value());
    state.maxLength.set(7.5);
    EXPECT_DOUBLE_EQ(page.lengthBox()->value(), 7.5);

    QComboBox* glyph = page.glyphBox();
    // The shape combo sits in its row beside its label, not over the page's
    // first row.
    auto* grid = qobject_cast<QGridLayout*>(page.layout());
    ASSERT_NE(grid, nullptr);
    const int at = grid->indexOf(glyph);
    // indexOf returns -1 for a widget outside the layout, and getItemPosition would then have no
    // valid position to report.
    ASSERT_GE(at, 0) << "the shape combo is not laid out";
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
    ASSERT_EQ(glyph->count(), 2);
    EXPECT_EQ(glyph->itemText(0), QStringLiteral("Box"));
    EXPECT_EQ(glyph->itemText(1), QStringLiteral("Ellipsoid"));
    EXPECT_EQ(glyph->currentIndex(), 0);
    state.glyph.set(1);
    EXPECT_EQ(glyph->currentIndex(), 1);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is emitted
    // by hand to play the user's part.
    emit glyph->activated(0);
    EXPECT_EQ(state.glyph.value(), 0);

    EXPECT_EQ(page.scalingBox()->spinBox()->minimum(), 1);
    EXPECT_EQ(page.scalingBox()->spinBox()->maximum(), 999);
    EXPECT_EQ(page.scalingBox()->getValue(), 1);
}

}  // namespace
}  // namespace tessaro
