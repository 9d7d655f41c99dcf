/*
 * Adds the rectangle's geometry to SizedFiberProfile, which keeps the sizes, the orientation frame
 * and the joining operations. The base calls refreshSizes() whenever it refreshes derived values,
 * and this keeps the private squares in step with the sizes that contains() tests.
 */
#pragma once

#include "structure/fibres/SizedFiberProfile.h"

namespace tessaro {

// A rectangle whose first side is measured along the perpendicular. Sizes are
// full side lengths: 0 along the perpendicular, 1 across it.
class RectangularFiberProfile : public SizedFiberProfile<2>
{
public:
    RectangularFiberProfile();
    // Both ends receive the same sides and perpendicular, and the profile is not marked as
    // tapered.
    RectangularFiberProfile(double side1, double side2, const Vec3<double>& perpendicular);
    RectangularFiberProfile(double side1, double side2, double side3, double side4,
                            const Vec3<double>& perpendicular1, const Vec3<double>& perpendicular2);

    QString typeName() const override;
    // The half diagonal, so that sampling reaches the corners.
    double maxRadius() const override;
    double meanRadius() const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    bool contains(const Vec3<double>& p, double t, double s, double g, const Vec3<double>& a) const override;
    bool canTriangulate() const override;
    // Ignores count and appends four corners to outer; inner comes back empty, as the section has
    // no hole.
    void boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u, const Vec3<double>& a,
                        const Vec3<double>& n, int count, std::vector<Vec3<double>>& outer,
                        std::vector<Vec3<double>>& inner) const override;
    bool canWriteBeam() const override;
    QString beamSectionType() const override;
    QString beamSectionData() const override;

    double sideLength1() const { return m_start[0]; }
    double sideLength2() const { return m_start[1]; }
    double sideLength3() const { return m_end[0]; }
    double sideLength4() const { return m_end[1]; }

protected:
    // The base builds its copies and split-off pieces from this blank object.
    std::unique_ptr<SizedFiberProfile> makeEmpty() const override;
    void refreshSizes() override;

private:
    // The half-side squares come from the start sides, so they serve the untapered branch of
    // contains(); a tapered profile interpolates its sides instead.
    double m_halfSide1Squared = 0.0;
    double m_halfSide2Squared = 0.0;
    // Covers both ends, so the quick test in contains() can use it for either branch.
    double m_minRadiusSquared = 0.0;
};

}  // namespace tessaro
