#include "generators/objectediting/EditableGeometry.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/VectorOps.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using namespace vecops;

bool isFiberTypeName(const QString& type)
{
    const QString kind = type.left(5);
    return kind == QLatin1String("Infin") || kind == QLatin1String("Curve") || kind == QLatin1String("Gener") ||
           kind == QLatin1String("Short");
}

// The object as a combined object whose parts were all added and are all
// fibres by type name; null for any other object.
const CombinedObjectTAD* splitsIntoFibers(const BaseTAD& object)
{
    if (object.typeName() != QLatin1String("CombinedObject"))
        return nullptr;
    const auto* combined = dynamic_cast<const CombinedObjectTAD*>(&object);
    // A subtracted part carves the others; cut apart they would lose that.
    if (!combined || !combined->isUnion())
        return nullptr;
    const std::vector<BaseTAD*> parts = combined->getObjects();
    // An empty combined object has nothing to split and stays as it is.
    if (parts.empty())
        return nullptr;
    for (const BaseTAD* part : parts)
        if (!isFiberTypeName(part->typeName()))
            return nullptr;
    return combined;
}

} // namespace

// A straight fibre from Q - t d to Q + t d, Q the first point along the
// fibre strictly inside the box and t the largest upper corner coordinate.
std::unique_ptr<FiniteFiberTAD> TadGeometry::infiniteToFiniteFiber(const InfiniteFiberTAD& fibre) const
{
    const Domain& domain = *this->domain;
    const Vec3<double> lo = domain.origin;
    const Vec3<double> hi = domain.origin + domain.lengths();
    const double t = std::max({hi.x, hi.y, hi.z});
    const Vec3<double> p = fibre.position();
    const Vec3<double> d = fibre.direction();
    auto inside = [&](const Vec3<double>& q) {
        return q.x > lo.x && q.x < hi.x && q.y > lo.y && q.y < hi.y && q.z > lo.z && q.z < hi.z;
    };
    const double step = domain.voxelLength() > 0.0 ? 0.5 * domain.voxelLength() : 0.5;
    Vec3<double> q = p;
    for (long k = 0;; ++k) {
        const double u = step * static_cast<double>(k);
        const Vec3<double> back = p - d * u;
        const Vec3<double> forward = p + d * u;
        if (inside(back)) {
            q = back;
            break;
        }
        if (inside(forward)) {
            q = forward;
            break;
        }
        // |t|: below the coordinate origin t is negative and the search
        // would end before its first step, losing the fibre.
        if (u > 100.0 * std::abs(t)) {
            q = forward;
            break;
        }
    }
    return std::make_unique<FiniteFiberTAD>(q - d * t, q + d * t, 0, 0, fibre.profile().clone());
}

TadGeometry::TadGeometry() = default;

TadGeometry::TadGeometry(const Domain& d, std::vector<int> ids, const std::vector<const BaseTAD*>& source)
    : domain(std::make_unique<Domain>(d)), materialIds(std::move(ids))
{
    takeClones(source);
}

TadGeometry::TadGeometry(const Domain& d, std::vector<int> ids, const std::vector<std::unique_ptr<BaseTAD>>& source)
    : domain(std::make_unique<Domain>(d)), materialIds(std::move(ids))
{
    std::vector<const BaseTAD*> raw;
    raw.reserve(source.size());
    for (const auto& o : source)
        raw.push_back(o.get());
    takeClones(raw);
}

TadGeometry::~TadGeometry() = default;

void TadGeometry::takeClones(const std::vector<const BaseTAD*>& source)
{
    objects.reserve(source.size());
    for (const BaseTAD* o : source)
        objects.push_back(o->clone());
    for (const auto& o : objects) {
        if (!o->isResizable()) {
            allResizable = false;
            break;
        }
    }
}

std::array<int, 3> TadGeometry::periodicCell(Vec3<double>& p) const
{
    std::array<int, 3> cell{0, 0, 0};
    const Vec3<double> len = domain->lengths();
    for (int a = 0; a < 3; ++a) {
        const double o = domain->origin[a];
        const double l = len[a];
        if (!(l > 0.0))
            continue;
        // Whole lengths at once; the loops below only fix rounding. The box
        // is closed at both faces, so above it a point on a lattice plane
        // belongs to the cell below that plane.
        const double u = (p[a] - o) / l;
        const double n = u > 1.0 ? std::ceil(u) - 1.0 : (u < 0.0 ? std::floor(u) : 0.0);
        if (std::isfinite(n) && n != 0.0) {
            p[a] -= n * l;
            cell[a] += static_cast<int>(n);
        }
        while (p[a] < o) {
            p[a] += l;
            --cell[a];
        }
        while (p[a] > o + l) {
            p[a] -= l;
            ++cell[a];
        }
    }
    return cell;
}


