/*
 * Keeps the layers, shifts and thread types of the warp and weft systems and turns them into
 * crossing offsets, position counts and settings keys. A new layer list first resizes the shifts
 * and then goes out by signal to the binding matrix and the shot sequence; what the sequence
 * changes comes back as changed(). Both systems share the spacing and key handling, but the warp
 * takes its shifts per matrix level and the weft per layer. The warp reaches the matrix and the
 * weft model through the owner.
 */
#include "generators/weaves/layered/ModelBase.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelAssert.h"
#include "generators/weaves/layered/ShotSequence.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tessaro::Textavo::NewWeave {

namespace {

constexpr const char* kModelUnit = "Model";

const char kSlotLetters[] = {'A', 'B', 'C', 'D'};

QString materialBlock(int slot, const QString& suffix)
{
    // Slot 2 with the suffix X gives MaterialCX.
    return QStringLiteral("Material%1%2").arg(QLatin1Char(kSlotLetters[slot])).arg(suffix);
}

// Counts of a parameter block are signed; a negative one means nothing.
std::int32_t readSignedCount(SettingsMap& map, const QString& key)
{
    const std::int32_t v = map.getInt(key);
    if (v < 0)
        throw std::logic_error((key + QStringLiteral(" invalid!")).toStdString());
    return v;
}

}  // namespace

ModelBase::ModelBase(BindingModel* owner) : QObject(nullptr), bindingModel(owner)
{
    connect(this, &ModelBase::layersChanged, bindingModel, &BindingModel::updateMatrix);
}

ModelBase::~ModelBase() = default;

void ModelBase::attachSequence(ShotSequence* seq)
{
    sequence = seq;
    connect(sequence, &ShotSequence::sequenceChanged, this, &ModelBase::changed);
    // Connected after updateMatrix, so the matrix is updated before the sequence rebuilds its
    // shots and its listeners ask for crossing offsets.
    connect(this, &ModelBase::layersChanged, sequence, &ShotSequence::setLayers);
}

void ModelBase::setShifts(const std::vector<double>& list)
{
    shifts = list;
    // Makes the sequence work out an automatic order again, since weft positions depend on the
    // layer shifts.
    emit shiftsChanged();
}

void ModelBase::setLayers(std::vector<Layer> layers)
{
    // An equal list must stop here, as the sequence would otherwise throw away its edited shots. A
    // list with a NaN pick count is never equal and goes through each time.
    if (layers == _layers)
        return;
    _layers = layers;
    // updateShifts emits shiftsChanged, on which the sequence would reorder its old shots against
    // the new shift list. The signal is held back and sent once the sequence has its new shots.
    blockSignals(true);
    updateShifts();
    blockSignals(false);
    emit layersChanged(layers);
    emit changed();
    emit shiftsChanged();
}

void ModelBase::setShotSequenceLength(int nShots)
{
    // A repeat of no shots would leave every later repeat without its source.
    if (nShots <= 0)
        throw std::logic_error("ModelBase::setShotSequenceLength(): the repeat count must be positive");
    sequence->setRepeatCount(std::uint64_t(nShots));
}

double ModelBase::minThreadSpacing() const
{
    NEWWEAVE_ASSERT(kModelUnit, !_layers.empty());
    double s = std::numeric_limits<double>::max();
    for (const Layer& l : _layers) {
        // Also stops NaN. Pick counts of 500 and 800 give 0.002 and 0.00125, so the densest layer
        // sets the spacing, 0.00125 m.
        NEWWEAVE_ASSERT(kModelUnit, l.pickCount > 0);
        s = std::min(s, 1.0 / l.pickCount);
    }
    return s;
}

double ModelBase::maxThreadHeight() const
{
    double h = 0.0;
    // Only slots used by a shot count, so a thick thread type without shots has no effect; with no
    // shots the height is 0.
    for (const Shot& s : sequence->getShots())
        h = std::max(h, threadTypes.at(std::size_t(s.materialIndex)).height);
    return h;
}

