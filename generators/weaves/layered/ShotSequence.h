#pragma once

#include "generators/weaves/layered/ModelRecords.h"
#include "generators/weaves/layered/ShotInfo.h"
#include "generators/weaves/layered/ShotSequenceOrdering.h"

#include <QObject>

#include <cstdint>
#include <utility>
#include <vector>

namespace tessaro {
class SettingsMap;
}

namespace tessaro::Textavo::NewWeave {

class ModelBase;

// The shots of one thread system, generated from its layers: every layer
// contributes threads in proportion to its density, spread evenly over the
// slots of equal stack groups. Materials, individual shifts and a manual order
// are edited on the first repeat (the first repeatCount shots) and copied to
// every later repeat. A child of its model; main thread only.
class ShotSequence : public QObject
{
    Q_OBJECT
public:
    explicit ShotSequence(ModelBase* model);

    void setRepeatCount(std::uint64_t count);
    void setShotMaterial(std::size_t shot, std::uint64_t material);
    void setShotIndividualShift(std::size_t shot, double shift);
    // Manual order only; the shots between move one place toward the old one.
    void setShotSeqIndex(std::size_t shot, std::uint64_t place);
    // The copies of a shot in every complete repeat; none with repeat count 0.
    std::vector<std::size_t> equivalentShots(std::size_t shot) const;
    std::vector<std::uint64_t> validRepeatCounts() const;
    std::vector<Shot> getShots() const { return shots; }
    // (column, fraction) per crossing offset of the shot, in thread spacings.
    std::vector<std::pair<std::uint64_t, double>> shotOffsets(std::size_t shot) const;
    void emitAllChanged();
    // One display record per shot for the view model's current cell (its
    // currentRow, counted from the bottom, and currentColumn; -1 stands for
    // 0), conflicts marked. The view model belongs to the editor widgets,
    // which this model may not depend on: any type with those two queries
    // serves.
    template <class CurrentCell>
    std::vector<ShotInfo> shotRecords(const CurrentCell& viewModel) const
    {
        return recordsAtCell(viewModel.currentRow(), viewModel.currentColumn());
    }
    // The first record of shotRecords with that column and layer, or the
    // empty record.
    template <class CurrentCell>
    ShotInfo findShotRecord(const CurrentCell& viewModel, std::uint64_t column, std::uint64_t layer) const
    {
        for (const ShotInfo& r : shotRecords(viewModel)) {
            if (r.column == column && r.layerIndex == layer)
                return r;
        }
        return {};
    }

    // At the prefix of the owning model's block.
    void readKeys(SettingsMap& map);
    void writeKeys(SettingsMap& map) const;

    const ShotSequenceOrdering& getOrdering() const { return ordering; }
    std::uint64_t getRepeatCount() const { return repeatCount; }
    std::uint64_t getRepeatUnit() const { return repeatUnit; }
    std::uint64_t getSlotCount() const { return slotCount; }
    std::uint64_t getPositionCount() const { return positionCount; }

    virtual std::uint64_t shotPosition(const Shot& shot) const = 0;
    virtual std::uint64_t computeSlotCount(const std::vector<Layer>& layers) const = 0;
    virtual std::uint64_t computePositionCount(const std::vector<Layer>& layers) const = 0;

signals:
    void orderingChanged(tessaro::Textavo::NewWeave::ShotSequenceOrdering ordering);
    void sequenceChanged();

public slots:
    // Regenerates every shot; materials, shifts and a manual order are lost.
    void setLayers(std::vector<tessaro::Textavo::NewWeave::Layer> layers);
    void setOrdering(tessaro::Textavo::NewWeave::ShotSequenceOrdering ord);

private slots:
    void updateShots();

protected:
    ModelBase* model;

private:
    // The records of shotRecords for the cell (row, column).
    std::vector<ShotInfo> recordsAtCell(int currentRow, int currentColumn) const;
    void applyOrdering();
    void propagateRepeat();
    // Automatic order, repeat and the change signal: the tail of every edit.
    void finishChange();

    ShotSequenceOrdering ordering;
    std::uint64_t positionCount = 0;
    std::uint64_t repeatUnit = 0;
    std::uint64_t slotCount = 0;
    std::uint64_t repeatCount = 0;
    std::vector<Shot> shots;
};

class WarpShotSequence : public ShotSequence
{
    Q_OBJECT
public:
    using ShotSequence::ShotSequence;
    std::uint64_t shotPosition(const Shot& shot) const override;
    std::uint64_t computeSlotCount(const std::vector<Layer>& layers) const override;
    std::uint64_t computePositionCount(const std::vector<Layer>& layers) const override;
};

class WeftShotSequence : public ShotSequence
{
    Q_OBJECT
public:
    using ShotSequence::ShotSequence;
    // The column of the shot after its layer's shift.
    std::uint64_t shotPosition(const Shot& shot) const override;
    std::uint64_t computeSlotCount(const std::vector<Layer>& layers) const override;
    std::uint64_t computePositionCount(const std::vector<Layer>& layers) const override;
};

// Column of an offset x (in thread spacings) from a stack index, modulo the
// position count; the wrap is Euclidean so that a large negative offset
// still lands in the repeat.
std::uint64_t wrappedColumn(std::uint64_t positionCount, std::int64_t offset, std::uint64_t stackIndex);

}  // namespace tessaro::Textavo::NewWeave