std::vector<Vec3<double>> TadGeometry::boundaryCrossings(const Vec3<double>& a, const Vec3<double>& b) const
{
    const Vec3<double> len = domain->lengths();
    const Vec3<double> org = domain->origin;
    // Line parameters of every lattice plane crossed, computed exactly.
    std::vector<double> ts{0.0, 1.0};
    for (int ax = 0; ax < 3; ++ax) {
        const double da = b[ax] - a[ax];
        if (da == 0.0 || !(len[ax] > 0.0))
            continue;
        const double ka = (a[ax] - org[ax]) / len[ax];
        const double kb = (b[ax] - org[ax]) / len[ax];
        const double kLo = std::ceil(std::min(ka, kb));
        const double kHi = std::floor(std::max(ka, kb));
        for (double k = kLo; k <= kHi; k += 1.0) {
            const double t = (org[ax] + k * len[ax] - a[ax]) / da;
            if (t > 0.0 && t < 1.0)
                ts.push_back(t);
        }
    }
    // Crossings closer than 1e-12 of the segment are one (a corner or an
    // edge), and one that close to an end is that end: no piece of length 0.
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end(), [](double x, double y) { return y - x <= 1e-12; }), ts.end());
    if (ts.back() < 1.0)
        ts.back() = 1.0;
    std::vector<Vec3<double>> points;
    for (std::size_t k = 1; k + 1 < ts.size(); ++k)
        points.push_back(a + (b - a) * ts[k]);
    return points;
}

TadGeometry::FiberSegments TadGeometry::fiberSegments(const BaseTAD& fibre)
{
    FiberSegments parts;
    if (const auto* straight = dynamic_cast<const FiniteFiberTAD*>(&fibre)) {
        parts.segments.push_back(straight);
        parts.endType1 = straight->endType1();
        parts.endType2 = straight->endType2();
    } else if (const auto* chain = dynamic_cast<const FiberChainTAD*>(&fibre);
               chain && (dynamic_cast<const CurvedFiberTAD*>(chain) || dynamic_cast<const GeneralFiberTAD*>(chain))) {
        for (int s = 0; s < chain->numberOfSegments(); ++s)
            parts.segments.push_back(&chain->segment(s));
        parts.endType1 = chain->endType1();
        parts.endType2 = chain->endType2();
    }
    return parts;
}

std::unique_ptr<BaseTAD> TadGeometry::newFiberPiece(const BaseTAD& source, int endType1, int endType2,
                                                    const FiberProfile& profile)
{
    if (dynamic_cast<const CurvedFiberTAD*>(&source))
        return std::make_unique<CurvedFiberTAD>(endType1, endType2, profile.clone());
    if (dynamic_cast<const GeneralFiberTAD*>(&source))
        return std::make_unique<GeneralFiberTAD>(endType1, endType2, profile.clone());
    // The real ends come with the one part a straight piece receives.
    return std::make_unique<FiniteFiberTAD>(Vec3<double>(0, 0, 0), Vec3<double>(1, 0, 0), endType1, endType2,
                                            profile.clone());
}

void TadGeometry::appendToFiberPiece(BaseTAD& piece, const Vec3<double>& from, const Vec3<double>& to,
                                     const FiniteFiberTAD& segment)
{
    if (auto* curved = dynamic_cast<CurvedFiberTAD*>(&piece)) {
        curved->addSegment(from, to);
    } else if (auto* general = dynamic_cast<GeneralFiberTAD*>(&piece)) {
        general->addSegment(from, to, segment.profile().clone());
    } else if (auto* straight = dynamic_cast<FiniteFiberTAD*>(&piece)) {
        straight->setStartPoint(from);
        straight->setEndPoint(to);
    }
}

std::vector<std::unique_ptr<BaseTAD>> TadGeometry::cutFiber(const BaseTAD& source) const
{
    std::vector<std::unique_ptr<BaseTAD>> pieces;
    std::unique_ptr<BaseTAD> finite;
    const BaseTAD* fibre = &source;
    if (const auto* inf = dynamic_cast<const InfiniteFiberTAD*>(fibre)) {
        finite = infiniteToFiniteFiber(*inf);
        fibre = finite.get();
    }
    const FiberSegments parts = fiberSegments(*fibre);
    if (parts.segments.empty())
        return pieces;
    std::unique_ptr<BaseTAD> current = newFiberPiece(*fibre, parts.endType1, 0, parts.segments.front()->profile());
    for (const FiniteFiberTAD* segment : parts.segments) {
        // a, the crossings in order, b: consecutive points bound the parts.
        const Vec3<double> a = segment->getStartPoint();
        const Vec3<double> b = segment->getEndPoint();
        std::vector<Vec3<double>> ends{a};
        const std::vector<Vec3<double>> crossings = boundaryCrossings(a, b);
        ends.insert(ends.end(), crossings.begin(), crossings.end());
        ends.push_back(b);
        for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
            if (k > 0) {
                pieces.push_back(std::move(current));
                current = newFiberPiece(*fibre, 0, 0, segment->profile());
            }
            appendToFiberPiece(*current, ends[k], ends[k + 1], *segment);
        }
    }
    if (auto* chain = dynamic_cast<FiberChainTAD*>(current.get()))
        chain->setEndType2(parts.endType2);
    else
        static_cast<FiniteFiberTAD&>(*current).setEndType2(parts.endType2);
    pieces.push_back(std::move(current));
    return pieces;
}

