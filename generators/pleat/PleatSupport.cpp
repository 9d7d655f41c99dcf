/*
 * Places the wires of a netting or weave along the pleated medium and builds them as fibre
 * objects. placePleatSupport turns the parameters into angles, spacings and offsets; its result
 * goes with the same parameters into generatePleatSupport. That routine bends a base line for each
 * family along a profile parallel to the medium, copies it along y for each wire number k, adds
 * the weave's undulation along the normal, cuts off what lies outside the domain and passes the
 * wire to sink, which takes ownership.
 */
#include "generators/pleat/PleatSupport.h"

#include "core/TSUtilityLib/Logger.h"
#include "generators/pleat/PleatGeometry.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro {

namespace {

constexpr double kDegree = M_PI / 180.0;

double sind(double degrees)
{
    return std::sin(degrees * kDegree);
}
double tand(double degrees)
{
    return std::tan(degrees * kDegree);
}
double cosd(double degrees)
{
    return std::cos(degrees * kDegree);
}

// The normal is that of the medium at this point; it sets the direction of the undulation and the
// axes of an elliptical wire.
struct WirePoint
{
    Vec3<double> p;
    Vec3<double> n;
};

// A wire through the points, lifted by z0: elliptical segments when the two
// diameters differ, otherwise a round curved fibre.
std::unique_ptr<BaseTAD> buildWire(const std::vector<WirePoint>& pts, double inPlane, double outOfPlane, double z0)
{
    using namespace vecops;
    const V3 lift(0.0, 0.0, z0);
    if (inPlane != outOfPlane) {
        auto wire = std::make_unique<GeneralFiberTAD>(Rounded, Rounded, QStringLiteral("Elliptical"));
        for (std::size_t i = 1; i < pts.size(); ++i) {
            const V3 a = pts[i - 1].p + lift, b = pts[i].p + lift;
            // The in-plane axis lies in the medium's plane, across the wire.
            V3 across = cross(b - a, 0.5 * (pts[i - 1].n + pts[i].n));
            normalize(across);
            wire->addSegment(a, b, std::make_unique<EllipticalFiberProfile>(inPlane / 2, outOfPlane / 2, inPlane / 2,
                                                                            outOfPlane / 2, across, across));
        }
        return wire;
    }
    auto wire = std::make_unique<CurvedFiberTAD>(Rounded, Rounded, std::make_unique<CircularFiberProfile>(inPlane / 2));
    for (std::size_t i = 1; i < pts.size(); ++i)
        wire->addSegment(pts[i - 1].p + lift, pts[i].p + lift);
    return wire;
}

// The shift that ramps from 0 at T0 to full at T1 across the pleat top.
double topRamp(int j, int T0, int T1, int span)
{
    // With T0 = 400, T1 = 600 and a span of 200 the point 500 gets half the shift; the points from
    // T1 on keep all of it.
    if (j < T0)
        return 0.0;
    if (j < T1)
        return double(j - T0) / span;
    return 1.0;
}

}  // namespace

double weaveWave(int type, double s, double period)
{
    double c = 2.0 * M_PI * s / period;
    switch (type) {
    case 0:
        return std::sin(c);
    case 1: {
        // The pattern repeats after 3 pi, one and a half periods: up, held at 1 for a length of
        // pi, then a dip to -1 and back. fmod keeps the sign of c, so negative positions are moved
        // up into the range.
        c = std::fmod(c, 3.0 * M_PI);
        if (c < 0.0)
            c += 3.0 * M_PI;
        if (c <= M_PI / 2)
            return std::sin(c);
        if (c <= 1.5 * M_PI)
            return 1.0;
        return -std::sin(c);
    }
    case 2: {
        // Repeats after 4 pi: held at 1 from pi/2 to 1.5 pi and at -1 from 2.5 pi to 3.5 pi, with
        // sine flanks that meet both levels without a jump.
        c = std::fmod(c, 4.0 * M_PI);
        if (c < 0.0)
            c += 4.0 * M_PI;
        if (c <= M_PI / 2)
            return std::sin(c);
        if (c <= 1.5 * M_PI)
            return 1.0;
        if (c <= 2.5 * M_PI)
            return -std::sin(c);
        if (c <= 3.5 * M_PI)
            return -1.0;
        return std::sin(c);
    }
    default:
        return 0.0;
    }
}

