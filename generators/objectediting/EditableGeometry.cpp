#include "generators/objectediting/EditableGeometry.h"

#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/VectorOps.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using namespace vecops;

// A straight fibre from Q - t d to Q + t d, Q the first point along the
// fibre strictly inside the box and t the largest upper corner coordinate.
std::unique_ptr<FiniteFiberTAD> infiniteToFiniteFiber(const InfiniteFiberTAD& fibre, const Domain& domain)
{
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
        if (u > 100.0 * std::abs(t)) {
            q = forward;
            break;
        }
    }
    return std::make_unique<FiniteFiberTAD>(q - d * t, q + d * t, 0, 0, fibre.profile().clone());
}

} // namespace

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
        // Whole lengths at once; the loops below only fix rounding.
        const double n = std::floor((p[a] - o) / l);
        if (std::isfinite(n) && n != 0.0 && !(p[a] == o + l)) {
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

namespace {

struct FibreSegment
{
    Vec3<double> from;
    Vec3<double> to;
    const FiberProfile* profile;
};

struct FibrePiece
{
    std::vector<FibreSegment> segments;
    int endType1 = 0;
    int endType2 = 0;
};

enum class FibreKind { Straight, Curved, General };

std::unique_ptr<BaseTAD> buildPiece(const FibrePiece& piece, FibreKind kind, const FiberProfile& fibreProfile)
{
    if (kind == FibreKind::Straight)
        return std::make_unique<FiniteFiberTAD>(piece.segments.front().from, piece.segments.back().to,
                                                piece.endType1, piece.endType2, fibreProfile.clone());
    if (kind == FibreKind::Curved) {
        auto f = std::make_unique<CurvedFiberTAD>(piece.endType1, piece.endType2, fibreProfile.clone());
        for (const auto& s : piece.segments)
            f->addSegment(s.from, s.to);
        return f;
    }
    auto f = std::make_unique<GeneralFiberTAD>(piece.endType1, piece.endType2, fibreProfile.clone());
    for (const auto& s : piece.segments)
        f->addSegment(s.from, s.to, s.profile->clone());
    return f;
}

} // namespace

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

void TadGeometry::cutFibersToDomain()
{
    if (!domain)
        return;
    const Vec3<double> len = domain->lengths();
    std::vector<std::unique_ptr<BaseTAD>> newObjects;
    std::vector<int> newIds;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const int m = i < materialIds.size() ? materialIds[i] : 0;
        std::unique_ptr<FiniteFiberTAD> straight;
        if (const auto* inf = dynamic_cast<const InfiniteFiberTAD*>(objects[i].get()))
            straight = infiniteToFiniteFiber(*inf, *domain);
        else if (const auto* fin = dynamic_cast<const FiniteFiberTAD*>(objects[i].get()))
            straight.reset(static_cast<FiniteFiberTAD*>(fin->clone().release()));
        const auto* chain = dynamic_cast<const FiberChainTAD*>(objects[i].get());
        FibreKind kind = FibreKind::Straight;
        std::vector<FibreSegment> segments;
        int e1 = 0, e2 = 0;
        const FiberProfile* fibreProfile = nullptr;
        if (straight) {
            segments.push_back({straight->getStartPoint(), straight->getEndPoint(), &straight->profile()});
            e1 = straight->endType1();
            e2 = straight->endType2();
            fibreProfile = &straight->profile();
        } else if (chain && chain->numberOfSegments() > 0 &&
                   (dynamic_cast<const CurvedFiberTAD*>(chain) || dynamic_cast<const GeneralFiberTAD*>(chain))) {
            kind = dynamic_cast<const CurvedFiberTAD*>(chain) ? FibreKind::Curved : FibreKind::General;
            for (int s = 0; s < chain->numberOfSegments(); ++s) {
                const FiniteFiberTAD& seg = chain->segment(s);
                segments.push_back({seg.getStartPoint(), seg.getEndPoint(), &seg.profile()});
            }
            e1 = chain->endType1();
            e2 = chain->endType2();
            fibreProfile = &chain->profile();
        } else {
            newObjects.push_back(std::move(objects[i]));
            newIds.push_back(m);
            continue;
        }
        std::vector<FibrePiece> pieces;
        FibrePiece current;
        current.endType1 = e1;
        for (const FibreSegment& seg : segments) {
            const Vec3<double> a = seg.from;
            const Vec3<double> b = seg.to;
            // a, the crossings in order, b: consecutive points bound the parts.
            std::vector<Vec3<double>> ends{a};
            const std::vector<Vec3<double>> crossings = boundaryCrossings(a, b);
            ends.insert(ends.end(), crossings.begin(), crossings.end());
            ends.push_back(b);
            for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
                if (k > 0) {
                    pieces.push_back(std::move(current));
                    current = FibrePiece{};
                }
                current.segments.push_back({ends[k], ends[k + 1], seg.profile});
            }
        }
        current.endType2 = e2;
        pieces.push_back(std::move(current));

        for (const FibrePiece& piece : pieces) {
            // Reference point: the midpoint of the first segment (the whole
            // piece for a straight fibre).
            const FibreSegment& first = piece.segments.front();
            Vec3<double> ref = kind == FibreKind::Straight ? (first.from + piece.segments.back().to) * 0.5
                                                           : (first.from + first.to) * 0.5;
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
            std::unique_ptr<BaseTAD> obj = buildPiece(piece, kind, *fibreProfile);
            if (!isZero(shift))
                obj->translate(shift);
            newObjects.push_back(std::move(obj));
            newIds.push_back(m);
        }
    }
    objects = std::move(newObjects);
    materialIds = std::move(newIds);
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

} // namespace tessaro
