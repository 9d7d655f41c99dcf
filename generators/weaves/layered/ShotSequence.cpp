/*
 * Builds the list of shots for one thread system from its layers and keeps their insertion order
 * and repeats consistent. The first repeatCount shots are the pattern; later repeats take material
 * and individual shift from them. Most edits end in finishChange, which reorders the shots if the
 * ordering is automatic, copies the pattern onwards and then signals the change. Column positions
 * come from the model's crossing offsets, wrapped around the repeat. The warp and weft variants
 * differ in how they count slots and positions and in where a shot lies for the ordering.
 */
#include "generators/weaves/layered/ShotSequence.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "generators/weaves/layered/ModelBase.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace tessaro::Textavo::NewWeave {

namespace {

// The editors' item data name the record without the project namespace.
const int shotInfoTypeAlias = qRegisterMetaType<ShotInfo>("Textavo::NewWeave::ShotInfo");

std::uint64_t sumOf(const std::vector<Layer>& layers, std::uint64_t Layer::*field)
{
    std::uint64_t s = 0;
    for (const auto& l : layers)
        s += l.*field;
    return s;
}

std::uint64_t maxOf(const std::vector<Layer>& layers, std::uint64_t Layer::*field)
{
    std::uint64_t m = 0;
    for (const auto& l : layers)
        m = std::max(m, l.*field);
    return m;
}

// trunc toward zero into a 32-bit integer, as the stored offsets are.
std::int32_t truncated(double x)
{
    return static_cast<std::int32_t>(std::trunc(x));
}

std::uint64_t readCount(SettingsMap& map, const QString& key)
{
    const std::int32_t v = map.getInt(key);
    if (v < 0)
        throw std::logic_error((key + QStringLiteral(" invalid!")).toStdString());
    return std::uint64_t(v);
}

}  // namespace

std::uint64_t wrappedColumn(std::uint64_t positionCount, std::int64_t offset, std::uint64_t stackIndex)
{
    if (positionCount == 0)
        return 0;
    const std::int64_t n = std::int64_t(positionCount);
    // With 8 positions, offset -1 at stack 0 gives column 7. The remainder keeps the sign of its
    // operand, so offset -10 first gives -2 and needs the correction below to reach 6.
    std::int64_t c = (n + offset + std::int64_t(stackIndex)) % n;
    if (c < 0)
        c += n;
    return std::uint64_t(c);
}

ShotSequence::ShotSequence(ModelBase* owner) : QObject(owner), model(owner)
{
    connect(model, &ModelBase::shiftsChanged, this, &ShotSequence::updateShots);
}

void ShotSequence::setLayers(std::vector<Layer> layers)
{
    // An empty list leaves the present shots and counts as they are.
    if (layers.empty())
        return;
    positionCount = computePositionCount(layers);
    slotCount = computeSlotCount(layers);
    shots.clear();
    // No slot, or fewer positions than slots, gives no stack group: the
    // sequence stays empty rather than dividing by zero.
    const std::uint64_t groups = slotCount == 0 ? 0 : positionCount / slotCount;
    std::uint64_t c = 0;
    for (std::uint64_t e = 0; e < groups; ++e) {
        for (std::uint64_t i = 0; i < slotCount; ++i) {
            for (std::size_t j = 0; j < layers.size(); ++j) {
                const std::uint64_t d = layers[j].density;
                // Spreads d shots of the layer evenly over the slots of a group; density 0 gives
                // none. For a weft with densities 1 and 2 there are 2 slots: layer 0 takes slot 0,
                // layer 1 takes slots 0 and 1. With 4 positions that makes 2 groups, 6 shots and a
                // repeat unit of 3.
                if ((i * d) % slotCount < d)
                    shots.push_back({i + slotCount * e, j, 0, c++, 0.0});
            }
        }
    }
    repeatUnit = groups == 0 ? 0 : shots.size() / groups;
    repeatCount = repeatUnit;
    ordering.assignSequenceIndices(shots);
    finishChange();
}

void ShotSequence::setOrdering(ShotSequenceOrdering ord)
{
    // Widens the repeat to all shots while the ordering is still automatic. Otherwise the manual
    // branch of propagateRepeat would overwrite the places of later repeats with those of the
    // first, moved on by whole repeats.
    if (ordering.isAutomatic() && !ord.isAutomatic())
        setRepeatCount(shots.size());
    ordering = ord;
    emit orderingChanged(ordering);
    finishChange();
}

void ShotSequence::updateShots()
{
    finishChange();
}

void ShotSequence::finishChange()
{
    // Must come before propagateRepeat, which leaves the places alone only when the ordering is
    // automatic.
    if (ordering.isAutomatic())
        applyOrdering();
    propagateRepeat();
    emit sequenceChanged();
}

void ShotSequence::setRepeatCount(std::uint64_t count)
{
    repeatCount = count;
    ordering.assignSequenceIndices(shots);
    finishChange();
}

