#pragma once

#include "generators/distributions/OrientationDistribution.h"
#include "generators/distributions/ValueDistribution.h"

#include "core/settings/Vec3.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

class CombinedObjectTAD;
class Domain;
class SettingsMap;
struct FiberProfileSettings;

// What the two bundle generators share: the bundle's own settings and the
// layout of parallel fibres in its elliptical cross-section.
struct FiberBundleSettings {
    bool removeOverlap = true;
    IntValueDistribution fiberNumber;
    ValueDistribution diameter1;
    ValueDistribution diameter2;
    OrientationDistribution orientation;
    // Degrees.
    ValueDistribution fiberAngle;

    FiberBundleSettings();

    void read(SettingsMap& map, int release);
    void write(SettingsMap& map) const;
    // Half the largest bundle diameter.
    double largestHalfDiameter() const;
    // Bundle diameters must leave room for a fibre position.
    bool check(QString& errorText) const;

    // Per fibre of the given radii, in order: the position in the ellipse of
    // semi-axes a, b (two uniform draws per attempt), then the profile angle.
    // With removeOverlap the cross-sections are then pushed apart inside the
    // ellipse on a one-voxel-thick layout of voxel length h. Fibres run along
    // local x; lengths empty makes infinite fibres.
    void addFibres(CombinedObjectTAD& bundle, const QString& profileType, const FiberProfileSettings& profile,
                   const std::vector<double>& radii, const std::vector<double>& lengths, bool isRounded,
                   double a, double b, double h);

    // Attempts of the position draw in the ellipse before the centre is taken.
    static constexpr int MaxPositionAttempts = 1000000;
};

}  // namespace tessaro
