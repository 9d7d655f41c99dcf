#pragma once

#include "modules/particles/ParticleVarMode.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

// One particle class of a distribution: its share, size, density, charge and
// diffusivity, and per material ID 0 to 15 how it collides with and passes
// through that material. Slot 0 (pore) is never used. The per-material models
// and UDF file names are copies of the distribution's, made by
// ParticleDistribution::applyToTypes.
class ParticleType
{
public:
    static constexpr int kMaterialSlots = 16;
    template <typename T>
    using PerMaterial = std::array<T, kMaterialSlots>;

    ParticleType();

    // Per-type checks; false with the first failure in message.
    bool check(QString& message) const;

    // Parameter positions by model; 0 when the material's model does not
    // use the position (or the vector is too short).
    double restitution(int material) const;
    double hamakerConstant(int material) const;
    double passThroughEfficiency(int material) const;
    double passThroughSecondParameter(int material) const;

    // Sorts each look-up table of materials 1 to 15 by X (equal X by Y),
    // keeping the pairs together.
    void sortPassThroughTables();

    bool operator==(const ParticleType& other) const = default;

    double probability = 0.0;        // share, in the unit of the distribution's ProbabilityType
    std::int32_t materialID = 0;     // material a deposited particle becomes
    double density = 0.0;            // g/l
    double radius = 0.0;             // m, mobility radius
    double collisionRadius = 0.0;    // m
    double depositionRadius = 0.0;   // m
    double charge = 0.0;             // C
    std::vector<double> diffusivity; // m^2/s, one value or one per material ID

    PerMaterial<CollisionModel> collisionModel;
    PerMaterial<std::vector<double>> collisionParameters;
    PerMaterial<QString> collisionUDFFile;
    PerMaterial<PassThroughModel> passThroughModel;
    PerMaterial<std::vector<double>> passThroughParameters;
    PerMaterial<std::vector<double>> passThroughTableX;
    PerMaterial<std::vector<double>> passThroughTableY;
    PerMaterial<QString> passThroughUDFFile;
    PerMaterial<std::vector<double>> passThroughUDFParameters;
};

}  // namespace tessaro