void ShotSequence::setShotMaterial(std::size_t shot, std::uint64_t material)
{
    // Writes to every repeat, because finishChange copies from the first one and would undo a
    // change made to a later shot alone.
    for (std::size_t x : equivalentShots(shot))
        shots.at(x).materialIndex = material;
    finishChange();
}

void ShotSequence::setShotIndividualShift(std::size_t shot, double shift)
{
    for (std::size_t x : equivalentShots(shot))
        shots.at(x).individualShift = shift;
    finishChange();
}

void ShotSequence::setShotSeqIndex(std::size_t shot, std::uint64_t place)
{
    // An automatic ordering would overwrite the place at the next change.
    if (ordering.isAutomatic()) {
        logDebug("ShotSequence::setShotSeqIndex(): Shot seq not manual, ignoring\n");
        return;
    }
    const std::uint64_t old = shots.at(shot).sequenceIndex;
    // The loop below starts one step beyond the old place, so it would never meet an equal one.
    if (place == old)
        return;
    // Moves one shot and closes the gap. From place 1 to 3 the map is 1 to 3, 2 to 1 and 3 to 2;
    // from 3 to 1 the shots between move up instead.
    std::map<std::uint64_t, std::uint64_t> moves{{old, place}};
    const std::int64_t d = old < place ? 1 : -1;
    for (std::int64_t v = std::int64_t(old) + d;; v += d) {
        moves[std::uint64_t(v)] = std::uint64_t(v - d);
        if (std::uint64_t(v) == place)
            break;
    }
    for (auto& s : shots) {
        const auto it = moves.find(s.sequenceIndex);
        if (it != moves.end())
            s.sequenceIndex = it->second;
    }
    // Places in later repeats are derived again from the first repeat.
    propagateRepeat();
    emit sequenceChanged();
}

std::vector<std::size_t> ShotSequence::equivalentShots(std::size_t shot) const
{
    std::vector<std::size_t> result;
    if (repeatCount == 0)
        return result;
    const std::size_t r = std::size_t(repeatCount);
    const std::size_t s = shot % r;
    // Counts whole repeats only. With 6 shots and a repeat of 3, shot 4 gives 1 and 4; shots after
    // the last whole repeat are not reached.
    for (std::size_t k = 0; k < shots.size() / r; ++k)
        result.push_back(s + k * r);
    return result;
}

std::vector<std::uint64_t> ShotSequence::validRepeatCounts() const
{
    std::vector<std::uint64_t> counts;
    if (repeatUnit == 0)
        return counts;
    // Keeps multiples of the unit that divide the sequence: unit 3 with 12 shots gives 3, 6 and
    // 12, but not 9.
    for (std::uint64_t c = repeatUnit; c <= shots.size(); c += repeatUnit) {
        if (shots.size() % c == 0)
            counts.push_back(c);
    }
    return counts;
}

std::vector<std::pair<std::uint64_t, double>> ShotSequence::shotOffsets(std::size_t shot) const
{
    std::vector<std::pair<std::uint64_t, double>> result;
    const std::uint64_t stack = shots.at(shot).stackIndex;
    for (double x : model->crossingOffsets(shot)) {
        const std::int32_t t = truncated(x);
        // The fraction keeps the sign of the offset: -1.25 gives a step of -1 and a fraction of
        // -0.25.
        result.emplace_back(wrappedColumn(positionCount, t, stack), x - t);
    }
    return result;
}

std::vector<ShotInfo> ShotSequence::recordsAtCell(int currentRow, int currentColumn) const
{
    // A negative index, as Qt uses for no current cell, falls back to the first row or column.
    const std::size_t row = std::size_t(std::max(currentRow, 0));
    const std::size_t column = std::size_t(std::max(currentColumn, 0));
    std::vector<ShotInfo> records;
    records.reserve(shots.size());
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Shot& s = shots[i];
        // Every shot is measured at the same given cell, not at its own matrix column.
        const double x = model->crossingOffset(column, s, row);
        const std::int32_t t = truncated(x);
        ShotInfo r;
        r.present = true;
        r.editable = i < repeatCount;
        r.shotIndex = i;
        r.stackIndex = s.stackIndex;
        r.column = wrappedColumn(positionCount, t, s.stackIndex);
        r.layerIndex = s.layerIndex;
        r.repeatCount = repeatCount;
        r.sequenceIndex = s.sequenceIndex;
        r.materialIndex = s.materialIndex;
        r.fraction = x - t;
        r.individualShift = s.individualShift;
        records.push_back(r);
    }
    // Needs the finished columns of all records, hence a second pass over each pair; both partners
    // are marked.
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (std::size_t j = i + 1; j < records.size(); ++j) {
            if (records[i].column == records[j].column && records[i].layerIndex == records[j].layerIndex)
                records[i].conflict = records[j].conflict = true;
        }
    }
    return records;
}

void ShotSequence::emitAllChanged()
{
    emit orderingChanged(ordering);
    emit sequenceChanged();
}

