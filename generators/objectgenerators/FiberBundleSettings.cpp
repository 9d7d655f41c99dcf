#include "generators/objectgenerators/FiberBundleSettings.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/fibresizes/FiberSizes.h"
#include "generators/objectgenerators/FiberProfileSettings.h"
#include "generators/objectgenerators/TADGenerator.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/objects/CombinedObjectTAD.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

FiberBundleSettings::FiberBundleSettings()
{
    fiberNumber.setConstant(10);
    diameter1.setConstant(6e-5);
    diameter2.setConstant(3e-5);
    fiberAngle.setUniform(0.0, 360.0);
}

void FiberBundleSettings::read(SettingsMap& map, int release)
{
    removeOverlap = release >= Release2017 ? map.getBool(QStringLiteral("RemoveOverlap")) : false;
    generator::inBlock(map, QStringLiteral("FiberNumberDistribution"), [&] { fiberNumber.read(map); });
    generator::inBlock(map, QStringLiteral("BundleDiameter1Distribution"), [&] { diameter1.read(map); });
    generator::inBlock(map, QStringLiteral("BundleDiameter2Distribution"), [&] { diameter2.read(map); });
    generator::inBlock(map, QStringLiteral("OrientationDistribution"), [&] { orientation.read(map, release); });
    generator::inBlock(map, QStringLiteral("FiberAngleDistribution"), [&] { fiberAngle.read(map); });
    // Stored in radians before 2017.
    if (release < Release2017)
        fiberAngle.transform(180.0 / std::numbers::pi, 1.0);
}

void FiberBundleSettings::write(SettingsMap& map) const
{
    map.put(QStringLiteral("RemoveOverlap"), removeOverlap);
    generator::inBlock(map, QStringLiteral("FiberNumberDistribution"), [&] { fiberNumber.write(map); });
    generator::inBlock(map, QStringLiteral("BundleDiameter1Distribution"), [&] { diameter1.write(map); });
    generator::inBlock(map, QStringLiteral("BundleDiameter2Distribution"), [&] { diameter2.write(map); });
    generator::inBlock(map, QStringLiteral("OrientationDistribution"), [&] { orientation.write(map); });
    generator::inBlock(map, QStringLiteral("FiberAngleDistribution"), [&] { fiberAngle.write(map); });
}

double FiberBundleSettings::largestHalfDiameter() const
{
    return 0.5 * std::max(diameter1.maxValue(), diameter2.maxValue());
}

bool FiberBundleSettings::check(QString& errorText) const
{
    if (!(diameter1.minValue() > 0.0 && diameter2.minValue() > 0.0)) {
        errorText = QStringLiteral("The diameters of a fiber bundle must be larger than 0.");
        return false;
    }
    if (removeOverlap) {
        errorText = QStringLiteral("The overlap removal inside fiber bundles is not available; switch RemoveOverlap off.");
        return false;
    }
    return true;
}

void FiberBundleSettings::addFibres(CombinedObjectTAD& bundle, const QString& type, const FiberProfileSettings& profile,
                                    const std::vector<double>& radii, const std::vector<double>& lengths,
                                    bool isRounded, double a, double b)
{
    const bool infinite = lengths.empty();
    const int ends = isRounded ? Rounded : Flat;
    for (std::size_t i = 0; i < radii.size(); ++i) {
        const double r = radii[i];
        double y = 0.0;
        double z = 0.0;
        // Without an ellipse to draw from, the fibre sits on the bundle axis.
        if (a > 0.0 && b > 0.0) {
            for (int attempt = 0; attempt < MaxPositionAttempts; ++attempt) {
                y = randomUniform(-a, a);
                z = randomUniform(-b, b);
                if ((y / a) * (y / a) + (z / b) * (z / b) <= 1.0)
                    break;
            }
        }
        const double alpha = fiberAngle.draw() * std::numbers::pi / 180.0;
        const Vec3<double> orientation{0.0, std::cos(alpha), std::sin(alpha)};
        bool valid = true;
        auto fibreProfile = createFiberProfile(type, r, profile.radii(r), {}, profile.innerDiameterFraction,
                                               profile.fraction, orientation, profile.count(type), profile.angles,
                                               valid);
        const Vec3<double> p{0.0, y, z};
        const Vec3<double> x{1.0, 0.0, 0.0};
        if (infinite)
            bundle.addObject(std::make_unique<InfiniteFiberTAD>(p, x, std::move(fibreProfile)), true);
        else
            bundle.addObject(std::make_unique<FiniteFiberTAD>(p, x, lengths[i], ends, ends, std::move(fibreProfile)),
                             true);
    }
}

}  // namespace tessaro
