#pragma once

#include "structure/fibres/FiberProfile.h"

#include <array>
#include <vector>

namespace tessaro {

// An outline given by radii at increasing angles (degrees, counter-clockwise
// from the perpendicular; corner 0 at 0 degrees), linear in the angle between
// them, with optional inner radii that make it hollow. A general profile
// keeps its radii and only turns from the start to the end perpendicular.
class ArbitraryFiberProfile : public FiberProfile
{
public:
    ArbitraryFiberProfile();
    ArbitraryFiberProfile(const std::vector<double>& radii, const std::vector<double>& innerRadii,
                          const std::vector<double>& angles, Vec3<double>& perpendicular, bool& ok);
    ArbitraryFiberProfile(const std::vector<double>& radii, const std::vector<double>& innerRadii,
                          const std::vector<double>& angles, Vec3<double>& perpendicular1,
                          Vec3<double>& perpendicular2, bool& ok);

    QString typeName() const override;
    double maxRadius() const override;
    double meanRadius() const override;
    bool readFromMap(SettingsMap& map, QString& errorText) override;
    bool writeToMap(SettingsMap& map) const override;
    bool contains(const Vec3<double>& p, double t, double s, double g, const Vec3<double>& a) const override;
    void rotate(const Vec3<double>& e1, const Vec3<double>& e2, const Vec3<double>& e3) override;
    void scale(double f) override;
    void grow(double d) override;
    std::unique_ptr<FiberProfile> clone() const override;
    bool hasOrientation() const override;
    Vec3<double> perpendicular1() const override;
    Vec3<double> perpendicular2() const override;
    void setPerpendicular1(const Vec3<double>& v) override;
    void setPerpendicular2(const Vec3<double>& v) override;
    void setAxis(const Vec3<double>& v) override;
    int isTapered() const override;
    void setTapered(int general) override;
    bool isContinuousWith(const FiberProfile& next) const override;
    // Always null: the profile has no blend.
    std::unique_ptr<FiberProfile> blendWithNext(const FiberProfile& next) override;
    bool extendTo(const FiberProfile& next) override;
    std::unique_ptr<FiberProfile> split(double x) override;

    // The list lengths only. The sector search takes the first angle beyond
    // the point's, so every sector it finds has a positive width whatever
    // the order of the angles; equal angles give a step in the outline.
    bool validateArbitrary(QString& errorText) const;

private:
    void refreshDerived();

    int m_general = 0;
    std::vector<double> m_radii;
    std::vector<double> m_innerRadii;
    std::vector<double> m_angles;
    std::array<Vec3<double>, 2> m_perpendicular{Vec3<double>(0, 0, 1), Vec3<double>(0, 0, 1)};
    Vec3<double> m_planeDirection1;
    Vec3<double> m_planeDirection2;
    Vec3<double> m_axis{1, 0, 0};
    double m_twistAngle = 0.0;
    // Angles in radians, converted once.
    std::vector<double> m_angleRadians;
    // Whether the counts were found valid; the inside test needs them.
    bool m_valid = false;
};

}  // namespace tessaro
