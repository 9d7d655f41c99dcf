#include "tools/tracker/checkDeckValues.h"

#include "core/settings/SettingsMap.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "tools/tracker/Error.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace tessaro::tracker {

namespace {

enum class Range
{
    Finite,
    AtLeastZero,
    AboveZero
};

std::string valueText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

void check(const std::string& key, double value, Range range, const char* unit, const std::string& deckPath)
{
    const bool ok = std::isfinite(value) &&
                    (range == Range::Finite || (range == Range::AtLeastZero ? value >= 0.0 : value > 0.0));
    if (ok)
        return;
    const std::string expected = range == Range::Finite       ? "a finite number"
                                 : range == Range::AtLeastZero ? "a finite number of at least 0"
                                                               : "a finite number above 0";
    throw Error("Error in tracker deck " + deckPath + ": " + key + " is " + valueText(value) + "; " + expected +
                (*unit ? std::string(" (") + unit + ")" : std::string()) + " is expected.");
}

}  // namespace

void checkDeckValues(const ParticleSimulationInput& in, const SettingsMap& deck, const std::string& deckPath)
{
    const ParticleDistribution& distribution = in.distribution;
    // A particle with a radius feels the fluid's drag, f = 6 pi rho nu r / Cu;
    // a point particle only diffuses.
    const bool withRadius = distribution.radiusMode == ParticleVarMode::PerType;
    // A key the deck leaves out keeps the reader's empty value.
    const auto at = [&deck, &deckPath](const std::string& key, double value, Range range, const char* unit) {
        if (deck.contains(QString::fromStdString(key)))
            check(key, value, range, unit, deckPath);
    };

    at("VoxelLength", in.voxelLength, Range::AboveZero, "m");
    at("TimeStepScaling", in.timeStepScaling, Range::AboveZero, "");
    at("Temperature", in.temperature, Range::AtLeastZero, "K");
    if (withRadius) {
        at("KinematicViscosity", in.kinematicViscosity, Range::AboveZero, "m^2/s");
        at("FluidDensity", in.fluidDensity, Range::AboveZero, "kg/m^3");
        if (in.cunninghamCorrection)
            at("CunninghamLambda", in.cunninghamLambda, Range::AboveZero, "m");
    } else {
        at("KinematicViscosity", in.kinematicViscosity, Range::Finite, "m^2/s");
        at("FluidDensity", in.fluidDensity, Range::Finite, "kg/m^3");
    }
    if (in.useMaximalTime)
        at("MaximalTime", in.maximalTime, Range::AtLeastZero, "s");
    if (in.usePassThroughModel) {
        at("RhoMinCake", in.rhoMinCake, Range::Finite, "");
        at("RhoMaxCake", in.rhoMaxCake, Range::Finite, "");
        at("RhoMinDepth", in.rhoMinDepth, Range::Finite, "");
        at("RhoMaxDepth", in.rhoMaxDepth, Range::Finite, "");
        at("MaxDiameterOfSmallParticles", in.maxDiameterOfSmallParticles, Range::AtLeastZero, "voxels");
    }
    if (in.storeTrajectories && in.writeAtFixedTimes)
        at("Trajectories:TimeStep", in.timeStep, Range::AboveZero, "s");
    if (in.storeTrajectories && in.writeAtDistance)
        at("Trajectories:Precision", in.precision, Range::AboveZero, "m");

    for (std::size_t i = 0; i < distribution.types.size(); ++i) {
        const ParticleType& type = distribution.types[i];
        const std::string block = "ParticleDistribution:ParticleType" + std::to_string(i + 1) + ":";
        at(block + "Probability", type.probability, Range::AtLeastZero, "");
        if (withRadius) {
            at(block + "Radius", type.radius, Range::AboveZero, "m");
            at(block + "Density", type.density, Range::AboveZero, "g/l");
        }
        at(block + "CollisionRadius", type.collisionRadius, Range::AtLeastZero, "m");
        at(block + "DepositionRadius", type.depositionRadius, Range::AtLeastZero, "m");
        at(block + "Charge", type.charge, Range::Finite, "C");
        if (distribution.diffusivityMode == ParticleVarMode::PerType)
            for (double d : type.diffusivity)
                at(block + "Diffusivity", d, Range::AtLeastZero, "m^2/s");
    }
}

}  // namespace tessaro::tracker