void ShotSequence::applyOrdering()
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> items;
    items.reserve(shots.size());
    for (const auto& s : shots)
        items.emplace_back(shotPosition(s), s.layerIndex);
    // Places come back in the order of the items, so index i stays the same shot.
    const auto places = ordering.sequencePlaces(items);
    for (std::size_t i = 0; i < shots.size(); ++i)
        shots[i].sequenceIndex = places[i];
}

void ShotSequence::propagateRepeat()
{
    const bool manual = !ordering.isAutomatic();
    for (std::size_t i = 0; i < repeatCount; ++i) {
        // A copy, since the loop below also writes to shot i itself.
        const Shot first = shots.at(i);
        for (std::size_t x : equivalentShots(i)) {
            Shot& s = shots[x];
            s.materialIndex = first.materialIndex;
            s.individualShift = first.individualShift;
            // Later repeats follow the first at whole repeats: with a repeat of 3, place 2 of shot
            // 1 gives place 5 to shot 4.
            if (manual)
                s.sequenceIndex = first.sequenceIndex + (x - i);
        }
    }
}

void ShotSequence::readKeys(SettingsMap& map)
{
    ordering.readKeys(map);
    // Still acts on the old shots; the count is kept for those read below. Position count and
    // repeat unit are not stored here but come from the layers, which the model reads first.
    setRepeatCount(readCount(map, QStringLiteral("RepeatCount")));
    const std::uint64_t n = readCount(map, QStringLiteral("NumberOfShots"));
    shots.clear();
    for (std::uint64_t i = 1; i <= n; ++i) {
        map.push(QStringLiteral("Shot%1").arg(i));
        // Stored values are sign-extended, as the 32-bit reader gives them.
        Shot s;
        s.sequenceIndex = std::uint64_t(std::int64_t(map.getInt(QStringLiteral("SequenceIndex"))));
        s.stackIndex = std::uint64_t(std::int64_t(map.getInt(QStringLiteral("StackIndex"))));
        s.layerIndex = std::uint64_t(std::int64_t(map.getInt(QStringLiteral("LayerIndex"))));
        s.materialIndex = std::uint64_t(std::int64_t(map.getInt(QStringLiteral("MaterialIndex"))));
        s.individualShift = map.getDouble(QStringLiteral("IndividualShift"));
        map.pop(1);
        shots.push_back(s);
    }
    // An automatic ordering replaces the stored places; a manual one keeps those of the first
    // repeat, from which the later ones follow.
    if (ordering.isAutomatic())
        applyOrdering();
    propagateRepeat();
    emit sequenceChanged();
    emit orderingChanged(ordering);
}

void ShotSequence::writeKeys(SettingsMap& map) const
{
    ordering.writeKeys(map);
    map.put(QStringLiteral("RepeatCount"), static_cast<unsigned long long>(repeatCount));
    map.put(QStringLiteral("NumberOfShots"), static_cast<unsigned long long>(shots.size()));
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Shot& s = shots[i];
        // Shot keys count from 1, as readKeys expects.
        map.push(QStringLiteral("Shot%1").arg(i + 1));
        map.put(QStringLiteral("SequenceIndex"), static_cast<unsigned long long>(s.sequenceIndex));
        map.put(QStringLiteral("StackIndex"), static_cast<unsigned long long>(s.stackIndex));
        map.put(QStringLiteral("LayerIndex"), static_cast<unsigned long long>(s.layerIndex));
        map.put(QStringLiteral("MaterialIndex"), static_cast<unsigned long long>(s.materialIndex));
        map.put(QStringLiteral("IndividualShift"), s.individualShift);
        map.pop(1);
    }
}

std::uint64_t WarpShotSequence::shotPosition(const Shot& shot) const
{
    return shot.stackIndex;
}

std::uint64_t WarpShotSequence::computeSlotCount(const std::vector<Layer>& layers) const
{
    return sumOf(layers, &Layer::density);
}

std::uint64_t WarpShotSequence::computePositionCount(const std::vector<Layer>& layers) const
{
    return sumOf(layers, &Layer::yarnCount);
}

std::uint64_t WeftShotSequence::shotPosition(const Shot& shot) const
{
    // Uses the layer's shift without the individual one. The model resizes its shifts before it
    // announces new layers, so each new layer index finds an entry. A shift of 0.0025 m at a
    // spacing of 0.001 m moves stack 0 to column 2.
    const double shift = model->getShifts().at(std::size_t(shot.layerIndex));
    return wrappedColumn(getPositionCount(), truncated(shift / model->minThreadSpacing()), shot.stackIndex);
}

std::uint64_t WeftShotSequence::computeSlotCount(const std::vector<Layer>& layers) const
{
    // Weft layers share the slots of a group, so the largest density sets their number, where the
    // warp adds the densities up.
    return maxOf(layers, &Layer::density);
}

std::uint64_t WeftShotSequence::computePositionCount(const std::vector<Layer>& layers) const
{
    return maxOf(layers, &Layer::yarnCount);
}

}  // namespace tessaro::Textavo::NewWeave
