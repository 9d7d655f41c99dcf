#include "structure/voxelizer/RoundFibreRows.h"

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

namespace tessaro {

using namespace vecops;

namespace {

// Cuts [lo, hi] to the u with alpha + beta * u <= 0; invBeta = 1 / beta.
inline void cutHalfLine(double alpha, double beta, double invBeta, double& lo, double& hi)
{
    if (beta > 0) {
        hi = std::min(hi, -alpha * invBeta);
    } else if (beta < 0) {
        lo = std::max(lo, -alpha * invBeta);
    } else if (alpha > 0) {
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
    }
}

// The u with u^2 + 2 b u + c <= 0, hulled into [lo, hi].
inline void hullSphere(double b, double c, double& lo, double& hi)
{
    const double disc = b * b - c;
    if (!(disc >= 0))
        return;
    const double s = std::sqrt(disc);
    if (!(lo <= hi)) {
        lo = -b - s;
        hi = -b + s;
        return;
    }
    lo = std::min(lo, -b - s);
    hi = std::max(hi, -b + s);
}

bool isPlainCircle(const FiberProfile& profile)
{
    if (typeid(profile) != typeid(CircularFiberProfile) || profile.isTapered() != 0)
        return false;
    const double r = profile.maxRadius();
    return std::isfinite(r) && r > 0 && r == profile.meanRadius();
}

}  // namespace

std::optional<RoundFibreRows> RoundFibreRows::of(const FiberBaseTAD& fibre, int rowAxis, double origin, double h,
                                                 double extent)
{
    RoundFibreRows rows;
    double scale = 0.0;
    if (typeid(fibre) == typeid(FiniteFiberTAD)) {
        const auto& f = static_cast<const FiniteFiberTAD&>(fibre);
        if (!isPlainCircle(f.profile()))
            return std::nullopt;
        rows.m_finite = true;
        rows.m_centre = f.position();
        rows.m_axis = f.direction();
        rows.m_halfLength = f.length() / 2;
        rows.m_radius = f.profile().maxRadius();
        const int types[2] = {f.endType1(), f.endType2()};
        const V3 points[2] = {f.getStartPoint(), f.getEndPoint()};
        const V3 planes[2] = {f.getCuttingPlane1(), f.getCuttingPlane2()};
        for (int end = 0; end < 2; ++end) {
            // The inside test knows only these two; every other type ends flat.
            rows.m_ends[end] = types[end] == CuttingPlane ? End::Cut : (types[end] == Rounded ? End::Rounded : End::Flat);
            // Caps are spheres about the axis points at +-L/2, as the inside
            // test measures them from the centre.
            const double side = end == 0 ? -1.0 : 1.0;
            rows.m_endPoints[end] = rows.m_centre + rows.m_axis * (side * rows.m_halfLength);
            if (rows.m_ends[end] == End::Cut) {
                // The test keeps the side where (p - end point).n times the
                // cap cosine is not negative; with a plane nearly along the
                // axis that product may round to 0, so such fibres go the
                // per-candidate way.
                const double n = length(planes[end]);
                const double cosine = dot(planes[end], rows.m_axis) * -side;
                if (!(n > 0) || !(std::abs(cosine) >= 1e-6 * n))
                    return std::nullopt;
                // Inside: (p - point).normal <= 0.
                rows.m_normals[end] = planes[end] * ((cosine < 0 ? 1.0 : -1.0) / n);
                rows.m_endPoints[end] = points[end];
            }
            scale = std::max({scale, std::abs(points[end].x), std::abs(points[end].y), std::abs(points[end].z)});
        }
        scale += rows.m_halfLength;
    } else if (typeid(fibre) == typeid(InfiniteFiberTAD)) {
        const auto& f = static_cast<const InfiniteFiberTAD&>(fibre);
        if (!isPlainCircle(f.profile()))
            return std::nullopt;
        rows.m_centre = f.position();
        rows.m_axis = f.direction();
        rows.m_radius = f.profile().maxRadius();
    } else {
        return std::nullopt;
    }
    const V3& c = rows.m_centre;
    if (!std::isfinite(c.x + c.y + c.z + rows.m_halfLength) || !(h > 0))
        return std::nullopt;
    // The rows measure across a unit axis; a direction set unscaled makes the
    // inside test measure otherwise, so such fibres go the per-candidate way.
    if (!(std::abs(dot(rows.m_axis, rows.m_axis) - 1) <= 1e-12))
        return std::nullopt;
    rows.m_rowAxis = rowAxis;
    rows.m_c1 = c[(rowAxis + 1) % 3];
    rows.m_c2 = c[(rowAxis + 2) % 3];
    rows.m_a1 = rows.m_axis[(rowAxis + 1) % 3];
    rows.m_a2 = rows.m_axis[(rowAxis + 2) % 3];
    rows.m_ak = rows.m_axis[rowAxis];
    scale += std::abs(c.x) + std::abs(c.y) + std::abs(c.z) + std::abs(extent);
    rows.m_margin = 1e-7 * (scale + rows.m_radius + h);
    const double d = rows.m_axis[rowAxis];
    rows.m_a = 1 - d * d;
    rows.m_invA = 1 / rows.m_a;
    rows.m_invD = d != 0 ? 1 / d : 0.0;
    for (int end = 0; end < 2; ++end) {
        const double nk = rows.m_normals[end][rowAxis];
        rows.m_invNormal[end] = nk != 0 ? 1 / nk : 0.0;
    }
    rows.m_plain = !rows.m_finite || (rows.m_ends[0] == End::Flat && rows.m_ends[1] == End::Flat);
    rows.m_outerA = rows.m_a * (rows.m_radius + rows.m_margin) * (rows.m_radius + rows.m_margin);
    rows.m_innerA = rows.m_radius > rows.m_margin
                        ? rows.m_a * (rows.m_radius - rows.m_margin) * (rows.m_radius - rows.m_margin)
                        : -std::numeric_limits<double>::infinity();
    rows.m_invH = 1 / h;
    rows.m_base = (c[rowAxis] - origin) / h - 0.5;
    return rows;
}

void RoundFibreRows::span(const Vec3<double>& x0, double g0, double b, double c, double rho, double m, double& lo,
                          double& hi) const
{
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    if (rho <= 0)
        return;
    const int k = m_rowAxis;
    const double disc = b * b - m_a * (c - rho * rho);
    if (disc >= 0) {
        const double s = std::sqrt(disc);
        lo = (-b - s) * m_invA;
        hi = (-b + s) * m_invA;
    }
    if (!m_finite)
        return;
    const double d = m_axis[k];
    // g(u) = g0 + d u against -L/2 and +L/2: the mantle ends there at a cap,
    // and so does the whole fibre at a flat end.
    for (int end = 0; end < 2; ++end) {
        if (m_ends[end] == End::Rounded) {
            if (end == 0)
                cutHalfLine(-m_halfLength - m - g0, -d, -m_invD, lo, hi);
            else
                cutHalfLine(g0 - m_halfLength - m, d, m_invD, lo, hi);
        }
    }
    for (int end = 0; end < 2; ++end) {
        if (m_ends[end] == End::Rounded) {
            const V3 v = x0 - m_endPoints[end];
            hullSphere(v[k], dot(v, v) - rho * rho, lo, hi);
        }
    }
    for (int end = 0; end < 2; ++end) {
        if (m_ends[end] == End::Flat) {
            if (end == 0)
                cutHalfLine(-m_halfLength - m - g0, -d, -m_invD, lo, hi);
            else
                cutHalfLine(g0 - m_halfLength - m, d, m_invD, lo, hi);
        } else if (m_ends[end] == End::Cut) {
            const V3& n = m_normals[end];
            cutHalfLine(dot(x0 - m_endPoints[end], n) - m, n[k], m_invNormal[end], lo, hi);
        }
    }
}

RoundFibreRows::Row RoundFibreRows::row(double x1, double x2, std::int64_t lo, std::int64_t hi) const
{
    const int k = m_rowAxis;
    Row result;
    // A row nearly along the axis cannot happen off the main axis; test
    // every candidate should it ever come.
    if (!(m_a >= 0.25)) {
        result.outerLo = lo;
        result.outerHi = hi;
        return result;
    }
    // u runs along the row from the point level with the centre; across the
    // axis, p - centre = q0 + u (e_k - D D_k), whose square is
    // a u^2 + 2 b u + c.
    const double w1 = x1 - m_c1;
    const double w2 = x2 - m_c2;
    const double g0 = w1 * m_a1 + w2 * m_a2;
    const double q1 = w1 - m_a1 * g0;
    const double q2 = w2 - m_a2 * g0;
    const double b = -m_ak * g0;
    const double c = q1 * q1 + q2 * q2 + b * b;

    // Voxel centres within [ulo, uhi], clipped to [lo, hi].
    const auto indices = [&](double ulo, double uhi, std::int64_t& from, std::int64_t& to) {
        if (!(ulo <= uhi)) {
            from = lo;
            to = lo - 1;
            return;
        }
        const double f = std::ceil(ulo * m_invH + m_base);
        const double t = std::floor(uhi * m_invH + m_base);
        from = static_cast<std::int64_t>(std::clamp(f, static_cast<double>(lo), static_cast<double>(hi) + 1));
        to = static_cast<std::int64_t>(std::clamp(t, static_cast<double>(lo) - 1, static_cast<double>(hi)));
    };
    double ulo = 0;
    double uhi = 0;
    if (m_plain) {
        // A cylinder with flat ends or none, the common case: both spans
        // from one quadratic and one pair of end bounds.
        const double t = b * b - m_a * c;
        const double outer = t + m_outerA;
        if (!(outer >= 0))
            return result;
        const double so = std::sqrt(outer);
        ulo = (-b - so) * m_invA;
        uhi = (-b + so) * m_invA;
        double ilo = 0;
        double ihi = -1;
        const double inner = t + m_innerA;
        if (inner >= 0) {
            const double si = std::sqrt(inner);
            ilo = (-b - si) * m_invA;
            ihi = (-b + si) * m_invA;
        }
        if (m_finite) {
            const double d = m_axis[k];
            if (d != 0) {
                // g = g0 + d u within -L/2 - m .. L/2 + m.
                const double e0 = (-m_halfLength - g0) * m_invD;
                const double e1 = (m_halfLength - g0) * m_invD;
                const double em = m_margin * std::abs(m_invD);
                const double elo = std::min(e0, e1);
                const double ehi = std::max(e0, e1);
                ulo = std::max(ulo, elo - em);
                uhi = std::min(uhi, ehi + em);
                ilo = std::max(ilo, elo + em);
                ihi = std::min(ihi, ehi - em);
            } else if (!(std::abs(g0) <= m_halfLength - m_margin)) {
                // The row runs across the axis: all or nothing, and near an
                // end the inside test decides.
                ilo = 0;
                ihi = -1;
                if (!(std::abs(g0) <= m_halfLength + m_margin))
                    return result;
            }
        }
        indices(ulo, uhi, result.outerLo, result.outerHi);
        if (result.outerLo > result.outerHi)
            return result;
        indices(ilo, ihi, result.innerLo, result.innerHi);
        result.innerLo = std::max(result.innerLo, result.outerLo);
        result.innerHi = std::min(result.innerHi, result.outerHi);
        return result;
    }
    V3 x0;
    x0[k] = m_centre[k];
    x0[(k + 1) % 3] = x1;
    x0[(k + 2) % 3] = x2;
    span(x0, g0, b, c, m_radius + m_margin, m_margin, ulo, uhi);
    indices(ulo, uhi, result.outerLo, result.outerHi);
    if (result.outerLo > result.outerHi)
        return result;
    span(x0, g0, b, c, m_radius - m_margin, -m_margin, ulo, uhi);
    indices(ulo, uhi, result.innerLo, result.innerHi);
    result.innerLo = std::max(result.innerLo, result.outerLo);
    result.innerHi = std::min(result.innerHi, result.outerHi);
    return result;
}

}  // namespace tessaro
