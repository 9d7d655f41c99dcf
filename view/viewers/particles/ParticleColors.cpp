/*
 * Turns a particle into an RGB colour in one of three ways: fixed colours read from the shared
 * state at each call, the material's entry in the colour table, or a hue looked up by radius. The
 * material and radius variants give flying and deposited particles the same colour. The radius
 * variant fills its hue table once in the constructor, so a draw call costs one multiplication and
 * one lookup.
 */
#include "view/viewers/particles/ParticleColors.h"

#include "view/state/ColorOptions.h"
#include "view/viewers/particles/ParticlesState.h"

#include <cmath>

namespace tessaro::ParticleVis {

Rgb ParticleColorInflDepos::depositedColor(const ParticleTrajectory&, const ParticleTrajectory::Position&, float) const
{
    return ParticlesState::instance().depositedColor;
}

Rgb ParticleColorInflDepos::flightColor(const ParticleTrajectory&, const ParticleTrajectory::Position&, float,
                                        double) const
{
    return ParticlesState::instance().flightColor;
}

Rgb ParticleColorMaterial::depositedColor(const ParticleTrajectory& trajectory, const ParticleTrajectory::Position&,
                                          float) const
{
    // The colour table knows IDs 0..15 only; others show as black.
    if (trajectory.material < 0 || trajectory.material > 15)
        return {0.0f, 0.0f, 0.0f};
    // The table holds channels as 0..255, so 51 becomes 0.2.
    const TSColors& colors = ColorOptions::instance().colors;
    Rgb c{};
    for (int channel = 0; channel < 3; ++channel)
        c[std::size_t(channel)] = float(colors.getMaterialColor(trajectory.material, channel)) / 255.0f;
    return c;
}

Rgb ParticleColorMaterial::flightColor(const ParticleTrajectory& trajectory,
                                       const ParticleTrajectory::Position& position, float radius, double) const
{
    return depositedColor(trajectory, position, radius);
}

ParticleColorRad::ParticleColorRad()
{
    // Full saturation and value: the standard conversion's six sectors.
    for (int h = 0; h < 360; ++h) {
        const float sector = float(h) / 60.0f;
        const int i = h / 60;
        const float f = sector - float(i);
        const float q = 1.0f - f, t = f;
        Rgb c{};
        switch (i) {
        case 0: c = {1.0f, t, 0.0f}; break;
        case 1: c = {q, 1.0f, 0.0f}; break;
        case 2: c = {0.0f, 1.0f, t}; break;
        case 3: c = {0.0f, q, 1.0f}; break;
        case 4: c = {t, 0.0f, 1.0f}; break;
        default: c = {1.0f, 0.0f, q}; break;
        }
        m_hues[std::size_t(h)] = c;
    }
}

// The result depends on scale, which must match the loaded radii: with scale 0.5, radius 1.5 gives
// p = 0.75, hue 60 and thus yellow.
Rgb ParticleColorRad::colorOfRadius(float radius) const
{
    const float p = radius * scale;
    // Clamping keeps the index within 0..240, whatever the radius. NaN is caught here because
    // converting it to int would be undefined; it shows as red, like the largest radius.
    const float c = p >= 1.0f || std::isnan(p) ? 1.0f : p > 0.0f ? p : 0.0f;
    return m_hues[std::size_t(static_cast<int>((1.0f - c) * 240.0f))];
}

Rgb ParticleColorRad::depositedColor(const ParticleTrajectory&, const ParticleTrajectory::Position&,
                                     float radius) const
{
    return colorOfRadius(radius);
}

Rgb ParticleColorRad::flightColor(const ParticleTrajectory&, const ParticleTrajectory::Position&, float radius,
                                  double) const
{
    return colorOfRadius(radius);
}

}  // namespace tessaro::ParticleVis
