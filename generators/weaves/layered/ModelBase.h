#pragma once

#include "generators/weaves/ThreadType.h"
#include "generators/weaves/layered/ModelRecords.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {
class SettingsMap;
}

namespace tessaro::Textavo::NewWeave {

class BindingModel;
class ShotSequence;

// One thread system of a layered weave: its layers, four thread types
// (material slots A..D), lateral shifts and shot sequence. Lengths in metres.
// Created without a Qt parent by its BindingModel, which owns it; the
// sequence is its Qt child. Main thread only.
class ModelBase : public QObject
{
    Q_OBJECT
public:
    ~ModelBase() override;

    std::vector<Layer> getLayers() const { return _layers; }
    std::vector<double> getShifts() const { return shifts; }
    // No length check.
    void setShifts(const std::vector<double>& list);
    ShotSequence* getSequence() const { return sequence; }
    // Slots 0..3; beyond, an out-of-range error.
    const ThreadType& getThreadType(std::size_t slot) const { return threadTypes.at(slot); }
    void setThreadType(std::size_t slot, const ThreadType& type) { threadTypes.at(slot) = type; }

    // The smallest 1 / pickCount over the layers, m.
    double minThreadSpacing() const;
    // The largest thread height over the shots' material slots, m.
    double maxThreadHeight() const;

    // Offsets of the shot's crossings in units of minThreadSpacing.
    virtual std::vector<double> crossingOffsets(std::size_t shot) const = 0;
    virtual double crossingOffset(std::size_t column, const Shot& shot, std::size_t row) const = 0;
    virtual std::uint64_t positionCount() const = 0;
    virtual void writeKeys(SettingsMap& map) const;
    virtual void readKeys(SettingsMap& map);
    virtual std::uint64_t slotCount() const = 0;
    Q_INVOKABLE virtual QString getMaterialSuffix() const = 0;

    BindingModel* getBindingModel() const { return bindingModel; }

signals:
    void changed();
    void shiftsChanged();
    void layersChanged(std::vector<tessaro::Textavo::NewWeave::Layer> layers);

public slots:
    void setLayers(std::vector<tessaro::Textavo::NewWeave::Layer> layers);
    void setShotSequenceLength(int nShots);
    virtual void updateShifts();

protected:
    explicit ModelBase(BindingModel* owner);
    // Called by the subclass's constructor once the sequence exists.
    void attachSequence(ShotSequence* seq);
    // The shift of index i, 0 beyond the list.
    double shiftOf(std::uint64_t i) const;
    // The common part of updateShifts: one shift per own layer.
    void resizeShifts(std::size_t count);

    BindingModel* bindingModel;
    ShotSequence* sequence = nullptr;
    std::vector<double> shifts;
    std::vector<Layer> _layers;
    std::array<ThreadType, 4> threadTypes;
};

class WarpModel : public ModelBase
{
    Q_OBJECT
public:
    explicit WarpModel(BindingModel* owner);

    std::vector<double> crossingOffsets(std::size_t shot) const override;
    double crossingOffset(std::size_t column, const Shot& shot, std::size_t row) const override;
    std::uint64_t positionCount() const override;
    std::uint64_t slotCount() const override;
    QString getMaterialSuffix() const override { return QStringLiteral("Y"); }

public slots:
    // One shift per level: W + 1 with W weft layers.
    void updateShifts() override;
};

class WeftModel : public ModelBase
{
    Q_OBJECT
public:
    explicit WeftModel(BindingModel* owner);

    std::vector<double> getZShifts() const { return zShifts; }
    // No length check.
    void setZShifts(const std::vector<double>& list);

    std::vector<double> crossingOffsets(std::size_t shot) const override;
    double crossingOffset(std::size_t column, const Shot& shot, std::size_t row) const override;
    std::uint64_t positionCount() const override;
    std::uint64_t slotCount() const override;
    QString getMaterialSuffix() const override { return QStringLiteral("X"); }
    void writeKeys(SettingsMap& map) const override;
    void readKeys(SettingsMap& map) override;

public slots:
    // One shift per layer, then W - 1 z-shifts.
    void updateShifts() override;

private:
    // Extra vertical gap between weft layer k and k + 1, m.
    std::vector<double> zShifts;
};

}  // namespace tessaro::Textavo::NewWeave

Q_DECLARE_METATYPE(std::vector<tessaro::Textavo::NewWeave::Layer>)