void TadGeometry::placeFiberPieces(std::vector<std::unique_ptr<BaseTAD>>& pieces) const
{
    const Vec3<double> len = domain->lengths();
    std::vector<std::unique_ptr<BaseTAD>> kept;
    for (std::unique_ptr<BaseTAD>& piece : pieces) {
        // Reference point: the midpoint of the first segment (the whole
        // piece for a straight fibre).
        const auto* chain = dynamic_cast<const FiberChainTAD*>(piece.get());
        const FiniteFiberTAD& first = chain ? chain->segment(0) : static_cast<const FiniteFiberTAD&>(*piece);
        Vec3<double> ref = (first.getStartPoint() + first.getEndPoint()) * 0.5;
        const std::array<int, 3> cell = periodicCell(ref);
        Vec3<double> shift(0, 0, 0);
        bool keep = true;
        for (int ax = 0; ax < 3; ++ax) {
            if (domain->periodic[ax])
                shift[ax] = -cell[ax] * len[ax];
            else if (cell[ax] != 0)
                keep = false;
        }
        if (!keep)
            continue;
        if (!isZero(shift))
            piece->translate(shift);
        kept.push_back(std::move(piece));
    }
    pieces = std::move(kept);
}

void TadGeometry::cutFibersToDomain()
{
    if (!domain)
        return;
    ProgressScope scope(QStringLiteral("Cut Fibers to Domain"), static_cast<std::int64_t>(objects.size()));
    ProgressData& progress = ProgressData::instance();
    progress.setValue(0);
    std::vector<std::unique_ptr<BaseTAD>> newObjects;
    std::vector<int> newIds;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        progress.setValue(static_cast<std::int64_t>(i + 1));
        const int m = i < materialIds.size() ? materialIds[i] : 0;
        const CombinedObjectTAD* combined = splitsIntoFibers(*objects[i]);
        if (!combined) {
            std::vector<std::unique_ptr<BaseTAD>> pieces = cutFiber(*objects[i]);
            if (pieces.empty()) {
                // Not a fibre (or a polyline without segments): kept as it is.
                newObjects.push_back(std::move(objects[i]));
                newIds.push_back(m);
                continue;
            }
            placeFiberPieces(pieces);
            for (std::unique_ptr<BaseTAD>& piece : pieces) {
                newObjects.push_back(std::move(piece));
                newIds.push_back(m);
            }
            continue;
        }
        // The parts are cut as single fibres; what is left of all of them
        // forms one new combined object, so the object keeps one ID slot.
        std::vector<std::unique_ptr<BaseTAD>> collected;
        for (const BaseTAD* part : combined->getObjects()) {
            std::vector<std::unique_ptr<BaseTAD>> pieces = cutFiber(*part);
            if (pieces.empty()) {
                // A polyline part without segments holds nothing to cut.
                collected.push_back(part->clone());
                continue;
            }
            placeFiberPieces(pieces);
            for (std::unique_ptr<BaseTAD>& piece : pieces)
                collected.push_back(std::move(piece));
        }
        if (collected.empty())
            continue;
        auto rebuilt = std::make_unique<CombinedObjectTAD>();
        for (std::unique_ptr<BaseTAD>& piece : collected)
            rebuilt->addObject(std::move(piece), true);
        newObjects.push_back(std::move(rebuilt));
        newIds.push_back(m);
    }
    objects = std::move(newObjects);
    materialIds = std::move(newIds);
    progress.finish();
}

void voxelizeCavities(VG& grid, const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects)
{
    if (domain.HollowMaterialID == 0)
        return;
    Voxelizer voxelizer(&grid, nullptr, &domain, 1);
    voxelizer.setOverlapMode(2);
    const auto id = static_cast<unsigned char>(domain.HollowMaterialID & 0xff);
    for (const auto& o : objects) {
        if (!o || !o->isHollow())
            continue;
        // The filled body, written only where voxels still hold 0, is the cavity.
        std::unique_ptr<BaseTAD> filled = o->makeFilledObject();
        if (filled)
            voxelizer.addToVG(filled.get(), id, 0);
    }
}

void TadGeometry::addCavitiesToVG(VG& grid, const Domain& domain,
                                  const std::vector<std::unique_ptr<BaseTAD>>& objects)
{
    voxelizeCavities(grid, domain, objects);
}

} // namespace tessaro
