#pragma once

#include "core/settings/Vec3.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class CoupledDistribution;
class Domain;
class FiberProfile;
class ValueDistribution;

// What the fibre generators share about cross-sections and sizes: building a
// profile from its type name and a radius, the dtex conversion, the size
// range of their distributions and the profile and size checks. A profile
// type other than the eight names counts as "Circular".

// A new profile owned by the caller. radii are r times the "Values" list;
// only the arbitrary profile sets valid.
std::unique_ptr<FiberProfile> createFiberProfile(const QString& type, double radius, const std::vector<double>& radii,
                                                 const std::vector<double>& innerRadii, double innerDiameterFraction,
                                                 double fraction, const Vec3<double>& orientation,
                                                 std::uint32_t count, const std::vector<double>& angles,
                                                 bool& valid);

// dtex per squared metre of radius: profile area at r = 1 times the specific
// weight (g/cm^3) times 10^10.
double dtexFactor(const QString& type, double specificWeight, double fraction, double innerDiameterFraction,
                  std::uint32_t count, const std::vector<double>& values, const std::vector<double>& angles);
// Area of the arbitrary profile at r = 1 by sectors of N equal angle steps.
double arbitraryProfileArea(const std::vector<double>& values, const std::vector<double>& angles, int steps);
// The radius of a fibre of the given linear density.
double radiusFromDtex(double dtex, double factor);

// Nominal diameters 2r and lengths the distributions can yield.
struct FiberSizeRange {
    double minDiameter = 0.0;
    double maxDiameter = 0.0;
    double minLength = 0.0;
    double maxLength = 0.0;
};

FiberSizeRange fiberSizeRange(double factor, bool useDtex, bool coupled, const ValueDistribution& diameter,
                              const ValueDistribution& length, const ValueDistribution& dtex,
                              const CoupledDistribution& diameterLength, const CoupledDistribution& dtexLength);

// A vector perpendicular to the unit direction whose end point is uniform
// over the disc of the radius; two generator steps.
Vec3<double> randomOffsetInDisc(const Vec3<double>& direction, double radius);

// Generated fibres of this profile have a cavity.
bool profileHasCavity(const QString& type);

enum class FiberKind { Short, ShortBundle, Infinite, InfiniteBundle };

// Interval checks of the inner diameter and shape fractions; the first
// failure goes to errorText.
bool checkProfileParameters(const QString& type, double innerDiameterFraction, double fraction, QString& errorText);

struct FiberShape {
    QString type;
    double fraction = 0.5;
    double innerDiameterFraction = 0.5;
    std::vector<double> values;
    bool isRounded = false;
};

// Smallest fibres cover voxels: width, length and wall thickness.
bool checkMinimalFiberSize(FiberKind kind, const FiberShape& shape, const FiberSizeRange& range, const Domain& domain,
                           QString& message);
// Sizes a fibre can be drawn with at all: finite, positive and at most
// kMaximalFiberSizeToDomain times the largest side of the domain. The checks
// of the smallest and largest sizes that follow only ask, so these must refuse
// what no run can use; the first failure goes to errorText. withLength for
// the fibres of finite length; fromDtex when the diameters come from dtex.
constexpr double kMaximalFiberSizeToDomain = 1000.0;
bool checkFiberSizeValues(const FiberSizeRange& range, bool withLength, bool fromDtex, const Domain& domain,
                          QString& errorText);
// Largest fibres fit the domain; a failure is a warning for the caller. With
// planar set only the two axes other than axis count.
bool checkMaximalFiberSize(FiberKind kind, const FiberShape& shape, const FiberSizeRange& range, const Domain& domain,
                           bool planar, int axis, QString& message);

}  // namespace tessaro
