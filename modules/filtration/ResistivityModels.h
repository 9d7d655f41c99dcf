#pragma once

// The deposit models that ResistivityModel::create makes. Each serves only
// that factory and its callers, so they share one header.

#include "modules/filtration/ResistivityModel.h"

#include <cstdint>

namespace tessaro {

// The deposit is either nothing or a solid obstacle: no resistivity.
class EmptySolidResModel : public ResistivityModel
{
public:
    QString name() const override { return "EmptySolid"; }
    void writeParameters(SettingsMap& map, int version) const override;
    void readParameters(SettingsMap& map, int version) override;
    double resistivity(int, int, int, int, double) const override { return 0.0; }
    int collisionState(int x, int y, int z, int material, double fraction) const override;
    int flowState(int x, int y, int z, int material, double fraction) const override;
    double maxFraction(int, int, int, int) const override { return rhoMax; }
    double minFraction(int, int, int, int) const override { return 0.0; }
    double rhoMaxCake() const override { return rhoMax; }
    double rhoMinCake() const override { return 0.0; }
    double rhoMaxDepth() const override { return rhoMax; }
    double rhoMinDepth() const override { return 0.0; }
    bool requiresBrinkman() const override { return false; }

    double rhoMax = 0.0;
};

// Resistivity rising linearly from RhoMin to RhoMax, SigmaMax beyond, in pore
// voxels; a full voxel is solid for the flow.
class LinearResModel : public ResistivityModel
{
public:
    QString name() const override { return "Linear"; }
    void writeParameters(SettingsMap& map, int version) const override;
    void readParameters(SettingsMap& map, int version) override;
    double resistivity(int x, int y, int z, int material, double fraction) const override;
    int collisionState(int x, int y, int z, int material, double fraction) const override;
    int flowState(int x, int y, int z, int material, double fraction) const override;
    double maxFraction(int, int, int, int) const override { return rhoMax; }
    double minFraction(int, int, int, int) const override { return rhoMin; }
    double rhoMaxCake() const override { return rhoMax; }
    double rhoMinCake() const override { return rhoMin; }
    double rhoMaxDepth() const override { return rhoMax; }
    double rhoMinDepth() const override { return rhoMin; }
    bool requiresBrinkman() const override { return true; }

    double rhoMin = 0.0;
    double rhoMax = 0.0;
    double sigmaMax = 0.0;
};

// As Linear, with the fraction at which the tracker sees an obstacle
// (RhoColl) and the one beyond which the flow does (RhoInf) of their own.
class LinearExtendedResModel : public ResistivityModel
{
public:
    QString name() const override { return "LinearExtended"; }
    void writeParameters(SettingsMap& map, int version) const override;
    void readParameters(SettingsMap& map, int version) override;
    double resistivity(int x, int y, int z, int material, double fraction) const override;
    int collisionState(int x, int y, int z, int material, double fraction) const override;
    int flowState(int x, int y, int z, int material, double fraction) const override;
    double maxFraction(int, int, int, int) const override { return rhoMax; }
    double minFraction(int, int, int, int) const override { return rhoMin; }
    double rhoMaxCake() const override { return rhoMax; }
    double rhoMinCake() const override { return rhoMin; }
    double rhoMaxDepth() const override { return rhoMax; }
    double rhoMinDepth() const override { return rhoMin; }
    bool requiresBrinkman() const override { return true; }

    double rhoMin = 0.0;
    double rhoMax = 0.0;
    double rhoInf = 0.0;
    double rhoColl = 0.0;
    double sigmaMax = 0.0;
};

// Two Linear sets: the cake below z = OffsetZ, the depth deposit from it on.
class CakeDepthResModel : public ResistivityModel
{
public:
    QString name() const override { return "CakeAndDepthLinear"; }
    void writeParameters(SettingsMap& map, int version) const override;
    void readParameters(SettingsMap& map, int version) override;
    double resistivity(int x, int y, int z, int material, double fraction) const override;
    int collisionState(int x, int y, int z, int material, double fraction) const override;
    int flowState(int x, int y, int z, int material, double fraction) const override;
    double maxFraction(int x, int y, int z, int material) const override;
    double minFraction(int x, int y, int z, int material) const override;
    double rhoMaxCake() const override { return rhoMaxCake_; }
    double rhoMinCake() const override { return rhoMinCake_; }
    double rhoMaxDepth() const override { return rhoMaxDepth_; }
    double rhoMinDepth() const override { return rhoMinDepth_; }
    bool requiresBrinkman() const override { return true; }

    double rhoMinCake_ = 0.0;
    double rhoMaxCake_ = 0.0;
    double sigmaMaxCake = 0.0;
    double rhoMinDepth_ = 0.0;
    double rhoMaxDepth_ = 0.0;
    double sigmaMaxDepth = 0.0;
    std::int32_t offsetZ = 0;

private:
    bool isCake(int z) const { return z < offsetZ; }
};

// Two sets by material for porous media: pore and deposit voxels are cake,
// media voxels depth; the deposit in a medium adds to its own resistivity.
// Extended: the ramp keeps its slope past RhoMax up to a full voxel.
class CakeDepthResModelFS : public ResistivityModel
{
public:
    explicit CakeDepthResModelFS(bool extendedRamp) : extended(extendedRamp ? 1 : 0) {}
    QString name() const override
    {
        return extended != 0 ? "CakeAndDepthLinearExtendedFS" : "CakeAndDepthLinearFS";
    }
    void writeParameters(SettingsMap& map, int version) const override;
    void readParameters(SettingsMap& map, int version) override;
    double resistivity(int x, int y, int z, int material, double fraction) const override;
    int collisionState(int x, int y, int z, int material, double fraction) const override;
    int flowState(int x, int y, int z, int material, double fraction) const override;
    double maxFraction(int x, int y, int z, int material) const override;
    double minFraction(int x, int y, int z, int material) const override;
    double rhoMaxCake() const override { return rhoMaxCake_; }
    double rhoMinCake() const override { return rhoMinCake_; }
    double rhoMaxDepth() const override { return rhoMaxDepth_; }
    double rhoMinDepth() const override { return rhoMinDepth_; }
    bool requiresBrinkman() const override { return true; }

    double rhoMinCake_ = 0.0;
    double rhoMaxCake_ = 0.0;
    double sigmaMaxCake = 0.0;
    double rhoMinDepth_ = 0.0;
    double rhoMaxDepth_ = 0.0;
    double sigmaMaxDepth = 0.0;
    std::int32_t extended = 0;
};

// Filter-scale media with a deposit that is nothing or an obstacle.
class CakeDepthEmptySolidModelFS : public ResistivityModel
{
public:
    QString name() const override { return "CakeAndDepthEmptySolidFS"; }
    void writeParameters(SettingsMap& map, int version) const override;
    void readParameters(SettingsMap& map, int version) override;
    double resistivity(int, int, int, int, double) const override { return 0.0; }
    int collisionState(int x, int y, int z, int material, double fraction) const override;
    int flowState(int x, int y, int z, int material, double fraction) const override;
    double maxFraction(int, int, int, int) const override { return rhoMaxCake_; }
    double minFraction(int, int, int, int) const override { return 0.0; }
    double rhoMaxCake() const override { return rhoMaxCake_; }
    double rhoMinCake() const override { return 0.0; }
    double rhoMaxDepth() const override { return rhoMaxCake_; }
    double rhoMinDepth() const override { return 0.0; }
    bool requiresBrinkman() const override { return true; }

    double rhoMaxCake_ = 0.0;
};

}  // namespace tessaro
