/*
 * Checks the view state that the layered-weave widgets share: stack and material visibility,
 * material colours, and the shot records made for the current matrix cell. The simpler tests drive
 * one object and count its signals with QSignalSpy, so they fix when a setter signals as well as
 * what it stores. The last test joins model, adapter and matrix on one page: setting the matrix's
 * current index moves the view model's row and column, and the shot sequence reads those when it
 * builds its records.
 */
#include "generators/weaves/layered/widgets/BindingMatrix.h"
#include "generators/weaves/layered/widgets/BindingMatrixModelAdapter.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/ViewModel.h"
#include "generators/weaves/layered/widgets/Visibility.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"

#include <QMetaType>
#include <QSignalSpy>
#include <QVariant>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaro::Textavo::NewWeave {
namespace {

TEST(ViewStateTest, VisibilityOfStacksAndMaterials)
{
    // With no flags set, stacks of any tested number count as visible, so stack number and visible
    // position are the same.
    Visibility v;
    EXPECT_TRUE(v.isStackVisible(5));
    for (std::size_t m = 0; m < 4; ++m)
        EXPECT_TRUE(v.isMaterialVisible(m));
    EXPECT_EQ(v.visibleIndex(7), 7u);
    EXPECT_EQ(v.stackAtVisiblePosition(7), 7u);
    EXPECT_THROW(v.isMaterialVisible(4), std::out_of_range);
    EXPECT_THROW(v.setMaterialVisible(4, false), std::out_of_range);

    QSignalSpy stacks(&v, &Visibility::stackVisibilityChanged);
    // The return value tells whether the flags changed. The second, equal call returns false and
    // sends no signal, which leaves the count at one.
    EXPECT_TRUE(v.setStackVisibility({true, false, true}));
    EXPECT_FALSE(v.setStackVisibility({true, false, true}));
    EXPECT_EQ(stacks.count(), 1);
    // Stacks past the end of the flags count as visible: 0, 2, 3 and 4 come before stack 5, which
    // gives index 4. Hidden stack 1 takes index 0, that of the visible stack before it.
    const struct
    {
        std::size_t stack;
        std::size_t visible;
    } indexes[] = {{0, 0}, {1, 0}, {2, 1}, {5, 4}};
    for (const auto& c : indexes)
        EXPECT_EQ(v.visibleIndex(c.stack), c.visible) << c.stack;
    EXPECT_EQ(v.stackAtVisiblePosition(0), 0u);
    // The way back skips hidden stacks: position 1 is stack 2, and position 2 is already stack 3,
    // beyond the three flags.
    EXPECT_EQ(v.stackAtVisiblePosition(1), 2u);
    EXPECT_EQ(v.stackAtVisiblePosition(2), 3u);
    // Same leading flags, another length: a change.
    EXPECT_TRUE(v.setStackVisibility({true, false}));

    QSignalSpy materials(&v, &Visibility::materialVisibilityChanged);
    // Material 2 is visible already, yet the signal comes. Unlike the stack flags, a material
    // setting signals without a change.
    v.setMaterialVisible(2, true);
    EXPECT_EQ(materials.count(), 1);
    v.setMaterialVisible(1, false);
    EXPECT_FALSE(v.isMaterialVisible(1));
    // Only the materials return to visible here; the stack flags {true, false} survive the reset,
    // so stack 1 stays hidden.
    v.reset();
    EXPECT_TRUE(v.isMaterialVisible(1));
    EXPECT_FALSE(v.isStackVisible(1));
}

TEST(ViewStateTest, MaterialColorsSignalEverySet)
{
    MaterialColors colors;
    EXPECT_EQ(colors.color(3), QColor(0, 0, 0));
    QSignalSpy spy(&colors, &MaterialColors::changed);
    colors.setColor1(QColor(Qt::red));
    // The same colour set again still signals, so listeners can not take the signal as proof of a
    // new colour.
    colors.setColor1(QColor(Qt::red));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(colors.color(1), QColor(Qt::red));
    EXPECT_THROW(colors.color(4), std::out_of_range);
    EXPECT_THROW(colors.setColor(4, QColor(Qt::red)), std::out_of_range);
}

TEST(ViewStateTest, ViewModelAnnouncesEitherDirectionsVisibilityOnce)
{
    ViewModel viewModel;
    QSignalSpy stacks(&viewModel, &ViewModel::stackVisibilityChanged);
    QSignalSpy materials(&viewModel, &ViewModel::materialVisibilityChanged);
    ASSERT_NE(viewModel.weftVisibility(), viewModel.warpVisibility());
    for (Visibility* v : {viewModel.weftVisibility(), viewModel.warpVisibility()}) {
        EXPECT_EQ(v->parent(), &viewModel);
        // Two directions with one stack change and one material change apiece make two signals of
        // either kind.
        v->setStackVisibility({false});
        v->setMaterialVisible(0, false);
    }
    EXPECT_EQ(stacks.count(), 2);
    EXPECT_EQ(materials.count(), 2);
}

// Display records travel in QVariant values under the name the editors use.
TEST(ViewStateTest, ShotInfoIsKnownByItsMetaTypeName)
{
    ShotInfo info;
    info.present = true;
    info.column = 3;
    const QVariant v = QVariant::fromValue(info);
    // The name leaves out the outer tessaro namespace, so it has to be registered for the type;
    // the equal ids show that both lead to one type.
    const QMetaType byName = QMetaType::fromName("Textavo::NewWeave::ShotInfo");
    ASSERT_TRUE(byName.isValid());
    EXPECT_EQ(byName.id(), v.metaType().id());
    EXPECT_EQ(v.value<ShotInfo>().column, 3u);
}

// The records are those of the view model's current matrix cell; without a
// current cell the first row and column stand in.
TEST(ViewStateTest, ShotRecordsMarkConflicts)
{
    BindingModel model;
    model.getWeftModel()->setLayers({{1, 2, 1000.0}});
    model.getWarpModel()->setLayers({{1, 2, 1000.0}});
    MaterialColors weftColors;
    MaterialColors warpColors;
    // Declared after the model and the colours and therefore destroyed before them, together with
    // its children, which were given pointers to them.
    QWidget page;
    auto* viewModel = new ViewModel(&page);
    auto* adapter = new BindingMatrixModelAdapter(&model, viewModel, &weftColors, &warpColors, &page);
    auto* matrix = new BindingMatrix(adapter, viewModel, &page);
    matrix->setCurrentIndex(QModelIndex());
    ASSERT_EQ(viewModel->currentRow(), -1);

    ShotSequence& weft = *model.getWeftModel()->getSequence();
    auto records = weft.shotRecords(*viewModel);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].present);
    EXPECT_TRUE(records[0].editable);
    EXPECT_EQ(records[1].column, 1u);
    EXPECT_FALSE(records[0].conflict);

    // A shift of one spacing on shot 0 moves it onto shot 1's column.
    weft.setRepeatCount(2);
    weft.setShotIndividualShift(0, 1e-3);
    // The adapter's last row is row 0 of the model: the matrix shows the rows in reverse order.
    matrix->setCurrentIndex(adapter->index(adapter->rowCount() - 1, 0));
    ASSERT_EQ(viewModel->currentRow(), 0);
    ASSERT_EQ(viewModel->currentColumn(), 0);
    records = weft.shotRecords(*viewModel);
    EXPECT_EQ(records[0].column, 1u);
    EXPECT_TRUE(records[0].conflict);
    EXPECT_TRUE(records[1].conflict);
    // Both shots now stand in column 1, and the search returns the one with the lower index.
    EXPECT_EQ(weft.findShotRecord(*viewModel, 1, 0).shotIndex, 0u);

    // Column 0 is empty since shot 0 moved away. A search without a hit returns a record that is
    // not present but still visible.
    const ShotInfo none = weft.findShotRecord(*viewModel, 0, 0);
    EXPECT_FALSE(none.present);
    EXPECT_TRUE(none.visible);
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
