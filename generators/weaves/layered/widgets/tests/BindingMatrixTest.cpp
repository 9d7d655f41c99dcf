/*
 * Drives the binding matrix, its table adapter and the view model together over a real binding
 * model, with simulated mouse clicks and direct calls. A test first calls build, which sets the
 * model's layers and creates the three objects, and then compares the model's entries, the
 * adapter's data or the emitted signals. Display rows count from the top and weft stacks from the
 * bottom, so with R rows display row d is stack R - 1 - d. Tests for an empty or small table set
 * up a second model locally beside the fixture's.
 */
#include "generators/weaves/layered/widgets/BindingMatrix.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "generators/weaves/layered/widgets/BindingMatrixModelAdapter.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/ViewModel.h"
#include "generators/weaves/layered/widgets/Visibility.h"

#include <QBrush>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro::Textavo::NewWeave {
namespace {

// A binding page's matrix over a model of W weft layers, rows weft stacks
// and columns warp threads.
class BindingMatrixTest : public ::testing::Test
{
protected:
    void build(std::size_t weftLayers, std::uint64_t rows, std::uint64_t columns)
    {
        model.getWeftModel()->setLayers(std::vector<Layer>(weftLayers, Layer{1, rows, 1000.0}));
        model.getWarpModel()->setLayers({{1, columns, 1000.0}});
        // The order matters: the adapter takes the view model, and the matrix takes both and
        // registers itself with the view model.
        viewModel = new ViewModel(&page);
        adapter = new BindingMatrixModelAdapter(&model, viewModel, &weftColors, &warpColors, &page);
        matrix = new BindingMatrix(adapter, viewModel, &page);
        matrix->resize(600, 400);
        page.resize(600, 400);
        page.show();
    }
    void click(int displayRow, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        // The click position comes from the laid-out cell, so build has to run first and the cell
        // must lie within the viewport.
        const QRect cell = matrix->visualRect(adapter->index(displayRow, column));
        QTest::mouseClick(matrix->viewport(), button, Qt::NoModifier, cell.center());
    }
    int entry(int displayRow, int column) const { return adapter->data(adapter->index(displayRow, column), Qt::DisplayRole).toInt(); }
    QColor color(int displayRow, int column) const
    {
        return adapter->data(adapter->index(displayRow, column), Qt::BackgroundRole).value<QBrush>().color();
    }

