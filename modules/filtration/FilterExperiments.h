#pragma once

#include "modules/filtration/FilterExperiment.h"

namespace tessaro {

// Dust-laden fluid passes the filter once at a fixed pump flow rate.
class SinglePassExperiment : public FilterExperiment
{
public:
    using FilterExperiment::FilterExperiment;
    QString name() const override { return "SinglePassConstFlow"; }
    void writeParameters(SettingsMap& map) const override;
    void readParameters(SettingsMap& map, int version) override;
    double meanVelocity() const override;
    double pressureDifference() const override { return 42.0; }
    bool isConstantFlow() const override { return true; }
    ParticleDistribution particleDistribution() const override { return distribution; }
    void setUp(ParticleDistribution d, Domain domain) override;
    void readRestartState(SettingsMap&) override {}
    void writeBatchState(SettingsMap&) const override {}
    void writeResults(SettingsMap& map) const override;
    void advance(double, const std::vector<double>&) override {}
    std::uint64_t particlesForDuration(double duration) const override;
    double durationForParticles(std::uint64_t count) const override;
    double maxBatchDuration() const override { return 1e10; }
    double remainingVolume(double) const override { return 1e10; }
    bool check(QString& message) const override;

    // Versions before 2 gave a velocity and a particle concentration: false
    // when they were converted, with the message saying into what.
    bool convertOldParameters(int version, ParticleDistribution d, QString& message);

    double velocity = 0.0;               // m/s, old sets only
    double particleConcentration = 0.0;  // 1/m^3, old sets only
    double testDustConcentration = 0.0;  // g/l
    double filterArea = 0.0;             // cm^2
    double pumpFlowRate = 0.0;           // l/min
    ParticleDistribution distribution;
};

// The pressure difference is fixed; the flow follows from the flow solver.
class SinglePassConstPExperiment : public FilterExperiment
{
public:
    using FilterExperiment::FilterExperiment;
    QString name() const override { return "SinglePassConstPressure"; }
    void writeParameters(SettingsMap& map) const override;
    void readParameters(SettingsMap& map, int version) override;
    double meanVelocity() const override { return measuredVelocity; }
    double pressureDifference() const override { return fluidPressure - outletPressure; }
    bool isConstantFlow() const override { return false; }
    ParticleDistribution particleDistribution() const override { return distribution; }
    void setUp(ParticleDistribution d, Domain domain) override;
    void readRestartState(SettingsMap& map) override;
    void writeBatchState(SettingsMap&) const override {}
    void writeResults(SettingsMap& map) const override;
    void advance(double, const std::vector<double>&) override {}
    std::uint64_t particlesForDuration(double duration) const override;
    double durationForParticles(std::uint64_t count) const override;
    double maxBatchDuration() const override { return 1e10; }
    double remainingVolume(double) const override { return 1e10; }
    bool check(QString& message) const override;

    // l/min through the rig's filter area.
    double flowRate() const { return measuredVelocity * 6000.0 * filterArea / 1000.0; }

    double testDustConcentration = 0.0;  // g/l
    double filterArea = 0.0;             // cm^2
    double fluidPressure = 0.0;          // Pa
    double outletPressure = 0.0;         // Pa
    double measuredVelocity = 0.0;       // m/s, from the flow results
    ParticleDistribution distribution;
};

// The reservoir circuit: the pump draws suspension through the filter and
// returns the filtrate; samples up- and downstream are replaced by fresh
// suspension. Without suspension volume all dust starts in the reservoir.
class MultiPassExperiment : public FilterExperiment
{
public:
    using FilterExperiment::FilterExperiment;
    QString name() const override { return "MultiPass"; }
    void writeParameters(SettingsMap& map) const override;
    void readParameters(SettingsMap& map, int version) override;
    double meanVelocity() const override;
    double pressureDifference() const override { return 42.0; }
    bool isConstantFlow() const override { return true; }
    // The reservoir's proportions in the distribution's probability unit.
    ParticleDistribution particleDistribution() const override;
    void setUp(ParticleDistribution d, Domain domain) override;
    void readRestartState(SettingsMap& map) override;
    void writeBatchState(SettingsMap& map) const override;
    void writeResults(SettingsMap& map) const override;
    void advance(double duration, const std::vector<double>& efficiencyPerType) override;
    std::uint64_t particlesForDuration(double duration) const override;
    double durationForParticles(std::uint64_t count) const override;
    double maxBatchDuration() const override;
    double remainingVolume(double time) const override;
    bool check(QString& message) const override;

    double sampleFlow() const;     // l/min
    double initialVolume() const;  // l
    double dustVolume() const;     // l

    double suspensionVolume = 0.0;  // l
    double reservoirVolume = 0.0;   // l
    double particleMass = 0.0;      // g
    double pumpFlowRate = 0.0;      // l/min
    double upstreamOut = 0.0;       // ml/min
    double downstreamOut = 0.0;     // ml/min
    double filterArea = 0.0;        // cm^2
    ParticleDistribution distribution;
    std::vector<double> injectionConcentration;   // g/l per type
    std::vector<double> upstreamConcentration;    // g/l per type
    std::vector<double> downstreamConcentration;  // g/l per type
    bool suspensionMode = false;
};

}  // namespace tessaro
