/*
 * Serves a shot sequence to table views and writes edits back to it. The base class does the
 * reading, writing and signalling, while the warp and weft subclasses decide how rows and columns
 * map to layers and positions and which stacks are shown. Changes of the model or of the material
 * switches lead to updateVisibility, which stores one flag per stack in the shared Visibility; the
 * weft table's row count and row mapping are then read from those flags. Layers run against the
 * table's order in both directions, so the highest layer comes first.
 */
#include "generators/weaves/layered/widgets/SequenceModelAdapterBase.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelAssert.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "generators/weaves/layered/widgets/ViewModel.h"
#include "generators/weaves/layered/widgets/Visibility.h"

namespace tessaro::Textavo::NewWeave {

namespace {

constexpr const char* kSequenceUnit = "ShotSequence";

// Material indexes above 3 come unchecked from a key map; they have no
// switch and are always shown.
bool materialShown(const Visibility& v, std::uint64_t material)
{
    // The limit is tested first, so the visibility object is never asked about an index above 3.
    return material > 3 || v.isMaterialVisible(std::size_t(material));
}

}  // namespace

SequenceModelAdapterBase::SequenceModelAdapterBase(ViewModel* viewModel, ModelBase* model, Visibility* visibility,
                                                   QObject* parent)
    : QAbstractTableModel(parent), m_model(model), m_viewModel(viewModel), m_visibility(visibility)
{
    connect(viewModel, &ViewModel::currentRowOrColumnChanged, this, &SequenceModelAdapterBase::emitDataChanged);
    // updateVisibility is pure virtual here, but the connection calls it through the object, so
    // the subclass's version runs when the signal comes.
    connect(visibility, &Visibility::materialVisibilityChanged, this, &SequenceModelAdapterBase::updateVisibility);
}

// Subclass constructors call this, not the base constructor: it ends in updateVisibility, which
// has no body until the subclass part of the object is being built.
void SequenceModelAdapterBase::connectModel()
{
    connect(m_model, &ModelBase::layersChanged, this, &SequenceModelAdapterBase::modelChanged);
    connect(m_model, &ModelBase::layersChanged, m_visibility, &Visibility::reset);
    connect(m_model, &ModelBase::shiftsChanged, this, &SequenceModelAdapterBase::modelChanged);
    connect(m_model->getSequence(), &ShotSequence::sequenceChanged, this, &SequenceModelAdapterBase::modelChanged);
    updateVisibility();
}

QVariant SequenceModelAdapterBase::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int row = m_viewModel->currentRow();
    const int column = m_viewModel->currentColumn();
    // With no current matrix cell there is nothing to look a record up for, so the cell stays
    // empty. This is also why setData first checks that the index yields a ShotInfo.
    if (row == -1 || column == -1)
        return {};
    ShotInfo r = m_model->getSequence()->findShotRecord(*m_viewModel, positionOfIndex(index), layerOfIndex(index));
    // The sequence's record does not settle visibility here; the flag is filled in from the
    // material switches for the delegate to draw by.
    r.visible = materialShown(*m_visibility, r.materialIndex);
    return QVariant::fromValue(r);
}

// Takes a whole ShotInfo, as the editor returns it, and writes its three editable values to the
// shot named by shotIndex. The cell's own row and column play no part in choosing the shot. No
// dataChanged is emitted here; the adapter refreshes on the sequence's sequenceChanged signal.
bool SequenceModelAdapterBase::setData(const QModelIndex& index, const QVariant& value, int role)
{
    NEWWEAVE_ASSERT(kSequenceUnit, role == Qt::EditRole);
    if (!index.data().canConvert<ShotInfo>())
        failAssert(kSequenceUnit, __LINE__, "index.data().canConvert<IndexAndMaterial>()");
    if (!value.canConvert<ShotInfo>())
        failAssert(kSequenceUnit, __LINE__, "value.canConvert<IndexAndMaterial>()");
    const ShotInfo data = value.value<ShotInfo>();
    // flags() marks every cell editable, so this is where copies from later repeats and empty
    // places are ruled out.
    NEWWEAVE_ASSERT(kSequenceUnit, data.present && data.editable);
    ShotSequence* seq = m_model->getSequence();
    seq->setShotMaterial(std::size_t(data.shotIndex), data.materialIndex);
    seq->setShotSeqIndex(std::size_t(data.shotIndex), data.sequenceIndex);
    seq->setShotIndividualShift(std::size_t(data.shotIndex), data.individualShift);
    return true;
}

