#pragma once

#include "modules/particles/ParticleType.h"
#include "modules/particles/ParticleVarMode.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

class SettingsMap;

// The particles that enter a filtration or particle-tracking run: the types
// (one per size class) and, per material ID, the collision and pass-through
// models. The same keys are read and written by the filtration commands, their
// dialogs and the tracker's deck, so this record is the contract between the
// desktop application and the tracker.
//
// Usage: read (or fill and applyToTypes), check, then hand it on by value.
// Radii in m, densities in g/l, charges in C.
class ParticleDistribution
{
public:
    template <typename T>
    using PerMaterial = ParticleType::PerMaterial<T>;

    ParticleDistribution();

    // Reads at the map's current prefix ("ParticleDistribution" pushed first
    // when pushBlock); release picks the key generation (Release values).
    // Never fails: unknown texts become Unknown, missing numbers 0.
    void read(SettingsMap& map, int release, bool pushBlock);
    // Always today's keys, with units.
    void write(SettingsMap& map, bool pushBlock) const;
    // False with the first failure's message.
    bool check(QString& message) const;
    // A run needs a type to place: the tracker refuses a particle of a type
    // that does not exist. False with the message when there is none; the
    // tracking and filtration commands and dialogs share it.
    bool checkParticleTypes(QString& message) const;

    // Copies the distribution's models and fills the values that follow from
    // the modes into every type.
    void applyToTypes();

    // One weight per type, summing to 1 (all 0 when the raw weights are).
    std::vector<double> numberFractions() const;
    std::vector<double> volumeFractions() const;
    std::vector<double> massFractions() const;
    // Mixture density, g/l: massPerParticle / volumePerParticle.
    double meanDensity() const;
    double massPerParticle() const;
    double volumePerParticle() const;

    // One of the collision-model entries names this material ID.
    bool hasCollisionModel(int id) const { return listsMaterial(id); }
    bool probabilitiesSumToOne() const;
    void normalizeProbabilities();

    double maxDiameter() const { return 2.0 * maxRadius(); }
    double maxRadius() const;
    double maxCollisionDiameter() const { return 2.0 * maxCollisionRadius(); }
    double maxCollisionRadius() const;
    // These four need at least one type.
    double minDiameter() const;
    double minCollisionDiameter() const;
    int typeWithMinRadius() const;
    int typeWithMinCollisionRadius() const;

    bool operator==(const ParticleDistribution& other) const = default;

    std::vector<ParticleType> types;
    std::vector<std::int32_t> materialIDs;
    ProbabilityType probabilityType = ProbabilityType::Count;
    ParticleVarMode chargeMode = ParticleVarMode::PerType;
    ParticleVarMode densityMode = ParticleVarMode::PerType;
    ParticleVarMode collisionRadiusMode = ParticleVarMode::PerType;
    ParticleVarMode depositionRadiusMode = ParticleVarMode::PerType;
    ParticleVarMode diffusivityMode = ParticleVarMode::PerType;
    ParticleVarMode radiusMode = ParticleVarMode::PerType;
    PerMaterial<ParticleVarMode> collisionParametersMode;
    std::int32_t particleMaterialID = 14;  // the deposit material
    double surfaceCharge = 0.0;            // C/m^2
    double densityValue = 0.0;             // g/l
    double collisionRadiusFactor = 1.0;
    double depositionRadiusFactor = 1.0;
    PerMaterial<CollisionModel> collisionModel;
    PerMaterial<std::vector<double>> collisionParametersValue;
    PerMaterial<QString> collisionUDFFile;
    PerMaterial<PassThroughModel> passThroughModel;
    PerMaterial<QString> passThroughUDFFile;

private:
    bool listsMaterial(int id) const;
    void readCurrent(SettingsMap& map, int release);
    void read2014(SettingsMap& map);
    void read2013(SettingsMap& map);
    void setOlderModes();
    std::vector<double> fractions(bool byNumber) const;
};

}  // namespace tessaro
