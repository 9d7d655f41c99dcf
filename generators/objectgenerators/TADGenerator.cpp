/*
 * Turns the type text of a settings record into the matching generator and fills it from the same
 * map, and supplies helpers for size tests and weighted draws. create compares the text with names
 * put together from a prefix, a profile and a suffix. ShortFiberGenerator::name builds its text in
 * the same way, so both sides must change together. The pyramid and sphere generators base their
 * size checks on minimalSize and checkMaximalDimensions, and the latter measures the domain with
 * the length functions defined here.
 */
#include "generators/objectgenerators/TADGenerator.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/objectgenerators/BoxGenerator.h"
#include "generators/objectgenerators/BundleInfFiberGenerator.h"
#include "generators/objectgenerators/BundleShortFiberGenerator.h"
#include "generators/objectgenerators/CombinedGenerator.h"
#include "generators/objectgenerators/CurvedFiberGenerator.h"
#include "generators/objectgenerators/ConvexPolyhedronGenerator.h"
#include "generators/objectgenerators/EllipsoidGenerator.h"
#include "generators/objectgenerators/GeneralCurvedFiberGenerator.h"
#include "generators/objectgenerators/HollowSphereGenerator.h"
#include "generators/objectgenerators/InfFiberGenerator.h"
#include "generators/objectgenerators/PaperFiberGenerator.h"
#include "generators/objectgenerators/PlanarPolyhedronGenerator.h"
#include "generators/objectgenerators/PyramidGenerator.h"
#include "generators/objectgenerators/ShortFiberGenerator.h"
#include "generators/objectgenerators/SphereGenerator.h"
#include "structure/objects/Domain.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace tessaro {

TADGenerator::~TADGenerator() = default;

std::unique_ptr<TADGenerator> TADGenerator::create(SettingsMap& map, int release, int variant)
{
    const QString type = map.getString(keys::Type);
    // The temporary byte array lives until the end of this statement, so the pointer into it is
    // valid during the call.
    logDebug("Object-Type = %s.\n", type.toUtf8().constData());

    using Maker = std::function<std::unique_ptr<TADGenerator>()>;
    // The table holds makers, not generators, so only the matching entry builds an object. The
    // lambdas refer to variant by reference, which works because the table does not outlive this
    // call.
    const std::pair<const char*, Maker> compact[] = {
        {"SphereGenerator", [&] { return std::make_unique<SphereGenerator>(variant); }},
        {"HollowSphereGenerator", [&] { return std::make_unique<HollowSphereGenerator>(variant); }},
        {"EllipsoidGenerator", [&] { return std::make_unique<EllipsoidGenerator>(variant); }},
        {"BoxGenerator", [&] { return std::make_unique<BoxGenerator>(variant); }},
        {"PlanarPolyhedronGenerator", [&] { return std::make_unique<PlanarPolyhedronGenerator>(variant); }},
        {"ConvexPolyhedronGenerator", [&] { return std::make_unique<ConvexPolyhedronGenerator>(variant); }},
        {"PyramidGenerator", [&] { return std::make_unique<PyramidGenerator>(variant); }},
        {"CombinedGenerator", [&] { return std::make_unique<CombinedGenerator>(variant); }},
    };
    std::unique_ptr<TADGenerator> made;
    for (const auto& [name, make] : compact) {
        if (type == QLatin1String(name)) {
            made = make();
            break;
        }
    }
    const char* infiniteProfiles[] = {"Circular", "Hollow",  "Elliptical",  "Cellulose",
                                      "Rosetta",  "Angular", "Rectangular", "Arbitrary"};
    // From here on each loop stops as soon as a generator exists, so a later family cannot replace
    // an earlier match.
    for (const char* p : infiniteProfiles) {
        if (made)
            break;
        const QString profile = QLatin1String(p);
        if (type == QStringLiteral("Infinite") + profile + QStringLiteral("FiberGenerator"))
            made = std::make_unique<InfFiberGenerator>(profile);
    }
    const char* shortProfiles[] = {"Circular",  "Hollow",  "Rosetta",     "Elliptical",
                                   "Cellulose", "Angular", "Rectangular", "Arbitrary"};
    for (const char* p : shortProfiles) {
        if (made)
            break;
        const QString profile = QLatin1String(p);
        if (type == QStringLiteral("Short") + profile + QStringLiteral("FiberGenerator"))
            made = std::make_unique<ShortFiberGenerator>(profile, variant);
    }
    const char* curvedProfiles[] = {"Circular", "Hollow", "Rosetta", "Angular"};
    for (const char* p : curvedProfiles) {
        if (made)
            break;
        const QString profile = QLatin1String(p);
        // The whole text is compared, so "GeneralCurvedEllipticalFiberGenerator" does not match
        // here and is left to the next loop.
        if (type == QStringLiteral("Curved") + profile + QStringLiteral("FiberGenerator"))
            made = std::make_unique<CurvedFiberGenerator>(profile);
    }
    const char* generalProfiles[] = {"Elliptical", "Cellulose", "Rectangular"};
    for (const char* p : generalProfiles) {
        if (made)
            break;
        const QString profile = QLatin1String(p);
        if (type == QStringLiteral("GeneralCurved") + profile + QStringLiteral("FiberGenerator"))
            made = std::make_unique<GeneralCurvedFiberGenerator>(profile);
    }
    const char* paperProfiles[] = {"Circular", "Elliptical", "Cellulose", "Rectangular"};
    for (const char* kind : {"Short", "Infinite"}) {
        for (const char* p : paperProfiles) {
            // This leaves only the inner loop; the outer one may still go on to "Infinite", where
            // the same test stops it at once.
            if (made)
                break;
            const QString profile = QLatin1String(p);
            if (type == QLatin1String(kind) + profile + QStringLiteral("PaperFiberGenerator"))
                made = std::make_unique<PaperFiberGenerator>(profile, QLatin1String(kind), variant);
        }
    }
    // Both bundle families accept the profiles of the infinite fibres, so a profile added to that
    // list is offered for bundles as well.
    for (const char* p : infiniteProfiles) {
        if (made)
            break;
        const QString profile = QLatin1String(p);
        if (type == QStringLiteral("BundleShort") + profile + QStringLiteral("FiberGenerator"))
            made = std::make_unique<BundleShortFiberGenerator>(profile, variant);
        else if (type == QStringLiteral("BundleInfinite") + profile + QStringLiteral("FiberGenerator"))
            made = std::make_unique<BundleInfFiberGenerator>(profile);
    }
    if (!made)
        return nullptr;
    // The settings are read from the same map and prefix as the type, so the caller must leave the
    // prefix in place until create returns.
    made->readFromMap(map, release);
    return made;
}

