/*
 * Computes the cross-section of one pleat period and turns it into a band of fibre segments. The
 * profile is built from straight parts, arcs and a flank up to the middle of the top, then
 * mirrored, shifted into place and measured for arc length. A layer is the same profile moved
 * along its normals, so several layers can be made from one profile.
 */
#include "generators/pleat/PleatGeometry.h"

#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"

#include <cmath>

namespace tessaro {

// Half a period is the flank's run across, the width of both arcs and the straight length L. With
// f = 0 the flank is upright and adds nothing: r1 = r2 = 1 and L = 2 give 2 * (2 + 2) = 8 for any
// H.
double pleatPeriod(double H, double t, double r2, double r1, double f, double L)
{
    return 2.0 * (std::tan(f) * (H - t - (r1 + r2) * (1.0 - std::sin(f))) + (r1 + r2) * std::cos(f) + L);
}

int computePleatNX(double H, double t, double v, double r2, double r1, double f, double L)
{
    return static_cast<int>(std::lround(pleatPeriod(H, t, r2, r1, f, L) / v));
}

bool computePleatProfile(double a, double b, double L, double d, double f, int Nb, int Nt, int Nf, int Ns,
                         std::vector<double>& x, std::vector<double>& z, std::vector<double>& s,
                         std::vector<double>& nx, std::vector<double>& nz, double halfWidth, bool leadIn)
{
    x.clear();
    z.clear();
    s.clear();
    nx.clear();
    nz.clear();
    auto add = [&](double px, double pz, double qx, double qz) {
        x.push_back(px);
        z.push_back(pz);
        nx.push_back(qx);
        nz.push_back(qz);
    };
    const double sf = std::sin(f), cf = std::cos(f);
    // Length of the straight flank between the two arcs.
    const double K = (d - (1.0 - sf) * (a + b)) / cf;

    // The lead-in stops one step short of x = 0, where the straight part starts, so no point
    // occurs twice.
    if (leadIn)
        for (int i = 0; i < 50; ++i)
            add((i / 50.0 - 1.0) * (a + b), 0.0, 0.0, 1.0);
    // Ends one step before L/2, since the arc's first point lies there: L = 4 and Ns = 2 give x =
    // 0 and 1, and the arc adds 2.
    for (int i = 0; i < Ns; ++i)
        add(i * L / (2.0 * Ns), 0.0, 0.0, 1.0);
    // Bottom arc about (L/2, b) from -pi/2 to -f.
    for (int i = Nb; i <= 2 * Nb; ++i) {
        const double u = (double(i) / (2.0 * Nb)) * (M_PI - 2.0 * f) + f - M_PI;
        add(L / 2.0 + b * std::cos(u), b + b * std::sin(u), -std::cos(u), -std::sin(u));
    }
    // Copies, because each add below changes what back() returns.
    const double px = x.back(), pz = z.back();
    const double ex = px + K * sf, ez = pz + K * cf;
    // Starts at 1, as the arc's last point is already the flank's start.
    for (int i = 1; i <= Nf; ++i) {
        const double r = double(i) / Nf;
        add(px + r * (ex - px), pz + r * (ez - pz), -cf, sf);
    }
    // Top arc up to the apex at 3 pi / 2.
    const double cx = ex + a * cf, cz = ez - a * sf;
    for (int i = 1; i <= Nt; ++i) {
        const double u = (double(i) / (2.0 * Nt)) * (M_PI - 2.0 * f) + f + M_PI;
        add(cx + a * std::cos(u), cz - a * std::sin(u), std::cos(u), -std::sin(u));
    }
    for (int i = 1; i <= Ns; ++i)
        add(ex + a * cf + i * L / (2.0 * Ns), ez + a * (1.0 - sf), 0.0, 1.0);

    const std::size_t m = x.size();
    const double xm = x.back();
    // Starts at the point before the last, so the middle is not doubled: 9 points become 17. The
    // mirror turns the sign of nx and keeps nz.
    for (std::size_t k = m - 1; k-- > 0;)
        add(2.0 * xm - x[k], z[k], -nx[k], nz[k]);
    const double shift = halfWidth - xm;
    for (double& value : x)
        value += shift;
    // Arc length counts from the first point, lead-in included, as a sum of chords.
    s.resize(x.size());
    s[0] = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i)
        s[i] = s[i - 1] + std::hypot(x[i] - x[i - 1], z[i] - z[i - 1]);
    return true;
}

bool computePleatProfile(double a, double b, double L, double d, double f, int Nb, int Nt, int Nf, int Ns,
                         PleatProfile& p, double halfWidth, bool leadIn)
{
    return computePleatProfile(a, b, L, d, f, Nb, Nt, Nf, Ns, p.x, p.z, p.s, p.nx, p.nz, halfWidth, leadIn);
}

std::unique_ptr<CurvedFiberTAD> makePleatLayer(const PleatProfile& profile, double offset, double thickness,
                                               double depth, double y0)
{
    auto band = std::make_unique<CurvedFiberTAD>(
        Rounded, Rounded, std::make_unique<RectangularFiberProfile>(depth, thickness, Vec3<double>(0.0, 1.0, 0.0)));
    auto point = [&](std::size_t i) {
        // The normal is scaled to length 1 so that offset is a true distance; a zero normal leaves
        // its point in place.
        const double len = std::hypot(profile.nx[i], profile.nz[i]);
        const double ux = len > 0.0 ? profile.nx[i] / len : 0.0;
        const double uz = len > 0.0 ? profile.nz[i] / len : 0.0;
        return Vec3<double>(profile.x[i] + offset * ux, y0, profile.z[i] + offset * uz);
    };
    // n points give n - 1 segments; fewer than two give an empty band.
    for (std::size_t i = 1; i < profile.size(); ++i)
        band->addSegment(point(i - 1), point(i));
    return band;
}

}  // namespace tessaro
