#pragma once

#include "view/viewers/particles/ParticleTrajectory.h"

#include <array>

namespace tessaro::ParticleVis {

using Rgb = std::array<float, 3>;

// How the particle drawable colours a particle: one colour for the
// particles of the current batch at the display time, one for deposited
// particles of earlier batches. Read-only during a draw pass, so several
// workers may call one object at once.
class ParticleColors
{
public:
    virtual ~ParticleColors() = default;
    virtual Rgb depositedColor(const ParticleTrajectory& trajectory, const ParticleTrajectory::Position& position,
                               float radius) const = 0;
    virtual Rgb flightColor(const ParticleTrajectory& trajectory, const ParticleTrajectory::Position& position,
                            float radius, double time) const = 0;
};

// The in-flight and deposited colours of the view options (ParticlesState).
class ParticleColorInflDepos : public ParticleColors
{
public:
    Rgb depositedColor(const ParticleTrajectory& trajectory, const ParticleTrajectory::Position& position,
                       float radius) const override;
    Rgb flightColor(const ParticleTrajectory& trajectory, const ParticleTrajectory::Position& position, float radius,
                    double time) const override;
};

// The display colour of the particle's material.
class ParticleColorMaterial : public ParticleColors
{
public:
    Rgb depositedColor(const ParticleTrajectory& trajectory, const ParticleTrajectory::Position& position,
                       float radius) const override;
    Rgb flightColor(const ParticleTrajectory& trajectory, const ParticleTrajectory::Position& position, float radius,
                    double time) const override;
};

// A hue ramp over the radius: the largest radius red, half of it green,
// zero blue.
class ParticleColorRad : public ParticleColors
{
public:
    ParticleColorRad();
    Rgb depositedColor(const ParticleTrajectory& trajectory, const ParticleTrajectory::Position& position,
                       float radius) const override;
    Rgb flightColor(const ParticleTrajectory& trajectory, const ParticleTrajectory::Position& position, float radius,
                    double time) const override;

    // 1 / the largest radius of the loaded batches; set between passes.
    float scale = 0.5f;

private:
    Rgb colorOfRadius(float radius) const;
    std::array<Rgb, 360> m_hues{};
};

}  // namespace tessaro::ParticleVis
