#pragma once

#include "structure/fibres/FiberProfile.h"
#include "structure/objects/VectorOps.h"

#include <array>
#include <cmath>
#include <numbers>
#include <typeinfo>

namespace tessaro {

// What the simple profiles share: K sizes at the fibre start and K at the
// end (copies of the start sizes unless the profile is general), and for the
// oriented ones the orientation frame. The joining operations work size by
// size, so each class only states its keys, its outline and its inside test.
template <int K>
class SizedFiberProfile : public FiberProfile
{
public:
    using Sizes = std::array<double, K>;

    void scale(double f) override
    {
        for (int i = 0; i < K; ++i) {
            if (isLength(i)) {
                m_start[i] *= f;
                m_end[i] *= f;
            }
        }
        refreshDerived();
    }
    void grow(double d) override
    {
        for (int i = 0; i < K; ++i) {
            m_start[i] += growSign(i) * d;
            m_end[i] += growSign(i) * d;
        }
        refreshDerived();
    }
    void rotate(const Vec3<double>& e1, const Vec3<double>& e2, const Vec3<double>& e3) override
    {
        if (!m_oriented)
            return;
        for (auto& p : m_perpendicular) {
            p = vecops::rotateBy(p, e1, e2, e3);
            vecops::normalize(p);
        }
    }
    std::unique_ptr<FiberProfile> clone() const override
    {
        auto copy = makeEmpty();
        copy->copyCountsFrom(*this);
        copy->m_general = m_general;
        copy->m_start = m_start;
        copy->m_end = m_end;
        copy->m_perpendicular = m_perpendicular;
        // Like the constructor without the flag: the end takes the start
        // values, whatever a blend or a cleared flag left there.
        copy->copyStartToEnd();
        copy->m_axis = Vec3<double>();
        copy->refreshDerived();
        return copy;
    }
    bool hasOrientation() const override { return m_oriented; }
    Vec3<double> perpendicular1() const override { return m_oriented ? m_perpendicular[0] : Vec3<double>(); }
    Vec3<double> perpendicular2() const override { return m_oriented ? m_perpendicular[1] : Vec3<double>(); }
    void setPerpendicular1(const Vec3<double>& v) override { setPerpendicular(0, v); }
    void setPerpendicular2(const Vec3<double>& v) override { setPerpendicular(1, v); }
    void setAxis(const Vec3<double>& v) override
    {
        if (!m_oriented)
            return;
        m_axis = v;
        vecops::normalize(m_axis);
        refreshDerived();
    }
    int isTapered() const override { return m_general; }
    void setTapered(int general) override { m_general = general; }

    bool isContinuousWith(const FiberProfile& next) const override
    {
        const auto* other = sameClass(next);
        if (other == nullptr)
            return false;
        for (int i = 0; i < K; ++i) {
            // A quotient that is no number (both sizes 0) passes.
            const double q = (m_end[i] - other->m_start[i]) / m_end[i];
            if (std::abs(q) > 0.001)
                return false;
        }
        return true;
    }
    std::unique_ptr<FiberProfile> blendWithNext(const FiberProfile& next) override
    {
        const auto* other = sameClass(next);
        if (other == nullptr)
            return nullptr;
        Sizes mean;
        bool general = false;
        for (int i = 0; i < K; ++i) {
            mean[i] = (m_end[i] + other->m_start[i]) / 2;
            m_end[i] = mean[i];
            general = general || mean[i] != other->m_end[i];
        }
        refreshDerived();
        auto result = makeEmpty();
        result->copyCountsFrom(*this);
        result->m_general = general ? 1 : 0;
        result->m_start = mean;
        result->m_end = general ? other->m_end : mean;
        result->m_perpendicular = {other->m_perpendicular[0],
                                   general ? other->m_perpendicular[1] : other->m_perpendicular[0]};
        result->m_axis = Vec3<double>();
        result->refreshDerived();
        return result;
    }
    bool extendTo(const FiberProfile& next) override
    {
        const auto* other = sameClass(next);
        if (other == nullptr)
            return false;
        if (m_general == 0 && other->m_end != m_end)
            return false;
        m_end = other->m_end;
        refreshDerived();
        return true;
    }
    std::unique_ptr<FiberProfile> split(double x) override
    {
        if (m_general == 0)
            return clone();
        Sizes at;
        for (int i = 0; i < K; ++i)
            at[i] = m_start[i] + (m_end[i] - m_start[i]) * x;
        Vec3<double> perpendicularAt = vecops::operator+(
            m_perpendicular[0], vecops::operator*(vecops::operator-(m_perpendicular[1], m_perpendicular[0]), x));
        vecops::normalize(perpendicularAt);
        auto result = makeEmpty();
        result->copyCountsFrom(*this);
        result->m_general = 1;
        result->m_start = at;
        result->m_end = m_end;
        result->m_perpendicular = {perpendicularAt, m_perpendicular[1]};
        result->m_axis = Vec3<double>();
        result->refreshDerived();
        m_end = at;
        if (m_oriented)
            m_perpendicular[1] = perpendicularAt;
        refreshDerived();
        return result;
    }

