#pragma once

#include "core/settings/Vec3.h"
#include "generators/fibresizes/FiberSizes.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class FiberProfile;
class SettingsMap;

// The cross-section parameters the straight fibre generators share; which of
// them a profile type reads and writes is fixed per type.
struct FiberProfileSettings {
    double fraction = 0.5;
    double innerDiameterFraction = 0.5;
    std::uint32_t numberOfLeaves = 3;
    std::uint32_t numberOfEdges = 3;
    std::vector<double> angles{90.0, 180.0, 270.0};
    std::vector<double> values{1.0, 0.5, 1.0, 0.5};

    // The rosette's shape fraction is stored under rosettaFractionKey.
    void read(SettingsMap& map, const QString& type, const QString& rosettaFractionKey);
    void write(SettingsMap& map, const QString& type, const QString& rosettaFractionKey) const;

    std::uint32_t count(const QString& type) const;
    double dtexFactor(const QString& type, double specificWeight) const;
    // r times Values.
    std::vector<double> radii(double r) const;
    // The largest distance of the profile boundary from the axis at radius r.
    double largestRadius(const QString& type, double r) const;
    std::unique_ptr<FiberProfile> makeProfile(const QString& type, double r, const Vec3<double>& orientation) const;
    FiberShape shape(const QString& type, bool isRounded) const;
};

}  // namespace tessaro
