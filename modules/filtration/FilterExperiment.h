#pragma once

#include "modules/particles/ParticleDistribution.h"
#include "structure/objects/Domain.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class SettingsMap;

// The laboratory rig that a filter life-time run imitates: it turns batch
// durations into particle counts and back, gives the flow solver its mean
// velocity or pressure difference and, for the multi pass, follows the dust
// in the reservoir from batch to batch. Rig quantities keep their laboratory
// units (l/min, ml/min, cm^2, g/l, g, l); times are in s.
//
// Usage: fromMap (or create and readParameters), check, setUp with the
// distribution and the structure's domain, then per batch size it, release
// particleDistribution(), and advance with the batch's efficiencies.
class FilterExperiment
{
public:
    explicit FilterExperiment(const Domain& domain = Domain());
    virtual ~FilterExperiment();

    // "MultiPass", "SinglePassConstFlow", "SinglePassConstPressure"; else none.
    static std::unique_ptr<FilterExperiment> create(const QString& typeName);
    // "Type" at the map's current prefix; none for an unknown or missing type.
    static std::unique_ptr<FilterExperiment> fromMap(SettingsMap& map, int version);

    virtual QString name() const = 0;
    virtual void writeParameters(SettingsMap& map) const = 0;
    virtual void readParameters(SettingsMap& map, int version) = 0;
    virtual double meanVelocity() const = 0;      // m/s
    virtual double pressureDifference() const = 0;  // Pa
    virtual bool isConstantFlow() const = 0;
    virtual ParticleDistribution particleDistribution() const = 0;
    virtual void setUp(ParticleDistribution distribution, Domain domain) = 0;
    virtual void readRestartState(SettingsMap& map) = 0;
    virtual void writeBatchState(SettingsMap& map) const = 0;
    virtual void writeResults(SettingsMap& map) const = 0;
    virtual void advance(double duration, const std::vector<double>& efficiencyPerType) = 0;
    virtual std::uint64_t particlesForDuration(double duration) const = 0;
    virtual double durationForParticles(std::uint64_t count) const = 0;
    virtual double maxBatchDuration() const = 0;
    virtual double remainingVolume(double time) const = 0;  // l
    // The rig quantities that the formulas divide by must be positive; false
    // with a message naming the first key that is not.
    virtual bool check(QString& message) const = 0;

    // Cross-section of the domain normal to z, m^2.
    double inflowArea() const;

protected:
    Domain m_domain;
};

}  // namespace tessaro
