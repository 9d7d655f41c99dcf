/*
 * Declares a polygon profile on top of a base that holds one size per end, the perpendiculars and
 * the axis. The edge count is the only independent value added here; the other fields are caches
 * for contains, filled by refreshSizes. They go stale if the count or a radius changes without a
 * recalculation.
 */
#pragma once

#include "structure/fibres/SizedFiberProfile.h"

#include <cstdint>

namespace tessaro {

// A regular polygon given by its corner radius and number of edges; the
// first corner lies along the perpendicular.
class AngularFiberProfile : public SizedFiberProfile<1>
{
public:
    AngularFiberProfile();
    AngularFiberProfile(double radius, std::uint32_t numberOfEdges, Vec3<double>& perpendicular);
    AngularFiberProfile(double radius1, double radius2, std::uint32_t numberOfEdges,
                        Vec3<double>& perpendicular1, Vec3<double>& perpendicular2);

    QString typeName() const override;
    double maxRadius() const override;
    double meanRadius() const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    bool contains(const Vec3<double>& p, double t, double s, double g, const Vec3<double>& a) const override;
    bool canTriangulate() const override;
    void boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u, const Vec3<double>& a,
                        const Vec3<double>& n, int count, std::vector<Vec3<double>>& outer,
                        std::vector<Vec3<double>>& inner) const override;
    bool isContinuousWith(const FiberProfile& next) const override;
    bool extendTo(const FiberProfile& next) override;

    std::uint32_t numberOfEdges() const { return m_numberOfEdges; }

protected:
    std::unique_ptr<SizedFiberProfile> makeEmpty() const override;
    void refreshSizes() override;
    // Carries over the edge count, which is not among the base's sizes.
    void copyCountsFrom(const SizedFiberProfile& other) override;

private:
    // Three is the smallest count that contains accepts; below it every point is outside.
    std::uint32_t m_numberOfEdges = 3;
    // Angles are in radians: pi / 2 here and pi / 4 in the next field for a square.
    double m_sectorAngle = 0.0;
    double m_cornerHalfAngle = 0.0;
    double m_cornerHalfAngleSine = 0.0;
    double m_quickAcceptRadiusSquared = 0.0;
};

}  // namespace tessaro
