#pragma once

#include "structure/fibres/SizedFiberProfile.h"

namespace tessaro {

// An ellipse with an elliptic cavity (the lumen) on the same axes, the first
// semi-axes along the perpendicular. Sizes: 0 and 1 the outer semi-axes along
// and across the perpendicular, 2 and 3 those of the lumen.
class CelluloseFiberProfile : public SizedFiberProfile<4>
{
public:
    CelluloseFiberProfile();
    CelluloseFiberProfile(double radius1, double radius2, double innerRadius1, double innerRadius2,
                          Vec3<double>& perpendicular);
    CelluloseFiberProfile(double radius1, double radius2, double radius3, double radius4, double innerRadius1,
                          double innerRadius2, double innerRadius3, double innerRadius4,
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

protected:
    std::unique_ptr<SizedFiberProfile> makeEmpty() const override;
    void refreshSizes() override;
    // The wall thickens to both sides.
    double growSign(int i) const override { return i >= 2 ? -1.0 : 1.0; }

private:
    double m_lumenStart1Squared = 0.0;
    double m_lumenStart2Squared = 0.0;
    double m_outerStart1Squared = 0.0;
    double m_outerStart2Squared = 0.0;
    double m_lumenMinimumSquared = 0.0;
    // End minus start of the outer semi-axes and the lumen semi-axes.
    double m_delta1 = 0.0;
    double m_delta2 = 0.0;
    double m_delta3 = 0.0;
    double m_delta4 = 0.0;
};

}  // namespace tessaro
