/*
 * Declares the tube profile on top of the two-size base class, which holds the radii of both ends
 * by index. This class adds the meaning of the two indices, the keys and the geometry, plus cached
 * values that must be refreshed whenever a radius changes.
 */
#pragma once

#include "structure/fibres/SizedFiberProfile.h"

namespace tessaro {

// A ring between an outer and an inner circle (a tube). Sizes: 0 outer, 1 inner.
class HollowFiberProfile : public SizedFiberProfile<2>
{
public:
    HollowFiberProfile();
    HollowFiberProfile(double outer, double inner);
    // Both outer radii come first, then both inner ones, not one end after the other.
    HollowFiberProfile(double outer1, double outer2, double inner1, double inner2);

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
    bool canWriteBeam() const override;
    QString beamSectionType() const override;
    QString beamSectionData() const override;

    // Suffix 1 reads the start end and suffix 2 the other.
    double outerRadius1() const { return m_start[0]; }
    double outerRadius2() const { return m_end[0]; }
    double innerRadius1() const { return m_start[1]; }
    double innerRadius2() const { return m_end[1]; }

protected:
    std::unique_ptr<SizedFiberProfile> makeEmpty() const override;
    void refreshSizes() override;
    // The wall thickens on both sides.
    double growSign(int i) const override { return i == 1 ? -1.0 : 1.0; }

private:
    // Squares of the start radii, used for the constant form.
    double m_outerRadiusSquared = 0.0;
    double m_innerRadiusSquared = 0.0;
    // End minus start, so negative where the tube narrows.
    double m_outerRadiusDelta = 0.0;
    double m_innerRadiusDelta = 0.0;
};

}  // namespace tessaro