double ModelBase::shiftOf(std::uint64_t i) const
{
    return i < shifts.size() ? shifts[std::size_t(i)] : 0.0;
}

void ModelBase::resizeShifts(std::size_t count)
{
    shifts.resize(count, 0.0);
    emit shiftsChanged();
}

void ModelBase::updateShifts()
{
    resizeShifts(_layers.size());
}

void ModelBase::writeKeys(SettingsMap& map) const
{
    const QString suffix = getMaterialSuffix();
    for (int slot = 0; slot < 4; ++slot) {
        map.push(materialBlock(slot, suffix));
        threadTypes[std::size_t(slot)].writeToMap(map, QStringLiteral("Material"));
        map.pop(1);
    }
    map.put(QStringLiteral("NumberOfLayers"), static_cast<unsigned long long>(_layers.size()));
    for (std::size_t i = 0; i < _layers.size(); ++i) {
        map.push(QStringLiteral("Layer%1").arg(i + 1));
        map.put(QStringLiteral("Density"), static_cast<unsigned long long>(_layers[i].density));
        map.put(QStringLiteral("YarnCount"), static_cast<unsigned long long>(_layers[i].yarnCount));
        map.put(QStringLiteral("PickCount"), _layers[i].pickCount);
        map.pop(1);
    }
    map.put(QStringLiteral("NumberOfShifts"), static_cast<unsigned long long>(shifts.size()));
    for (std::size_t i = 0; i < shifts.size(); ++i)
        map.put(QStringLiteral("Shift%1").arg(i + 1), shifts[i]);
    sequence->writeKeys(map);
}

void ModelBase::readKeys(SettingsMap& map)
{
    const QString suffix = getMaterialSuffix();
    for (int slot = 0; slot < 4; ++slot) {
        map.push(materialBlock(slot, suffix));
        threadTypes[std::size_t(slot)].readFromMap(map, Release2017, QStringLiteral("Material"));
        map.pop(1);
    }
    const std::int32_t n = map.getInt(QStringLiteral("NumberOfLayers"));
    if (n <= 0)
        throw std::logic_error("NumberOfLayers invalid!");
    const std::int32_t k = readSignedCount(map, QStringLiteral("NumberOfShifts"));
    std::vector<double> readShifts;
    for (std::int32_t i = 1; i <= k; ++i)
        readShifts.push_back(map.getDouble(QStringLiteral("Shift%1").arg(i)));
    // Set before the layers because setLayers resizes this list, padding with 0 or cutting the
    // end. If the layers are unchanged, the length stays as read.
    setShifts(readShifts);
    std::vector<Layer> layers;
    for (std::int32_t i = 1; i <= n; ++i) {
        map.push(QStringLiteral("Layer%1").arg(i));
        Layer l;
        l.density = std::uint64_t(readSignedCount(map, QStringLiteral("Density")));
        l.yarnCount = std::uint64_t(readSignedCount(map, QStringLiteral("YarnCount")));
        l.pickCount = map.getDouble(QStringLiteral("PickCount"));
        map.pop(1);
        layers.push_back(l);
    }
    // setLayers makes the sequence build default shots, which its readKeys replaces below.
    // Blocking keeps that interim state from its listeners, while its slots still run and set the
    // position count that the read shots need.
    sequence->blockSignals(true);
    try {
        setLayers(layers);
    } catch (...) {
        // Without this a failed read would leave the sequence silent for good.
        sequence->blockSignals(false);
        throw;
    }
    sequence->blockSignals(false);
    sequence->readKeys(map);
}

WarpModel::WarpModel(BindingModel* owner) : ModelBase(owner)
{
    attachSequence(new WarpShotSequence(this));
    // Needs the owner's weft model to exist already. A change of weft layers changes the number of
    // levels and so the number of warp shifts.
    connect(owner->getWeftModel(), &ModelBase::layersChanged, this, &WarpModel::updateShifts);
}