    const Sizes& startSizes() const { return m_start; }
    const Sizes& endSizes() const { return m_end; }

protected:
    explicit SizedFiberProfile(bool oriented) : m_oriented(oriented)
    {
        m_start.fill(0.0);
        m_end.fill(0.0);
    }
    SizedFiberProfile(const SizedFiberProfile&) = default;
    SizedFiberProfile& operator=(const SizedFiberProfile&) = default;

    // A default-constructed profile of the same class.
    virtual std::unique_ptr<SizedFiberProfile> makeEmpty() const = 0;
    // The class's own derived values.
    virtual void refreshSizes() {}
    // +1 for sizes that grow outward, -1 for the inner radius of a ring, 0
    // for sizes that are no lengths.
    virtual double growSign(int i) const { return isLength(i) ? 1.0 : 0.0; }
    // False for relative sizes, which scaling leaves alone.
    virtual bool isLength(int) const { return true; }
    // Edge or leaf counts of the classes that have them.
    virtual void copyCountsFrom(const SizedFiberProfile&) {}

    void refreshDerived()
    {
        refreshSizes();
        if (!m_oriented)
            return;
        m_planeDirection1 = perpendicularPart(m_axis, m_perpendicular[0]);
        m_planeDirection2 = perpendicularPart(m_axis, m_perpendicular[1]);
        m_twistAngle = angleAroundAxis(1.0, m_planeDirection2, m_planeDirection1, m_axis);
        if (m_twistAngle > std::numbers::pi)
            m_twistAngle -= 2 * std::numbers::pi;
    }
    void setPerpendicular(int end, const Vec3<double>& v)
    {
        if (!m_oriented)
            return;
        m_perpendicular[end] = v;
        vecops::normalize(m_perpendicular[end]);
        refreshDerived();
    }
    // Without the flag the end sizes and perpendicular copy the start ones.
    void copyStartToEnd()
    {
        if (m_general != 0)
            return;
        m_end = m_start;
        m_perpendicular[1] = m_perpendicular[0];
    }
    // The cross-section plane of a ring: u normalised and w = unit(u x a).
    static void ringFrame(Vec3<double>& u, const Vec3<double>& a, Vec3<double>& w)
    {
        w = vecops::cross(u, a);
        vecops::normalize(w);
        vecops::normalize(u);
    }
    // The outline point of direction v (length rho = |v|) carried onto the
    // end plane through c with normal n, keeping its component along v.
    static Vec3<double> ringPoint(const Vec3<double>& c, const Vec3<double>& v, double rho, const Vec3<double>& n)
    {
        using namespace vecops;
        // A ring of radius 0 (the apex of a cone) is its centre; v / rho has no direction.
        if (rho == 0.0)
            return c;
        const V3 e = v * (1.0 / rho);
        V3 q = cross(n, cross(e, n));
        normalize(q);
        return c + q * (rho / std::abs(dot(e, q)));
    }
    // Size at relative position t.
    double sizeAt(int i, double t) const { return m_start[i] + t * (m_end[i] - m_start[i]); }

    int m_general = 0;
    Sizes m_start;
    Sizes m_end;
    bool m_oriented;
    std::array<Vec3<double>, 2> m_perpendicular{Vec3<double>(0, 0, 1), Vec3<double>(0, 0, 1)};
    Vec3<double> m_axis{1, 0, 0};
    Vec3<double> m_planeDirection1;
    Vec3<double> m_planeDirection2;
    double m_twistAngle = 0.0;

    const SizedFiberProfile* sameClass(const FiberProfile& next) const
    {
        return typeid(next) == typeid(*this) ? static_cast<const SizedFiberProfile*>(&next) : nullptr;
    }
};

}  // namespace tessaro
