/*
 * Translates between table cells and the stacks of the binding model. weftStack() and warpStack()
 * turn a display position into a stack index, counting shown stacks only, and reading, writing,
 * headers and colours all go through them. Changes of the model, sequences, colours and visibility
 * come in as signals and go out as data, header or layout changes. The table reports its current
 * cell to currentChanged(); the stored index decides which cells are lightened and whether the row
 * headers have text.
 */
#include "generators/weaves/layered/widgets/BindingMatrixModelAdapter.h"

#include "core/TSUtilityLib/Logger.h"
#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelAssert.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/ViewModel.h"
#include "generators/weaves/layered/widgets/Visibility.h"

#include <QBrush>
#include <QStringList>

#include <exception>

namespace tessaro::Textavo::NewWeave {

namespace {

constexpr const char* kMatrixUnit = "BindingMatrix";

const int kExamplePattern[12][12] = {
    {1, 2, 2, 1, 2, 0, 0, 2, 1, 2, 3, 1}, {0, 3, 1, 1, 2, 0, 1, 2, 2, 2, 2, 1}, {0, 2, 1, 1, 2, 1, 1, 2, 3, 1, 2, 0},
    {1, 2, 0, 3, 1, 1, 2, 2, 2, 1, 2, 0}, {1, 2, 0, 0, 1, 2, 3, 1, 2, 0, 2, 1}, {2, 2, 1, 2, 0, 3, 2, 1, 2, 0, 1, 1},
    {3, 1, 1, 2, 0, 2, 2, 0, 2, 1, 1, 2}, {2, 1, 1, 2, 1, 2, 2, 0, 1, 1, 0, 3}, {2, 0, 3, 2, 1, 2, 2, 1, 1, 2, 0, 2},
    {2, 0, 2, 1, 2, 2, 1, 1, 0, 3, 1, 2}, {2, 1, 2, 0, 3, 1, 1, 2, 0, 2, 1, 2}, {1, 1, 2, 0, 2, 1, 0, 3, 1, 2, 2, 2}};

}  // namespace

BindingMatrixModelAdapter::BindingMatrixModelAdapter(BindingModel* bindingModel, ViewModel* viewModel,
                                                     MaterialColors* weftColors, MaterialColors* warpColors,
                                                     QObject* parent)
    : QAbstractTableModel(parent), _bindingModel(bindingModel), _viewModel(viewModel), _weftColors(weftColors),
      _warpColors(warpColors)
{
    // Every entry change repaints the whole table, since emitDataChanged() spans all cells.
    connect(bindingModel, &BindingModel::matrixEntryChanged, this, &BindingMatrixModelAdapter::emitDataChanged);
    // The matrix has already changed shape when this arrives.
    connect(bindingModel, &BindingModel::layoutChanged, this, [this] {
        // Both signals follow the change, so row and column counts are already the new ones in
        // either handler. The table answers the second by making its bottom-left cell current.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    });
    connect(bindingModel->getWeftModel(), &ModelBase::shiftsChanged, this,
            &BindingMatrixModelAdapter::emitHeaderDataChanged);
    connect(bindingModel->getWeftModel()->getSequence(), &ShotSequence::sequenceChanged, this,
            &BindingMatrixModelAdapter::emitDataChanged);
    connect(bindingModel->getWarpModel()->getSequence(), &ShotSequence::sequenceChanged, this,
            &BindingMatrixModelAdapter::emitDataChanged);
    connect(viewModel, &ViewModel::materialVisibilityChanged, this, &BindingMatrixModelAdapter::visibilityChanged);
    connect(viewModel, &ViewModel::stackVisibilityChanged, this, &BindingMatrixModelAdapter::visibilityChanged);
    connect(weftColors, &MaterialColors::changed, this, &BindingMatrixModelAdapter::emitDataChanged);
    connect(warpColors, &MaterialColors::changed, this, &BindingMatrixModelAdapter::emitDataChanged);
}

BindingMatrixModelAdapter::~BindingMatrixModelAdapter() = default;

int BindingMatrixModelAdapter::rowCount(const QModelIndex&) const
{
    int n = 0;
    for (std::size_t i = 0; i < _bindingModel->rowCount(); ++i)
        n += _viewModel->weftVisibility()->isStackVisible(i) ? 1 : 0;
    return n;
}

int BindingMatrixModelAdapter::columnCount(const QModelIndex&) const
{
    int n = 0;
    for (std::size_t j = 0; j < _bindingModel->columnCount(); ++j)
        n += _viewModel->warpVisibility()->isStackVisible(j) ? 1 : 0;
    return n;
}

std::size_t BindingMatrixModelAdapter::weftStack(int displayRow) const
{
    // Display rows run downwards and visible positions upwards: with 4 shown rows, display row 3
    // is position 0 and display row 0 is position 3.
    return _viewModel->weftVisibility()->stackAtVisiblePosition(std::size_t(rowCount() - 1 - displayRow));
}

std::size_t BindingMatrixModelAdapter::warpStack(int displayColumn) const
{
    return _viewModel->warpVisibility()->stackAtVisiblePosition(std::size_t(displayColumn));
}

QColor BindingMatrixModelAdapter::cellColor(const QModelIndex& index) const
{
    const std::size_t r = weftStack(index.row());
    const std::size_t s = warpStack(index.column());
    const int e = _bindingModel->getMatrixEntry(r, s);
    // The records are indexed by warp stack here and in headerData(), which relies on one record
    // per stack in stack order.
    const auto warpRecords = _bindingModel->getWarpModel()->getSequence()->shotRecords(*_viewModel);
    if (s >= warpRecords.size())
        return QColor(Qt::white);
    QColor color = _warpColors->color(std::size_t(warpRecords[s].materialIndex));
    // The highest shown weft shot of this stack at or above the entry's level.
    std::int64_t best = std::int64_t(e) - 1;
    // Starting at e - 1 lets a shot in layer e itself win. With entry 1 and shots in layers 0, 2
    // and 1, layer 0 fails, layer 2 is taken and layer 1 no longer beats it. If no shot qualifies,
    // the warp colour stays. The comparison must be signed, as entry 0 starts at -1.
    for (const ShotInfo& p : _bindingModel->getWeftModel()->getSequence()->shotRecords(*_viewModel)) {
        if (p.column == r && _viewModel->weftVisibility()->isMaterialVisible(std::size_t(p.materialIndex)) &&
            std::int64_t(p.layerIndex) > best) {
            best = std::int64_t(p.layerIndex);
            color = _weftColors->color(std::size_t(p.materialIndex));
        }
    }
    // Marks a cross through the current cell; 150 means half as bright again.
    if (_current.isValid() && (_current.row() == index.row() || _current.column() == index.column()))
        color = color.lighter(150);
    return color;
}

QVariant BindingMatrixModelAdapter::data(const QModelIndex& index, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Looking up a stack or an entry may throw, and the exception must not escape into the Qt
        // view that called data(). The -1 lies outside the range of real entries.
        try {
            return _bindingModel->getMatrixEntry(weftStack(index.row()), warpStack(index.column()));
        } catch (const std::exception&) {
            return -1;
        }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        try {
            return QBrush(cellColor(index));
        } catch (const std::exception&) {
            logDebug("BindingMatrixModelAdapter::data(): Caught exception, returning default style\n");
            return QBrush(Qt::white);
        }
    default:
        return {};
    }
}

bool BindingMatrixModelAdapter::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // No dataChanged is sent here: the repaint follows from the model's matrixEntryChanged. The
    // result is true whatever the model makes of the value.
    NEWWEAVE_ASSERT(kMatrixUnit, role == Qt::EditRole);
    _bindingModel->setMatrixEntry(weftStack(index.row()), warpStack(index.column()), value.toInt());
    return true;
}

QVariant BindingMatrixModelAdapter::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) {
        if (!_current.isValid())
            return QStringLiteral("???");
        const std::size_t r = weftStack(section);
        const ShotSequence* weft = _bindingModel->getWeftModel()->getSequence();
        QStringList places;
        // Goes from the top layer down and skips layers without a shot. Sequence index 4 in layer
        // 2, nothing in layer 1 and index 0 in layer 0 read "5/1". Testing before the decrement
        // ends the unsigned loop at 0.
        for (std::size_t i = _bindingModel->getWeftModel()->getLayers().size(); i-- > 0;) {
            const ShotInfo p = weft->findShotRecord(*_viewModel, r, i);
            if (p.present)
                places.append(QString::number(p.sequenceIndex + 1));
        }
        return places.join(QLatin1Char('/'));
    }
    const std::size_t s = warpStack(section);
    const auto warpRecords = _bindingModel->getWarpModel()->getSequence()->shotRecords(*_viewModel);
    // Places are shown counting from one, as in the row headers.
    if (s < warpRecords.size())
        return qulonglong(warpRecords[s].sequenceIndex + 1);
    return QStringLiteral("???");
}