std::vector<double> WarpModel::crossingOffsets(std::size_t shot) const
{
    const Shot s = sequence->getShots().at(shot);
    const double spacing = minThreadSpacing();
    std::vector<double> offsets;
    const std::size_t rows = bindingModel->rowCount();
    offsets.reserve(rows);
    // The level, and with it the shift, can differ from row to row. A level shift of 0.0005 m plus
    // an individual shift of 0.001 m at a spacing of 0.001 m gives 1.5. The shot index doubles as
    // the matrix column, so each shot needs one.
    for (std::size_t r = 0; r < rows; ++r)
        offsets.push_back((shiftOf(std::uint64_t(bindingModel->getMatrixEntry(r, shot))) + s.individualShift) / spacing);
    return offsets;
}

double WarpModel::crossingOffset(std::size_t column, const Shot& shot, std::size_t row) const
{
    return (shiftOf(std::uint64_t(bindingModel->getMatrixEntry(row, column))) + shot.individualShift) /
           minThreadSpacing();
}

std::uint64_t WarpModel::positionCount() const
{
    std::uint64_t n = 0;
    for (const Layer& wl : _layers) {
        NEWWEAVE_ASSERT(kModelUnit, wl.yarnCount > 0);
        // Warp layers do not share positions, so yarn counts of 4 and 8 give 12.
        n += wl.yarnCount;
    }
    return n;
}

std::uint64_t WarpModel::slotCount() const
{
    std::uint64_t n = 0;
    for (const Layer& l : _layers)
        n += l.density;
    return n;
}

void WarpModel::updateShifts()
{
    resizeShifts(bindingModel->getWeftModel()->getLayers().size() + 1);
}

WeftModel::WeftModel(BindingModel* owner) : ModelBase(owner)
{
    attachSequence(new WeftShotSequence(this));
}

void WeftModel::setZShifts(const std::vector<double>& list)
{
    zShifts = list;
    emit shiftsChanged();
}

std::vector<double> WeftModel::crossingOffsets(std::size_t shot) const
{
    const Shot s = sequence->getShots().at(shot);
    // Depends on the layer and the shot but not on the matrix, so all columns get the same value.
    const double v = (shiftOf(s.layerIndex) + s.individualShift) / minThreadSpacing();
    return std::vector<double>(bindingModel->columnCount(), v);
}

double WeftModel::crossingOffset(std::size_t, const Shot& shot, std::size_t) const
{
    return (shiftOf(shot.layerIndex) + shot.individualShift) / minThreadSpacing();
}

std::uint64_t WeftModel::positionCount() const
{
    std::uint64_t n = 0;
    for (const Layer& wl : _layers) {
        NEWWEAVE_ASSERT(kModelUnit, wl.yarnCount > 0);
        // Stacked weft layers share their positions, so yarn counts of 4 and 8 give 8, not 12.
        n = std::max(n, wl.yarnCount);
    }
    return n;
}

std::uint64_t WeftModel::slotCount() const
{
    std::uint64_t n = 0;
    for (const Layer& l : _layers)
        n = std::max(n, l.density);
    return n;
}

void WeftModel::updateShifts()
{
    ModelBase::updateShifts();
    // An empty weft layer list has no W - 1: a length error, as reading and
    // the dialog never leave the weft without a layer.
    zShifts.resize(_layers.size() - 1, 0.0);
    emit shiftsChanged();
}

void WeftModel::writeKeys(SettingsMap& map) const
{
    ModelBase::writeKeys(map);
    map.put(QStringLiteral("ZShifts"), zShifts);
}

void WeftModel::readKeys(SettingsMap& map)
{
    ModelBase::readKeys(map);
    // The base part may resize zShifts to the new layer count, so the stored gaps are set after it
    // and keep their own length.
    setZShifts(map.getDoubleVector(QStringLiteral("ZShifts")));
}

}  // namespace tessaro::Textavo::NewWeave
