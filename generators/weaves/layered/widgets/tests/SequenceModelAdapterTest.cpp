/*
 * Checks the table adapters that present the warp and weft shot sequences, one cell per layer and
 * stack. Reading a cell gives a ShotInfo, and writing it back changes the sequence, which repeats
 * the edit over its copies. Visibility settings remove whole stacks from the sequence tables and
 * the binding matrix alike, so a table position and a stack index can differ. The cells have
 * content only while the shared view model has a current cell.
 */
#include "generators/weaves/layered/widgets/SequenceModelAdapterBase.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "generators/weaves/layered/widgets/BindingMatrix.h"
#include "generators/weaves/layered/widgets/BindingMatrixModelAdapter.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/ViewModel.h"
#include "generators/weaves/layered/widgets/Visibility.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro::Textavo::NewWeave {
namespace {

// The binding page's state objects around one model, matrix first so that
// a current cell exists.
struct Page
{
    // The adapters keep working on the caller's model, so the model must be declared before the
    // page. Its layers are set before the page is built as well.
    explicit Page(BindingModel& model)
        : adapter(&model, &viewModel, &weftColors, &warpColors), matrix(&adapter, &viewModel),
          warp(&viewModel, &model), weft(&viewModel, &model)
    {
    }
    MaterialColors weftColors;
    MaterialColors warpColors;
    ViewModel viewModel;
    BindingMatrixModelAdapter adapter;
    BindingMatrix matrix;
    WarpSequenceModelAdapter warp;
    WeftSequenceModelAdapter weft;
};

// An invalid QVariant turns into a default ShotInfo here, so a test for empty cells has to look at
// data() itself.
ShotInfo cell(const QAbstractItemModel& m, int row, int column)
{
    return m.data(m.index(row, column), Qt::DisplayRole).value<ShotInfo>();
}

TEST(SequenceModelAdapterTest, WarpTableShowsLayersFromTheTop)
{
    BindingModel model;
    model.getWeftModel()->setLayers({{1, 2, 1000.0}});
    model.getWarpModel()->setLayers({{1, 2, 1000.0}, {1, 2, 1000.0}, {1, 2, 1000.0}});
    Page page(model);
    ASSERT_EQ(page.warp.rowCount(), 3);
    ASSERT_EQ(page.warp.columnCount(), 6);
    // Row 0 is the top layer, so the headers read 3, 2, 1 downwards.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(page.warp.headerData(s, Qt::Vertical, Qt::DisplayRole).toInt(), 3 - s);
    EXPECT_EQ(page.warp.headerData(5, Qt::Horizontal, Qt::DisplayRole).toInt(), 6);
    // Warp shots: stacks 0, 0, 0, 3, 3, 3 of layers 0, 1, 2, ...
    const ShotInfo top = cell(page.warp, 0, 3);
    // Three layers of two yarns make shots 0 to 5. Stack 3 holds shots 3, 4 and 5 from the bottom
    // up, so its top cell is layer 2, shot 5. Stack 1 is empty.
    EXPECT_TRUE(top.present);
    EXPECT_EQ(top.layerIndex, 2u);
    EXPECT_EQ(top.shotIndex, 5u);
    EXPECT_FALSE(cell(page.warp, 0, 1).present);
    // The comparison is exact: the cell is enabled and editable, but not selectable.
    EXPECT_EQ(page.warp.flags(page.warp.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

TEST(SequenceModelAdapterTest, EditsReachTheFirstRepeatOnly)
{
    BindingModel model;
    model.getWeftModel()->setLayers({{1, 2, 1000.0}});
    model.getWarpModel()->setLayers({{1, 4, 1000.0}});
    Page page(model);
    // Repeat of one shot: shot 0 is editable, shot 1 a copy.
    ShotInfo first = cell(page.warp, 0, 0);
    ASSERT_TRUE(first.editable);
    first.materialIndex = 2;
    first.individualShift = 1e-5;
    EXPECT_TRUE(page.warp.setData(page.warp.index(0, 0), QVariant::fromValue(first), Qt::EditRole));
    // All four shots repeat shot 0, so one edit shows up in each of them.
    for (const Shot& s : model.getWarpModel()->getSequence()->getShots()) {
        EXPECT_EQ(s.materialIndex, 2u);
        EXPECT_EQ(s.individualShift, 1e-5);
    }
    const ShotInfo copy = cell(page.warp, 0, 1);
    EXPECT_FALSE(copy.editable);
    // The message is checked in two fragments, which leaves the text between them open.
    try {
        page.warp.setData(page.warp.index(0, 1), QVariant::fromValue(copy), Qt::EditRole);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("ShotSequence:"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(": data.present && data.editable"), std::string::npos);
    }
    // Writing is accepted for the edit role only; another role throws even on an editable cell.
    EXPECT_THROW(page.warp.setData(page.warp.index(0, 0), QVariant::fromValue(first), Qt::DisplayRole),
                 std::logic_error);
}

TEST(SequenceModelAdapterTest, HiddenMaterialsHideTheirStacks)
{
    BindingModel model;
    model.getWeftModel()->setLayers({{1, 3, 1000.0}});
    model.getWarpModel()->setLayers({{1, 3, 1000.0}});
    Page page(model);
    ShotSequence& warpSeq = *model.getWarpModel()->getSequence();
    // With a repeat of three, each shot can have its own material. With a repeat of one, all would
    // share it and hiding it would hide every stack.
    warpSeq.setRepeatCount(3);
    warpSeq.setShotMaterial(1, 1);
    page.viewModel.warpVisibility()->setMaterialVisible(1, false);
    EXPECT_FALSE(page.viewModel.warpVisibility()->isStackVisible(1));
    // Warp stacks are the matrix's columns and weft stacks its rows. One of three is hidden in
    // each direction, which leaves two.
    EXPECT_EQ(page.adapter.columnCount(), 2);

    ShotSequence& weftSeq = *model.getWeftModel()->getSequence();
    weftSeq.setRepeatCount(3);
    weftSeq.setShotMaterial(0, 3);
    page.viewModel.weftVisibility()->setMaterialVisible(3, false);
    EXPECT_EQ(page.weft.rowCount(), 2);
    EXPECT_EQ(page.adapter.rowCount(), 2);
    // The bottom row of the weft table is now stack 1.
    EXPECT_EQ(page.weft.positionOfIndex(page.weft.index(1, 0)), 1u);
    // A new layer list shows every material again.
    model.getWeftModel()->setLayers({{1, 3, 1000.0}, {1, 3, 1000.0}});
    EXPECT_TRUE(page.viewModel.weftVisibility()->isMaterialVisible(3));
}

TEST(SequenceModelAdapterTest, NoCurrentCellLeavesTheCellsEmpty)
{
    BindingModel model;
    model.getWarpModel()->setLayers({{1, 2, 1000.0}});
    Page page(model);
    // Only the warp has been given layers, so the matrix offers no cell to be current.
    ASSERT_EQ(page.viewModel.currentRow(), -1);
    EXPECT_FALSE(page.warp.data(page.warp.index(0, 0), Qt::DisplayRole).isValid());
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
