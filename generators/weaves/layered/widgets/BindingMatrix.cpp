/*
 * Turns mouse presses on the matrix into entry changes and answers where its current cell and its
 * edge cells lie. A press on the current cell runs changeEntry(), which reads the entry through
 * the adapter and writes it back one higher or lower. A press on another cell moves the current
 * cell, and currentChanged() passes that on as currentItemChanged(), which the adapter takes up.
 * Table rows count from the top, while currentRow() counts from the bottom.
 */
#include "generators/weaves/layered/widgets/BindingMatrix.h"

#include "core/TSUtilityLib/Logger.h"
#include "generators/weaves/layered/ModelAssert.h"
#include "generators/weaves/layered/widgets/BindingMatrixModelAdapter.h"
#include "generators/weaves/layered/widgets/FixedSectionSizeHeaderView.h"
#include "generators/weaves/layered/widgets/ViewModel.h"

#include <QMouseEvent>

namespace tessaro::Textavo::NewWeave {

namespace {

constexpr const char* kTableUnit = "BindingMatrix";

}  // namespace

BindingMatrix::BindingMatrix(BindingMatrixModelAdapter* adapter, ViewModel* viewModel, QWidget* parent)
    : QTableView(parent), _model(adapter), _viewModel(viewModel)
{
    viewModel->setBindingMatrix(this);
    setModel(adapter);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Connected before updateLayout() below, so the first current cell already reaches the
    // adapter.
    connect(this, &BindingMatrix::currentItemChanged, adapter, &BindingMatrixModelAdapter::currentChanged);
    setHorizontalHeader(new FixedSectionSizeHeaderView(Qt::Horizontal, 30, 30, this));
    setVerticalHeader(new FixedSectionSizeHeaderView(Qt::Vertical, 80, 30, this));
    // Connected after setModel() and the headers, so their own layoutChanged handlers run before
    // the current cell is set anew.
    connect(adapter, &QAbstractItemModel::layoutChanged, this, &BindingMatrix::updateLayout);
    updateLayout();
}

BindingMatrix::~BindingMatrix() = default;

void BindingMatrix::updateLayout()
{
    const int n = _model->rowCount();
    logDebug("BindingMatrix::updateLayout(): Setting index to row=%d, col=%d\n", n - 1, 0);
    // With 3 rows this is row 2. An empty table asks for row -1, gets an invalid index and is left
    // without a current cell.
    setCurrentIndex(_model->index(n - 1, 0));
}

void BindingMatrix::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    emit currentItemChanged(current);
}

void BindingMatrix::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const Qt::MouseButton button = event->button();
    if (!index.isValid() || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    if (index == currentIndex())
        changeEntry(std::size_t(index.row()), std::size_t(index.column()), button == Qt::LeftButton ? 1 : -1);
    else
        setCurrentIndex(index);
}

void BindingMatrix::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so two quick left clicks on a current cell
    // holding 1 ask for 2 and then 3.
    mousePressEvent(event);
}

void BindingMatrix::changeEntry(std::size_t row, std::size_t col, int delta)
{
    // A negative row or column turned into std::size_t becomes huge, so it fails the two range
    // checks below as well.
    NEWWEAVE_ASSERT(kTableUnit, delta == -1 || delta == 1);
    NEWWEAVE_ASSERT(kTableUnit, row < (size_t)_model->rowCount());
    NEWWEAVE_ASSERT(kTableUnit, col < (size_t)_model->columnCount());
    const QModelIndex index = _model->index(int(row), int(col));
    const int value = _model->data(index, Qt::DisplayRole).toInt();
    _model->setData(index, value + delta, Qt::EditRole);
}

void BindingMatrix::loadExampleData()
{
    _model->loadExampleData();
}

std::pair<std::int64_t, std::int64_t> BindingMatrix::firstColumnGeometry() const
{
    for (int c = 0; model() && c < model()->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const int width = columnWidth(c);
        // The position moves with scrolling. A column at viewport x 0 that is 30 wide gives 15,
        // mapped to the screen.
        const QPoint p = viewport()->mapToGlobal(QPoint(columnViewportPosition(c) + width / 2, 0));
        return {p.x(), width};
    }
    return {0, 0};
}

std::pair<std::int64_t, std::int64_t> BindingMatrix::bottomRowGeometry() const
{
    // Walks up from the bottom row to the first one not hidden; without a model it starts at -1
    // and the loop is skipped.
    for (int d = model() ? model()->rowCount() - 1 : -1; d >= 0; --d) {
        if (isRowHidden(d))
            continue;
        const int height = rowHeight(d);
        const QPoint p = viewport()->mapToGlobal(QPoint(0, rowViewportPosition(d) + height / 2));
        return {p.y(), height};
    }
    return {0, 0};
}

int BindingMatrix::currentColumn() const
{
    const QModelIndex i = currentIndex();
    if (!model() || i.row() < 0 || i.column() < 0)
        return -1;
    return i.column();
}

int BindingMatrix::currentRow() const
{
    const QModelIndex i = currentIndex();
    if (!model() || i.row() < 0 || i.column() < 0)
        return -1;
    // Of 5 shown rows, table row 4 gives 0 and table row 0 gives 4.
    return model()->rowCount() - 1 - i.row();
}

}  // namespace tessaro::Textavo::NewWeave