QVariant SequenceModelAdapterBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows count down to 1 at the bottom.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return rowCount() - section;
    // Column headers fall through to Qt's default, which numbers sections from 1 at the left.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SequenceModelAdapterBase::flags(const QModelIndex&) const
{
    return Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

void SequenceModelAdapterBase::emitDataChanged()
{
    // An empty table has no corner cells to name in dataChanged, hence the test of both counts.
    const int rows = rowCount();
    const int columns = columnCount();
    if (rows > 0 && columns > 0)
        emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
}

void SequenceModelAdapterBase::modelChanged()
{
    // The flags come first: the weft row count depends on them, and the signals below make views
    // read it again.
    updateVisibility();
    emit layoutAboutToBeChanged();
    emit layoutChanged();
    emitDataChanged();
}

// Takes the result of setStackVisibility, so an update that leaves the flags as they were does not
// make the views lay out again.
void SequenceModelAdapterBase::announceStackChange(bool changed)
{
    if (!changed)
        return;
    emit layoutAboutToBeChanged();
    emit layoutChanged();
    emitDataChanged();
}

WarpSequenceModelAdapter::WarpSequenceModelAdapter(ViewModel* viewModel, BindingModel* bindingModel, QObject* parent)
    : SequenceModelAdapterBase(viewModel, bindingModel->getWarpModel(), viewModel->warpVisibility(), parent)
{
    // Only the warp adapter listens to matrix entries, since warp records are read through the
    // matrix.
    connect(bindingModel, &BindingModel::matrixEntryChanged, this, &WarpSequenceModelAdapter::modelChanged);
    connectModel();
}

int WarpSequenceModelAdapter::rowCount(const QModelIndex&) const
{
    return int(m_model->getLayers().size());
}

int WarpSequenceModelAdapter::columnCount(const QModelIndex&) const
{
    // Hidden warp stacks keep their column; the weft table, by contrast, drops the rows of hidden
    // stacks.
    return int(m_model->positionCount());
}

std::uint64_t WarpSequenceModelAdapter::layerOfIndex(const QModelIndex& index) const
{
    // With 3 layers, row 0 is layer 2 and row 2 is layer 0.
    return std::uint64_t(rowCount() - 1 - index.row());
}

std::uint64_t WarpSequenceModelAdapter::positionOfIndex(const QModelIndex& index) const
{
    return std::uint64_t(index.column());
}

void WarpSequenceModelAdapter::updateVisibility()
{
    // A warp stack is shown when its shot's material is. The records' materials
    // are the shots' own, so they are read from the shots: the records would
    // read the matrix, which may have no cell yet.
    std::vector<bool> flags;
    // One flag per shot in shot order, so a warp stack's number is its shot's index.
    for (const Shot& s : m_model->getSequence()->getShots())
        flags.push_back(materialShown(*m_visibility, s.materialIndex));
    announceStackChange(m_visibility->setStackVisibility(flags));
}

WeftSequenceModelAdapter::WeftSequenceModelAdapter(ViewModel* viewModel, BindingModel* bindingModel, QObject* parent)
    : SequenceModelAdapterBase(viewModel, bindingModel->getWeftModel(), viewModel->weftVisibility(), parent)
{
    connectModel();
}

// Counts the shown stacks only: 4 positions with one hidden give 3 rows.
int WeftSequenceModelAdapter::rowCount(const QModelIndex&) const
{
    int n = 0;
    const std::uint64_t positions = m_model->positionCount();
    for (std::uint64_t p = 0; p < positions; ++p)
        n += m_visibility->isStackVisible(std::size_t(p)) ? 1 : 0;
    return n;
}

int WeftSequenceModelAdapter::columnCount(const QModelIndex&) const
{
    return int(m_model->getLayers().size());
}

std::uint64_t WeftSequenceModelAdapter::layerOfIndex(const QModelIndex& index) const
{
    return std::uint64_t(columnCount() - 1 - index.column());
}

std::uint64_t WeftSequenceModelAdapter::positionOfIndex(const QModelIndex& index) const
{
    // Rows are counted from the bottom among the shown stacks, then turned into a real stack
    // number. With 3 rows, row 0 asks for visible position 2, which is stack 3 if stack 1 of 4 is
    // hidden.
    return m_visibility->stackAtVisiblePosition(std::size_t(rowCount() - 1 - index.row()));
}

void WeftSequenceModelAdapter::updateVisibility()
{
    // A weft stack is shown when one of its shots has a shown material.
    const std::uint64_t n = m_model->positionCount();
    std::vector<bool> flags(std::size_t(n), false);
    const ShotSequence* seq = m_model->getSequence();
    // The column count depends on the layers alone, so it can be used while the row flags are
    // being rebuilt.
    const int layers = columnCount();
    for (std::uint64_t i = 0; i < n; ++i) {
        // The scan of a stack ends at its first shown shot; a stack with no present shot stays
        // hidden.
        for (int j = 0; j < layers && !flags[std::size_t(i)]; ++j) {
            const ShotInfo r = seq->findShotRecord(*m_viewModel, i, std::uint64_t(j));
            if (r.present && materialShown(*m_visibility, r.materialIndex))
                flags[std::size_t(i)] = true;
        }
    }
    announceStackChange(m_visibility->setStackVisibility(flags));
}

}  // namespace tessaro::Textavo::NewWeave