PleatSupportPlacement placePleatSupport(const PleatSupportParams& p, double t)
{
    PleatSupportPlacement r;
    r.tau = p.tau;
    // A family parallel to the folds would never cross the period.
    if (p.alpha / 2 + r.tau == 0.0)
        r.tau += 1e-6;
    if (p.alpha / 2 - r.tau == 0.0)
        r.tau -= 1e-6;
    r.beta1 = p.alpha / 2 + r.tau;
    r.beta2 = p.alpha / 2 - r.tau;
    // Pitches are measured across the wires and spacings along y, hence the sine: a pitch of 1 at
    // 45 degrees gives a spacing of 1.414.
    r.A = p.p1 / sind(r.beta1);
    r.B = p.p2 / sind(r.beta2);
    r.C = p.sx / sind(r.beta2);
    r.D = p.b1 / 2 + p.b2 / 2 - p.w;
    // Chosen so that the wires next to the medium reach into it by e. Inner netting with b1 = b2 =
    // 0.4 and w = e = rb = 0 gives D = 0.4 and g = 0.6; the second family lies D further along the
    // normal, so its axis is 0.2 below the face and the wire just touches it.
    if (p.inner)
        r.g = p.weave ? p.b1 / 2 + p.b2 / 2 - p.w / 2 - p.rb * r.D - p.e : p.b1 / 2 + p.b2 - p.w - p.rb * r.D - p.e;
    else
        r.g = p.weave ? -t + 1.5 * p.w - (p.b1 + p.b2) + (1 - p.rb) * r.D + p.e
                      : -t + p.w - (p.b2 / 2 + p.b1) + (1 - p.rb) * r.D + p.e;
    return r;
}

