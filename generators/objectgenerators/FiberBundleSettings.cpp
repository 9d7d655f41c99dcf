/*
 * Holds the settings of a fibre bundle and fills a bundle with parallel fibres scattered over an
 * elliptical cross-section. addFibres works in a frame of its own, with the bundle axis along x
 * through the origin. It first represents each fibre by a thin slice, optionally lets
 * separateSlices push these apart in the y-z plane, and then builds the full fibres at the slices'
 * final places. The number of fibres, their radii and their lengths come from the caller.
 */
#include "generators/objectgenerators/FiberBundleSettings.h"

#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/fibresizes/FiberSizes.h"
#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectgenerators/FiberProfileSettings.h"
#include "generators/objectgenerators/TADGenerator.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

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

// Settings from before 2017 are read without overlap removal, and their angles are converted, so
// the members hold degrees whatever the release. write stores them in that form.
void FiberBundleSettings::read(SettingsMap& map, int release)
{
    removeOverlap = release >= Release2017 ? map.getBool(keys::RemoveOverlap) : false;
    generator::inBlock(map, QStringLiteral("FiberNumberDistribution"), [&] { fiberNumber.read(map); });
    generator::inBlock(map, QStringLiteral("BundleDiameter1Distribution"), [&] { diameter1.read(map); });
    generator::inBlock(map, QStringLiteral("BundleDiameter2Distribution"), [&] { diameter2.read(map); });
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.read(map, release); });
    generator::inBlock(map, QStringLiteral("FiberAngleDistribution"), [&] { fiberAngle.read(map); });
    // Stored in radians before 2017.
    if (release < Release2017)
        fiberAngle.transform(180.0 / std::numbers::pi, 1.0);
}

void FiberBundleSettings::write(SettingsMap& map) const
{
    map.put(keys::RemoveOverlap, removeOverlap);
    generator::inBlock(map, QStringLiteral("FiberNumberDistribution"), [&] { fiberNumber.write(map); });
    generator::inBlock(map, QStringLiteral("BundleDiameter1Distribution"), [&] { diameter1.write(map); });
    generator::inBlock(map, QStringLiteral("BundleDiameter2Distribution"), [&] { diameter2.write(map); });
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.write(map); });
    generator::inBlock(map, QStringLiteral("FiberAngleDistribution"), [&] { fiberAngle.write(map); });
}

// The two diameters are separate distributions and either may be the larger, so both maxima count:
// 6e-5 and 3e-5 give 3e-5.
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
    return true;
}

namespace {

// The cross-sections as slices of one voxel length, pushed apart on a
// periodic layout of 1 x ny x nz voxels in which everything outside the
// ellipse is an obstacle. Only the slices' places in the y-z plane change.
void separateSlices(std::vector<std::unique_ptr<BaseTAD>>& slices, double a, double b, double h)
{
    // The extra five voxels keep a strip of obstacle between the ellipse and its periodic images.
    // A semi-axis of 3e-5 with h = 1e-6 gives 60 + 5 = 65 voxels.
    const auto count = [h](double semiAxis) {
        return static_cast<std::int32_t>(std::round(2.0 * semiAxis / h)) + 5;
    };
    const std::int32_t ny = count(a);
    const std::int32_t nz = count(b);
    Domain layout;
    layout.setByVoxelNumber({0.0, 0.0, 0.0}, 1, ny, nz, h, {true, true, true});
    TadGeometry geometry(layout, std::vector<int>(slices.size(), 1), slices);

    VG obstacle;
    obstacle.resize(1, ny, nz);
    {
        // The ellipse sits at the layout's origin in y and z and wraps across
        // its faces; along x it covers the one voxel centre like the slices.
        const FiniteFiberTAD ellipse({0.5 * h, 0.0, 0.0}, {1.0, 0.0, 0.0}, h, Flat, Flat,
                                     std::make_unique<EllipticalFiberProfile>(a, b, Vec3<double>(0.0, 1.0, 0.0)));
        Voxelizer voxelizer(&obstacle, nullptr, geometry.domain.get(), getNumberOfThreads());
        voxelizer.addToVG(&ellipse, 1, 1);
    }
    // Swaps inside and outside: voxels the ellipse left at 0 become obstacle, and the ellipse
    // becomes free space.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            obstacle.set(0, y, z, obstacle.get(0, y, z) == 0 ? 1 : 0);

    // Taken from the random generator, so removing overlap uses up one more number and shifts the
    // draws that follow.
    const int seed = randomInt(1, 1000);
    QString errorText, message;
    double remaining = 0.0;
    geometry.removeOverlap(seed, 1000, 25, 0.0, 1e9, true, 4, 10, {false, true, true}, false, 0, false, 0.0, true,
                           &obstacle, false, false, 0.0, errorText, message, remaining);

    // The periodic image nearest to the bundle axis is the place in the bundle.
    const double ly = ny * h;
    const double lz = nz * h;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const Vec3<double> p = geometry.objects[i]->position();
        // The geometry ends with this function, so each moved slice is cloned out of it. Index i
        // must keep meaning the same fibre, because addFibres pairs it with lengths[i].
        slices[i] = geometry.objects[i]->clone();
        // Brings y and z to within half a layout length of the axis: with ly = 6.5e-5 a slice at
        // 6e-5 goes to -5e-6.
        const Vec3<double> q{0.5 * h, p.y - ly * std::round(p.y / ly), p.z - lz * std::round(p.z / lz)};
        static_cast<FiniteFiberTAD&>(*slices[i]).setPosition(q);
    }
}

}  // namespace

