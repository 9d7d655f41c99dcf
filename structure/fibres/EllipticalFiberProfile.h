/*
 * Declares the elliptical profile, a SizedFiberProfile with two sizes per end, along with the
 * values cached from those sizes for the point test.
 */
#pragma once

#include "structure/fibres/SizedFiberProfile.h"

namespace tessaro {

// An ellipse whose first semi-axis lies along the perpendicular. Sizes: 0 the
// semi-axis along the perpendicular, 1 the one across it.
class EllipticalFiberProfile : public SizedFiberProfile<2>
{
public:
    EllipticalFiberProfile();
    EllipticalFiberProfile(double radius1, double radius2, const Vec3<double>& perpendicular);
    EllipticalFiberProfile(double radius1, double radius2, double radius3, double radius4,
                           const Vec3<double>& perpendicular1, const Vec3<double>& perpendicular2);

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

protected:
    std::unique_ptr<SizedFiberProfile> makeEmpty() const override;
    void refreshSizes() override;

private:
    double m_radius1Squared = 0.0;
    double m_radius2Squared = 0.0;
    // Smallest squared semi-axis of both ends. Points closer to the axis than this, after scaling
    // by s, are accepted without an angle.
    double m_minRadiusSquared = 0.0;
    // End minus start of each semi-axis. They are 0 when both ends agree, and the constant case
    // does not read them.
    double m_delta1 = 0.0;
    double m_delta2 = 0.0;
};

}  // namespace tessaro
