/*
 * Lights the hits of rays and finds how far each hit lies in shadow. The setters store light and
 * material values; updateLight combines them with one slot's matrices into a light position, view
 * and projection, fitted to the depths that sceneDepthRange gets by clipping the scene box. The
 * shade methods then give a lit and a shadowed colour plus a back-facing flag, and the shadow
 * methods turn that flag into a shadowed fraction, from the shadow depth plane first and from rays
 * cast from the light after it. Shading and shadows read the slot in m_currentSlot, so updateLight
 * must have filled that slot before.
 */
#include "view/raycaster/SRRndr.h"

#include "view/raycaster/SRFloat.h"
#include "view/raycaster/SRKernel.h"
#include "view/raycaster/SRKrnl.h"
#include "view/raycaster/SRMat4.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tessaro {

namespace {

using HPoint = std::array<float, 4>;

// Ends are homogeneous because the same edges are clipped first in view space, with w borrowed for
// a plane constant, and then in clip space with the real w.
struct BoxEdge
{
    HPoint a;
    HPoint b;
};

// Drops w. That is enough for the outline test in clipEdges, since lines and planes in view space
// stay lines and planes in the xyz of clip space.
std::array<float, 3> xyzMinus(const HPoint& p, const HPoint& q) { return {p[0] - q[0], p[1] - q[1], p[2] - q[2]}; }

std::array<float, 3> crossOf(const std::array<float, 3>& u, const std::array<float, 3>& v)
{
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

float dotOf(const std::array<float, 3>& u, const std::array<float, 3>& v)
{
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

// One clipping plane: side +1 keeps w >= x_axis, side -1 keeps w >= -x_axis.
// Edges that cross are cut at the plane; the cut points are then joined
// into the outline of the cut face, so later planes see a closed solid.
void clipEdges(std::vector<BoxEdge>& edges, int axis, float side)
{
    // A point exactly on the plane counts as inside, so an edge that only touches the plane from
    // within is not cut.
    const auto inside = [&](const HPoint& p) { return p[3] - side * p[axis] >= 0.0f; };
    std::vector<BoxEdge> kept;
    std::vector<HPoint> cuts;
    bool allStayed = true;
    for (const BoxEdge& e : edges) {
        const bool ia = inside(e.a);
        const bool ib = inside(e.b);
        if (ia && ib) {
            kept.push_back(e);
            continue;
        }
        allStayed = false;
        if (!ia && !ib)
            continue;
        const float da = e.a[3] - side * e.a[axis];
        const float db = e.b[3] - side * e.b[axis];
        // Here one end has a distance of zero or more and the other a negative one, so the divisor
        // cannot be zero. With da = 3 and db = -1, t is 0.75 and the cut lies three quarters of
        // the way from a to b.
        const float t = da / (da - db);
        HPoint cut;
        for (int k = 0; k < 4; ++k)
            cut[std::size_t(k)] = e.a[std::size_t(k)] + t * (e.b[std::size_t(k)] - e.a[std::size_t(k)]);
        // The outside end is replaced by the cut, and the cut is remembered as a corner of the new
        // face.
        kept.push_back({ia ? e.a : e.b, cut});
        cuts.push_back(cut);
    }
    // With no edge touched there is no cut face to add, and the list is already right as it
    // stands.
    if (allStayed)
        return;
    // Every edge had both ends outside, so the solid is gone. Callers test for the empty list.
    if (kept.empty()) {
        edges.clear();
        return;
    }
    // The cut face is planar and convex: a pair of cut points is an outline
    // edge when all other cut points lie on one side of the line through it.
    std::array<float, 3> normal{0.0f, 0.0f, 0.0f};
    // Holds the squared length of the longest cross product so far. It stays zero when there are
    // fewer than three cut points or when all of them lie on one line.
    float best = 0.0f;
    // The largest triangle that starts at cuts[0] gives the face normal, because a thin one would
    // have a direction made mostly of rounding error.
    for (std::size_t j = 1; j < cuts.size(); ++j)
        for (std::size_t k = j + 1; k < cuts.size(); ++k) {
            const std::array<float, 3> n = crossOf(xyzMinus(cuts[j], cuts[0]), xyzMinus(cuts[k], cuts[0]));
            const float len = dotOf(n, n);
            if (len > best) {
                best = len;
                normal = n;
            }
        }
    for (std::size_t a = 0; a < cuts.size(); ++a)
        for (std::size_t b = a + 1; b < cuts.size(); ++b) {
            const std::array<float, 3> ab = xyzMinus(cuts[b], cuts[a]);
            bool below = false;
            bool above = false;
            // Without a usable normal the loop body never runs, both flags stay false and every
            // pair is joined.
            for (std::size_t c = 0; c < cuts.size() && best > 0.0f; ++c) {
                if (c == a || c == b)
                    continue;
                const std::array<float, 3> ac = xyzMinus(cuts[c], cuts[a]);
                const float v = dotOf(crossOf(ab, ac), normal);
                // The value v scales with the lengths of ab, ac and the normal, and best is the
                // normal's length squared. The tolerance is therefore relative: it ignores angles
                // with a sine below about 1e-5, whatever the size of the scene.
                const float tol = 1e-5f * std::sqrt(dotOf(ab, ab) * dotOf(ac, ac) * best);
                below = below || v < -tol;
                above = above || v > tol;
            }
            if (!(below && above))
                kept.push_back({cuts[a], cuts[b]});
        }
    edges.swap(kept);
}

HPoint transformed(const float m[16], const HPoint& p)
{
    HPoint out;
    SRMat4::transform(m, p.data(), out.data());
    return out;
}

}  // namespace

// Narrows the projection's near and far to the depths at which the scene box is really visible.
// The box is clipped as twelve edges against the six frustum planes and the remaining end points
// are measured. On every early return near and far keep the values of the projection itself, so
// they are usable in each case.
void SRRndr::sceneDepthRange(const float bounds[6], const float view[16], const float projection[16], float& near,
                             float& far)
{
    // Solves the two depth terms of the perspective matrix for its planes. For near 1 and far 3
    // the matrix holds -2 and -3, which gives -3 / -3 = 1 and -3 / -1 = 3.
    near = projection[14] / (projection[10] - 1.0f);
    far = projection[14] / (projection[10] + 1.0f);
    // An empty scene box (no kernel yet) has no corners to look at.
    if (!(bounds[0] <= bounds[3] && bounds[1] <= bounds[4] && bounds[2] <= bounds[5]))
        return;
    HPoint corner[8];
    for (int c = 0; c < 8; ++c) {
        const HPoint p{bounds[(c & 1) ? 3 : 0], bounds[(c & 2) ? 4 : 1], bounds[(c & 4) ? 5 : 2], 1.0f};
        corner[c] = transformed(view, p);
    }
    // Two corners share an edge when their numbers differ in one bit. Taking only corners where
    // the bit is clear lists each of the twelve edges once.
    std::vector<BoxEdge> edges;
    for (int c = 0; c < 8; ++c)
        for (int bit : {1, 2, 4})
            if (!(c & bit))
                edges.push_back({corner[c], corner[c | bit]});
    const auto setW = [&](float w) {
        for (BoxEdge& e : edges)
            e.a[3] = e.b[3] = w;
    };
    // With w set to -near the test w >= z reads z <= -near, and with w set to far the test w >= -z
    // reads z >= -far. Both cuts come before the projection so that only points in front of the
    // eye, with a positive clip w, reach the side planes.
    setW(-near);
    clipEdges(edges, 2, 1.0f);
    setW(far);
    clipEdges(edges, 2, -1.0f);
    if (edges.empty())
        return;
    // The borrowed w must be 1 again, or the projection would scale its translation terms by the
    // plane constant.
    setW(1.0f);
    for (BoxEdge& e : edges) {
        e.a = transformed(projection, e.a);
        e.b = transformed(projection, e.b);
    }
    // If the frustum lies wholly inside the box, no box edge crosses it. Only the outlines added
    // by the near and far cuts are left here for the side planes to trim.
    clipEdges(edges, 0, 1.0f);
    clipEdges(edges, 0, -1.0f);
    clipEdges(edges, 1, 1.0f);
    clipEdges(edges, 1, -1.0f);
    if (edges.empty())
        return;
    float inverse[16];
    SRMat4::invert(projection, inverse);
    float lo = INFINITY;
    float hi = -INFINITY;
    for (const BoxEdge& e : edges)
        for (const HPoint& p : {e.a, e.b}) {
            const HPoint v = transformed(inverse, p);
            // Cut points were interpolated in clip space: divide by w.
            const float depth = -v[2] / v[3];
            lo = std::min(lo, depth);
            hi = std::max(hi, depth);
        }
    // The bounds start out reversed, so this fails if no end point gave a usable depth, and the
    // projection's range stays.
    if (lo <= hi) {
        near = lo;
        far = hi;
    }
}

void SRRndr::setAmbient(float a)
{
    m_ambient = a;
    const float s = m_shadowFactor;
    for (int k = 0; k < 3; ++k) {
        m_litAmbient[k] = a;
        m_litDiffuse[k] = 1.0f - a;
        m_shadowAmbient[k] = a;
        m_shadowDiffuse[k] = (1.0f - a) * s;
        m_shadowSpecular[k] = s;
    }
    m_litAmbient[3] = m_litDiffuse[3] = m_shadowAmbient[3] = m_shadowDiffuse[3] = m_shadowSpecular[3] = 1.0f;
}

// Recomputes just the weights that depend on the factor, so it can be called before or after
// setAmbient with the same result. Returns the new diffuse weight in shadow.
float SRRndr::setShadowFactor(float s)
{
    m_shadowFactor = s;
    for (int k = 0; k < 3; ++k) {
        m_shadowSpecular[k] = s;
        m_shadowDiffuse[k] = (1.0f - m_ambient) * s;
    }
    m_shadowSpecular[3] = m_shadowDiffuse[3] = 1.0f;
    return (1.0f - m_ambient) * s;
}

void SRRndr::setSpecular(float k)
{
    m_specular = k;
    m_specular4[0] = m_specular4[1] = m_specular4[2] = k;
    m_specular4[3] = 1.0f;
}

void SRRndr::setShininess(float e)
{
    // A value outside 0 to 128, or NaN, is ignored and the previous exponent stays.
    if (e >= 0.0f && e <= 128.0f)
        m_shininess = e;
}

// A null, zero or non-finite direction switches back to the light placed by offset and distance.
// Otherwise the unit vector is kept in view space, and updateLight turns it into world space for
// each slot.
void SRRndr::setLightDirection(const float* d)
{
    const float len = d ? std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) : 0.0f;
    if (!(len > 0.0f) || !std::isfinite(len)) {
        m_fixedView[0] = m_fixedView[1] = m_fixedView[2] = 0.0f;
        m_fixedLight = false;
        return;
    }
    for (int a = 0; a < 3; ++a)
        m_fixedView[a] = d[a] / len;
    m_fixedView[3] = 1.0f;
    m_fixedLight = true;
}

void SRRndr::setLightOffset(float x, float y)
{
    m_lightOffset[0] = x;
    m_lightOffset[1] = y;
    // The light position depends on both the offset and the model-view matrix, so the displayed
    // slot's matrix is set again.
    setModelViewMatrix(m_modelView[displayedSlot()]);
}

void SRRndr::setLightDistance(float f)
{
    m_lightDistance = f;
    setModelViewMatrix(m_modelView[displayedSlot()]);
}

// Builds an off-centre perspective for a light moved by (g, h) in the camera's own plane. A
// frustum side at slope m_right appears from there at m_right - g / z, which is greatest at f for
// positive g and at n for negative g. With slopes of -1 and 1, g = 2, n = 1 and f = 4, right is
// 0.5 and left is -3.
void SRRndr::lightProjection(float g, float h, float n, float f, float out[16]) const
{
    // Widened so that the light's frustum holds the camera's from n to f.
    const float right = m_right - g / (g > 0.0f ? f : n);
    const float left = m_left - g / (g > 0.0f ? n : f);
    const float top = m_top - h / (h > 0.0f ? f : n);
    const float bottom = m_bottom - h / (h > 0.0f ? n : f);
    std::fill(out, out + 16, 0.0f);
    out[0] = 2.0f / (right - left);
    out[5] = 2.0f / (top - bottom);
    out[8] = (right + left) / (right - left);
    out[9] = (top + bottom) / (top - bottom);
    out[10] = -(f + n) / (f - n);
    out[11] = -1.0f;
    out[14] = -2.0f * f * n / (f - n);
}

// The order matters: the camera's visible depth range sets how far the light is moved, the moved
// light gives its view, and only then can the light's own depth range be found.
void SRRndr::updateLight(int slot)
{
    const float* m = m_modelView[slot];
    float bounds[6];
    sceneBounds(bounds);
    float boxNear = m_near;
    float boxFar = m_far;
    sceneDepthRange(bounds, m, m_projection[slot], boxNear, boxFar);
    m_boxNear = boxNear;
    m_boxFar = boxFar;
    float r[16];
    SRMat4::invert(m, r);
    if (m_fixedLight) {
        float d[4];
        SRMat4::transform(r, m_fixedView, d);
        // The transform treats the direction as a point and adds the camera position. Subtracting
        // that translation leaves the rotated direction alone.
        for (int a = 0; a < 3; ++a)
            m_fixedWorld[slot][a] = d[a] - r[12 + a];
        m_fixedWorld[slot][3] = 1.0f;
        return;
    }
    const float ox = m_lightOffset[0];
    const float oy = m_lightOffset[1];
    const float len = std::sqrt(ox * ox + oy * oy);
    // The offset gives only a direction; its length cancels out. For offset (3, 4), distance 0.5
    // and depths 2 to 6, reach is 2 and the light moves by (1.2, 1.6). A zero offset leaves the
    // light at the eye.
    const float reach = m_lightDistance * 0.5f * (boxNear + boxFar);
    const float g = len > 0.0f ? reach * ox / len : 0.0f;
    const float h = len > 0.0f ? reach * oy / len : 0.0f;
    const float offset[4] = {g, h, 0.0f, 1.0f};
    SRMat4::transform(r, offset, m_lightPosition[slot]);
    float moved[16];
    std::copy(r, r + 16, moved);
    // Moves the camera frame along its own x and y axes and leaves its rotation alone. A point
    // therefore has the same depth from the light as from the camera, which shadowRay relies on.
    for (int a = 0; a < 3; ++a)
        moved[12 + a] += g * r[a] + h * r[4 + a];
    SRMat4::invert(moved, m_lightView[slot]);
    // A first projection over the full depth range is needed to clip the scene box as the light
    // sees it. The second call below narrows it to the depths found.
    lightProjection(g, h, m_near, m_far, m_lightProjection[slot]);
    float lightNear = m_near;
    float lightFar = m_far;
    sceneDepthRange(bounds, m_lightView[slot], m_lightProjection[slot], lightNear, lightFar);
    m_lightNear = lightNear;
    m_lightFar = lightFar;
    lightProjection(g, h, lightNear, lightFar, m_lightProjection[slot]);
}

// Returns 1 for a surface turned away from the light when shadows are on, else 0. Without a
// surface (n[3] is 0) both colours are left untouched, and without shadows the shadowed one is.
float SRRndr::shade(const float dir[3], const float p[3], const float n[4], const float c[4], float lit[4],
                    float shadowed[4]) const
{
    if (n[3] == 0.0f)
        return 0.0f;
    const int s = m_currentSlot;
    float l[3];
    if (m_fixedLight) {
        std::copy(m_fixedWorld[s], m_fixedWorld[s] + 3, l);
    } else {
        for (int a = 0; a < 3; ++a)
            l[a] = m_lightPosition[s][a] - p[a];
        const float len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        const float inv = len > 0.0f ? 1.0f / len : 0.0f;
        for (float& v : l)
            v *= inv;
    }
    const float nl = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
    const float diffuse = std::max(nl, 0.0f);
    float highlight = 0.0f;
    if (m_specular > 0.0f && nl > 0.0f) {
        const float vl = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        float hv[3];
        // The ray runs away from the viewer, so subtracting its unit direction adds the direction
        // to the viewer and gives the half vector.
        for (int a = 0; a < 3; ++a)
            hv[a] = l[a] - dir[a] / vl;
        const float hl = std::sqrt(hv[0] * hv[0] + hv[1] * hv[1] + hv[2] * hv[2]);
        const float nh = hl > 0.0f ? (n[0] * hv[0] + n[1] * hv[1] + n[2] * hv[2]) / hl : 0.0f;
        // The fast power reads the bits of its base: only a positive one
        // has a logarithm.
        if (nh > 0.0f)
            highlight = m_specular * std::clamp(fastPow(SRFloat1(nh), SRFloat1(m_shininess)).v, 0.0f, 1.0f);
    }
    const float q = m_ambient + (1.0f - m_ambient) * diffuse;
    for (int k = 0; k < 3; ++k)
        lit[k] = q * c[k] + (1.0f - q * c[k]) * highlight;
    lit[3] = c[3];
    if (!m_shadows)
        return 0.0f;
    const float qs = m_ambient + (1.0f - m_ambient) * m_shadowFactor * diffuse;
    for (int k = 0; k < 3; ++k)
        shadowed[k] = qs * c[k] + (1.0f - qs * c[k]) * m_shadowFactor * highlight;
    shadowed[3] = c[3];
    return nl <= 0.0f ? 1.0f : 0.0f;
}

// Does the work of the single shade for all lanes at once, with masks in place of branches. Lanes
// without a surface keep their old colours through select and return 0.
template <typename F>
F SRRndr::shadeLanes(const F dir[3], const F p[3], const F n[4], const F c[4], F lit[4], F shadowed[4]) const
{
    const F zero(0.0f);
    const F one(1.0f);
    const F surface = n[3] != zero;
    if (!SRLanes<F>::any(surface))
        return zero;
    const int s = m_currentSlot;
    F l[3];
    if (m_fixedLight) {
        for (int a = 0; a < 3; ++a)
            l[a] = F(m_fixedWorld[s][a]);
    } else {
        for (int a = 0; a < 3; ++a)
            l[a] = F(m_lightPosition[s][a]) - p[a];
        const F len2 = l[0] * l[0] + l[1] * l[1] + l[2] * l[2];
        // The mask sets the factor to zero where the hit lies at the light itself, as the length
        // test does in the single form.
        const F inv = (len2 > zero) & reciprocalSqrt(len2);
        for (F& v : l)
            v *= inv;
    }
    const F nl = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
    const F diffuse = max(nl, zero);
    F highlight = zero;
    if (m_specular > 0.0f) {
        const F iv = reciprocalSqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        F hv[3];
        for (int a = 0; a < 3; ++a)
            hv[a] = l[a] - dir[a] * iv;
        const F h2 = hv[0] * hv[0] + hv[1] * hv[1] + hv[2] * hv[2];
        const F nh = (h2 > zero) & ((n[0] * hv[0] + n[1] * hv[1] + n[2] * hv[2]) * reciprocalSqrt(h2));
        // As in the single form, only a positive base goes into the fast
        // power; the other lanes are masked off after it.
        const F on = surface & (nl > zero) & (nh > zero);
        if (SRLanes<F>::any(on))
            highlight = on & (F(m_specular4[0]) * min(max(fastPow(nh, F(m_shininess)), zero), one));
    }
    // One element of each weight array serves all three channels, because the setters store the
    // same value in them.
    const F q = F(m_litAmbient[0]) + F(m_litDiffuse[0]) * diffuse;
    for (int k = 0; k < 3; ++k) {
        const F qc = q * c[k];
        lit[k] = select(surface, qc + (one - qc) * highlight, lit[k]);
    }
    lit[3] = select(surface, c[3], lit[3]);
    if (!m_shadows)
        return zero;
    const F qs = F(m_shadowAmbient[0]) + F(m_shadowDiffuse[0]) * diffuse;
    for (int k = 0; k < 3; ++k) {
        const F qc = qs * c[k];
        shadowed[k] = select(surface, qc + (one - qc) * F(m_shadowSpecular[0]) * highlight, shadowed[k]);
    }
    shadowed[3] = select(surface, c[3], shadowed[3]);
    // The combined mask keeps the bits of 1.0 or clears them, so each lane returns 1 or 0 like the
    // single form.
    return surface & (nl <= zero) & one;
}

SRFloat4 SRRndr::shade(const SRFloat4 dir[3], const SRFloat4 p[3], const SRFloat4 n[4], const SRFloat4 c[4],
                       SRFloat4 lit[4], SRFloat4 shadowed[4]) const
{
    return shadeLanes(dir, p, n, c, lit, shadowed);
}

SRFloat8 SRRndr::shade(const SRFloat8 dir[3], const SRFloat8 p[3], const SRFloat8 n[4], const SRFloat8 c[4],
                       SRFloat8 lit[4], SRFloat8 shadowed[4]) const
{
    return shadeLanes(dir, p, n, c, lit, shadowed);
}

// Looks the hit up in the shadow depth plane and returns the weight of the four nearest texels
// that block it. castRays tells the caller whether kernels can still add shadow; p is written
// before that can become true, so it must not be read otherwise.
float SRRndr::shadowPlaneFraction(const float origin[3], const float dir[3], float t, float backFacing, float p[4],
                                  bool& castRays) const
{
    castRays = false;
    // A back-facing hit is already fully shadowed. A fixed light uses neither the plane nor rays,
    // so there the flag alone decides.
    if (!m_shadows || m_fixedLight || !(m_near < t && t < m_far) || backFacing == 1.0f)
        return backFacing;
    const int s = m_currentSlot;
    const float bias = m_biasFactor * m_diagonal;
    // The point is pulled back along the view ray by the bias so that a surface does not shadow
    // itself.
    for (int a = 0; a < 3; ++a)
        p[a] = origin[a] + dir[a] * (t - bias);
    p[3] = 1.0f;
    float sum = 0.0f;
    if (m_useSceneBuffers) {
        float x[4];
        SRMat4::transform(m_shadowMatrix, p, x);
        const int w = m_viewport[2];
        const int h = m_viewport[3];
        const float u = x[0] / x[3] * float(w);
        const float v = x[1] / x[3] * float(h);
        const float z = x[2] / x[3];
        // Texels (c, r) to (c + 1, r + 1) all lie in the plane, which is
        // viewport-sized; the float tests also keep NaN out of the casts.
        if (u > -1.0f && u < float(w - 1) && v > -1.0f && v < float(h - 1) && z > 0.0f && z < 1.0f) {
            const int c = int(u);
            const int r = int(v);
            const float fu = u - float(c);
            const float fv = v - float(r);
            // Turns the stored depth into a distance from the light, the same way as for each
            // texel below, so that the bias is subtracted in scene units.
            const float limit = m_lightA / (z - m_lightB) - bias;
            const float* plane = m_shadowDepth[s];
            // For u = 10.25 and v = 5.5 the weights are 0.375, 0.125, 0.375 and 0.125. If only the
            // first two texels block the light, the fraction is 0.5.
            const float weight[4] = {(1.0f - fu) * (1.0f - fv), fu * (1.0f - fv), (1.0f - fu) * fv, fu * fv};
            const std::size_t at[4] = {std::size_t(r) * std::size_t(w) + std::size_t(c),
                                       std::size_t(r) * std::size_t(w) + std::size_t(c + 1),
                                       std::size_t(r + 1) * std::size_t(w) + std::size_t(c),
                                       std::size_t(r + 1) * std::size_t(w) + std::size_t(c + 1)};
            for (int k = 0; k < 4; ++k)
                if (m_lightA / (plane[at[k]] - m_lightB) < limit)
                    sum += weight[k];
        }
    }
    // A sum just short of 1 counts as full shadow, which also saves the rays.
    const float fraction = sum > 0.996f ? 1.0f : sum;
    castRays = fraction != 1.0f && m_drawKernels;
    return fraction;
}

// Scales the direction so that the ray parameter equals view depth: the light has depth 0 and p is
// reached at delta. This lets m_near serve as the start, and tmax stops one bias short of p.
void SRRndr::shadowRay(const float p[4], float d[3], float& tmax) const
{
    const int s = m_currentSlot;
    const float* lp = m_lightPosition[s];
    const float* mv = m_modelView[s];
    const float delta = -(mv[2] * p[0] + mv[6] * p[1] + mv[10] * p[2] + mv[14]);
    for (int a = 0; a < 3; ++a)
        d[a] = (p[a] - lp[a]) / delta;
    tmax = delta - m_biasFactor * m_diagonal;
}

// Any kernel hit between light and point means full shadow, so the loop ends at the first one.
// With no hit the fraction from the plane stands.
float SRRndr::shadowFactor(const float origin[3], const float dir[3], float t, float backFacing) const
{
    float p[4];
    bool castRays = false;
    const float fraction = shadowPlaneFraction(origin, dir, t, backFacing, p, castRays);
    if (!castRays)
        return fraction;
    float d[3];
    float tLight = 0.0f;
    shadowRay(p, d, tLight);
    const float* lp = m_lightPosition[m_currentSlot];
    for (const SRKernel* k : m_kernels) {
        if (!k)
            continue;
        // Each cast gets a fresh end and cleared outputs, so nothing written by one kernel's cast
        // reaches the next.
        float tmax = tLight;
        float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float normal[3] = {0.0f, 0.0f, 0.0f};
        if (castOne(k, lp, d, m_near, tmax, colour, normal))
            return 1.0f;
    }
    return fraction;
}

// Gives per lane what shadowFactor gives for one ray. The plane is read lane by lane, and the
// kernels are then walked with the lanes that still need rays.
void SRRndr::shadowFactors4(const float origin[3], const float dirs[4][3], const float t[4],
                            const float backFacing[4], float sigma[4]) const
{
    float p[4][4];
    bool castRays[4];
    int first = -1;
    for (int l = 0; l < 4; ++l) {
        sigma[l] = shadowPlaneFraction(origin, dirs[l], t[l], backFacing[l], p[l], castRays[l]);
        if (castRays[l] && first < 0)
            first = l;
    }
    if (first < 0)
        return;
    // The shadow rays of the lanes still partly lit start at the light and
    // go as one packet; the other lanes get an empty interval and a live
    // lane's direction, so that they change neither the walk nor its octant.
    float d[4][3];
    float tLight[4];
    for (int l = 0; l < 4; ++l)
        if (castRays[l])
            shadowRay(p[l], d[l], tLight[l]);
    const float* lp = m_lightPosition[m_currentSlot];
    SRFloat4 o[3];
    SRFloat4 dir[3];
    for (int a = 0; a < 3; ++a) {
        o[a] = SRFloat4(lp[a]);
        float lanes[4];
        // Lanes without a ray have no direction of their own in d, so the first live lane's is
        // read instead.
        for (int l = 0; l < 4; ++l)
            lanes[l] = d[castRays[l] ? l : first][a];
        dir[a] = SRFloat4(lanes[0], lanes[1], lanes[2], lanes[3]);
    }
    float nearLanes[4];
    float farLanes[4];
    for (int l = 0; l < 4; ++l) {
        nearLanes[l] = castRays[l] ? m_near : 0.0f;
        farLanes[l] = castRays[l] ? tLight[l] : 0.0f;
    }
    for (const SRKernel* k : m_kernels) {
        if (!k)
            continue;
        if (const SRKrnl* krnl = k->renderKernel()) {
            const SRFloat4 tmin(nearLanes[0], nearLanes[1], nearLanes[2], nearLanes[3]);
            SRFloat4 tmax(farLanes[0], farLanes[1], farLanes[2], farLanes[3]);
            SRFloat4 colour[4];
            SRFloat4 normal[3];
            const int hits = signMask(krnl->castRay(m_forward, o, dir, tmin, tmax, colour, normal, this));
            // A lane that is hit is finished: its result is 1, and its empty interval keeps it out
            // of the casts for later kernels.
            for (int l = 0; l < 4; ++l)
                if (castRays[l] && ((hits >> l) & 1)) {
                    sigma[l] = 1.0f;
                    castRays[l] = false;
                    farLanes[l] = 0.0f;
                    nearLanes[l] = 0.0f;
                }
            continue;
        }
        // A kernel without a render kernel cannot take the packet, so its live lanes are cast one
        // at a time.
        for (int l = 0; l < 4; ++l) {
            if (!castRays[l])
                continue;
            float tmax = tLight[l];
            float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            float normal[3] = {0.0f, 0.0f, 0.0f};
            if (castOne(k, lp, d[l], m_near, tmax, colour, normal)) {
                sigma[l] = 1.0f;
                castRays[l] = false;
                farLanes[l] = 0.0f;
                nearLanes[l] = 0.0f;
            }
        }
    }
}

}  // namespace tessaro