namespace {

double axisLength(const Domain& domain, int a)
{
    return domain.lengths()[a];
}

// Collects the side lengths that count and lets pick reduce them to one, so the largest and
// smallest variants share the choice of axes.
template <typename Pick>
double domainLength(const Domain& domain, bool planar, int axis, Pick pick)
{
    if (!planar)
        return pick({axisLength(domain, 0), axisLength(domain, 1), axisLength(domain, 2)});
    // Returning 0 for a wrong axis makes checkMaximalDimensions fail for any positive size.
    if (axis < 0 || axis > 2)
        return 0.0;
    // The modulo wraps round to the two other axes: axis 1 gives 2 and 0, axis 2 gives 0 and 1.
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    return pick({axisLength(domain, a), axisLength(domain, b)});
}

}  // namespace

double largestDomainLength(const Domain& domain, bool planar, int axis)
{
    return domainLength(domain, planar, axis, [](std::initializer_list<double> l) { return std::max(l); });
}

double smallestDomainLength(const Domain& domain, bool planar, int axis)
{
    return domainLength(domain, planar, axis, [](std::initializer_list<double> l) { return std::min(l); });
}

int drawIndexByProbability(std::vector<double>& probabilities)
{
    const int n = static_cast<int>(probabilities.size());
    // Drawn even for an empty or one-entry list, so the random sequence advances by one draw
    // whatever the length.
    const double u = randomUnit();
    // The last index is the fallback, so rounding errors in the sum cannot leave the draw without
    // a result; an empty list gives 0.
    int result = std::max(n - 1, 0);
    double sum = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        sum += probabilities[std::size_t(i)];
        if (u < sum) {
            result = i;
            break;
        }
    }
    probabilities.clear();
    return result;
}

namespace generator {

double minimalSize(const Domain& domain)
{
    // This is the space diagonal of a cubic voxel: a voxel length of 2e-6 gives about 3.46e-6.
    return std::sqrt(3.0) * domain.voxelLength();
}

bool isPeriodic(const Domain& domain)
{
    return domain.periodic[0] || domain.periodic[1] || domain.periodic[2];
}

bool checkMaximalDimensions(const Domain& domain, bool planar, int axis, double largest, double smallest,
                            const QString& periodicMessage, const QString& fillingMessage, QString& message)
{
    // One periodic axis is enough for the stricter test, which uses the shortest of the counted
    // sides even if that side is not periodic. With sides 10, 20 and 30 and an object of 12 by 5,
    // it fails because 10 < 12.
    if (isPeriodic(domain)) {
        if (smallestDomainLength(domain, planar, axis) < largest) {
            message = periodicMessage;
            return false;
        }
        return true;
    }
    // Without periodicity an object may be longer than the domain; the same 12 by 5 object passes,
    // since only a smallest dimension above 30 would be refused.
    if (largestDomainLength(domain, planar, axis) < smallest) {
        message = fillingMessage;
        return false;
    }
    return true;
}

}  // namespace generator

}  // namespace tessaro