    BindingModel model;
    MaterialColors weftColors;
    MaterialColors warpColors;
    // Declared after the model and the colours and thus destroyed before them; its children, the
    // adapter and the matrix among them, go while the objects they refer to still exist.
    QWidget page;
    ViewModel* viewModel = nullptr;
    BindingMatrixModelAdapter* adapter = nullptr;
    BindingMatrix* matrix = nullptr;
};

TEST_F(BindingMatrixTest, StartsAtTheBottomLeftCell)
{
    build(1, 4, 5);
    EXPECT_EQ(adapter->rowCount(), 4);
    EXPECT_EQ(adapter->columnCount(), 5);
    // Display row 3 of four is weft stack 0, which is why the view model reports row 0.
    EXPECT_EQ(matrix->currentIndex(), adapter->index(3, 0));
    EXPECT_EQ(viewModel->currentRow(), 0);
    EXPECT_EQ(viewModel->currentColumn(), 0);
    // Enabled is the only flag: cells can be neither selected nor edited in place, and entries
    // change by clicks instead.
    EXPECT_EQ(adapter->flags(adapter->index(0, 0)), Qt::ItemIsEnabled);
    EXPECT_FALSE(adapter->data(adapter->index(0, 0), Qt::ToolTipRole).isValid());
}

TEST_F(BindingMatrixTest, ClicksRaiseAndLowerTheCurrentEntryWithinTheLevels)
{
    build(3, 2, 2);
    // Display row 0 is weft stack 1.
    click(0, 1);
    EXPECT_EQ(matrix->currentIndex(), adapter->index(0, 1));
    // The first click on another cell just makes it current; the entry moves from the second click
    // on.
    EXPECT_EQ(model.getMatrixEntry(1, 1), 0);
    click(0, 1);
    EXPECT_EQ(model.getMatrixEntry(1, 1), 1);
    // Four more clicks would take the entry from 1 to 5, but three weft layers allow levels 0 to
    // 3, so it stops at 3.
    for (int k = 0; k < 4; ++k)
        click(0, 1);
    EXPECT_EQ(model.getMatrixEntry(1, 1), 3);
    click(0, 1, Qt::RightButton);
    EXPECT_EQ(model.getMatrixEntry(1, 1), 2);
    click(0, 1, Qt::MiddleButton);
    EXPECT_EQ(model.getMatrixEntry(1, 1), 2);
    // A double click arrives as a press and a double-click press: on another
    // cell it makes the cell current and changes it once, on the current
    // cell it changes it twice.
    const auto doubleClick = [this](int displayRow, int column) {
        const QPoint at = matrix->visualRect(adapter->index(displayRow, column)).center();
        QTest::mousePress(matrix->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(matrix->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(matrix->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // The current cell is (0, 1) here, so the first press only moves to (1, 0) and the second
    // raises the entry from 0 to 1. The next double click finds the cell current and adds 2.
    doubleClick(1, 0);
    EXPECT_EQ(model.getMatrixEntry(0, 0), 1);
    doubleClick(1, 0);
    EXPECT_EQ(model.getMatrixEntry(0, 0), 3);
    click(1, 0, Qt::RightButton);
    EXPECT_EQ(model.getMatrixEntry(0, 0), 2);
    // Outside the cells nothing happens.
    QTest::mouseClick(matrix->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(590, 390));
    EXPECT_EQ(model.getMatrixEntry(0, 0), 2);
    EXPECT_EQ(matrix->currentIndex(), adapter->index(1, 0));
    // The first call names a valid cell but passes 2 as the last argument; the second passes 1 for
    // row 2, which a table of two rows doesn't have.
    EXPECT_THROW(matrix->changeEntry(0, 0, 2), std::logic_error);
    EXPECT_THROW(matrix->changeEntry(2, 0, 1), std::logic_error);
}

TEST_F(BindingMatrixTest, ColoursFollowTheShotsAndTheCrossHair)
{
    build(3, 2, 2);
    warpColors.setColor0(QColor(0, 0, 100));
    weftColors.setColor0(QColor(100, 0, 0));
    weftColors.setColor1(QColor(0, 100, 0));
    // Weft stack 1 (display row 0) holds a shot of every layer; its layer-2
    // shot gets material B.
    ShotSequence& weft = *model.getWeftModel()->getSequence();
    weft.setShotMaterial(2, 1);
    // Entry 2 still shows the shot of layer 2, while entry 3 lies above layers 0 to 2 and shows
    // the warp.
    model.setMatrixEntry(1, 1, 2);
    model.setMatrixEntry(0, 1, 3);
    // The current cell is (1, 0): row 1 and column 0 are lightened.
    EXPECT_EQ(color(0, 1), QColor(0, 100, 0));
    EXPECT_EQ(color(1, 1), QColor(0, 0, 100).lighter(150));
    EXPECT_EQ(color(0, 0), QColor(0, 100, 0).lighter(150));
    // Above every weft layer only the warp colours the cell.
    matrix->setCurrentIndex(adapter->index(0, 0));
    // The cross-hair now covers row 0 and column 0, so this cell has its plain colour again.
    EXPECT_EQ(color(1, 1), QColor(0, 0, 100));
    // Hiding material B lets the next layer down give the colour of an
    // entry of level 0.
    viewModel->weftVisibility()->setMaterialVisible(1, false);
    // Moving to (1, 1) takes (0, 0) out of the cross-hair, so it shows plain red, and puts (0, 1)
    // into it. That cell has entry 2 and no visible layer left at 2 or higher, hence the lightened
    // warp colour.
    matrix->setCurrentIndex(adapter->index(1, 1));
    EXPECT_EQ(color(0, 0), QColor(100, 0, 0));
    EXPECT_EQ(color(0, 1), QColor(0, 0, 100).lighter(150));
}

TEST_F(BindingMatrixTest, HeadersListTheSequencePlaces)
{
    build(2, 2, 2);
    // Weft: two layers, two stacks: shots (0,0) (0,1) (1,0) (1,1).
    EXPECT_EQ(adapter->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("4/3"));
    EXPECT_EQ(adapter->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("2/1"));
    EXPECT_EQ(adapter->headerData(1, Qt::Horizontal, Qt::DisplayRole).toULongLong(), 2u);
    EXPECT_FALSE(adapter->headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

TEST_F(BindingMatrixTest, RowHeadersAreEmptyWithoutShotsAndUnknownWithoutACurrentCell)
{
    build(1, 2, 2);
    // Shifted by one thread spacing, the shot of weft stack 1 lands on stack 0
    // (a repeat of two shots keeps the shift to that shot alone).
    ShotSequence& weft = *model.getWeftModel()->getSequence();
    weft.setRepeatCount(2);
    weft.setShotIndividualShift(1, -0.001);
    EXPECT_EQ(adapter->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(adapter->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("1"));
    // An invalid index is handed straight to the adapter, without the matrix taking part; every
    // row header then falls back to the unknown mark.
    adapter->currentChanged(QModelIndex());
    for (int d = 0; d < 2; ++d)
        EXPECT_EQ(adapter->headerData(d, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("???"));
}

TEST_F(BindingMatrixTest, HiddenStacksLeaveTheTable)
{
    build(1, 3, 2);
    model.setMatrixEntry(2, 0, 1);
    // The spy has to exist before the flags change, or it would miss the signal.
    QSignalSpy current(viewModel, &ViewModel::currentRowOrColumnChanged);
    viewModel->weftVisibility()->setStackVisibility({true, false, true});
    EXPECT_EQ(adapter->rowCount(), 2);
    // With stack 1 hidden, display row 0 is stack 2, whose entry was set to 1 above; the current
    // cell is in the bottom row, now display row 1.
    EXPECT_EQ(entry(0, 0), 1);
    EXPECT_EQ(matrix->currentIndex(), adapter->index(1, 0));
    // The test asks for at least one signal and leaves open how many the table change causes.
    EXPECT_GE(current.count(), 1);
}

TEST_F(BindingMatrixTest, EmptyMatrixHasNoCurrentCell)
{
    build(1, 2, 2);
    BindingModel empty;
    ViewModel vm;
    BindingMatrixModelAdapter a(&empty, &vm, &weftColors, &warpColors);
    // The view model gets its matrix from this constructor, so m must exist before vm is asked for
    // the current cell.
    BindingMatrix m(&a, &vm);
    EXPECT_EQ(a.rowCount(), 0);
    EXPECT_EQ(vm.currentRow(), -1);
    EXPECT_EQ(vm.currentColumn(), -1);
    EXPECT_EQ(m.firstColumnGeometry(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_EQ(m.bottomRowGeometry(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    // The fixture's filled matrix serves as the contrast: its first column and bottom row are each
    // 30 pixels in extent.
    EXPECT_EQ(matrix->firstColumnGeometry().second, 30);
    EXPECT_EQ(matrix->bottomRowGeometry().second, 30);
}

TEST_F(BindingMatrixTest, OnlyVerticalScrollingIsAnnounced)
{
    // Forty rows and columns of 30 pixels make 1200, far more than the 600 by 400 matrix, so both
    // scroll bars have room to move.
    build(1, 40, 40);
    QSignalSpy spy(viewModel, &ViewModel::scrolled);
    matrix->horizontalScrollBar()->setValue(5);
    EXPECT_EQ(spy.count(), 0);
    matrix->verticalScrollBar()->setValue(5);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(BindingMatrixTest, ExamplePatternFillsTheCells)
{
    build(3, 12, 12);
    matrix->loadExampleData();
    // Stack 11 is the top display row. The top left entry is 1 here and also in the table of two
    // by two below.
    EXPECT_EQ(model.getMatrixEntry(11, 0), 1);
    EXPECT_EQ(model.getMatrixEntry(11, 10), 3);
    EXPECT_EQ(model.getMatrixEntry(0, 11), 2);
    // A smaller table takes what fits and no more.
    BindingModel small;
    small.getWeftModel()->setLayers({{1, 2, 1000.0}});
    small.getWarpModel()->setLayers({{1, 2, 1000.0}});
    ViewModel vm;
    BindingMatrixModelAdapter a(&small, &vm, &weftColors, &warpColors);
    BindingMatrix m(&a, &vm);
    m.loadExampleData();
    EXPECT_EQ(small.getMatrixEntry(1, 0), 1);
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