Qt::ItemFlags BindingMatrixModelAdapter::flags(const QModelIndex&) const
{
    // Enabled is enough for setCurrentIndex() to accept a cell. Without the selectable and
    // editable flags the view neither selects it nor opens an editor.
    return Qt::ItemIsEnabled;
}

void BindingMatrixModelAdapter::loadExampleData()
{
    // Cells the table does not have are left out.
    const int rows = rowCount();
    const int columns = columnCount();
    // The pattern is laid from the top-left corner. In a table of 20 rows the upper 12 are written
    // and the lower 8 keep their entries.
    for (int i = 0; i < 12 && i < rows; ++i) {
        for (int j = 0; j < 12 && j < columns; ++j)
            setData(index(i, j), kExamplePattern[i][j], Qt::EditRole);
    }
}

void BindingMatrixModelAdapter::currentChanged(QModelIndex current)
{
    _current = current;
    // The old cross must lose its lighter colour and the new one gain it, so all cells are
    // repainted.
    emitDataChanged();
}

void BindingMatrixModelAdapter::emitDataChanged()
{
    const int rows = rowCount();
    const int columns = columnCount();
    // An empty table has no first or last cell to name, so nothing is sent.
    if (rows > 0 && columns > 0)
        emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
}

void BindingMatrixModelAdapter::emitHeaderDataChanged()
{
    const int rows = rowCount();
    if (rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, rows - 1);
}

void BindingMatrixModelAdapter::visibilityChanged()
{
    // The layout goes first, so the table has taken the new counts and reset its current cell
    // before headers and cells are announced by those counts.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
    emitHeaderDataChanged();
    emitDataChanged();
}

}  // namespace tessaro::Textavo::NewWeave