int generatePleatSupport(const PleatFrame& fr, const PleatSupportParams& p, const PleatSupportPlacement& pl,
                         const std::function<void(std::unique_ptr<BaseTAD>, int family)>& sink)
{
    const int Nb = 100, Nt = 100;
    const int Nf = std::max(200, fr.NZ / 4);
    const int Ns = fr.L != 0.0 ? 100 : 0;
    const double W = fr.NX * fr.v;
    const double Y = fr.NY * fr.v;
    PleatProfile bend;
    computePleatProfile(fr.r2 - pl.g, fr.r1 + pl.g, fr.L, fr.H - fr.t, fr.f, Nb, Nt, Nf, Ns, bend, W / 2, true);
    for (double& z : bend.z)
        z -= pl.g;
    const int n = int(bend.size());
    const int T0 = Nf + 2 * Nb + Ns;
    const int T1 = Nf + 2 * Nb + 2 * Ns + 2 * Nt;
    const int span = Ns + 2 * Nt;
    const double D = pl.D;

    // Base lines of the two families.
    std::vector<WirePoint> base1(n), base2(n);
    std::vector<double> l1(n), l2(n), d1(n), d2(n);
    const double tan1 = tand(pl.beta1);
    // tan(180 - beta2) is the negative of tan(beta2), so for positive angles below 90 the second
    // family runs back along y where the first runs forward.
    const double tan2 = tand(180.0 - pl.beta2);
    for (int j = 0; j < n; ++j) {
        const double x = bend.x[j], z = bend.z[j], s = bend.s[j];
        const Vec3<double> normal(bend.nx[j], 0.0, bend.nz[j]);
        const double ramp = topRamp(j, T0, T1, span);
        base1[j] = {Vec3<double>(x - p.rb * D * normal.x, s / tan1 + p.m * ramp, z - p.rb * D * normal.z), normal};
        // In a weave both families share one middle surface and pass each other by undulating; in
        // a netting the second lies D further along the normal.
        const double k2 = p.weave ? -p.rb * D : (1 - p.rb) * D;
        base2[j] = {Vec3<double>(x + k2 * normal.x, s / tan2 + p.sy + pl.C, z + k2 * normal.z), normal};
        l1[j] = std::sqrt(std::pow(s / tan1, 2) + s * s);
        l2[j] = std::sqrt(std::pow(s / tan2, 2) + s * s);
        d1[j] = sind(pl.beta2) * p.m * ramp;
        d2[j] = sind(pl.beta1) * p.m * ramp;
    }

    const double c = cosd(p.alpha - 90.0);
    // The smaller pitch must be above zero. H = 10, W = 10, a depth of 5 and a pitch of 2 give 17
    // + 5 = 22, so k takes 45 values.
    const int kmax = int((2 * fr.H + W + fr.depth) / std::min(p.p1, p.p2)) + 5;
    const double q = std::max(p.a1, p.a2) + 4 * fr.v;
    int made = 0;
    std::vector<WirePoint> pts(n);
    for (int k = -kmax; k <= kmax; ++k) {
        for (int family = 0; family < 2; ++family) {
            const std::vector<WirePoint>& base = family == 0 ? base1 : base2;
            const double shift = family == 0 ? k * pl.A : k * pl.B;
            double amplitude = 0.0, period = 1.0, phase = 0.0;
            if (p.weave) {
                if (family == 0) {
                    amplitude = (p.b2 - p.w) / 2;
                    period = 2 * p.p2 / c;
                    phase = p.p2 / (2 * c) - sind(pl.beta2) * (pl.C + p.sy) -
                            ((1 - tand(45.0 / (p.alpha / 2) * pl.beta2)) * p.p1 + (p.p2 - p.p1) / c) * k;
                } else {
                    // The sign is opposite to the first family's. With sx = sy = 0 both phases are
                    // a quarter period at k = 0, so at s = 0 the first wire is at its crest and
                    // the second at its trough.
                    amplitude = -(p.b1 - p.w) / 2;
                    period = 2 * p.p1 / c;
                    phase = ((1 - tand(45.0 / (p.alpha / 2) * pl.beta1)) * p.p2 - (p.p2 - p.p1) / c) * k +
                            p.p1 / (2 * c) - sind(pl.beta1) * (pl.C + p.sy);
                }
            }
            for (int j = 0; j < n; ++j) {
                pts[j] = base[j];
                pts[j].p.y += shift;
                if (p.weave) {
                    const double l = family == 0 ? l1[j] + d1[j] : l2[j] + d2[j];
                    const double u = amplitude * weaveWave(p.type, l + phase, period);
                    pts[j].p.x += u * pts[j].n.x;
                    pts[j].p.z += u * pts[j].n.z;
                }
            }
            // Keep the part of the wire that can reach the domain.
            int first = 0, last = 0;
            if (family == 0) {
                int i0 = n - 1, i1 = 0;
                for (int j = 0; j < n; ++j)
                    if (pts[j].p.x > -q && pts[j].p.y > -q) {
                        i0 = j;
                        break;
                    }
                for (int j = n - 1; j >= 0; --j)
                    if (pts[j].p.x < W + q && pts[j].p.y < Y + q) {
                        i1 = j;
                        break;
                    }
                // When i0 lies past i1 this leaves a single point, and the wire is dropped below.
                first = std::min(i0, i1);
                last = i1;
                logDebug("instance %d: first wire index between %d and %d\n", k, i0, i1);
            } else {
                int i0 = n - 1, i1 = 0;
                // The searches start at 1 and at n - 2 so that the extra point kept at either end,
                // i0 - 1 and i1 + 1, stays within the list.
                for (int j = 1; j < n; ++j)
                    if (pts[j].p.y < Y + q && pts[j].p.x > -q) {
                        i0 = j;
                        break;
                    }
                for (int j = n - 2; j >= 0; --j)
                    if (pts[j].p.y > -q && pts[j].p.x < W + q) {
                        i1 = j;
                        break;
                    }
                first = std::min(i1 + 1, i0 - 1);
                last = i1 + 1;
                logDebug("instance %d: second wire index between %d and %d\n", k, i0, i1);
            }
            if (last - first + 1 < 2)
                continue;
            const std::vector<WirePoint> kept(pts.begin() + first, pts.begin() + last + 1);
            sink(family == 0 ? buildWire(kept, p.a1, p.b1, fr.z0) : buildWire(kept, p.a2, p.b2, fr.z0), family);
            ++made;
        }
    }
    return made;
}

}  // namespace tessaro
