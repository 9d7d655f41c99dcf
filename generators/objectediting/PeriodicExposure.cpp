#include "generators/objectediting/EditableGeometry.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/objects/FiberBaseTAD.h"
#include "structure/objects/ListBaseTAD.h"
#include "structure/objects/SphereBaseTAD.h"

#include <cmath>

namespace tessaro {

namespace {

// The smallest c >= 1 with o <= low + c L, 0 when o <= low already. The
// division gives c at once; the steps after it only mend rounding.
int periodsBelow(double o, double low, double L)
{
    if (o <= low)
        return 0;
    double c = std::ceil((o - low) / L);
    if (!(c >= 1.0))
        c = 1.0;
    for (int step = 0; step < 2 && c > 1.0 && o <= low + (c - 1.0) * L; ++step)
        c -= 1.0;
    for (int step = 0; step < 2 && o > low + c * L; ++step)
        c += 1.0;
    return static_cast<int>(c);
}

// The number of k = 0, 1, ... with top - k L >= o + L.
int periodsAbove(double top, double o, double L)
{
    if (!(top >= o + L))
        return 0;
    double n = std::floor((top - o - L) / L) + 1.0;
    if (!(n >= 1.0))
        n = 1.0;
    for (int step = 0; step < 2 && n > 1.0 && !(top - (n - 1.0) * L >= o + L); ++step)
        n -= 1.0;
    for (int step = 0; step < 2 && top - n * L >= o + L; ++step)
        n += 1.0;
    return static_cast<int>(n);
}

// The shift along one axis that brings coordinate p into [o, o + L): whole
// periods at once, the loops only fix rounding. 0 for a length that is not
// positive or a coordinate that is not finite.
double shiftIntoDomain(double p, double o, double L)
{
    if (!(L > 0.0) || !std::isfinite(p))
        return 0.0;
    double shift = 0.0;
    const double n = std::floor((p - o) / L);
    if (std::isfinite(n) && n != 0.0)
        shift = -n * L;
    for (int step = 0; step < 4 && o > p + shift; ++step)
        shift += L;
    for (int step = 0; step < 4 && p + shift >= o + L; ++step)
        shift -= L;
    return shift;
}

// Radius of a sphere about the object's position that holds it; false for an
// object of no family with a known size.
bool enclosingSphere(const BaseTAD& object, double& R)
{
    if (dynamic_cast<const SphereBaseTAD*>(&object) != nullptr) {
        R = object.radius();
        return true;
    }
    if (const auto* fibre = dynamic_cast<const FiberBaseTAD*>(&object)) {
        const double r = fibre->radius();
        const double e = fibre->axialExtent();
        R = std::sqrt(r * r + e * e);
        return true;
    }
    if (const auto* list = dynamic_cast<const ListBaseTAD*>(&object)) {
        R = list->boundingRadius();
        return true;
    }
    return false;
}

}  // namespace

std::vector<Vec3<double>> TadGeometry::periodicImageOffsets(const Vec3<double>& p, double R) const
{
    std::array<int, 3> lo{0, 0, 0};
    std::array<int, 3> hi{0, 0, 0};
    const Vec3<double> L = domain ? domain->lengths() : Vec3<double>(0, 0, 0);
    if (domain && std::isfinite(R)) {
        for (int a = 0; a < 3; ++a) {
            if (!domain->periodic[std::size_t(a)] || !(L[a] > 0.0) || !std::isfinite(p[a]))
                continue;
            const double o = domain->origin[a];
            lo[std::size_t(a)] = periodsBelow(o, p[a] - R, L[a]);
            hi[std::size_t(a)] = periodsAbove(p[a] + R, o, L[a]);
        }
    }
    const auto shift = [](int i, double length) { return i == 0 ? 0.0 : -i * length; };
    std::vector<Vec3<double>> offsets;
    for (int i = -lo[0]; i <= hi[0]; ++i) {
        for (int j = -lo[1]; j <= hi[1]; ++j) {
            for (int k = -lo[2]; k <= hi[2]; ++k) {
                if (i == 0 && j == 0 && k == 0)
                    continue;
                offsets.emplace_back(shift(i, L.x), shift(j, L.y), shift(k, L.z));
            }
        }
    }
    return offsets;
}

void TadGeometry::exposePeriodicObjects(QString& warnings)
{
    if (!domain || (!domain->periodic[0] && !domain->periodic[1] && !domain->periodic[2])) {
        logDebug("Periodicity is false: nothing to do.\n");
        return;
    }
    logDebug("Expose periodic objects...\n");
    ProgressScope progress(QStringLiteral("Expose Periodic Objects"), static_cast<std::int64_t>(objects.size()));
    ProgressData::instance().setValue(0);

    const Vec3<double> L = domain->lengths();
    const Vec3<double> o = domain->origin;
    bool infiniteFibre = false;
    bool unsupported = false;
    std::vector<std::unique_ptr<BaseTAD>> newObjects;
    std::vector<int> newIds;
    newObjects.reserve(objects.size());
    newIds.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::unique_ptr<BaseTAD> object = std::move(objects[i]);
        const int m = i < materialIds.size() ? materialIds[i] : 0;
        if (!object)
            continue;
        // The shift is worked out on the coordinates, so an object whose
        // translation leaves its position unchanged cannot stall the moves.
        const Vec3<double> p = object->position();
        Vec3<double> move(0, 0, 0);
        for (int a = 0; a < 3; ++a) {
            if (domain->periodic[std::size_t(a)])
                move[a] = shiftIntoDomain(p[a], o[a], L[a]);
        }
        if (move.x != 0.0 || move.y != 0.0 || move.z != 0.0)
            object->translate(move);
        const BaseTAD& moved = *object;
        newObjects.push_back(std::move(object));
        newIds.push_back(m);
        ProgressData::instance().setValue(static_cast<std::int64_t>(i + 1));

        if (moved.typeName().startsWith(QStringLiteral("Infini"))) {
            logDebug("Cannot add periodic copies of infinite fibers.\n");
            infiniteFibre = true;
            continue;
        }
        double R = 0.0;
        if (!enclosingSphere(moved, R)) {
            unsupported = true;
            continue;
        }
        for (const Vec3<double>& offset : periodicImageOffsets(moved.position(), R)) {
            std::unique_ptr<BaseTAD> image = moved.clone();
            image->translate(offset);
            newObjects.push_back(std::move(image));
            newIds.push_back(m);
        }
    }
    if (infiniteFibre)
        warnings += QStringLiteral("Cannot add periodic copies of infinite fibers.\n");
    if (unsupported)
        warnings += QStringLiteral("Unsupported tad type found.");

    objects = std::move(newObjects);
    materialIds = std::move(newIds);
    domain->periodic = {false, false, false};
    logDebug("... done\n");
}

}  // namespace tessaro