// An empty lengths asks for infinite fibres, for which isRounded has no effect; otherwise it needs
// one entry for each radius. a and b are the semi-axes of the ellipse along y and z, and h is the
// voxel length.
void FiberBundleSettings::addFibres(CombinedObjectTAD& bundle, const QString& type, const FiberProfileSettings& profile,
                                    const std::vector<double>& radii, const std::vector<double>& lengths,
                                    bool isRounded, double a, double b, double h)
{
    const bool infinite = lengths.empty();
    const int ends = isRounded ? Rounded : Flat;
    std::vector<std::unique_ptr<BaseTAD>> slices;
    for (std::size_t i = 0; i < radii.size(); ++i) {
        const double r = radii[i];
        double y = 0.0;
        double z = 0.0;
        // Without an ellipse to draw from, the fibre sits on the bundle axis.
        if (a > 0.0 && b > 0.0) {
            // Points are drawn in the bounding rectangle until one falls in the ellipse, which
            // keeps them uniform over its area. About 79 percent of the tries succeed; should all
            // fail, the last point is kept.
            for (int attempt = 0; attempt < MaxPositionAttempts; ++attempt) {
                y = randomUniform(-a, a);
                z = randomUniform(-b, b);
                if ((y / a) * (y / a) + (z / b) * (z / b) <= 1.0)
                    break;
            }
        }
        const double alpha = fiberAngle.draw() * std::numbers::pi / 180.0;
        // The profile's direction lies in the cross-section, at right angles to the fibre: 0
        // degrees is y and 90 degrees is z.
        const Vec3<double> orientation{0.0, std::cos(alpha), std::sin(alpha)};
        bool valid = true;
        auto fibreProfile = createFiberProfile(type, r, profile.radii(r), {}, profile.innerDiameterFraction,
                                               profile.fraction, orientation, profile.count(type), profile.angles,
                                               valid);
        // A slice of length h centred at 0.5 h fills exactly the single voxel layer of the layout
        // in separateSlices.
        slices.push_back(std::make_unique<FiniteFiberTAD>(Vec3<double>{0.5 * h, y, z}, Vec3<double>{1.0, 0.0, 0.0},
                                                          h, Flat, Flat, std::move(fibreProfile)));
    }
    // The limit leaves room for the voxels that separateSlices adds to each side. If a condition
    // fails, the fibres stay where they were drawn and may overlap.
    if (removeOverlap && h > 0.0 && a > 0.0 && b > 0.0 &&
        2.0 * std::max(a, b) / h < Voxelizer::maxAxisVoxels - 10)
        separateSlices(slices, a, b, h);

    const Vec3<double> x{1.0, 0.0, 0.0};
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const auto& slice = static_cast<const FiniteFiberTAD&>(*slices[i]);
        // Only y and z are taken over; the slice's offset of 0.5 h along x served the layout
        // alone.
        const Vec3<double> p{0.0, slice.position().y, slice.position().z};
        auto fibreProfile = slice.profile().clone();
        if (infinite)
            bundle.addObject(std::make_unique<InfiniteFiberTAD>(p, x, std::move(fibreProfile)), true);
        else
            bundle.addObject(std::make_unique<FiniteFiberTAD>(p, x, lengths[i], ends, ends, std::move(fibreProfile)),
                             true);
    }
}

}  // namespace tessaro
